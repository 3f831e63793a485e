#include "anim/arc_sine_cosine.h"

#include <cmath>
#include <cstdint>

#include "anim/branch_free.h"

namespace {

// π/2 and π as the nearest double and the rest.
constexpr double kHalfPiHead = 0x1.921fb54442d18p+0;
constexpr double kHalfPiTail = 0x1.1a62633145c07p-54;
constexpr double kPiHead = 0x1.921fb54442d18p+1;
constexpr double kPiTail = 0x1.1a62633145c07p-53;

// asin y = y + y·t·A(t) with t = y², for y in [0, 1/2]: A is a polynomial of degree 12 fitted on
// t in [0, 1/4], with a relative error below 1e-16 there.
double A(double t) {
  const double t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
  const double a01 = 0x1.5555555555556p-3 + 0x1.3333333332ecap-4 * t;
  const double a23 = 0x1.6db6db6e31f13p-5 + 0x1.f1c71c1db0623p-6 * t;
  const double a45 = 0x1.6e8bb1c8209a2p-6 + 0x1.1c4d35cf95421p-6 * t;
  const double a67 = 0x1.c9cf07674736ap-7 + 0x1.782651caa6547p-7 * t;
  const double a89 = 0x1.52420b04b37bep-7 + 0x1.65a9c4dfcf8b2p-8 * t;
  const double a1011 = 0x1.1d189408314eep-6 + -0x1.e6aaa8a0a04ccp-7 * t;
  const double a12 = 0x1.d72b2bc8155f8p-6;
  const double a03 = a01 + a23 * t2, a47 = a45 + a67 * t2, a811 = a89 + a1011 * t2;
  return (a03 + a47 * t4) + (a811 + a12 * t4) * t8;
}

// What both functions share. Near 0 (|x| ≤ 1/2) the series runs on t = x². Elsewhere
// asin |x| = π/2 − 2 asin s and acos |x| = 2 asin s, with s = √r, r = (1 − |x|)/2 in [0, 1/4]:
// the series runs on t = r. Twice s would lose a bit of the result to the rounding of the root, so
// s is also kept as a head of 21 significant bits, whose square is exact, and a correction:
// head + correction is √r to far beyond a double.
struct Reduction {
  double tail;  // t·A(t): asin y = y + y·tail, y being x near 0 and s elsewhere
  double s, head, correction;
};

Reduction Reduce(double x, bool near_zero) {
  const double r = (1.0 - std::fabs(x)) * 0.5;  // exact for |x| in [1/2, 1]
  const double t = Pick(near_zero, x * x, r);
  const double s = std::sqrt(r);
  const double head = DoubleFromBits(DoubleBits(s) & 0xffffffff00000000u);
  // At r = 0 the quotient is 0/0; the correction is then 0.
  const double correction = Pick(s > 0.0, (r - head * head) / (s + head), 0.0);
  return {t * A(t), s, head, correction};
}

}  // namespace

double ArcSine(double x) noexcept {
  const bool near_zero = std::fabs(x) <= 0.5;
  const Reduction q = Reduce(x, near_zero);
  const double near = x + x * q.tail;
  // π/2 − 2(head + correction + s·tail), the small terms gathered first.
  const double far =
      (kHalfPiHead - 2.0 * q.head) - (2.0 * (q.correction + q.s * q.tail) - kHalfPiTail);
  return Pick(near_zero, near, std::copysign(far, x));
}

double ArcCosine(double x) noexcept {
  const bool near_zero = std::fabs(x) <= 0.5;
  const Reduction q = Reduce(x, near_zero);
  const double near = kHalfPiHead - (x - (kHalfPiTail - x * q.tail));  // π/2 − asin x
  const double rest = q.correction + q.s * q.tail;  // asin s = head + rest
  const double right = 2.0 * (q.head + rest);
  const double left = kPiHead - 2.0 * (q.head + (rest - kPiTail * 0.5));
  return Pick(near_zero, near, Pick(x > 0.5, right, left));
}
