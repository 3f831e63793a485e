// Choices between doubles made with bit masks instead of branches, for values whose choice is as
// random as the objects they come from (a branch there mispredicts about every other time).
#pragma once

#include <cstdint>
#include <cstring>

inline uint64_t DoubleBits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

inline double DoubleFromBits(uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// a where keep holds, else b. Both are worked out before the choice.
inline double Pick(bool keep, double a, double b) {
  const uint64_t mask = uint64_t{0} - static_cast<uint64_t>(keep);
  return DoubleFromBits((DoubleBits(a) & mask) | (DoubleBits(b) & ~mask));
}

// −x where negate holds, else x (NaN and zero included: only the sign bit changes).
inline double NegatedIf(bool negate, double x) {
  return DoubleFromBits(DoubleBits(x) ^ (static_cast<uint64_t>(negate) << 63));
}
