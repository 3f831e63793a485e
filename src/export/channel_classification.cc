#include "export/channel_classification.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/interpolation.h"

namespace gltf_export {
namespace {

// True when the path's recorded values are the same at every time.
bool Unchanging(const Recording& rec, int node, Path path) {
  const Pose& first = rec.pose(0, node);
  for (size_t ti = 1; ti < rec.times.size(); ++ti) {
    const Pose& p = rec.pose(ti, node);
    const double* a = path == Path::kTranslation ? first.t
                      : path == Path::kScale     ? first.s
                                                 : first.q;
    const double* b = path == Path::kTranslation ? p.t : path == Path::kScale ? p.s : p.q;
    if (std::memcmp(a, b, sizeof(double) * PathWidth(path)) != 0) return false;
  }
  return true;
}

bool PivotUnchanging(const Recording& rec, int node) {
  for (size_t ti = 1; ti < rec.times.size(); ++ti) {
    if (std::memcmp(rec.pivot(0, node), rec.pivot(ti, node), 3 * sizeof(double)) != 0) return false;
  }
  return true;
}

// Whether the time past the channel's last key is moved back into the keys (repeats, returns
// to the first value), which a curve through the keys alone cannot follow.
bool EndMoves(const QVMotion& m, int c, double t_first, double t_last) {
  switch (m.end_behaviour[c]) {
    case kEndFirstValue:
    case kEndRepeat:
    case kEndOscillate:
    case kEndRepeatAlt:
      return true;
    case kEndRepeatFromZero:
    case kEndOffsetRepeat:
      return t_last != 0.0 && t_last != t_first;
    default:
      return false;
  }
}

// Whether the segment's time handles lie at a third and two thirds of it, as far as their
// single precision allows: the time warp is then the identity and the segment a cubic in time.
// Tension, and continuity or bias on unevenly spaced keys, move them and bend time far from a
// cubic.
bool EvenTimeHandles(const QVKey& kp, const QVKey& kk, int c) {
  const double dt = kk.time - kp.time;
  const double slack = 1e-6 * (std::fabs(kp.time) + std::fabs(kk.time) + dt);
  return std::fabs(kp.time_out[c] - (kp.time + dt / 3.0)) <= slack &&
         std::fabs(kk.time_in[c] - (kk.time - dt / 3.0)) <= slack;
}

struct ChannelShape {
  bool all_constant = true;  // every segment in the frames holds its value
  bool plain = true;         // smooth or linear segments without ease, ends that only hold
};

ChannelShape Shape(const QVMotion& m, int c, double first, double last) {
  ChannelShape shape;
  if (!(m.enabled_channels & (1u << c)) || m.key_count <= 1 || m.channel_key_count[c] <= 1) {
    return shape;  // a single value
  }
  const std::vector<int> keys = HoldingKeys(m, c);
  if (keys.size() < 2) return shape;
  // Keys that all hold one value make every tangent zero: the channel never changes.
  const double value = m.keys[keys.front()].value[c];
  if (std::all_of(keys.begin(), keys.end(), [&](int k) { return m.keys[k].value[c] == value; })) {
    return shape;
  }
  const double t_first = m.keys[keys.front()].time, t_last = m.keys[keys.back()].time;
  if (last > t_last && EndMoves(m, c, t_first, t_last)) {
    shape.all_constant = shape.plain = false;
    return shape;
  }
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    const QVKey& kp = m.keys[keys[i]];
    const QVKey& kk = m.keys[keys[i + 1]];
    if (kk.time <= first || kp.time >= last) continue;  // outside the exported frames
    if (ConstantSegment(m, c, keys[i], keys[i + 1])) {
      // A held value that jumps at the next key cannot be on one cubic spline; one that the
      // next key repeats (a position hold) can.
      if (kp.value[c] != kk.value[c]) shape.plain = false;
      continue;
    }
    shape.all_constant = false;
    if (kp.ease_out[c] != 0.0f || kk.ease_in[c] != 0.0f) shape.plain = false;
    if (!(kk.flags[c] & QV_KEY_LINEAR) && !EvenTimeHandles(kp, kk, c)) shape.plain = false;
  }
  return shape;
}

}  // namespace

std::vector<int> HoldingKeys(const QVMotion& motion, int c) {
  std::vector<int> keys;
  const uint32_t bit = 1u << c;
  for (int32_t i = 0; i < motion.key_count; ++i) {
    if (motion.keys[i].channel_mask & bit) keys.push_back(i);
  }
  return keys;
}

bool SegmentAt(const QVMotion& motion, const std::vector<int>& holding, int /*c*/, double t,
               bool from_right, int* p, int* k) {
  if (holding.size() < 2) return false;
  auto later = [&](int index, double time) { return motion.keys[index].time < time; };
  // The first holding key at or after t.
  auto it = std::lower_bound(holding.begin(), holding.end(), t, later);
  if (it == holding.end()) return false;
  if (from_right && motion.keys[*it].time == t) ++it;  // the segment that starts at t
  if (it == holding.begin() || it == holding.end()) return false;
  *k = *it;
  *p = *(it - 1);
  return true;
}

bool ConstantSegment(const QVMotion& motion, int c, int p, int k) {
  const QVKey& kp = motion.keys[p];
  const QVKey& kk = motion.keys[k];
  if (kp.flags[c] & QV_KEY_STEPPED) return true;
  return c < 3 && (kp.channel_mask & QV_POSITION_CHANNELS) &&
         (kk.channel_mask & QV_POSITION_CHANNELS) &&
         std::memcmp(kp.value, kk.value, 3 * sizeof(double)) == 0;
}

Treatment Classify(const Document& doc, const Recording& rec, int node, Path path) {
  const Node& n = doc.nodes[node];
  if (!n.object || Unchanging(rec, node, path)) return Treatment::kConstant;
  // A translation is measured from the parent's pivot: a moving pivot is not in the keys.
  if (path == Path::kTranslation && n.parent >= 0 && !PivotUnchanging(rec, n.parent)) {
    return Treatment::kBake;
  }
  const QVMotion& m = n.object->motion;
  const int c0 = path == Path::kTranslation ? 0 : path == Path::kRotation ? 3 : 6;
  const double first = rec.times.front(), last = rec.times.back();
  bool all_constant = true, plain = true;
  for (int c = c0; c < c0 + 3; ++c) {
    const ChannelShape shape = Shape(m, c, first, last);
    all_constant = all_constant && shape.all_constant;
    plain = plain && shape.plain;
  }
  if (all_constant) return Treatment::kStep;
  if (plain && path != Path::kRotation) return Treatment::kCubic;
  return Treatment::kBake;
}

}  // namespace gltf_export
