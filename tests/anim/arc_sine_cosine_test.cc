// The arc sine and cosine that turn matrix rows into angles: within one unit in the last place of
// the exact value (long double stands in for it) across [−1, 1], where the ranges meet and next
// to ±1; the ends and the middle exact; anything outside [−1, 1] NaN.
#include "anim/arc_sine_cosine.h"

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

// Uniform arguments, every argument within 2000 steps of where the ranges meet (±1/2), and
// 1 − 2^−k, −1 + 2^−k next to the ends, where the root of the reduction decides the digits.
std::vector<double> Arguments() {
  std::vector<double> xs;
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  for (int i = 0; i < 400000; ++i) xs.push_back(uniform(random));
  for (double edge : {0.5, -0.5}) {
    double below = edge, above = edge;
    for (int i = 0; i < 2000; ++i) {
      below = std::nextafter(below, -2.0);
      above = std::nextafter(above, 2.0);
      xs.insert(xs.end(), {below, above});
    }
  }
  for (int k = 1; k <= 53; ++k) {
    xs.push_back(1.0 - std::ldexp(1.0, -k));
    xs.push_back(-1.0 + std::ldexp(1.0, -k));
  }
  return xs;
}

TEST(ArcSineCosine, StayWithinOneUnitInTheLastPlace) {
  double sine_error = 0.0, cosine_error = 0.0;
  double worst_sine = 0.0, worst_cosine = 0.0;
  for (double x : Arguments()) {
    const double s = UlpError(ArcSine(x), std::asin(static_cast<long double>(x)));
    const double c = UlpError(ArcCosine(x), std::acos(static_cast<long double>(x)));
    if (s > sine_error) {
      sine_error = s;
      worst_sine = x;
    }
    if (c > cosine_error) {
      cosine_error = c;
      worst_cosine = x;
    }
  }
  EXPECT_LT(sine_error, 1.0) << "asin of " << worst_sine;
  EXPECT_LT(cosine_error, 1.0) << "acos of " << worst_cosine;
}

TEST(ArcSineCosine, EndsMiddleAndOutsideArgumentsGiveTheirExactValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const long double pi = 3.14159265358979323846264338327950288L;
  struct Case {
    double x;
    double sine, cosine;  // nan: NaN expected
  };
  const Case cases[] = {
      {0.0, 0.0, static_cast<double>(pi / 2)},
      {1.0, static_cast<double>(pi / 2), 0.0},
      {-1.0, static_cast<double>(-pi / 2), static_cast<double>(pi)},
      {0.5, static_cast<double>(pi / 6), static_cast<double>(pi / 3)},
      {-0.5, static_cast<double>(-pi / 6), static_cast<double>(2 * pi / 3)},
      {std::nextafter(1.0, 2.0), nan, nan},
      {std::nextafter(-1.0, -2.0), nan, nan},
      {2.0, nan, nan},
      {-inf, nan, nan},
      {nan, nan, nan},
  };
  for (const Case& c : cases) {
    const double sine = ArcSine(c.x), cosine = ArcCosine(c.x);
    if (std::isnan(c.sine)) {
      EXPECT_TRUE(std::isnan(sine)) << "asin of " << c.x << " gave " << sine;
      EXPECT_TRUE(std::isnan(cosine)) << "acos of " << c.x << " gave " << cosine;
    } else {
      EXPECT_EQ(sine, c.sine) << "asin of " << c.x;
      EXPECT_EQ(cosine, c.cosine) << "acos of " << c.x;
    }
  }
  // The sign of zero goes through the arc sine.
  EXPECT_TRUE(std::signbit(ArcSine(-0.0)));
  EXPECT_FALSE(std::signbit(ArcCosine(1.0)));
}

}  // namespace
