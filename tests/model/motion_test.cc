#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "anim/interpolation.h"
#include "model/alloc.h"
#include "model/hotspot.h"
#include "model/motion.h"
#include "model/path_length.h"
#include "model_fixture.h"

namespace {

using model_test::messages;

// A motion embedded in a zero-filled block, as in a fresh object, released after the test.
class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::messages.clear();
    hostMessages = &model_test::recording_messages;
    motion = static_cast<QVMotion*>(std::calloc(1, sizeof(QVMotion)));
  }
  void TearDown() override {
    FailAllocationAt(0);
    ReleaseMotion(motion);
    std::free(motion);
    hostMessages = nullptr;
  }

  // Replaces the keys with keys at these times, each holding `mask`, xpos = x[i], built the way
  // a loaded motion is: defaults, a key array, hot spots, derived data.
  void SetKeys(std::initializer_list<double> times, std::initializer_list<double> xs,
               uint32_t mask = QV_ALL_CHANNELS) {
    ReleaseMotion(motion);
    std::memset(motion, 0, sizeof *motion);
    const int n = static_cast<int>(times.size());
    motion->key_count = n;
    InitQVMotionDefaults(motion);
    motion->keys = static_cast<QVKey*>(std::calloc(n, sizeof(QVKey)));
    auto x = xs.begin();
    int k = 0;
    for (double t : times) {
      QVKey& key = motion->keys[k++];
      key.time = t;
      key.channel_mask = mask;
      key.value[0] = *x++;
      for (int c = 6; c < 9; ++c) key.value[c] = 1.0;
    }
    ASSERT_EQ(InitMotionHotspots(motion), 0);
    UpdateKeys(motion);
  }

  QVMotion* motion = nullptr;
};

TEST_F(MotionTest, AFreshMotionHasOneKeyHoldingEveryChannel) {
  ASSERT_EQ(InitQVMotion(motion), 0);
  ASSERT_EQ(motion->key_count, 1);
  const QVKey& key = motion->keys[0];
  EXPECT_EQ(key.channel_mask, QV_ALL_CHANNELS);
  EXPECT_EQ(key.time, 0.0);
  for (int c = 0; c < QV_CHANNELS; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(key.value[c], ChannelDefaultValue(c));
    EXPECT_EQ(motion->channel_first_key[c], 0);
    EXPECT_EQ(motion->channel_last_key[c], 0);
    EXPECT_EQ(motion->channel_key_count[c], 1);
    EXPECT_EQ(motion->channel_span[c], 1);
    EXPECT_EQ(motion->end_behaviour[c], 1);
    EXPECT_EQ(motion->channel_type[c], (c / 3) % 3);
    EXPECT_EQ(motion->channel_hotspots[c].value, &motion->frame_values[c]);
    EXPECT_EQ(motion->channel_hotspots[c].index, c);
    EXPECT_EQ(key.channel_hotspots[c].kind, QV_HOTSPOT_KEY_CHANNEL);
    EXPECT_EQ(motion->channel_record[c].motion, motion);
  }
  EXPECT_STREQ(motion->channel_name[0], "xpos");
  EXPECT_STREQ(motion->channel_name[11], "zpivot");
  EXPECT_EQ(motion->motion_hotspot->kind, QV_HOTSPOT_MOTION);
  EXPECT_EQ(motion->motion_hotspot->motion_mark, 2);
  EXPECT_EQ(key.key_hotspot->half_x, 6.0);
  EXPECT_EQ(motion->hidden_channels, 0xfc0u);
  EXPECT_EQ(motion->enabled_channels, 0xfffu);
  EXPECT_EQ(motion->world_matrix[1][1], 1.0);
  EXPECT_EQ(motion->current[7], 1.0);
  float pi = motion->limit_max[3];
  uint32_t bits;
  std::memcpy(&bits, &pi, sizeof bits);
  EXPECT_EQ(bits, 0x40490fdbu);
  EXPECT_EQ(motion->bend_weight, 1.0f);
  EXPECT_EQ(motion->bend_word, 56u);
}

// Each allocation of InitQVMotion failing in turn: the out-of-memory message is shown and what
// was allocated before the failure is given back (the motion is left without keys), so a caller
// that drops the motion leaks nothing.
TEST_F(MotionTest, AFailedAllocationInInitLeavesNothingAllocated) {
  bool succeeded = false;
  for (long n = 1; n < 20 && !succeeded; ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    std::memset(motion, 0, sizeof *motion);
    messages.clear();
    FailAllocationAt(n);
    succeeded = InitQVMotion(motion) == 0;
    FailAllocationAt(0);
    if (succeeded) break;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(model_test::IsOutOfMemory(messages[0]));
    EXPECT_EQ(motion->keys, nullptr);
    EXPECT_EQ(motion->key_count, 0);
    EXPECT_EQ(motion->motion_hotspot, nullptr);
    EXPECT_EQ(motion->channel_hotspots, nullptr);
    double out[QV_CHANNELS];
    double t = 1.0;
    CalculateMotion(motion, &t, QV_ALL_CHANNELS, 0, out);
    EXPECT_EQ(out[6], 1.0);  // no keys: the channels' defaults
  }
  EXPECT_TRUE(succeeded);
}

TEST_F(MotionTest, UpdateKeysDerivesCountsSpansAndUnheldChannels) {
  SetKeys({0.0, 10.0}, {0.0, 10.0}, 0x001);  // only xpos is held
  EXPECT_EQ(motion->channel_key_count[0], 2);
  EXPECT_EQ(motion->channel_span[0], 11);
  EXPECT_EQ(motion->channel_last_key[0], 1);
  EXPECT_EQ(motion->channel_key_count[1], 0);
  // A channel held by no key shows its default.
  double out[QV_CHANNELS];
  double t = 5.0;
  CalculateMotion(motion, &t, QV_ALL_CHANNELS, 0, out);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(out[7], 1.0);
}

TEST_F(MotionTest, SelectionCountsFollowTheHotSpots) {
  SetKeys({0.0, 10.0, 20.0}, {0.0, 1.0, 2.0});
  motion->keys[1].channel_hotspots[3].selected = 1;
  motion->keys[2].channel_hotspots[3].selected = 1;
  motion->keys[2].channel_hotspots[4].selected = 1;
  UpdateKeys(motion);
  EXPECT_EQ(motion->selected_keys, 2);
  EXPECT_EQ(motion->selected_per_channel[3], 2);
  EXPECT_EQ(motion->selected_per_channel[4], 1);
  EXPECT_EQ(motion->selected_per_channel[0], 0);
}

// The cached lengths are the sums the definition gives, bit for bit: nine positions of the
// position group per segment at start + j × (span / 8), on curved segments whose key times make
// start + 8 × step miss the next key's time (from 5.411 to 22.2086) as well as hit it.
TEST_F(MotionTest, PathLengthsAreTheSumsOfNineSamplesPerSegment) {
  SetKeys({0.1, 5.411, 22.2086, 29.2, 40.0}, {0.0, 3.0, -2.0, 5.0, 1.0});
  for (int k = 0; k < motion->key_count; ++k) {
    motion->keys[k].value[1] = k * k * 0.37;  // ypos
    motion->keys[k].value[2] = std::sin(k);   // zpos
  }
  UpdateKeys(motion);
  double expected = 0.0;
  for (int k = 1; k < motion->key_count; ++k) {
    const double start = motion->keys[k - 1].time;
    const double step = (motion->keys[k].time - start) * 0.125;
    double previous[3];
    EvaluateChannelGroup(motion, 0, start, previous);
    double sum = 0.0;
    for (int j = 1; j <= 8; ++j) {
      double p[3];
      EvaluateChannelGroup(motion, 0, start + j * step, p);
      const double dx = p[0] - previous[0], dy = p[1] - previous[1], dz = p[2] - previous[2];
      sum += std::sqrt(dx * dx + dy * dy + dz * dz);
      std::memcpy(previous, p, sizeof p);
    }
    expected += sum;
    EXPECT_EQ(motion->keys[k].path_length, expected) << "key " << k;
  }
  EXPECT_EQ(motion->total_length, expected);
}

TEST_F(MotionTest, PathLengthsAtAndBetweenKeys) {
  // xpos 0 -> 10 -> 10 along a linear segment, then a segment that does not move.
  SetKeys({0.0, 10.0, 20.0}, {0.0, 10.0, 10.0});
  motion->keys[1].flags[0] = QV_KEY_LINEAR;
  motion->keys[2].flags[0] = QV_KEY_LINEAR;
  UpdateKeys(motion);
  const double total = motion->total_length;
  EXPECT_NEAR(total, 10.0, 1e-9);
  EXPECT_EQ(motion->keys[0].path_length, 0.0);
  EXPECT_EQ(motion->keys[2].path_length, total);
  // At a key its cached length; beyond the last key the total.
  EXPECT_EQ(MotionPosition(motion, 10.0), motion->keys[1].path_length);
  EXPECT_EQ(MotionPosition(motion, 25.0), total);
  EXPECT_EQ(MotionPosition(motion, -3.0), 0.0);
  EXPECT_NEAR(MotionPosition(motion, 4.0), 4.0, 1e-3);
  // The inverse; a length at the start of the segment where the path stands still gives its
  // first key's time, never a division by zero.
  EXPECT_NEAR(MotionLengthToFrame(motion, 4.0), 4.0, 1e-3);
  EXPECT_EQ(MotionLengthToFrame(motion, 0.0), 0.0);
  EXPECT_EQ(MotionLengthToFrame(motion, total + 1.0), 20.0);
  EXPECT_EQ(MotionLengthToFrame(motion, std::nan("")), 0.0);
}

TEST_F(MotionTest, LengthToFrameWithACachedLengthThatIsNotANumber) {
  // A module may leave a path length that is not a number: the segment found then has no
  // length to divide by, and the answer stays a time rather than NaN.
  SetKeys({0.0, 10.0, 20.0}, {0.0, 10.0, 20.0});
  motion->keys[1].path_length = std::nan("");
  EXPECT_EQ(MotionLengthToFrame(motion, 5.0), 0.0);
}

TEST_F(MotionTest, CopyMotionGivesTheCopyKeysOfItsOwn) {
  SetKeys({0.0, 10.0}, {1.0, 2.0});
  std::strcpy(motion->keys[1].label, "step");
  QVMotion* copy = static_cast<QVMotion*>(std::calloc(1, sizeof(QVMotion)));
  ASSERT_EQ(InitQVMotion(copy), 0);
  copy->kept_words[0] = 7;
  copy->kept_words[1] = 9;
  ASSERT_EQ(CopyMotion(copy, motion), 0);
  EXPECT_NE(copy->keys, motion->keys);
  EXPECT_EQ(copy->key_count, 2);
  EXPECT_EQ(copy->keys[1].time, 10.0);
  EXPECT_EQ(copy->keys[1].value[0], 2.0);
  EXPECT_STREQ(copy->keys[1].label, "step");
  EXPECT_EQ(copy->keys[1].channel_hotspots, nullptr);
  EXPECT_EQ(copy->motion_hotspot, nullptr);
  EXPECT_EQ(copy->kept_words[0], 7u);
  EXPECT_EQ(copy->kept_words[1], 9u);
  ASSERT_EQ(InitMotionHotspots(copy), 0);
  EXPECT_EQ(copy->channel_record[0].motion, copy);
  EXPECT_EQ(copy->keys[1].channel_hotspots[0].index, 1);
  // Evaluating the copy gives the source's values.
  double a[QV_CHANNELS], b[QV_CHANNELS];
  double t = 4.0;
  CalculateMotion(motion, &t, QV_ALL_CHANNELS, 0, a);
  CalculateMotion(copy, &t, QV_ALL_CHANNELS, 0, b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  ReleaseMotion(copy);
  std::free(copy);
}

TEST_F(MotionTest, RecordChannelCopiesOneChannelAndAddsItToTheMask) {
  QVKey src{}, dst{};
  src.value[4] = 2.5;
  src.tension[4] = 0.5f;
  src.value_out[4] = 3.0f;
  dst.channel_mask = 0x1;
  RecordChannel(&dst, 1, &src, 4);
  EXPECT_EQ(dst.value[1], 2.5);
  EXPECT_EQ(dst.tension[1], 0.5f);
  EXPECT_EQ(dst.value_out[1], 3.0f);
  EXPECT_EQ(dst.channel_mask, 0x3u);
  RecordChannel(&dst, 12, &src, 4);  // out of range: nothing
  EXPECT_EQ(dst.channel_mask, 0x3u);
}

TEST_F(MotionTest, ClickHotSpotIsStrictOnTheBorder) {
  QVHotSpot spot{};
  spot.centre_x = 100;
  spot.centre_y = 50;
  spot.half_x = spot.half_y = 6.0;
  EXPECT_EQ(ClickHotSpot(&spot, 100, 50), 1);
  EXPECT_EQ(ClickHotSpot(&spot, 105.9, 44.1), 1);
  EXPECT_EQ(ClickHotSpot(&spot, 106, 50), 0);
  EXPECT_EQ(ClickHotSpot(&spot, 100, 44), 0);
  EXPECT_EQ(ClickHotSpot(nullptr, 100, 50), 0);
}

// Every allocation of InitQVMotion fails in turn: each failure shows the message once, and the
// motion left behind evaluates and releases without touching missing memory.
TEST_F(MotionTest, EveryAllocationFailureIsReportedAndLeavesAUsableMotion) {
  FailAllocationAt(0);
  ASSERT_EQ(InitQVMotion(motion), 0);
  const long allocations = AllocationCalls();
  ReleaseMotion(motion);
  ASSERT_GE(allocations, 4);
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(n);
    messages.clear();
    std::memset(motion, 0, sizeof *motion);
    FailAllocationAt(n);
    EXPECT_EQ(InitQVMotion(motion), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(model_test::IsOutOfMemory(messages[0]));
    double out[QV_CHANNELS];
    double t = 3.0;
    CalculateMotion(motion, &t, QV_ALL_CHANNELS, 0, out);
    EXPECT_EQ(out[6], 1.0);
    UpdateKeys(motion);
    ReleaseMotion(motion);
  }
}

TEST_F(MotionTest, CopyMotionOutOfMemoryLeavesNoKeyCountWithoutKeys) {
  SetKeys({0.0, 10.0}, {1.0, 2.0});
  QVMotion* copy = static_cast<QVMotion*>(std::calloc(1, sizeof(QVMotion)));
  messages.clear();
  FailAllocationAt(1);
  EXPECT_EQ(CopyMotion(copy, motion), 1);
  EXPECT_EQ(copy->keys, nullptr);
  EXPECT_EQ(copy->key_count, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(model_test::IsOutOfMemory(messages[0]));
  ReleaseMotion(copy);
  std::free(copy);
}

}  // namespace
