#include "anim/sine_cosine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using Doubles = double __attribute__((vector_size(32)));
using Words = int64_t __attribute__((vector_size(32)));

constexpr int kLanes = 3;  // of four

// The angle is reduced by the nearest multiple n of π/2 to r in about [−π/4, π/4], kept as a
// head and a tail. π/2 is split into a 33-bit head, so that n times it is exact for the n the
// fast path takes, and the rest.
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kHalfPiHead = 0x1.921fb544p+0;
constexpr double kHalfPiTail = 0x1.0b4611a626331p-34;
// Angles up to this size reduce exactly enough with that split (n below 2^19).
constexpr double kFastLimit = 0x1p19;
// 1.5 × 2^52: adding it rounds a smaller number to an integer, found in the low bits.
constexpr double kRoundingShift = 0x1.8p52;
// The reduction keeps about 69 bits of r only while r is at most 2^16 times smaller than the
// angle: angles very close to a multiple of π/2 other than 0, and every angle beyond about 2^16,
// take the library's functions instead.
constexpr int64_t kMaxCancelledBits = 16;

// Minimax polynomials on [−π/4, π/4]:
// sin r = r + r³(S1 + r²(S2 + …)), cos r = 1 − r²/2 + r⁴(C1 + r²(C2 + …)).
constexpr double kS1 = -0x1.5555555555549p-3;
constexpr double kS2 = 0x1.111111110f8a6p-7;
constexpr double kS3 = -0x1.a01a019c161d5p-13;
constexpr double kS4 = 0x1.71de357b1fe7dp-19;
constexpr double kS5 = -0x1.ae5e68a2b9cebp-26;
constexpr double kS6 = 0x1.5d93a5acfd57cp-33;
constexpr double kC1 = 0x1.555555555554cp-5;
constexpr double kC2 = -0x1.6c16c16c15177p-10;
constexpr double kC3 = 0x1.a01a019cb159p-16;
constexpr double kC4 = -0x1.27e4f809c52adp-22;
constexpr double kC5 = 0x1.1ee9ebdb4b1c4p-29;
constexpr double kC6 = -0x1.8fae9be8838d4p-37;

[[gnu::always_inline]] inline Words Bits(Doubles x) {
  Words w;
  std::memcpy(&w, &x, sizeof w);
  return w;
}

[[gnu::always_inline]] inline Doubles Abs(Doubles x) {
  const Words w = Bits(x) & INT64_MAX;
  Doubles a;
  std::memcpy(&a, &w, sizeof a);
  return a;
}

[[gnu::always_inline]] inline Words Exponent(Doubles x) {
  return Bits(x) >> 52 & 0x7ff;
}

// sin(x + y) for |x| ≤ π/4 + a little, |y| tiny beside x.
[[gnu::always_inline]] inline Doubles SineKernel(Doubles x, Doubles y) {
  const Doubles z = x * x;
  const Doubles v = z * x;
  // In two halves that can be computed at once, rather than one long chain.
  const Doubles z2 = z * z;
  const Doubles r = (kS2 + z * kS3) + z2 * ((kS4 + z * kS5) + z2 * kS6);
  return x - ((z * (0.5 * y - v * r) - y) - v * kS1);
}

// cos(x + y), likewise.
[[gnu::always_inline]] inline Doubles CosineKernel(Doubles x, Doubles y) {
  const Doubles z = x * x;
  Doubles w = z * z;
  const Doubles r = z * (kC1 + z * (kC2 + z * kC3)) + w * w * (kC4 + z * (kC5 + z * kC6));
  const Doubles hz = 0.5 * z;
  w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

}  // namespace

// No fused multiply-add in any version (the file is built without contraction), so all round
// alike.
[[gnu::target_clones("avx2", "default")]] void SineCosine3(double a, double b, double c,
                                                           double sine[3],
                                                           double cosine[3]) noexcept {
  const Doubles angle = {a, b, c, 0.0};
  Doubles x = angle;
  // Lanes past the fast path's limits are held at 0 here and answered one by one below.
  const Words slow_limit = ~(Abs(x) < kFastLimit);
  x = slow_limit ? Doubles{} : x;
  const Doubles shifted = x * kTwoOverPi + kRoundingShift;
  const Doubles n = shifted - kRoundingShift;
  const Words quadrant = Bits(shifted) & 3;
  const Doubles head = x - n * kHalfPiHead;  // exact
  const Doubles tail = n * kHalfPiTail;
  const Doubles r = head - tail;
  const Doubles r_tail = (head - r) - tail;
  const Words slow = slow_limit | (Exponent(x) - Exponent(r) > kMaxCancelledBits);

  const Doubles sin_k = SineKernel(r, r_tail);
  const Doubles cos_k = CosineKernel(r, r_tail);
  // sin(r + nπ/2) and cos(r + nπ/2) by the quadrant n mod 4.
  const Words swap = (quadrant & 1) != 0;
  const Doubles sin_r = swap ? cos_k : sin_k;
  const Doubles cos_r = swap ? sin_k : cos_k;
  const Doubles sin_x = (quadrant & 2) != 0 ? -sin_r : sin_r;
  const Doubles cos_x = ((quadrant + 1) & 2) != 0 ? -cos_r : cos_r;
  for (int i = 0; i < kLanes; ++i) {
    sine[i] = slow[i] ? std::sin(angle[i]) : sin_x[i];
    cosine[i] = slow[i] ? std::cos(angle[i]) : cos_x[i];
  }
}
