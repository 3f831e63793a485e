// The sines and cosines of object matrices: within one unit in the last place of the exact value
// (long double stands in for it) over the angles animation uses and far beyond, with the signed
// zero, the multiples of π/2 and the non-finite angles answered as the math library does.
#include "anim/sine_cosine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// |got − exact| in units in the last place of the exact value rounded to double.
double UlpError(double got, long double exact) {
  const double rounded = std::fabs(static_cast<double>(exact));
  const double ulp = std::nextafter(rounded, std::numeric_limits<double>::infinity()) - rounded;
  return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

// The largest error over the angles, evaluated three at a time.
void WorstErrors(const std::vector<double>& angles, double* sine_error, double* cosine_error) {
  *sine_error = *cosine_error = 0.0;
  for (size_t i = 0; i + 3 <= angles.size(); i += 3) {
    double s[3], c[3];
    SineCosine3(angles[i], angles[i + 1], angles[i + 2], s, c);
    for (int k = 0; k < 3; ++k) {
      const long double x = angles[i + k];
      *sine_error = std::max(*sine_error, UlpError(s[k], std::sin(x)));
      *cosine_error = std::max(*cosine_error, UlpError(c[k], std::cos(x)));
    }
  }
}

TEST(SineCosine3, StaysWithinOneUnitInTheLastPlace) {
  struct Range {
    double lo, hi;
  };
  const double pi = 3.14159265358979323846;
  // Inside a quarter turn, the animated angles, a few turns, the largest angles reduced side by
  // side, and angles past them (answered one by one).
  for (const Range& range : {Range{-pi / 4, pi / 4}, Range{-pi, pi}, Range{-40.0, 40.0},
                             Range{-1e4, 1e4}, Range{3e4, 6.5e4}, Range{1e5, 1e15}}) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> angle(range.lo, range.hi);
    std::vector<double> angles(40000);
    for (double& a : angles) a = angle(random);
    double sine_error, cosine_error;
    WorstErrors(angles, &sine_error, &cosine_error);
    EXPECT_LT(sine_error, 1.0) << range.lo << " .. " << range.hi;
    EXPECT_LT(cosine_error, 1.0) << range.lo << " .. " << range.hi;
  }
}

TEST(SineCosine3, AnglesNearMultiplesOfAQuarterTurnKeepTheirPrecision) {
  // sin(π) is about 1.2e-16, not 0: the reduction must keep the digits of π/2 beyond a double.
  std::vector<double> angles;
  for (int n = -64; n <= 64; ++n) {
    const double a = n * 1.57079632679489661923;
    angles.insert(angles.end(), {a, std::nextafter(a, 1e300), std::nextafter(a, -1e300)});
  }
  double sine_error, cosine_error;
  WorstErrors(angles, &sine_error, &cosine_error);
  EXPECT_LT(sine_error, 1.0);
  EXPECT_LT(cosine_error, 1.0);
}

TEST(SineCosine3, SpecialAngles) {
  const double inf = std::numeric_limits<double>::infinity();
  double s[3], c[3];
  SineCosine3(0.0, -0.0, 1e-300, s, c);
  EXPECT_EQ(s[0], 0.0);
  EXPECT_FALSE(std::signbit(s[0]));
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(s[1], 0.0);
  EXPECT_TRUE(std::signbit(s[1]));
  EXPECT_EQ(c[1], 1.0);
  EXPECT_EQ(s[2], 1e-300);
  EXPECT_EQ(c[2], 1.0);

  SineCosine3(std::numeric_limits<double>::quiet_NaN(), -inf, 1e300, s, c);
  EXPECT_TRUE(std::isnan(s[0]) && std::isnan(c[0]));
  EXPECT_TRUE(std::isnan(s[1]) && std::isnan(c[1]));
  EXPECT_EQ(s[2], std::sin(1e300));
  EXPECT_EQ(c[2], std::cos(1e300));
}

}  // namespace
