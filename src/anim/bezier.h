// The cubic Bezier evaluations of the channel curves, written once for a double and for a vector
// of doubles, so that the one-channel and the side-by-side evaluations do the same operations in
// the same order and round alike.
#pragma once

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
