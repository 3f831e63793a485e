#include "views/graph_view.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "anim/interpolation.h"
#include "core/globals.h"
#include "core/refresh_request.h"
#include "model/hotspot.h"
#include "panel/key_selection.h"
#include "views/glyphs.h"
#include "views/graph_state.h"
#include "views/view_window.h"

GraphState graphState;

namespace {

constexpr uint32_t kLocatorKind = 5;
constexpr uint32_t kRepaint = kRefreshQualityMedium | kRefreshRedraw;
constexpr int kGraphFontPixels = 12;  // the world view's fixed font

// xpos, ypos, zpos, heading, pitch, bank; scale repeats rotation and pivot repeats position.
constexpr double kChannelColours[6][3] = {{0.98, 0.55, 0.55}, {0.55, 0.95, 0.65},
                                          {0.55, 0.75, 0.98}, {0.75, 0.65, 0.95},
                                          {0.95, 0.75, 0.45}, {0.95, 0.45, 0.80}};
constexpr double kLocatorColours[3][3] = {
    {0.4549, 0.7294, 0.3215}, {0.898, 0.396, 0.2901}, {0.9468, 0.8292, 0.2762}};

ViewRecord* ViewOf(void* user_data) {
  (void)user_data;
  return qv ? qv->graph_area.first_view : nullptr;
}

// The drag button's drag as (x, y, distance): three integers in the value. False when the
// control says nothing.
bool ReadDrag(HostControl* control, int32_t* x, int32_t* y, int32_t* distance) {
  if (!control || !control->get) return false;
  HostValue value{};
  value.type = HOST_VALUE_IVEC;
  control->get(control, HOST_CTL_VALUE, &value);
  if (value.type != HOST_VALUE_IVEC) return false;
  *x = value.ivec[0];
  *y = value.ivec[1];
  *distance = value.ivec[2];
  return true;
}

}  // namespace

const double* ChannelColour(int32_t channel) {
  const int32_t c = std::clamp(channel, 0, QV_CHANNELS - 1);
  static const int kRow[QV_CHANNELS] = {0, 1, 2, 3, 4, 5, 3, 4, 5, 0, 1, 2};
  return kChannelColours[kRow[c]];
}

const double* LocatorColour(int32_t locator) {
  return kLocatorColours[std::clamp(locator, 0, 2)];
}

QVObject* GraphObject() {
  return ActiveKeyObject();
}

double ChannelValueAt(QVMotion* motion, int32_t channel, double time) {
  double out[QV_CHANNELS];
  CalculateMotionFromTables(motion, time, 1u << channel, 0, out);
  return out[channel];
}

double KeyValueOnChannel(QVMotion* motion, int32_t key, int32_t channel) {
  const QVKey& k = motion->keys[key];
  if (k.channel_mask & (1u << channel)) return k.value[channel];
  return ChannelValueAt(motion, channel, k.time);
}

void InitGraphView(ViewRecord* view) noexcept {
  (void)view;
  // The pane shares the view window's context with the world view, whose set-up builds the
  // fixed font; a graph drawn first (or alone) builds it itself.
  if (!glIsList(kFixedFontBase + '0')) BuildGlyphLists(kFixedFontBase, kGraphFontPixels);
  glFlush();
}

void SetGraphFrameField(HostControl* field) {
  graphState.frame_field = field;
}

void ActivateFrameField() {
  HostControl* field = graphState.frame_field;
  if (!field || !field->set) return;
  constexpr uint32_t kActivateForTyping = 21;
  HostValue value{};
  value.type = HOST_VALUE_INT;
  value.int_value = 1;
  field->set(field, kActivateForTyping, &value);
}

void SetupGraphView(ViewRecord* view) {
  if (!view) return;
  view->initialised = 0;
  ViewGraphState& g = view->state.graph;
  if (qv && graphState.sized_for != qv) {
    HostControl* field = graphState.frame_field;  // the panel's, whoever sized the view
    graphState = GraphState{};
    graphState.frame_field = field;
    graphState.sized_for = qv;
    ViewRecord* world = qv->world_area.first_view;
    view->viewport_width = qv->world_area.width;
    view->viewport_height = world ? world->viewport_y - 5 : 0;
    view->viewport_x = 0;
    view->viewport_y = 0;
    g.time_offset = 0.0;
    g.time_scale = 6.0;
    g.value_offset = 0.0;
    g.value_scale = 10.0;
    g.unused_scales[0] = g.unused_scales[1] = 1.0;
  }
  view->init = InitGraphView;
  view->draw = DrawGraphView;
  int32_t* targets[3] = {&iIn, &iOut, &iCurrent};
  for (int i = 0; i < 3; ++i) {
    FreeHotSpots(g.locators[i], 1);
    g.locators[i] = AllocHotSpots(1, kLocatorKind, i);
    // The locator edits an int32 frame; the pointer marks which one and is never read as double.
    if (g.locators[i]) g.locators[i]->value = reinterpret_cast<double*>(targets[i]);
  }
}

void ReleaseGraphView(ViewRecord* view) {
  if (!view) return;
  for (QVHotSpot*& spot : view->state.graph.locators) {
    FreeHotSpots(spot, 1);
    spot = nullptr;
  }
  graphState.drag_target = nullptr;
}

void FitGraphToValues(ViewRecord* view, bool group) {
  QVObject* object = GraphObject();
  if (!view || !object || !object->motion.keys) return;
  QVMotion& motion = object->motion;
  const int32_t active = ActiveChannelOf(&motion);
  const uint32_t mask = group ? 7u << (3 * (active / 3)) : 1u << active;
  double low = INFINITY, high = -INFINITY;
  for (int32_t k = 0; k < motion.key_count; ++k) {
    const QVKey& key = motion.keys[k];
    for (int c = 0; c < QV_CHANNELS; ++c) {
      if (!(mask & key.channel_mask & (1u << c)) || !std::isfinite(key.value[c])) continue;
      low = std::min(low, key.value[c]);
      high = std::max(high, key.value[c]);
    }
  }
  if (!std::isfinite(low)) return;  // no key holds the channel
  ViewGraphState& g = view->state.graph;
  if (low < high) {
    const double scale = (view->viewport_height - 36) / (high - low);
    g.value_offset = -(low + high) * 0.5;
    if (scale > 0.0 && std::isfinite(scale)) g.value_scale = scale;
  } else {
    g.value_offset = -low;
  }
}

void FitGraphToTime(ViewRecord* view, bool whole) {
  QVObject* object = GraphObject();
  if (!view || !object || !object->motion.keys) return;
  QVMotion& motion = object->motion;
  const int32_t active = ActiveChannelOf(&motion);
  ViewGraphState& g = view->state.graph;
  double first, span;
  if (whole) {
    first = motion.keys[0].time;
    span = std::trunc(motion.keys[motion.key_count - 1].time - first + 1.5);
  } else {
    first = motion.keys[motion.channel_first_key[active]].time;
    span = motion.channel_span[active];
  }
  if (std::isfinite(first)) g.time_offset = -first;
  if (span > 1 && span < 2147483647.0) {
    const int32_t n = static_cast<int32_t>(span);
    const int32_t scale = (view->viewport_width - 58) / n;
    // Whole pixels per frame, at least one so that the curve stays drawable.
    g.time_scale = std::max(scale, 1);
  }
  FitGraphToValues(view, whole);
}

namespace {

// The pan and zoom buttons drag with a button held; which one is asked of the key state as for
// the world view's navigation (virtual keys 1 left, 2 right, 4 middle), giving the bits 1 left,
// 2 right, 4 middle. When the platform cannot say, the left is taken.
int32_t HeldButtons() {
  if (!viewWindow.window) return 1;
  const int32_t buttons = (viewWindow.window->KeyDown(0x01) ? 1 : 0) |
                          (viewWindow.window->KeyDown(0x02) ? 2 : 0) |
                          (viewWindow.window->KeyDown(0x04) ? 4 : 0);
  return buttons ? buttons : 1;
}

}  // namespace

void GraphPanDragEvent(HostControl* control, void* user_data) {
  ViewRecord* view = ViewOf(user_data);
  int32_t x, y, distance;
  if (!view || !ReadDrag(control, &x, &y, &distance)) return;
  int32_t* last = graphState.pan_last;
  if (distance < 4) last[0] = last[1] = 0;
  ViewGraphState& g = view->state.graph;
  const int32_t buttons = HeldButtons();
  if (buttons & (1 | 4)) g.time_offset += (x - last[0]) * 0.4 / g.time_scale;
  if ((buttons & (2 | 4)) && GraphObject()) {
    const int32_t dy = y - last[1];
    g.value_offset += dy * (dy >= 1 ? -0.8 : -0.6) / g.value_scale;
  }
  last[0] = x;
  last[1] = y;
  if (!iPlay) UpdateQVInterface(kRepaint);
}

void GraphZoomDragEvent(HostControl* control, void* user_data) {
  ViewRecord* view = ViewOf(user_data);
  int32_t x, y, distance;
  if (!view || !ReadDrag(control, &x, &y, &distance)) return;
  int32_t* last = graphState.zoom_last;
  if (distance < 4) last[0] = last[1] = 0;
  ViewGraphState& g = view->state.graph;
  const int32_t buttons = HeldButtons();
  if (buttons & (1 | 4)) {
    const int32_t d = x - last[0];
    g.time_scale = std::max(g.time_scale * (1.0 + d * (d > 0 ? 0.002 : 0.001)), 1.0);
  }
  if ((buttons & (2 | 4)) && GraphObject()) {
    const int32_t d = y - last[1];
    const double scale = g.value_scale * (1.0 + d * (d > 0 ? -0.0025 : -0.002));
    if (scale > 0.0) g.value_scale = scale;
  }
  last[0] = x;
  last[1] = y;
  if (!iPlay) UpdateQVInterface(kRepaint);
}
