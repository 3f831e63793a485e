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

}  // namespace

template <>
struct SegmentLanes<Doubles> {
  using Mask = ::Mask;
  static constexpr bool kOneChannel = false;
  [[gnu::always_inline]] static Doubles Splat(double x) { return Doubles{x, x, x, x}; }
  [[gnu::always_inline]] static Doubles Choose(Mask m, Doubles a, Doubles b) { return m ? a : b; }
  // Rounds each lane to single precision and back, as static_cast<float> does.
  [[gnu::always_inline]] static Doubles ToFloat(Doubles x) {
    return __builtin_convertvector(__builtin_convertvector(x, Floats), Doubles);
  }
};

namespace {

// Lanes first..first+3 at time t, by the one segment evaluation. The offset of the repeating end
// behaviours is zero inside the keys, and adding it (turning −0 into +0) is kept.
[[gnu::always_inline]] inline Doubles EvaluateGroup(const KeyIndex::Lanes& l,
                                                    const KeyIndex::LaneExtras& x, int first,
                                                    double time, int32_t no_ease) {
  SegmentOperands<Doubles> s;
  s.t0 = Load(l.t0 + first);
  s.t1 = Load(l.t1 + first);
  s.v0 = Load(l.v0 + first);
  s.v1 = Load(l.v1 + first);
  s.time_out = Widen(l.time_out + first);
  s.time_in = Widen(l.time_in + first);
  s.value_out = Widen(l.value_out + first);
  s.value_in = Widen(l.value_in + first);
  // Linear, constant and eased lanes are rare: their selections are made only in groups that
  // have them.
  const uint32_t linear_bits = l.linear >> first & 0xfu;
  const uint32_t constant_bits = l.constant >> first & 0xfu;
  auto eases = [&x, first](Doubles* e1, Doubles* e2) {
    *e1 = (Widen(x.ease_out + first) + 1.0) * kEaseThird;
    *e2 = (Splat(2.0) - Widen(x.ease_in + first)) * kEaseThird;
  };
  // Ready lanes have lengths single precision holds, and t − t0 ≤ t1 − t0 rounds to a finite
  // float too: the double-precision fallback for huge spans never applies here.
  return SegmentValue(s, Splat(time), Splat(0.0), LaneMask(linear_bits), linear_bits != 0,
                      LaneMask(constant_bits), constant_bits != 0, (l.eased >> first & 0xfu) != 0,
                      eases, no_ease);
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
