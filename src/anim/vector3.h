// Small inline helpers on 3-vectors (double[3]) used by the matrix, rotation and transform code.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

inline double Dot3(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// out = a x b. out must not be a or b.
inline void Cross3(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Length3 of a vector whose squared length underflows or overflows (or is NaN): the components
// are scaled by the largest one first. Kept out of line, so that Length3 itself stays small
// enough to be inlined into every caller.
[[gnu::noinline]] inline double ScaledLength3(const double v[3]) {
  const double largest = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
  if (largest == 0.0 || !std::isfinite(largest)) return largest;
  const double s[3] = {v[0] / largest, v[1] / largest, v[2] / largest};
  return largest * std::sqrt(Dot3(s, s));
}

// |v| without overflow or underflow in the squares: very small or very large components are
// scaled by the largest one first, so that a tiny non-zero vector still has a non-zero length.
inline double Length3(const double v[3]) {
  const double length2 = Dot3(v, v);
  if (length2 >= DBL_MIN && length2 <= DBL_MAX) return std::sqrt(length2);
  return ScaledLength3(v);
}

// v = v / |v|; a zero or non-finite length leaves v as it is. Inline for hot paths; Normalize is
// the same.
inline void NormalizeInPlace(double v[3]) {
  const double length = Length3(v);
  if (length == 0.0 || !std::isfinite(length)) return;
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
}
