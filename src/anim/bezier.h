// The evaluation of one channel segment, written once for a double and for a vector of doubles
// (four channels side by side), so that the one-channel evaluation from the keys, the one from the
// segment tables and the side-by-side one do the same operations in the same order and round
// alike. Every file that instantiates it is compiled without fused multiply-add.
#pragma once

#include <cmath>
#include <cstdint>

// The ease curve's control points are (ease_out + 1) and (2 − ease_in) thirds.
inline constexpr double kEaseThird = 0.333333;

// The cubic through p0, c1, c2, p3 (in curve order) at u, by repeated linear interpolation.
template <typename V>
[[gnu::always_inline]] inline V BezierOf(V p0, V p3, V c1, V c2, V u) {
  const V a = p0 + (c1 - p0) * u;
  const V b = c1 + (c2 - c1) * u;
  const V c = c2 + (p3 - c2) * u;
  const V ab = a + (b - a) * u;
  const V bc = b + (c - b) * u;
  return ab + (bc - ab) * u;
}

// The same from 0 to 1.
template <typename V>
[[gnu::always_inline]] inline V Bezier01Of(V c1, V c2, V u) {
  const V a = c1 * u;
  const V b = c1 + (c2 - c1) * u;
  const V c = c2 + (1.0 - c2) * u;
  const V ab = a + (b - a) * u;
  const V bc = b + (c - b) * u;
  return ab + (bc - ab) * u;
}

// What the segment evaluation needs of its number type: a mask type with selection, splatting,
// rounding to single precision, and whether lengths beyond single precision can reach it.
template <typename V>
struct SegmentLanes;

template <>
struct SegmentLanes<double> {
  using Mask = bool;
  static constexpr bool kOneChannel = true;
  [[gnu::always_inline]] static double Splat(double x) { return x; }
  [[gnu::always_inline]] static double Choose(bool m, double a, double b) { return m ? a : b; }
  [[gnu::always_inline]] static bool Any(bool m) { return m; }
  [[gnu::always_inline]] static double ToFloat(double x) { return static_cast<float>(x); }
};

// The operands of a segment from key p to key k: the key times and values and the four handles.
template <typename V>
struct SegmentOperands {
  V t0, t1;  // times of p and k
  V v0, v1;  // values at p and k
  V time_out, time_in, value_out, value_in;
};

// The segment's value at time t (t0 < t ≤ t1, or t = t0 = t1), plus `offset`:
//   - t on the end key: that key's value;
//   - `constant` (stepped, position hold) or a length single precision rounds to 0: v0;
//   - otherwise the time is warped through the time handles (unless `linear`), eased (unless
//     no_ease, through ease_curve(&c1, &c2), called only when `eased`), and the value curve (or
//     the line) is read at the parameter. The parameter is kept within [0, 1] so that the value
//     never leaves the hull of the segment's control points: handles stored in single precision
//     can lie far outside a very short segment in time, and without the ease's own clamp the
//     parameter would follow them.
// Lengths are measured in single precision, as keys are edited; where the length or the time
// into the segment is beyond it, in double.
template <typename V, typename EaseCurve>
[[gnu::always_inline]] inline V SegmentValue(const SegmentOperands<V>& s, V t, V offset,
                                             typename SegmentLanes<V>::Mask linear, bool any_linear,
                                             typename SegmentLanes<V>::Mask constant,
                                             bool any_constant, bool eased, EaseCurve ease_curve,
                                             int32_t no_ease) {
  using L = SegmentLanes<V>;
  V dt = L::ToFloat(s.t1 - s.t0);
  V u_num = L::ToFloat(t - s.t0);
  if constexpr (L::kOneChannel) {
    if (s.t1 == t) return s.v1 + offset;
    if (constant) return s.v0 + offset;
    if (!std::isfinite(dt) || !std::isfinite(u_num)) {
      dt = s.t1 - s.t0;
      u_num = t - s.t0;
    }
    if (dt == 0.0) return s.v0 + offset;
  }
  V u = u_num / dt;
  const V unwarped = (BezierOf(s.t0, s.t1, s.time_out, s.time_in, u) - s.t0) / dt;
  u = any_linear ? L::Choose(linear, u, unwarped) : unwarped;
  if (no_ease == 0) {
    V e1 = L::Splat((0.0 + 1.0) * kEaseThird), e2 = L::Splat((2.0 - 0.0) * kEaseThird);
    if (eased) ease_curve(&e1, &e2);
    u = Bezier01Of(e1, e2, u);
  }
  u = L::Choose(u > 1.0, L::Splat(1.0), u);
  u = L::Choose(u < 0.0, L::Splat(0.0), u);
  V value = BezierOf(s.v0, s.v1, s.value_out, s.value_in, u);
  if (any_linear) value = L::Choose(linear, s.v0 + (s.v1 - s.v0) * u, value);
  if constexpr (!L::kOneChannel) {
    if (any_constant) value = L::Choose(constant, s.v0, value);
    value = L::Choose(s.t1 == t, s.v1, value);
  }
  return value + offset;
}
