/*
 * Draws the world view's 2D overlay: for each selected object a controller ring with channel axes,
 * circles and tripods taken from display lists 800-814, which BuildControllerLists compiles. For
 * each shown channel, DrawController works out where the drawn tip lands in window space and
 * writes it into that channel's hot spots, so picking follows the drawing. FindKeyAtTime sets the
 * iFrame_Key_Num and iActive_Key_Time globals that KeyHoldsChannel reads, so it runs before each
 * controller. The status line keeps the last drawn frame in worldView to derive a rate on the next
 * call.
 */
#include "views/world_overlay.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "anim/transform.h"
#include "core/globals.h"
#include "model/named_lists.h"
#include "modules/dispatch.h"
#include "views/glyphs.h"
#include "views/world_objects.h"
#include "views/world_view.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Converts radians to degrees: 0.5 rad shows as 28.6479.
constexpr double kDegrees = 57.29577951;
constexpr int kCircleSegments = 32;
// Where an object keeps its controller size among its display settings.
constexpr size_t kControllerSizeOffset = 0;

// Twelve channels in groups of three (move, rotation, scale, pivot); channel / 3 is the group.
constexpr const char* kShortNames[QV_CHANNELS] = {"Mv X",  "Mv Y",  "Mv Z",  "Hdng",
                                                  "Ptch",  "Bank",  "Scl X", "Scl Y",
                                                  "Scl Z", "Piv X", "Piv Y", "Piv Z"};

void Line(unsigned list, double x, double y, double z) {
  glNewList(list, GL_COMPILE);
  glBegin(GL_LINES);
  glVertex3d(0, 0, 0);
  glVertex3d(x, y, z);
  glEnd();
  glEndList();
}

// Unit circle in the plane of axes a and b (0 x, 1 y, 2 z).
void Circle(unsigned list, int a, int b) {
  glNewList(list, GL_COMPILE);
  glBegin(GL_LINE_LOOP);
  // Vertices run from k = 32 (angle 2π, the point 1 on axis a) down to angle 2π/32, so the loop
  // turns with decreasing angle.
  for (int k = kCircleSegments; k >= 1; --k) {
    const double angle = k * 2 * kPi / kCircleSegments;
    double p[3] = {0, 0, 0};
    p[a] = std::cos(angle);
    p[b] = std::sin(angle);
    glVertex3dv(p);
  }
  glEnd();
  glEndList();
}

void Tripod(unsigned list, const double colours[3][3]) {
  glNewList(list, GL_COMPILE);
  glBegin(GL_LINES);
  for (int axis = 0; axis < 3; ++axis) {
    glColor3dv(colours[axis]);
    double p[3] = {0, 0, 0};
    p[axis] = 1;
    glVertex3d(0, 0, 0);
    glVertex3dv(p);
  }
  glEnd();
  glEndList();
}

// A text drawn twice: dark underneath, the colour one pixel up and right.
void ShadowedText(const char* text, double x, double y, const double colour[3]) {
  glColor3d(0.25, 0.25, 0.25);
  DrawViewText(text, x, y, -45);
  glColor3dv(colour);
  DrawViewText(text, x + 1, y + 1, -44);
}

// The eye is the object the view looks through: the active object in an object view, objCamera in
// a camera view, none otherwise.
bool IsEye(const ViewRecord* view, const QVObject* obj) {
  const int32_t type = view->state.world.view_type;
  if (type == QV_VIEW_OBJECT) return obj == ActiveWorldObject();
  if (type == QV_VIEW_CAMERA) return obj == objCamera;
  return false;
}

// The two channel groups shown for the active channel's group.
void ShownGroups(int32_t active_channel, int groups[2]) {
  // Channel 7 is in group 2 and shows groups {1, 2}; groups 0 and 1 show {0, 1}; group 3 shows {1,
  // 3}. Out-of-range channels are clamped first.
  const int group = std::clamp(active_channel, 0, QV_CHANNELS - 1) / 3;
  groups[0] = group == 2 ? 1 : (group == 3 ? 1 : 0);
  groups[1] = group <= 1 ? 1 : group;
}

unsigned ChannelList(bool eye, int channel) {
  // Seen from the eye, channels 2 and 11 use list 812 and channel 3 uses 814; any other channel n
  // uses list 800 + n, so channel 7 uses 807.
  if (eye && (channel == 2 || channel == 11)) return 812;
  if (eye && channel == 3) return 814;
  return 800u + static_cast<unsigned>(channel);
}

void BrightChannelColour(int channel, double out[3]) {
  // Each component is raised by 30 % and capped at 1: 0.5 becomes 0.65, 0.8 becomes 1.0.
  for (int i = 0; i < 3; ++i) out[i] = std::min(1.0, dChannel_Colors[channel][i] * 1.3);
}

bool KeyHoldsChannel(const QVObject* obj, int channel) {
  const QVMotion& m = obj->motion;
  // Reads the globals FindKeyAtTime set: false unless a key was found at the current time with an
  // index in range, else that key's bit for the channel.
  if (!iActive_Key_Time || iFrame_Key_Num < 0 || iFrame_Key_Num >= m.key_count) return false;
  return (m.keys[iFrame_Key_Num].channel_mask >> channel) & 1u;
}

void DrawLabel(const QVObject* obj, int channel, double x, double y) {
  double value = obj->motion.current[channel];
  // Rotation channels 3-5 are held in radians and shown in degrees.
  if (channel / 3 == 1) value *= kDegrees;
  char text[64];
  std::snprintf(text, sizeof text, "%s: %6.4f", kShortNames[channel], value);
  double colour[3];
  BrightChannelColour(channel, colour);
  ShadowedText(text, x, y, colour);
}

// The active channel's value; a key hot-spot shows two channels, the active one and its
// partner in the other group shown, 14 pixels lower.
void DrawLabels(const QVObject* obj, double cx, double cy, double r) {
  const int channel = std::clamp(obj->motion.active_channel, 0, QV_CHANNELS - 1);
  // The labels sit up and right of the centre, at 0.76 of the radius on each axis.
  const double x = cx + 0.76 * r, y = cy + 0.76 * r;
  DrawLabel(obj, channel, x, y);
  const QVHotSpot* current = worldView.current_hotspot;
  if (current && current->kind == QV_HOTSPOT_KEY) {
    int groups[2];
    ShownGroups(channel, groups);
    // The partner is the same axis in the other shown group: channel 7 shows groups {1, 2}, so its
    // partner is 1 * 3 + 1 = 4.
    const int other = channel / 3 == groups[0] ? groups[1] : groups[0];
    DrawLabel(obj, other * 3 + channel % 3, x, y - 14);
  }
}

// Where each channel's drawing ends (its hot spot), in the controller's unit space.
void ChannelTip(unsigned list, double v[3]) {
  constexpr double c = 0.70710678118654752;
  constexpr double t = 0.57735026918962576;
  const double* tip = nullptr;
  static constexpr double kTips[][3] = {{1, 0, 0},          {0, 1, 0},      {0, 0, 1}, {c, 0, c},
                                        {0, c, c},          {c, c, 0},      {c, c, 0}, {t, t, t},
                                        {-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}};
  // Line lists end at their unit axis, circles 803-805 and 809 at 45 degrees in their plane, 812
  // and 814 at their line's end; any other list gets the unit diagonal. List 803, the x-z circle,
  // gives (0.7071, 0, 0.7071).
  switch (list) {
    case 800:
    case 806:
      tip = kTips[0];
      break;
    case 801:
    case 807:
      tip = kTips[1];
      break;
    case 802:
    case 808:
      tip = kTips[2];
      break;
    case 803:
      tip = kTips[3];
      break;
    case 804:
      tip = kTips[4];
      break;
    case 805:
    case 809:
      tip = kTips[5];
      break;
    case 812:
      tip = kTips[8];
      break;
    case 814:
      tip = kTips[9];
      break;
    default:
      tip = kTips[7];
      break;
  }
  std::memcpy(v, tip, sizeof(double[3]));
}

// Writes the window position of a channel's hot spots (the motion's and, when the current time
// is on a key holding the channel, the key's).
void PlaceHotSpots(QVObject* obj, int channel, const double centre[3]) {
  QVMotion& m = obj->motion;
  auto place = [centre](QVHotSpot* h) {
    if (!h) return;
    h->centre_x = centre[0];
    h->centre_y = centre[1];
    h->centre_z = centre[2];
  };
  // The motion's hot spot is placed for every drawn channel; the key's only when that key holds
  // the channel.
  if (m.channel_hotspots) place(&m.channel_hotspots[channel]);
  if (KeyHoldsChannel(obj, channel) && m.keys[iFrame_Key_Num].channel_hotspots) {
    place(&m.keys[iFrame_Key_Num].channel_hotspots[channel]);
  }
}

// The filled square at the active channel's hot spot with the edit tool's letter, and the
// hollow square around the current hot spot. Window coordinates of the view.
void DrawHotSpotMarkers(const ViewRecord* view, const QVObject* obj) {
  const int channel = std::clamp(obj->motion.active_channel, 0, QV_CHANNELS - 1);
  // Hot spot centres are in window coordinates; subtracting the viewport origin gives the
  // view-local coordinates this overlay draws in.
  const double ox = view->viewport_x, oy = view->viewport_y;
  // A hidden active channel gets no filled square.
  if (obj->motion.channel_hotspots && !((obj->motion.hidden_channels >> channel) & 1u)) {
    const QVHotSpot& h = obj->motion.channel_hotspots[channel];
    const double x = h.centre_x - ox, y = h.centre_y - oy;
    glColor3dv(dChannel_Colors[channel]);
    glBegin(GL_QUADS);  // clockwise: the front faces of this view
    glVertex2d(x - 4, y - 4);
    glVertex2d(x - 4, y + 4);
    glVertex2d(x + 4, y + 4);
    glVertex2d(x + 4, y - 4);
    glEnd();
    // One letter per group: M for channels 0-2, R for 3-5, S for 6-8, P for 9-11.
    static constexpr char kToolLetters[4][2] = {"M", "R", "S", "P"};
    DrawViewText(kToolLetters[channel / 3], x + 6, y - 4, 0);
  }
  // The current hot spot gets its 12-pixel outline whichever channel or object it belongs to.
  if (const QVHotSpot* current = worldView.current_hotspot) {
    const double x = current->centre_x - ox, y = current->centre_y - oy;
    glColor3d(1, 1, 0.2);
    glBegin(GL_LINE_LOOP);
    glVertex2d(x - 6, y - 6);
    glVertex2d(x + 6, y - 6);
    glVertex2d(x + 6, y + 6);
    glVertex2d(x - 6, y + 6);
    glEnd();
  }
}

// The rotation of the object's axes in window space, row-major with unit rows: the eye object
// keeps the window's axes, any other object shows its own world rotation.
void AxesRotation(QVObject* obj, bool eye, double gl[16]) {
  // Starts from the identity, which is all the eye object gets.
  std::memset(gl, 0, sizeof(double[16]));
  gl[0] = gl[5] = gl[10] = gl[15] = 1;
  if (eye) return;
  QVMatrix m;
  GetFilteredWorldMatrix(obj, m);
  for (int r = 0; r < 3; ++r) {
    // Each row is divided by its length to drop scale; a zero or non-finite row stays the identity
    // row. glMultMatrixd reads the array column by column, so row r of the world matrix becomes
    // column r of the GL matrix.
    const double len = std::sqrt(m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2]);
    if (!(len > 0) || !std::isfinite(len)) continue;
    for (int c = 0; c < 3; ++c) gl[r * 4 + c] = m[r][c] / len;
  }
}

void DrawController(ViewRecord* view, QVObject* obj) {
  const ViewWorldState& w = view->state.world;
  const bool eye = IsEye(view, obj);
  // The eye's controller sits at the viewport centre; any other object's at its projected position
  // less the viewport origin, and one that does not project is not drawn.
  double cx = view->viewport_width / 2.0, cy = view->viewport_height / 2.0;
  if (!eye) {
    double p[3], s[3];
    GetWorldPos(obj, p);
    if (!gluProject(p[0], p[1], p[2], worldView.modelview, worldView.projection, worldView.viewport,
                    &s[0], &s[1], &s[2]) ||
        !std::isfinite(s[0]) || !std::isfinite(s[1])) {
      return;
    }
    cx = s[0] - view->viewport_x;
    cy = s[1] - view->viewport_y;
  }
  // The radius in pixels is the object's factor times the view's controller size, so 1.0 with 60
  // gives 60.
  const double r = ObjectControllerSize(obj) * w.controller_size;
  if (!std::isfinite(r)) return;
  const bool active = obj == ActiveWorldObject();
  if (active) DrawLabels(obj, cx, cy, r);

  glEnable(GL_LINE_STIPPLE);
  glPushMatrix();
  glTranslated(cx, cy, 0);
  glScaled(r, r, r);
  glLineStipple(1, 0xFFFF);
  // The outer ring is yellow for the active object while the selection list is non-empty, grey
  // otherwise.
  if (active && sSelected_Objects.next) {
    glColor3d(1, 1, 0.2);
  } else {
    glColor3d(0.67, 0.67, 0.67);
  }
  glCallList(805);
  // Channel drawings sit at 0.95 of the ring; the hot spot placement below uses the same 0.95.
  glScaled(0.95, 0.95, 0.95);
  double rotation[16];
  AxesRotation(obj, eye, rotation);
  glMultMatrixd(rotation);
  int groups[2];
  ShownGroups(obj->motion.active_channel, groups);
  for (int group : groups) {
    for (int channel = group * 3; channel < group * 3 + 3; ++channel) {
      if ((obj->motion.hidden_channels >> channel) & 1u) continue;
      const unsigned list = ChannelList(eye, channel);
      glColor3dv(dChannel_Colors[channel]);
      // Channels the key at the current time holds are drawn solid, others dashed with 0xA8A8.
      glLineStipple(1, KeyHoldsChannel(obj, channel) ? 0xFFFF : 0xA8A8);
      glCallList(list);
      double tip[3], at[3] = {view->viewport_x + cx, view->viewport_y + cy, 0};
      ChannelTip(list, tip);
      for (int a = 0; a < 2; ++a) {
        // Adds the tip, rotated by the GL matrix and scaled by 0.95 r, to the centre in window
        // coordinates, for x and y only. With the identity rotation, tip (1, 0, 0) and r 60, x
        // moves by 57.
        for (int k = 0; k < 3; ++k) at[a] += 0.95 * r * tip[k] * rotation[k * 4 + a];
      }
      PlaceHotSpots(obj, channel, at);
    }
  }
  glPopMatrix();
  glDisable(GL_LINE_STIPPLE);
  if (active) DrawHotSpotMarkers(view, obj);
}

}  // namespace

double ObjectControllerSize(const QVObject* obj) {
  double size = 0;
  // The size is raw double bytes in the display settings; memcpy reads them whatever their
  // alignment. Non-positive or non-finite values read as 1.0.
  std::memcpy(&size, obj->display + kControllerSizeOffset, sizeof size);
  return size > 0 && std::isfinite(size) ? size : 1.0;
}

void SetObjectControllerSize(QVObject* obj, double size) {
  std::memcpy(obj->display + kControllerSizeOffset, &size, sizeof size);
}

void BuildControllerLists() {
  Circle(803, 0, 2);
  Circle(804, 1, 2);
  Circle(805, 0, 1);
  // List 809 draws all three circles, each in its own colour, by calling 805, 804 and 803.
  glNewList(809, GL_COMPILE);
  glColor3d(0.95, 0.45, 0.8);
  glCallList(805);
  glColor3d(0.95, 0.75, 0.45);
  glCallList(804);
  glColor3d(0.75, 0.65, 0.95);
  glCallList(803);
  glEndList();
  // 800-802 and 806-808 are the same unit axis lines; tripods 810 and 811 differ only in colour;
  // 812 and 814 are half-length diagonals pointing opposite ways.
  Line(800, 1, 0, 0);
  Line(801, 0, 1, 0);
  Line(802, 0, 0, 1);
  static constexpr double kTripod810[3][3] = {
      {0.98, 0.55, 0.55}, {0.55, 0.95, 0.65}, {0.55, 0.75, 0.98}};
  Tripod(810, kTripod810);
  Line(806, 1, 0, 0);
  Line(807, 0, 1, 0);
  Line(808, 0, 0, 1);
  static constexpr double kTripod811[3][3] = {
      {0.75, 0.65, 0.95}, {0.95, 0.75, 0.45}, {0.95, 0.45, 0.8}};
  Tripod(811, kTripod811);
  Line(812, -0.5, -0.5, -0.5);
  Line(814, 0.5, 0.5, 0.5);
}

void FindKeyAtTime(const QVObject* obj) {
  const QVMotion& m = obj->motion;
  // Defaults when no key matches: the motion's active key, and no key at the current time.
  iFrame_Key_Num = m.active_key;
  iActive_Key_Time = 0;
  if (!m.keys) return;
  const int channel = m.active_channel;
  for (int32_t k = 0; k < m.key_count; ++k) {
    // A channel outside 0..QV_CHANNELS-1 is held by no key. The first match wins: with the clock
    // at 12.005, a key at 12 matches.
    const bool holds =
        channel >= 0 && channel < QV_CHANNELS && ((m.keys[k].channel_mask >> channel) & 1u);
    if (holds && std::fabs(m.keys[k].time - dAnim_Clock) <= 0.01) {
      iActive_Key_Time = 1;
      iFrame_Key_Num = k;
      return;
    }
  }
}

void DrawControllers(ViewRecord* view) {
  QVObject* active = ActiveWorldObject();
  auto draw = [view](QVObject* obj) {
    // FindKeyAtTime runs before the handler check, so the globals describe this object even when a
    // nonzero CallHandler or NotifyModesEx with (4, 0x800) skips the built-in drawing.
    FindKeyAtTime(obj);
    if (CallHandler(nullptr, obj, 4, 0x800) || NotifyModesEx(nullptr, obj, 4, 0x800)) return;
    DrawController(view, obj);
  };
  // Other selected objects first; the active one last, so it lies on top and the key globals end
  // up describing it.
  for (QVListItem* e = sSelected_Objects.next; e; e = e->next) {
    if (e->object && e->object != active) draw(e->object);
  }
  if (active) draw(active);
}

void FormatStatusLine(char* out, size_t size, double rate) {
  if (iPlay_Mode == 1) {
    std::snprintf(out, size, "Frame %d  %s", iCurrent, cInfo_Text);
  } else {
    std::snprintf(out, size, "Frame %d   FPS %2.1f/%2.1f  %s", iCurrent, rate, dFPS, cInfo_Text);
  }
}

void DrawStatusLine(const ViewRecord* view) {
  (void)view;
  // The extra 64 bytes hold the prefix and numbers around cInfo_Text; snprintf truncates anything
  // longer.
  char text[kInfoTextSize + 64];
  // The first call has no previous frame and shows dFPS as the rate; each call records iCurrent
  // for the next.
  const double rate = worldView.has_last_frame ? EffectiveFrameRate(dFPS, worldView.last_frame,
                                                                    iCurrent, iIn, iOut, iPlay)
                                               : dFPS;
  FormatStatusLine(text, sizeof text, rate);
  worldView.last_frame = iCurrent;
  worldView.has_last_frame = true;
  glColor3d(0.25, 0.25, 0.25);
  DrawViewText(text, 4, 4, -45);
  glColor3d(0.85, 0.85, 0.65);
  DrawViewText(text, 5, 5, -44);
}

void DrawChannelModeLabel(const ViewRecord* view) {
  static constexpr const char* kNames[4] = {"INDEPENDENT", "GROUP", "MOTION", "ALL"};
  // Modes outside 0..3 draw no label.
  if (iUse_Channel_Groups < 0 || iUse_Channel_Groups > 3) return;
  const char* name = kNames[iUse_Channel_Groups];
  // Right-aligned 10 pixels from the right edge, 9 for the raised copy.
  const double x = view->viewport_width - (TextWidth(name) + 10);
  glColor3d(0.25, 0.25, 0.25);
  DrawViewText(name, x, 4, -45);
  glColor3d(0.85, 0.85, 0.65);
  DrawViewText(name, x + 1, 5, -44);
}

void DrawActiveViewFrame(const ViewRecord* view) {
  if (iActive_View != 3) return;
  const QVObject* active = ActiveWorldObject();
  // Drawn only while iActive_View is 3: red when the active object's motion_options has bit 0x4,
  // cyan otherwise.
  const bool flagged = active && (active->motion.motion_options & 0x4u);
  flagged ? glColor3d(1, 0.05, 0.05) : glColor3d(0, 1, 1);
  const double w = view->viewport_width, h = view->viewport_height;
  glBegin(GL_LINE_LOOP);
  glVertex2d(0.375, 0);
  glVertex2d(0.375, h - 1);
  glVertex2d(w - 1, h - 1);
  glVertex2d(w - 1, 0);
  glEnd();
}
