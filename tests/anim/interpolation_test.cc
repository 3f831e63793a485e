#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <string>

#include "curve_fixture.h"

namespace {

using anim_test::Curve;
using anim_test::KeySpec;

// The ease curve with both eases 0 has control points 0.333333 and 0.666666 instead of thirds:
// it is the identity only to about 1e-6, which bounds every comparison that goes through it.
constexpr double kEaseTolerance = 2e-6;

double Smooth(double u) {
  return 3 * u * u - 2 * u * u * u;
}

TEST(Bezier, EndsAtItsEndPointsAndMatchesTheCubic) {
  EXPECT_EQ(Bezier(2.0, 5.0, 9.0, -4.0, 0.0), 2.0);
  EXPECT_EQ(Bezier(2.0, 5.0, 9.0, -4.0, 1.0), 5.0);
  const double u = 0.3, v = 1 - u;
  const double cubic =
      v * v * v * 2.0 + 3 * v * v * u * 9.0 + 3 * v * u * u * -4.0 + u * u * u * 5.0;
  EXPECT_NEAR(Bezier(2.0, 5.0, 9.0, -4.0, u), cubic, 1e-12);
  EXPECT_NEAR(Bezier01(0.2, 0.9, u), Bezier(0.0, 1.0, 0.2, 0.9, u), 1e-15);
}

TEST(Interpolation, TwoKeysHandlesAndMidpoint) {
  Curve curve({{0.0, 0.0}, {10.0, 10.0}});
  // A third of the tangent through the weight 0.3333333, stored as float: within float ulps of
  // 10/3 and 20/3 (the weight's eighth digit is missing, so not bit for bit).
  EXPECT_FLOAT_EQ(curve.key(0).value_out[0], 3.3333333f);
  EXPECT_FLOAT_EQ(curve.key(1).value_in[0], 6.6666667f);
  EXPECT_FLOAT_EQ(curve.key(0).time_out[0], 3.3333333f);
  EXPECT_FLOAT_EQ(curve.key(1).time_in[0], 6.6666667f);
  // The float handles put the exact 5 off by a few 1e-7; the ease adds its own 1e-6.
  EXPECT_NEAR(curve.At(5.0), 5.0, 10 * kEaseTolerance);
}

TEST(Interpolation, TensionOneFlattensBothCurvesIntoTheCubicEase) {
  Curve curve({{0.0, 0.0, QV_ALL_CHANNELS, 1.0f}, {10.0, 10.0, QV_ALL_CHANNELS, 1.0f}});
  EXPECT_EQ(curve.key(0).value_out[0], 0.0f);
  EXPECT_EQ(curve.key(1).value_in[0], 10.0f);
  EXPECT_EQ(curve.key(0).time_out[0], 0.0f);
  EXPECT_EQ(curve.key(1).time_in[0], 10.0f);
  // Without ease the time warp and the value curve are both 3u^2 - 2u^3.
  for (double u : {0.1, 0.25, 0.5, 0.8}) {
    SCOPED_TRACE(u);
    EXPECT_NEAR(curve.At(10 * u, 0, 1), 10 * Smooth(Smooth(u)), 1e-12);
  }
  // Zero slope at both ends: the curve barely leaves its keys.
  EXPECT_LT(curve.At(0.1, 0, 1), 1e-4);
  EXPECT_GT(curve.At(9.9, 0, 1), 10 - 1e-4);
}

TEST(Interpolation, SegmentKinds) {
  struct Case {
    const char* name;
    uint16_t earlier_flags, later_flags;
    double time;
    double expected;
    double tolerance;
  };
  const Case cases[] = {
      // Linear: exactly proportional, no time warp (no_ease below).
      {"linear", 0, QV_KEY_LINEAR, 2.5, 2.5, 0.0},
      {"linear late", 0, QV_KEY_LINEAR, 7.5, 7.5, 0.0},
      // Stepped: the earlier value holds up to the later key's time.
      {"stepped", QV_KEY_STEPPED, 0, 9.999, 0.0, 0.0},
      {"stepped at key", QV_KEY_STEPPED, 0, 10.0, 10.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Curve curve({{0.0, 0.0, QV_ALL_CHANNELS, 0, 0, 0, c.earlier_flags},
                 {10.0, 10.0, QV_ALL_CHANNELS, 0, 0, 0, c.later_flags}});
    EXPECT_NEAR(curve.At(c.time, 0, 1), c.expected, c.tolerance);
  }
}

TEST(Interpolation, PositionHoldKeepsPositionWhileRotationMoves) {
  Curve curve({{0.0, 3.0}, {10.0, 3.0}});
  curve.key(1).value[3] = 1.0;  // heading changes, position does not
  UpdateKeys(curve.motion());
  for (double t : {2.0, 5.0, 8.0}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(curve.At(t, 0), 3.0);
    EXPECT_EQ(curve.At(t, 2), 3.0);
  }
  // Heading goes from 3 to 1 and is halfway at the middle (float handles, ease: 1e-5).
  EXPECT_NEAR(curve.At(5.0, 3), 2.0, 1e-5);
}

TEST(Interpolation, EndBehaviours) {
  struct Case {
    int16_t behaviour;
    double first_time, last_time, first_value, last_value;
    double time;
    double expected;  // linear keys, so the value is the evaluated time's place on the line
  };
  const Case cases[] = {
      {0, 10, 20, 0, 10, 27, 0.0},   // the first key's value
      {1, 10, 20, 0, 10, 27, 10.0},  // the last key's value holds
      {2, 0, 10, 0, 10, 25, 5.0},    // 15 - trunc(15 / 10) * 10 = 5
      {3, 10, 20, 0, 10, 27, 7.0},   // evaluates at 17
      {4, 10, 20, 0, 10, 27, 3.0},   // n = 0, r = 7: evaluates at 13
      {4, 10, 20, 0, 10, 33, 3.0},   // n = 1, r = 3: evaluates at 13
      {5, 0, 10, 0, 5, 25, 12.5},    // time 5 (value 2.5), offset 5 * trunc(25 / 10) = 10
      {6, 10, 20, 0, 10, 27, 7.0},   // as 3
      {7, 10, 20, 0, 10, 27, 10.0},  // unknown: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("behaviour " + std::to_string(c.behaviour) + " at " + std::to_string(c.time));
    Curve curve({{c.first_time, c.first_value},
                 {c.last_time, c.last_value, QV_ALL_CHANNELS, 0, 0, 0, QV_KEY_LINEAR}},
                c.behaviour);
    EXPECT_NEAR(curve.At(c.time, 0, 1), c.expected, 1e-12);
    // Before the first key every behaviour shows the first key's value.
    EXPECT_EQ(curve.At(c.first_time - 5, 0, 1), c.first_value);
  }
}

TEST(Interpolation, MaskAndSingleKey) {
  Curve curve({{0.0, 2.0}, {10.0, 4.0}});
  // Outside the mask: 0.0, or 1.0 for a scale channel.
  EXPECT_EQ(curve.At(5.0, 0, 0, 0x2), 0.0);
  EXPECT_EQ(curve.At(5.0, 7, 0, 0x2), 1.0);
  EXPECT_NE(curve.At(5.0, 1, 0, 0x2), 0.0);

  Curve single({{3.0, 7.0}});
  for (int c = 0; c < QV_CHANNELS; ++c) EXPECT_EQ(single.At(40.0, c, 0, 0), 7.0);
}

TEST(Interpolation, SingleChannelAndGroupsRespectEnabledChannels) {
  Curve curve({{0.0, 2.0}, {10.0, 2.0}});
  curve.motion()->enabled_channels = QV_ALL_CHANNELS & ~0x42u;  // ypos and xscale off
  EXPECT_EQ(EvaluateChannel(curve.motion(), 0, 5.0), 2.0);
  EXPECT_EQ(EvaluateChannel(curve.motion(), 1, 5.0), 0.0);
  EXPECT_EQ(EvaluateChannel(curve.motion(), 6, 5.0), 0.0);  // off means 0.0, scale too
  double scale[3];
  EvaluateChannelGroup(curve.motion(), 6, 5.0, scale);
  EXPECT_EQ(scale[0], 1.0);  // left out of the mask: the scale default
  EXPECT_EQ(scale[1], 2.0);
}

// Finite keys never give NaN or infinity, whatever the spacing.
TEST(InterpolationBadInput, DegenerateSpansGiveFiniteValues) {
  struct Case {
    const char* name;
    double t0, t1;
    int16_t behaviour;
    double time;
  };
  const Case cases[] = {
      {"zero span repeat", 10, 10, 3, 15},
      {"zero span oscillate", 10, 10, 4, 15},
      {"zero span repeat alt", 10, 10, 6, 15},
      {"span overflowing the division", 0, 1e-310, 3, 1e300},
      {"repeat from zero, tiny last time", -1, 1e-310, 2, 1e300},
      {"offset repeat, tiny last time", -1, 1e-310, 5, 1e300},
      {"segment shorter than single precision", 0, 1e-300, 1, 5e-301},
      {"times beyond single precision", 0, 1e39, 1, 5e38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Curve curve({{c.t0, 1.0}, {c.t1, 2e39}}, c.behaviour);
    for (int32_t no_ease : {0, 1}) {
      EXPECT_TRUE(std::isfinite(curve.At(c.time, 0, no_ease)));
      EXPECT_TRUE(std::isfinite(curve.At(c.time, 4, no_ease)));
    }
  }
}

TEST(InterpolationBadInput, NonFiniteKeysStayInTheirChannels) {
  Curve curve({{0.0, 1.0}, {10.0, 2.0}, {20.0, 3.0}});
  curve.key(1).value[1] = std::nan("");
  curve.key(2).value[2] = INFINITY;
  UpdateKeys(curve.motion());
  for (double t = -5; t < 40; t += 0.7) {
    EXPECT_TRUE(std::isfinite(curve.At(t, 0)));
    EXPECT_TRUE(std::isfinite(curve.At(t, 5)));
  }
  // Times that are not numbers: no crash, no hang, and the other keys still answer.
  curve.key(1).time = std::nan("");
  UpdateKeys(curve.motion());
  for (double t : {-1.0, 5.0, 10.0, 15.0, 25.0, double(NAN), double(INFINITY)}) curve.At(t, 0);
  EXPECT_EQ(curve.At(-1.0, 0), 1.0);
  // Derived data a module left pointing outside the keys gives the default.
  curve.motion()->channel_last_key[6] = 99;
  EXPECT_EQ(curve.At(5.0, 6), 1.0);
}

TEST(InterpolationBadInput, SpansAndCountsSaturateInsteadOfWrapping) {
  Curve far({{0.0, 0.0}, {1e9, 1.0}});
  EXPECT_EQ(far.motion()->channel_span[0], INT16_MAX);
  // More keys than 16 bits count: the channel still interpolates between two of them.
  std::vector<KeySpec> many;
  for (int k = 0; k < 40000; ++k) many.push_back({double(k), double(k % 2)});
  for (auto& spec : many) spec.flags = QV_KEY_LINEAR;
  Curve curve(many);
  EXPECT_EQ(curve.motion()->channel_key_count[0], INT16_MAX);
  EXPECT_NEAR(curve.At(30000.5, 0, 1), 0.5, 1e-12);
}

// Keys closer in time than single precision resolves at their time: the time handles, stored
// as floats, lie far outside the segment. Without the ease's clamp the warped parameter followed
// them, and values between keys of -1000 and 1000 went to -1e12. Every evaluation stays within
// the hull of the segment's control points, with and without the ease.
TEST(CalculateMotion, AShortSegmentFarOutInTimeStaysWithinItsControlPoints) {
  for (double base : {1e8 + 3.999, 1e8 + 4.001, 3e7 + 1.9, 1e5 + 0.003}) {
    SCOPED_TRACE(testing::Message() << "first key at " << base);
    const double t0 = base, t1 = base + 0.01;
    Curve curve({{t0, -1000}, {t1, 1000}});
    const QVKey& a = curve.key(0);
    const QVKey& b = curve.key(1);
    const double lo = std::min({-1000.0, double(a.value_out[0]), double(b.value_in[0])});
    const double hi = std::max({1000.0, double(a.value_out[0]), double(b.value_in[0])});
    for (int i = 1; i <= 20; ++i) {
      const double t = t0 + (t1 - t0) * i / 20;
      for (int32_t no_ease : {0, 1}) {
        const double v = curve.At(t, 0, no_ease);
        EXPECT_GE(v, lo) << "at " << t << " no_ease " << no_ease;
        EXPECT_LE(v, hi) << "at " << t << " no_ease " << no_ease;
      }
    }
  }
}

}  // namespace
