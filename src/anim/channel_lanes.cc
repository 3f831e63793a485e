#include "anim/channel_lanes.h"

#include <cstring>

#include "anim/bezier.h"
#include "anim/interpolation.h"

namespace {

// Four lanes of doubles, and the masks their comparisons give (all bits set where true).
using Doubles = double __attribute__((vector_size(32)));
using Floats = float __attribute__((vector_size(16)));
using Mask = int64_t __attribute__((vector_size(32)));

constexpr int kWidth = 4;
constexpr int kGroups = QV_CHANNELS / kWidth;

[[gnu::always_inline]] inline Doubles Load(const double* p) {
  Doubles v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline Doubles Widen(const float* p) {
  Floats f;
  std::memcpy(&f, p, sizeof f);
  return __builtin_convertvector(f, Doubles);
}

[[gnu::always_inline]] inline Doubles Splat(double x) {
  return Doubles{x, x, x, x};
}

// Rounds each lane to single precision and back, as static_cast<float> does.
[[gnu::always_inline]] inline Doubles ToFloat(Doubles x) {
  return __builtin_convertvector(__builtin_convertvector(x, Floats), Doubles);
}

// Lanes of a channel bit mask (bits 0-3 of `bits`) as a lane mask.
[[gnu::always_inline]] inline Mask LaneMask(uint32_t bits) {
  const Mask lane_bits = {1, 2, 4, 8};
  return (Mask{bits, bits, bits, bits} & lane_bits) != 0;
}

[[gnu::always_inline]] inline uint32_t Bits(Mask m) {
  uint32_t bits = 0;
  for (int i = 0; i < kWidth; ++i) bits |= (m[i] != 0 ? 1u : 0u) << i;
  return bits;
}

// Lanes first..first+3 at time t. Mirrors the segment evaluation of interpolation.cc: the time
// warped through the time handles (unless linear), eased, then the value curve (or the line);
// a time on the segment's end key gives that key's value, and stepped, held and zero-length
// segments their first key's. The offset of the repeating end behaviours is zero inside the
// keys, and adding it (turning −0 into +0) is kept.
[[gnu::always_inline]] inline Doubles EvaluateGroup(const KeyIndex::Lanes& l,
                                                    const KeyIndex::LaneExtras& x, int first,
                                                    double time, int32_t no_ease) {
  const Doubles t = Splat(time);
  const Doubles t0 = Load(l.t0 + first), t1 = Load(l.t1 + first);
  const Doubles v0 = Load(l.v0 + first), v1 = Load(l.v1 + first);
  // The length as the lane was loaded with it: float(t1 − t0), finite for ready lanes.
  const Doubles dt = ToFloat(t1 - t0);
  // Linear and constant lanes are rare: their selections are made only in groups that have them.
  const uint32_t linear_bits = l.linear >> first & 0xfu;
  const Mask linear = LaneMask(linear_bits);
  // t − t0 ≤ t1 − t0, so t − t0 rounds to a finite float too: the double-precision fallback for
  // huge spans never applies here.
  Doubles u = ToFloat(t - t0) / dt;
  const Doubles warped = BezierOf(t0, t1, Widen(l.time_out + first), Widen(l.time_in + first), u);
  const Doubles unwarped = (warped - t0) / dt;
  u = linear_bits ? (linear ? u : unwarped) : unwarped;
  if (no_ease == 0) {
    if (l.eased >> first & 0xfu) {
      const Doubles e1 = (Widen(x.ease_out + first) + 1.0) * kEaseThird;
      const Doubles e2 = (Splat(2.0) - Widen(x.ease_in + first)) * kEaseThird;
      u = Bezier01Of(e1, e2, u);
    } else {
      // Both eases 0: the same control points, folded into constants.
      u = Bezier01Of(Splat((0.0 + 1.0) * kEaseThird), Splat((2.0 - 0.0) * kEaseThird), u);
    }
    u = u > 1.0 ? Splat(1.0) : u;
    u = u < 0.0 ? Splat(0.0) : u;
  }
  Doubles value = BezierOf(v0, v1, Widen(l.value_out + first), Widen(l.value_in + first), u);
  if (linear_bits) value = linear ? v0 + (v1 - v0) * u : value;
  if (const uint32_t constant_bits = l.constant >> first & 0xfu) {
    value = LaneMask(constant_bits) ? v0 : value;
  }
  value = t1 == t ? v1 : value;
  return value + 0.0;
}

// The lanes whose time lies inside their segment (t0 < t ≤ t1), and those after it (t > t1).
[[gnu::always_inline]] inline void Place(const KeyIndex::Lanes& l, double time, uint32_t* inside,
                                         uint32_t* after) {
  const Doubles t = Splat(time);
  *inside = 0;
  *after = 0;
  for (int g = 0; g < kGroups; ++g) {
    const Doubles t0 = Load(l.t0 + kWidth * g), t1 = Load(l.t1 + kWidth * g);
    *inside |= Bits(t0 < t && t <= t1) << (kWidth * g);
    *after |= Bits(t > t1) << (kWidth * g);
  }
}

}  // namespace

// Built for the machine's widest vectors the arithmetic allows to be exact and alike (no fused
// multiply-add in any version), chosen when the library loads.
[[gnu::target_clones("avx2", "default")]] uint32_t EvaluateLanes(const KeyIndex& index,
                                                                 uint32_t channels, double t,
                                                                 int32_t no_ease,
                                                                 double out[QV_CHANNELS]) {
  const KeyIndex::Lanes& l = index.SyncedLanes();
  channels &= l.ready;
  if (!channels) return 0;
  uint32_t inside, after;
  Place(l, t, &inside, &after);
  inside &= channels;
  after &= channels;
  if (after) inside |= index.Advance(after, t);
  if (!inside) return 0;
  double values[QV_CHANNELS];
  for (int g = 0; g < kGroups; ++g) {
    if (!(inside >> (kWidth * g) & 0xfu)) continue;
    const Doubles v = EvaluateGroup(l, index.Extras(), kWidth * g, t, no_ease);
    std::memcpy(values + kWidth * g, &v, sizeof v);
  }
  for (int c = 0; c < QV_CHANNELS; ++c) {
    if (inside >> c & 1) out[c] = values[c];
  }
  return inside;
}
