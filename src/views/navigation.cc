/*
 * Turns the main panel's navigation control events into changes of the world view's
 * ViewWorldState. Each drag event reads the button's (x, y, t), lets DragStep compute dx and dy
 * against navigation.previous, moves, rotates or zooms the view, and ends in EndDragStep, which
 * stores the new previous position, asks for a view refresh and rewrites the value fields. The
 * fields show and set whatever ModeValues picks for navigation.mode, so the last drag decides what
 * they edit.
 */
#include "views/navigation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/globals.h"
#include "core/refresh_request.h"
#include "hostapi/window.h"
#include "views/navigation_state.h"
#include "views/pane_input.h"
#include "views/view_window.h"
#include "views/world_view.h"

namespace {

constexpr double kRadiansPerDegree = 0.0174532925;
constexpr int32_t kRightButton = 0x02;  // virtual-key code of the right mouse button
constexpr uint32_t kRefreshViews = 0x9000;

// Indexed by view type; a set bit of that type in flip_mask picks the opposite name, and Camera
// and Object read the same in both.
const char* const kNormalNames[6] = {"Camera", "Object", "Persp", "Front", "Top", "Left"};
const char* const kOppositeNames[6] = {"Camera", "Object", "Persp", "Back", "Bottom", "Right"};

// The drag button's (x, y, t): three integers in the value.
bool ReadDragValue(HostControl* control, int32_t xyt[3]) {
  if (!control || !control->get) return false;
  HostValue v{};
  v.type = HOST_VALUE_IVEC;
  control->get(control, HOST_CTL_VALUE, &v);
  if (v.type != HOST_VALUE_IVEC) return false;
  xyt[0] = v.ivec[0], xyt[1] = v.ivec[1], xyt[2] = v.ivec[2];
  return true;
}

bool RightButtonDown() {
  return viewWindow.window && viewWindow.window->KeyDown(kRightButton);
}

int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Reads a drag button and works out the step; false when nothing changed.
bool DragStep(HostControl* control, NavigationButton button) {
  int32_t xyt[3];
  if (!ReadDragValue(control, xyt)) return false;
  int32_t* last = navigation.last_seen[button];
  // A report at the same x and y as the last one is no step, whatever its t; the last_seen start
  // of -10000 makes the first report count.
  if (xyt[0] == last[0] && xyt[1] == last[1]) return false;
  last[0] = xyt[0];
  last[1] = xyt[1];
  // With |t| under 4 the previous position is zeroed, so the step is the reported position itself:
  // t 2 at (15, -3) gives dx 15 and dy -3, while a larger t with previous (5, 5) gives 10 and -8.
  if (std::abs(static_cast<int64_t>(xyt[2])) < 4)
    navigation.previous[0] = navigation.previous[1] = 0;
  // Differences are taken in 64 bits and clamped, so extreme reports saturate instead of wrapping.
  navigation.dx = Clamp32(int64_t{xyt[0]} - navigation.previous[0]);
  navigation.dy = Clamp32(int64_t{xyt[1]} - navigation.previous[1]);
  return true;
}

void EndDragStep(ViewRecord* view, const int32_t xy[2]) {
  navigation.previous[0] = xy[0];
  navigation.previous[1] = xy[1];
  UpdateQVInterface(kRefreshViews);
  UpdateNavigationFields(view);
}

void SetMode(int32_t mode) {
  // A change of mode zeroes the previous position, so the first step of the new mode is measured
  // from 0.
  if (navigation.mode != mode) navigation.previous[0] = navigation.previous[1] = 0;
  navigation.mode = mode;
}

void MovePersp(ViewWorldState& w, int32_t dx, int32_t dy, bool qualifier) {
  // The step per pixel grows with the grid unit and shrinks as the zoom grows: unit 1 at zoom 0.5
  // gives 0.05, so a 10 pixel drag moves 0.5.
  const double s = w.grid_unit * 0.025 / w.persp_zoom;
  // With the right button held a vertical drag moves along y (index 1), otherwise along z (index
  // 2).
  const int k = RightButtonDown() ? 1 : 2;
  // With the qualifier the centre moves along the world axes, not turned by the view's heading and
  // bank.
  if (qualifier) {
    w.persp_centre[0] += dx * s;
    w.persp_centre[k] -= dy * s;
    return;
  }
  double v[3] = {static_cast<double>(dx), 0, 0};
  v[k] = -dy;
  // Heading about y, then bank about z.
  const double h = w.persp_heading * kRadiansPerDegree, b = w.persp_bank * kRadiansPerDegree;
  const double x1 = v[0] * std::cos(h) + v[2] * std::sin(h);
  const double z1 = -v[0] * std::sin(h) + v[2] * std::cos(h);
  const double x2 = x1 * std::cos(b) - v[1] * std::sin(b);
  const double y2 = x1 * std::sin(b) + v[1] * std::cos(b);
  w.persp_centre[0] += s * x2;
  w.persp_centre[1] += s * y2;
  w.persp_centre[2] += s * z1;
}

void MoveOrtho(ViewWorldState& w, int32_t dx, int32_t dy) {
  // A flipped view reverses the horizontal pan; dividing by ortho_scale turns pixels into world
  // units, so at scale 50 a 100 pixel drag pans 2.
  const double sigma = (w.flip_mask >> w.view_type) & 1 ? -1.0 : 1.0;
  const double s = w.ortho_scale;
  switch (w.view_type) {
    case QV_VIEW_FRONT:
      w.ortho_pan[0] += sigma * dx / s;
      w.ortho_pan[1] -= dy / s;
      break;
    case QV_VIEW_TOP:
      w.ortho_pan[0] += sigma * dx / s;
      w.ortho_pan[2] -= dy / s;
      break;
    // From MoveDragEvent only the Left view reaches here; it pans along z and y.
    default:
      w.ortho_pan[2] += sigma * dx / s;
      w.ortho_pan[1] -= dy / s;
      break;
  }
}

double WrapDegrees(double a) {
  if (!std::isfinite(a)) return 0;  // an angle that is no number starts again from 0
  // One turn is added or removed, enough for the small rotate steps: 359.5 + 1 gives 0.5 and -0.3
  // gives 359.7.
  if (a > 360) a -= 360;
  if (a < 0) a += 360;
  return a;
}

void SetControlInt(HostControl* control, int32_t value) {
  if (!control || !control->set) return;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  v.int_value = value;
  control->set(control, HOST_CTL_VALUE, &v);
}

void SetControlText(HostControl* control, uint32_t tag, const char* text) {
  if (!control || !control->set) return;
  HostValue v{};
  v.type = HOST_VALUE_STRING;
  v.text = const_cast<char*>(text);
  v.text_size = static_cast<int32_t>(std::char_traits<char>::length(text)) + 1;
  control->set(control, tag, &v);
}

void SetControlNumber(HostControl* control, double value) {
  char text[64];
  // Six significant digits: 0.05 shows as 0.05 and 1234567 as 1.23457e+06.
  std::snprintf(text, sizeof text, "%g", value);
  SetControlText(control, HOST_CTL_VALUE, text);
}

// Reads an edit field's text as a number, writing it back as read; false when it holds none.
bool ReadField(HostControl* control, double* out) {
  if (!control || !control->get) return false;
  // The zeroed buffer means a get that writes nothing leaves empty text, which scans as no number.
  char text[128] = {};
  HostValue v{};
  v.type = HOST_VALUE_STRING;
  v.text = text;
  v.text_size = sizeof text;
  control->get(control, HOST_CTL_VALUE, &v);
  double value = 0;
  // Infinities and NaN are refused along with text that does not start with a number.
  if (std::sscanf(text, "%lf", &value) != 1 || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

void DrawControl(HostControl* control, int32_t mode) {
  if (control && control->draw) control->draw(control, mode);
}

// The three values a navigation mode shows for the view; false when they do not apply.
bool ModeValues(ViewWorldState& w, int32_t mode, double* values[3]) {
  // The pointers point into w, so callers edit the view in place; entries a mode does not fill
  // stay null.
  values[0] = values[1] = values[2] = nullptr;
  switch (mode) {
    case kNavigateMove:
      if (w.view_type == QV_VIEW_OBJECT) {
        for (int i = 0; i < 3; ++i) values[i] = &w.object_eye[i];
      } else if (w.view_type == QV_VIEW_PERSP) {
        for (int i = 0; i < 3; ++i) values[i] = &w.persp_centre[i];
      } else if (w.view_type >= QV_VIEW_FRONT && w.view_type <= QV_VIEW_LEFT) {
        for (int i = 0; i < 3; ++i) values[i] = &w.ortho_pan[i];
      } else {
        return false;
      }
      return true;
    case kNavigateRotate:
      if (w.view_type == QV_VIEW_OBJECT) {
        for (int i = 0; i < 3; ++i) values[i] = &w.object_rotation[i];
      } else if (w.view_type == QV_VIEW_PERSP) {
        values[0] = &w.persp_heading, values[1] = &w.persp_pitch, values[2] = &w.persp_bank;
      } else {
        return false;
      }
      return true;
    default:
      // Zoom fills only the first value; the second and third stay null.
      values[0] = ZoomValue(w);
      return values[0] != nullptr;
  }
}

}  // namespace

void MoveDragEvent(HostControl* control, void*) {
  ViewRecord* view = WorldViewRecord();
  if (!view || !DragStep(control, kMoveButton)) return;
  ViewWorldState& w = view->state.world;
  const int32_t xy[2] = {navigation.last_seen[kMoveButton][0],
                         navigation.last_seen[kMoveButton][1]};
  // Camera and Object views do not move: the info text is cleared and previous catches up so a
  // later step does not jump.
  if (w.view_type < QV_VIEW_PERSP || w.view_type > QV_VIEW_LEFT) {
    cInfo_Text[0] = '\0';
    navigation.previous[0] = xy[0];
    navigation.previous[1] = xy[1];
    return;
  }
  SetMode(kNavigateMove);
  // A zoom or scale that is no positive number gives no step: the view stays where it is.
  const double scale = w.view_type == QV_VIEW_PERSP ? w.persp_zoom : w.ortho_scale;
  if (!(scale > 0) || !std::isfinite(scale)) {
    EndDragStep(view, xy);
    return;
  }
  if (w.view_type == QV_VIEW_PERSP) {
    MovePersp(w, navigation.dx, navigation.dy, (viewWindow.modifiers & 1) != 0);
  } else {
    MoveOrtho(w, navigation.dx, navigation.dy);
  }
  EndDragStep(view, xy);
}

void RotateDragEvent(HostControl* control, void*) {
  ViewRecord* view = WorldViewRecord();
  if (!view || !DragStep(control, kRotateButton)) return;
  ViewWorldState& w = view->state.world;
  const int32_t xy[2] = {navigation.last_seen[kRotateButton][0],
                         navigation.last_seen[kRotateButton][1]};
  // Only Object and Persp rotate, and for them ModeValues fills all three pointers.
  if (w.view_type != QV_VIEW_OBJECT && w.view_type != QV_VIEW_PERSP) {
    navigation.previous[0] = xy[0];
    navigation.previous[1] = xy[1];
    return;
  }
  SetMode(kNavigateRotate);
  double* hpb[3];
  ModeValues(w, kNavigateRotate, hpb);
  // At 0.1 degree per pixel a 50 pixel drag turns 5 degrees; with the right button dx turns the
  // third value and dy goes unused.
  if (RightButtonDown()) {
    *hpb[2] = WrapDegrees(*hpb[2] + 0.1 * navigation.dx);
  } else {
    *hpb[0] = WrapDegrees(*hpb[0] + 0.1 * navigation.dx);
    *hpb[1] = WrapDegrees(*hpb[1] + 0.1 * navigation.dy);
  }
  EndDragStep(view, xy);
}

void ZoomDragEvent(HostControl* control, void*) {
  ViewRecord* view = WorldViewRecord();
  if (!view || !DragStep(control, kZoomButton)) return;
  ViewWorldState& w = view->state.world;
  const int32_t xy[2] = {navigation.last_seen[kZoomButton][0],
                         navigation.last_seen[kZoomButton][1]};
  double* zoom = ZoomValue(w);
  if (!zoom) {
    navigation.previous[0] = xy[0];
    navigation.previous[1] = xy[1];
    return;
  }
  SetMode(kNavigateZoom);
  int64_t d = int64_t{xy[1]} - navigation.previous[1];
  // Negative steps are stretched by 1.5 before the factor 1 - 0.001 d is applied: d 100 gives 0.9
  // times the zoom, d -100 becomes -150 and gives 1.15 times; a result under 0.05 is raised to
  // 0.05.
  if (d < 0) d = static_cast<int64_t>(static_cast<double>(d) * 1.5);
  *zoom = ClampZoom(*zoom * (1.0 + 0.001 * static_cast<double>(-d)));
  EndDragStep(view, xy);
}

void ValueFieldEvent(HostControl* control, void*, int32_t field) {
  ViewRecord* view = WorldViewRecord();
  if (!view || field < 1 || field > 3) return;
  double value = 0;
  if (!ReadField(control, &value)) return;
  ViewWorldState& w = view->state.world;
  double* values[3];
  // In Zoom mode only field 1 has a value; a field that does not apply, or the Camera view, leaves
  // the view unchanged, yet the field is still rewritten with the number as read.
  if (w.view_type != QV_VIEW_CAMERA && ModeValues(w, navigation.mode, values) &&
      values[field - 1]) {
    if (navigation.mode == kNavigateZoom) value = ClampZoom(value);
    *values[field - 1] = value;
  }
  SetControlNumber(control, value);
  UpdateQVInterface(kRefreshViews);
}

void UnitSizeEvent(HostControl* control, void*) {
  ViewRecord* view = WorldViewRecord();
  double value = 0;
  if (!view || !ReadField(control, &value)) return;
  // The unit is held at 0.01 or more, and grid_list_valid is cleared so the grid is rebuilt with
  // the new unit.
  if (value < 0.01) value = 0.01;
  view->state.world.grid_unit = value;
  worldView.grid_list_valid = false;
  SetControlNumber(control, value);
  UpdateQVInterface(kRefreshViews);
}

void FirstCenterEvent(HostControl* control, void*) {
  if (!control || !control->get) return;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  control->get(control, HOST_CTL_VALUE, &v);
  const int32_t on = v.int_value != 0;
  // The toggle is kept in both navigation and worldView; while on, the Move button is drawn
  // ghosted and the views refresh, and turning it off only redraws the button.
  navigation.centre_on_active = on;
  worldView.centre_on_active = on != 0;
  HostControl* move = navigationControls.move_button;
  if (on) {
    DrawControl(move, kDrawGhosted);
    UpdateQVInterface(kRefreshViews);
  } else {
    DrawControl(move, HOST_DRAW_NORMAL);
  }
}

void SecondCenterEvent(HostControl* control, void*) {
  if (!control || !control->get) return;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  control->get(control, HOST_CTL_VALUE, &v);
  navigation.second_centre = v.int_value != 0;
  // The views refresh only when the toggle turns on, with an extra bit added to the usual flags.
  if (navigation.second_centre) UpdateQVInterface(kRefreshViews | 0x2000);
}

void ViewChoiceEvent(HostControl* control, void*) {
  ViewRecord* view = WorldViewRecord();
  if (!view || !control || !control->get) return;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  control->get(control, HOST_CTL_VALUE, &v);
  if (v.int_value < 0 || v.int_value > 5) return;
  const ViewWorldState& w = view->state.world;
  // The chosen type keeps its current flip bit, so a flipped view stays flipped when chosen again.
  SetViewType(v.int_value, (w.flip_mask >> v.int_value) & 1);
  UpdateNavigationFields(view);
  UpdateQVInterface(kRefreshViews);
}

void SetViewType(int32_t type, int32_t flipped) {
  ViewRecord* view = WorldViewRecord();
  if (!view || type < 0 || type > 5) return;
  ViewWorldState& w = view->state.world;
  const int32_t bit = 1 << type;
  if (flipped && !(w.flip_mask & bit)) w.flip_mask |= bit;
  if (!flipped && (w.flip_mask & bit)) w.flip_mask &= ~bit;
  // Names are rebuilt for all six types from the mask; the list needs seven slots for the closing
  // null, which view_names has.
  const char** items =
      navigationControls.view_items ? navigationControls.view_items : navigationControls.view_names;
  for (int i = 0; i < 6; ++i)
    items[i] = (w.flip_mask >> i) & 1 ? kOppositeNames[i] : kNormalNames[i];
  items[6] = nullptr;
  w.view_type = type;
  DrawControl(navigationControls.view_choice, HOST_DRAW_REFRESH);
  SetControlInt(navigationControls.view_choice, type);
}

void UpdateNavigationFields(ViewRecord* view) {
  if (!view) return;
  static const char* const kLabels[3] = {"   Move", "Rotate", "   Zoom"};
  const int32_t mode = navigation.mode >= 0 && navigation.mode <= 2 ? navigation.mode : 0;
  SetControlText(navigationControls.fields[0], HOST_CTL_LABEL, kLabels[mode]);
  ViewWorldState& w = view->state.world;
  double* values[3];
  const bool applies = w.view_type != QV_VIEW_CAMERA && ModeValues(w, mode, values);
  for (int i = 0; i < 3; ++i) {
    HostControl* field = navigationControls.fields[i];
    const bool shown = applies && values[i];
    SetControlNumber(field, shown ? *values[i] : 0.0);
    // In interface configuration 1 the values are still written but no field is redrawn ghosted or
    // normal.
    if (iInterface_Configuration == 1) continue;
    // Move ghosts all three for Camera and Object (their eye follows the object).
    const bool ghost = !shown || (mode == kNavigateMove && w.view_type == QV_VIEW_OBJECT);
    DrawControl(field, ghost ? kDrawGhosted : HOST_DRAW_NORMAL);
  }
}
