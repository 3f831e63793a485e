/*
 * Turns one mouse step of a drag into new channel values. ApplyMotionEdit checks its inputs, takes
 * the base values, derives a per-pixel step from the view and the eye distance, and hands an Edit
 * record to MoveEdit, RotateEdit or ScaleEdit. Each of these places the mouse deltas in slots of
 * the dragged channel group and turns that vector through a view, object or parent rotation. It
 * then passes every channel it changes to Write, which stores base plus change and marks the
 * recorded key. The published entry points act on the active item of the global object list.
 */
#include "anim/motion_edit.h"

#include <cmath>
#include <cstring>

#include "anim/interpolation.h"
#include "anim/matrix.h"
#include "anim/rotation.h"
#include "anim/transform.h"
#include "core/globals.h"

namespace {

// π, 2π and π/2 are used by FoldAngleChange and the Top view's quarter turn; the last constant
// converts the perspective view's degrees to radians.
constexpr double kPi = 3.1415926535898;
constexpr double kTwoPi = 6.2831853071796;
constexpr double kHalfPi = 1.570796326795;
constexpr double kRadiansPerDegree = 0.0174532925;

// Null when there is no global state or no active item; ApplyMotionEdit then does nothing.
QVObject* ActiveObject() {
  QVListItem* item = qv ? qv->object_list.active_item : nullptr;
  return item ? item->object : nullptr;
}

// Callers pass the view kind itself as the bit index.
bool Flipped(const ViewWorldState& w, int32_t kind) {
  return (w.flip_mask >> kind) & 1;
}

// Both flag bits must be set; either one alone leaves dragging screen-aligned.
bool ObjectAligned(const ViewRecord* view) {
  return (view->state.world.flip_mask & kObjectAlignedFlags) == kObjectAlignedFlags;
}

// With zero position and unit scale, CreateObjectMatrix leaves Rz(bank) x Rx(pitch) x Ry(heading)
// in the 3x3 part.
void RotationMatrix(double heading, double pitch, double bank, QVMatrix m) {
  const double channels[9] = {0, 0, 0, heading, pitch, bank, 1, 1, 1};
  CreateObjectMatrix(m, channels, 0);
}

// out = v x m over 3x3.
void Turn(const double v[3], const QVMatrix m, double out[3]) {
  // The copy lets callers pass the same array as v and out.
  double in[3] = {v[0], v[1], v[2]};
  TransformPoint(m, out, in, 0);
}

// Inverse of the 3x3 part; false when it is singular.
bool Invert3(const QVMatrix m, QVMatrix out) {
  // Cofactor expansion along row 0.
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // The negated comparison also rejects a NaN determinant; tiny or infinite ones give no usable
  // inverse.
  if (!(std::fabs(det) > 1e-300) || !std::isfinite(det)) return false;
  // Row and column 3 stay those of the identity, so out is a whole 4x4.
  InitMatrix(out, 1);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Cyclic indices give each 2x2 minor its cofactor sign without a sign table, and reading the
      // (c, r) minor transposes the adjugate; for r = c = 0 this is m11·m22 − m12·m21.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
  }
  return true;
}

// A world-space step turned into the frame the object's position channels live in.
void IntoParentFrame(QVObject* obj, double v[3]) {
  // A root object's positions are already world positions. With row vectors world = local x P, so
  // P⁻¹ brings a world step back; a singular parent, such as one with a zero scale, leaves the
  // step unturned.
  if (!obj->parent) return;
  QVMatrix parent, inverse;
  GetWorldMatrix(obj->parent, parent);
  if (!Invert3(parent, inverse)) return;
  Turn(v, inverse, v);
}

double EyeDistance(const ViewRecord* view, QVObject* obj) {
  const ViewWorldState& w = view->state.world;
  // Ten grid units unless this is the camera view and the camera is another object at a positive,
  // finite distance; a camera at the origin and an object at (3, 4, 0) give 5.
  double d = w.grid_unit * 10.0;
  if (w.view_type == QV_VIEW_CAMERA && objCamera && objCamera != obj) {
    double a[3], b[3];
    GetWorldPos(objCamera, a);
    GetWorldPos(obj, b);
    const double e = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                               (a[2] - b[2]) * (a[2] - b[2]));
    if (e > 0 && std::isfinite(e)) d = e;
  }
  return d;
}

void BaseValues(QVObject* obj, double time, int32_t record, double base[QV_CHANNELS]) {
  QVMotion& m = obj->motion;
  if (!record) {
    std::memcpy(base, m.reference, sizeof(double[QV_CHANNELS]));
    return;
  }
  // A non-finite time is evaluated at 0. The evaluation receives a local copy, so the caller's
  // time cannot change through it.
  double t = std::isfinite(time) ? time : 0.0;
  CalculateMotion(&m, &t, m.enabled_channels, 1, base);
}

struct Edit {
  QVObject* obj;
  const ViewRecord* view;
  double* out;
  // What each change is added to, and the fallback for a non-finite result.
  double base[QV_CHANNELS];
  QVKey* key;  // recorded key, or null
};

// Writes base + change into `out` unless the result is not a finite number, and marks the
// channel in the recorded key.
void Write(Edit& e, int32_t channel, double value) {
  if (!std::isfinite(value)) value = e.base[channel];
  e.out[channel] = value;
  // Bit n of the mask marks channel n as set in the key.
  if (e.key) e.key->channel_mask |= 1u << channel;
}

// The two channels a key or motion hot spot drives: with g the group's first channel.
void StoredPair(const QVHotSpot* hotspot, int32_t g, int32_t pair[2]) {
  // The words are unsigned, so a huge stored value turns negative here and falls back like any
  // out-of-range one. A bad or repeated second axis becomes offset 1, or 2 when the first is 1:
  // stored (1, 1) gives offsets 1 and 2, (7, 7) gives 0 and 1.
  int32_t a = static_cast<int32_t>(hotspot->reserved[0]);
  int32_t b = static_cast<int32_t>(hotspot->reserved[1]);
  if (a < 0 || a > 2) a = 0;
  if (b < 0 || b > 2 || b == a) b = a == 1 ? 2 : 1;
  pair[0] = g + a;
  pair[1] = g + b;
}

void MovePair(const ViewRecord* view, const QVHotSpot* hotspot, int32_t g, int32_t pair[2]) {
  // Orthographic kinds match the group's channels to the screen axes: Front x and y, Top x and z,
  // Left z and y.
  switch (view->state.world.view_type) {
    case QV_VIEW_FRONT:
      pair[0] = g, pair[1] = g + 1;
      break;
    case QV_VIEW_TOP:
      pair[0] = g, pair[1] = g + 2;
      break;
    case QV_VIEW_LEFT:
      pair[0] = g + 2, pair[1] = g + 1;
      break;
    default:
      StoredPair(hotspot, g, pair);
      break;
  }
}

// Slots of dx and dy for a channel hot spot on channel c, by tool.
void ChannelSlots(int32_t tool, int32_t c, int32_t* dx_slot, int32_t* dy_slot) {
  // s is the channel's offset within its group. Rotate: horizontal drives heading, or bank for a
  // bank channel; vertical drives pitch. Move and scale: horizontal drives slot 0; vertical drives
  // y for a y channel, otherwise z.
  const int32_t s = c % 3;
  if (tool == kRotateTool) {
    *dx_slot = s == 2 ? 2 : 0;
    *dy_slot = 1;
  } else {
    *dx_slot = 0;
    *dy_slot = s == 1 ? 1 : 2;
  }
}

void MoveEdit(Edit& e, const QVHotSpot* hotspot, double step) {
  const QVMotion& m = e.obj->motion;
  const int32_t c = m.active_channel;
  // The group's first channel: channel 4 gives 3.
  const int32_t g = c - c % 3;
  const ViewWorldState& w = e.view->state.world;
  const double dx = e.view->mouse.delta.x * step, dy = e.view->mouse.delta.y * step;
  double v[3] = {0, 0, 0};
  // The one or two channels to write; −1 means no second one.
  int32_t changed[2] = {c, -1};
  QVMatrix turn;
  if (hotspot->kind == QV_HOTSPOT_CHANNEL) {
    int32_t sx, sy;
    ChannelSlots(kMoveTool, c, &sx, &sy);
    v[sx] += dx;
    v[sy] += dy;
    // The heading alone turns the step about y: its y part is kept, and only x and z mix.
    MotionEditViewRotation(e.view, e.obj, false, turn);
  } else {
    int32_t pair[2];
    MovePair(e.view, hotspot, g, pair);
    v[pair[0] % 3] += dx;
    v[pair[1] % 3] += dy;
    changed[0] = pair[0];
    changed[1] = pair[1];
    // Perspective kinds follow the screen exactly; orthographic kinds place the pair on the
    // screen's axes already and only mirror the horizontal step when flipped.
    MotionEditViewRotation(e.view, e.obj, w.view_type <= QV_VIEW_PERSP, turn);
  }
  // Alignment replaces the view's rotation with the object's world heading, so the step is turned
  // about y by that heading instead.
  const bool aligned = ObjectAligned(e.view);
  if (aligned) {
    double hpb[3];
    GetWorldRotation(e.obj, hpb);
    InitMatrix(turn, 1);
    RotateYMatrix(turn, hpb[0], 0);
  }
  Turn(v, turn, v);
  // Only the position group (0) lives in the parent's frame; pivot steps are used as turned.
  if (g == 0) IntoParentFrame(e.obj, v);
  if (aligned) {
    // Aligned dragging writes the whole group, since the turned step can reach all three channels.
    for (int32_t k = 0; k < 3; ++k) Write(e, g + k, e.base[g + k] + v[k]);
    return;
  }
  for (int32_t ch : changed) {
    // For a channel hot spot only the active channel's component of the turned step is kept.
    if (ch >= 0) Write(e, ch, e.base[ch] + v[ch % 3]);
  }
  // Turned through a tilted view or a turned parent, the step of a key or motion hot spot can
  // reach the third channel of the group too; without it the object would leave the screen
  // direction.
  if (changed[1] >= 0) {
    // A group's offsets sum to 3, so the remaining one is 3 minus the two in use: offsets 0 and 2
    // leave 1. It is written only when the turned step reached it.
    const int32_t third = g + 3 - changed[0] % 3 - changed[1] % 3;
    if (v[third % 3] != 0.0) Write(e, third, e.base[third] + v[third % 3]);
  }
}

void RotateEdit(Edit& e, const QVHotSpot* hotspot, double step) {
  const QVMotion& m = e.obj->motion;
  const int32_t c = m.active_channel;
  const int32_t g = c - c % 3;
  const ViewWorldState& w = e.view->state.world;
  // Unlike Move and Scale, the step scale is applied later, after the mirroring below.
  const double dx = e.view->mouse.delta.x, dy = e.view->mouse.delta.y;
  double v[3] = {0, 0, 0};
  int32_t changed[2] = {c, -1};
  if (hotspot->kind == QV_HOTSPOT_CHANNEL) {
    int32_t sx, sy;
    ChannelSlots(kRotateTool, c, &sx, &sy);
    v[sx] += dx;
    v[sy] += dy;
  } else {
    int32_t pair[2];
    StoredPair(hotspot, g, pair);
    v[pair[0] % 3] += dx;
    v[pair[1] % 3] += dy;
    changed[0] = pair[0];
    changed[1] = pair[1];
  }
  // In the object view, or when the camera view's object is itself a camera, the heading component
  // changes sign.
  if (w.view_type == QV_VIEW_OBJECT ||
      (w.view_type == QV_VIEW_CAMERA && e.obj->type == QV_TYPE_CAMERA)) {
    v[0] = -v[0];
  }
  // Without alignment each changed angle moves directly by step times its pixel delta.
  if (!ObjectAligned(e.view)) {
    for (int32_t ch : changed) {
      if (ch >= 0) Write(e, ch, e.base[ch] + step * v[ch % 3]);
    }
    return;
  }
  QVMatrix turn, current, combined;
  // With row vectors p x turn x current, the drag's rotation comes before the current one, so it
  // turns about the object's own axes.
  RotationMatrix(step * v[0], step * v[1], step * v[2], turn);
  RotationMatrix(e.base[g], e.base[g + 1], e.base[g + 2], current);
  MultMatrix(combined, turn, current, 0);
  double before[3], after[3];
  // Both matrices are read back as angles, and only the folded difference is added. The base's own
  // value, not a re-extracted one, therefore carries over.
  GetHPBFromMatrix(current, before);
  GetHPBFromMatrix(combined, after);
  for (int32_t k = 0; k < 3; ++k)
    Write(e, g + k, e.base[g + k] + FoldAngleChange(after[k] - before[k]));
}

void ScaleEdit(Edit& e, const QVHotSpot* hotspot, double step) {
  const QVMotion& m = e.obj->motion;
  const int32_t c = m.active_channel;
  const int32_t g = c - c % 3;
  const double dx = e.view->mouse.delta.x, dy = e.view->mouse.delta.y;
  if (hotspot->kind == QV_HOTSPOT_CHANNEL) {
    double v[3] = {0, 0, 0};
    int32_t sx, sy;
    ChannelSlots(kScaleTool, c, &sx, &sy);
    v[sx] += dx * step;
    v[sy] += dy * step;
    QVMatrix turn;
    // Each Rotate call multiplies on the left, giving Rz(bank) x Rx(pitch) x Ry(heading) from base
    // rotation channels 3-5.
    if (ObjectAligned(e.view)) {
      InitMatrix(turn, 1);
      RotateYMatrix(turn, e.base[3], 0);
      RotateXMatrix(turn, e.base[4], 0);
      RotateZMatrix(turn, e.base[5], 0);
    } else {
      MotionEditViewRotation(e.view, e.obj, true, turn);
    }
    Turn(v, turn, v);
    // Only the active channel's component of the turned step is written.
    Write(e, c, e.base[c] + v[c % 3]);
    return;
  }
  // Uniform scale of the group, relative to its largest value.
  const double s = step * dx;
  // The channel of largest magnitude changes by s, and the others are scaled by the same factor.
  // For base (2, 1, −1) and s = 0.5, the factor is 2.5 / 2 = 1.25, giving (2.5, 1.25, −1.25).
  int32_t largest = g;
  for (int32_t k = g + 1; k < g + 3; ++k) {
    if (std::fabs(e.base[k]) > std::fabs(e.base[largest])) largest = k;
  }
  const double mag = e.base[largest];
  for (int32_t k = g; k < g + 3; ++k) {
    // mag is 0 only when all three are 0, so there is no ratio to keep and s is added to each.
    Write(e, k, mag == 0.0 ? e.base[k] + s : e.base[k] * ((s + mag) / mag));
  }
}

void RunTool(int32_t tool, ViewRecord* view, QVHotSpot* hotspot, double* out, double time,
             int32_t key, int32_t record) {
  // A null active object falls through to ApplyMotionEdit's checks and changes nothing.
  ApplyMotionEdit(ActiveObject(), tool, view, hotspot, out, time, key, record);
}

}  // namespace

int32_t ChannelTool(int32_t channel) {
  // Three channels form a group, so channel 7 maps to 2 (scale).
  if (channel < 0 || channel >= QV_CHANNELS) return kMoveTool;
  return channel / 3;
}

void SetHotSpotAxes(QVHotSpot* hotspot, int32_t first, int32_t second) {
  if (!hotspot) return;
  // Stored unchecked; StoredPair replaces out-of-range or equal values when reading them back.
  hotspot->reserved[0] = static_cast<uint32_t>(first);
  hotspot->reserved[1] = static_cast<uint32_t>(second);
}

double MotionEditStepScale(const ViewRecord* view, int32_t channel_type, double distance) {
  // Angle channels use the same negative step in every view.
  if (channel_type == QV_CHANNEL_ANGLE) return -kAngleStep;
  const ViewWorldState& w = view->state.world;
  switch (w.view_type) {
    // For a distance of 40, 40 × 0.025 gives 1.0 per pixel.
    case QV_VIEW_CAMERA:
      return distance * 0.025;
    case QV_VIEW_OBJECT:
      return distance * 0.025 / w.object_zoom;
    case QV_VIEW_PERSP:
      return distance * 0.025 / w.persp_zoom;
    case QV_VIEW_FRONT:
    case QV_VIEW_TOP:
    case QV_VIEW_LEFT:
      return 1.0 / w.ortho_scale;
    default:
      return 1.0;
  }
}

void MotionEditViewRotation(const ViewRecord* view, const QVObject* obj, bool full, QVMatrix out) {
  const ViewWorldState& w = view->state.world;
  double h = 0, p = 0, b = 0;
  switch (w.view_type) {
    case QV_VIEW_CAMERA:
    case QV_VIEW_OBJECT: {
      // The eye of the view: the scene camera, or the object the view looks through.
      QVObject* eye = w.view_type == QV_VIEW_CAMERA ? objCamera : const_cast<QVObject*>(obj);
      // In the object view the active object, when there is one, is the eye in place of obj.
      if (w.view_type == QV_VIEW_OBJECT && qv && qv->object_list.active_item) {
        eye = qv->object_list.active_item->object;
      }
      double hpb[3] = {0, 0, 0};
      // Without an eye the rotation stays the identity.
      if (eye) GetWorldRotation(eye, hpb);
      h = hpb[0], p = hpb[1], b = hpb[2];
      break;
    }
    case QV_VIEW_PERSP:
      h = w.persp_heading * kRadiansPerDegree;
      p = w.persp_pitch * kRadiansPerDegree;
      b = w.persp_bank * kRadiansPerDegree;
      break;
    case QV_VIEW_FRONT:
    case QV_VIEW_LEFT:
      // Back and Right: a half turn about y, exactly (x and z change sign).
      InitMatrix(out, 1);
      // A flipped Front or Left negates x and z.
      if (Flipped(w, w.view_type)) out[0][0] = out[2][2] = -1;
      return;
    case QV_VIEW_TOP:
      // Bottom mirrors Top left to right (screen up stays +z): only x turns round.
      InitMatrix(out, 1);
      if (Flipped(w, QV_VIEW_TOP)) out[0][0] = -1;
      // Only the full rotation gets the quarter turn about x, which sends slot 1 (screen vertical)
      // to (0, 0, −1).
      if (full) RotateXMatrix(out, -kHalfPi, 0);
      return;
    default:
      break;
  }
  // Non-finite angles fall back to 0, so the matrix stays finite.
  if (!std::isfinite(h)) h = 0;
  if (!std::isfinite(p)) p = 0;
  if (!std::isfinite(b)) b = 0;
  if (full) {
    RotationMatrix(h, p, b, out);
  } else {
    InitMatrix(out, 1);
    RotateYMatrix(out, h, 0);
  }
}

double FoldAngleChange(double d) {
  // For magnitudes beyond π the change goes the other way round, so 1.5π becomes −0.5π. From π/2
  // to π it becomes π minus the magnitude with the sign flipped, so 0.75π becomes −0.25π.
  double s = d < 0 ? -1.0 : 1.0;
  double m = std::fabs(d);
  if (m > kPi) {
    m = kTwoPi - m;
    s = -s;
  } else if (m >= kHalfPi) {
    m = kPi - m;
    s = -s;
  }
  return s * m;
}

void ApplyMotionEdit(QVObject* obj, int32_t tool, const ViewRecord* view, const QVHotSpot* hotspot,
                     double out[12], double time, int32_t key, int32_t record) {
  // Missing inputs and pivot or unknown tools change nothing; out keeps what the caller put in it.
  if (!obj || !view || !hotspot || !out || tool == kPivotTool) return;
  if (tool < kMoveTool || tool > kScaleTool) return;
  QVMotion& m = obj->motion;
  // Guards the indexing of channel_type and the base values.
  if (m.active_channel < 0 || m.active_channel >= QV_CHANNELS) return;
  Edit e{obj, view, out, {}, nullptr};
  BaseValues(obj, time, record, e.base);
  // A key is marked only while recording and only when the index names an existing key.
  if (record && m.keys && key >= 0 && key < m.key_count) e.key = &m.keys[key];
  const int32_t type = m.channel_type[m.active_channel];
  // The step scale follows the active channel's type, even for other channels of the group that
  // the tool writes.
  const double step = MotionEditStepScale(view, type, EyeDistance(view, obj));
  switch (tool) {
    case kMoveTool:
      MoveEdit(e, hotspot, step);
      break;
    case kRotateTool:
      RotateEdit(e, hotspot, step);
      break;
    default:
      ScaleEdit(e, hotspot, step);
      break;
  }
}

void MoveMotionEdit(ViewRecord* view, QVHotSpot* hotspot, double* out, double time, int32_t key,
                    int32_t record) noexcept {
  RunTool(kMoveTool, view, hotspot, out, time, key, record);
}

void RotateMotionEdit(ViewRecord* view, QVHotSpot* hotspot, double* out, double time, int32_t key,
                      int32_t record) noexcept {
  RunTool(kRotateTool, view, hotspot, out, time, key, record);
}

void ScaleMotionEdit(ViewRecord* view, QVHotSpot* hotspot, double* out, double time, int32_t key,
                     int32_t record) noexcept {
  RunTool(kScaleTool, view, hotspot, out, time, key, record);
}

// Does nothing: pivot drags leave out and any key untouched.
void PivotMotionEdit(ViewRecord*, QVHotSpot*, double*, double, int32_t, int32_t) noexcept {}
