#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/alloc.h"
#include "model/motion.h"
#include "model/model_fixture.h"
#include "panel/key_array.h"
#include "core/globals.h"

namespace {

// A fresh motion (one key at 0) to which tests add keys, as the key commands do.
class KeyArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::messages.clear();
    hostMessages = &model_test::recording_messages;
    iIndependent_Channels = 0;
    motion = static_cast<QVMotion*>(std::calloc(1, sizeof(QVMotion)));
    ASSERT_EQ(InitQVMotion(motion), 0);
  }
  void TearDown() override {
    FailAllocationAt(0);
    ReleaseMotion(motion);
    std::free(motion);
    hostMessages = nullptr;
  }

  // Adds keys at these times; each key's xpos is its time, set through `current`.
  void AddKeys(std::initializer_list<double> times) {
    for (double t : times) {
      motion->current[0] = t;
      ASSERT_EQ(CreateKey(motion, t, 0), 0);
    }
  }

  std::vector<double> Times() const {
    std::vector<double> times;
    for (int k = 0; k < motion->key_count; ++k) times.push_back(motion->keys[k].time);
    return times;
  }

  // Every key's hot spots carry its index, and the derived data matches the keys.
  void ExpectConsistent() {
    for (int k = 0; k < motion->key_count; ++k) {
      SCOPED_TRACE(k);
      ASSERT_NE(motion->keys[k].channel_hotspots, nullptr);
      EXPECT_EQ(motion->keys[k].key_hotspot->index, k);
      EXPECT_EQ(motion->keys[k].channel_hotspots[11].index, k);
    }
    EXPECT_EQ(motion->channel_last_key[0], motion->key_count - 1);
  }

  QVMotion* motion = nullptr;
};

TEST_F(KeyArrayTest, IsKeyTimeFindsTheFirstKeyWithinTolerance) {
  AddKeys({10.0, 10.005});
  EXPECT_EQ(Times(), (std::vector<double>{0.0, 10.0, 10.005}));
  EXPECT_EQ(IsKeyTime(motion, 10.004), 2);  // key 1, counted from 1
  EXPECT_EQ(IsKeyTime(motion, 10.02), 0);
  EXPECT_EQ(IsKeyTime(motion, 0.01), 1);  // the bound is inclusive
}

TEST_F(KeyArrayTest, CreateKeyBeforeTheFirstKeyCopiesItAndTakesCurrentValues) {
  motion->keys[0].tension[4] = 0.75f;
  std::strcpy(motion->keys[0].label, "start");
  for (int c = 0; c < QV_CHANNELS; ++c) motion->current[c] = 100 + c;
  ASSERT_EQ(CreateKey(motion, -5.0, 0), 0);
  ASSERT_EQ(motion->key_count, 2);
  const QVKey& created = motion->keys[0];
  EXPECT_EQ(created.time, -5.0);
  EXPECT_EQ(created.tension[4], 0.75f);
  EXPECT_STREQ(created.label, "start");
  EXPECT_EQ(created.value[7], 107.0);
  EXPECT_EQ(motion->active_key, 0);
  EXPECT_NE(created.channel_hotspots, motion->keys[1].channel_hotspots);
  ExpectConsistent();
}

TEST_F(KeyArrayTest, CreateKeyReusesAKeyWithinToleranceAndHonoursIndependentChannels) {
  AddKeys({10.0});
  EXPECT_EQ(CreateKey(motion, 10.004, 1), 2);
  EXPECT_EQ(motion->key_count, 2);
  iIndependent_Channels = 1;
  motion->active_channel = 4;
  ASSERT_EQ(CreateKey(motion, 20.0, 1), 0);
  EXPECT_EQ(motion->keys[2].channel_mask, 1u << 4);
  iIndependent_Channels = 0;
}

TEST_F(KeyArrayTest, InsertKeyWritesIntoTheKeyAlreadyThereAndCopiesFromItsOwnArray) {
  AddKeys({10.0, 20.0});
  motion->keys[2].value[5] = 3.5;
  // A copy of key 2 put at time 10: the source lives in the array that may move.
  EXPECT_EQ(InsertKey(motion, &motion->keys[2], 10.001), 0);
  EXPECT_EQ(motion->key_count, 3);
  EXPECT_EQ(motion->active_key, 1);
  EXPECT_EQ(motion->keys[1].value[5], 3.5);
  EXPECT_EQ(motion->keys[1].time, 10.0);  // the time stays
  // At a new time a key is created for the copy.
  EXPECT_EQ(InsertKey(motion, &motion->keys[2], 15.0), 0);
  EXPECT_EQ(motion->key_count, 4);
  EXPECT_EQ(motion->keys[2].value[5], 3.5);
  ExpectConsistent();
}

TEST_F(KeyArrayTest, DeleteKeyRemovesAndRenumbersAndResetsTheOnlyKey) {
  AddKeys({10.0, 20.0, 30.0});
  motion->active_key = 3;
  DeleteKey(motion, 1);
  EXPECT_EQ(Times(), (std::vector<double>{0.0, 20.0, 30.0}));
  EXPECT_EQ(motion->active_key, 2);
  ExpectConsistent();
  DeleteKey(motion, 7);  // out of range: nothing
  EXPECT_EQ(motion->key_count, 3);
  DeleteKey(motion, 0);
  DeleteKey(motion, 0);
  // The only key is reset, not removed.
  motion->keys[0].value[0] = 9.0;
  motion->keys[0].channel_mask = 0x1;
  motion->keys[0].tension[0] = 0.5f;
  DeleteKey(motion, 0);
  ASSERT_EQ(motion->key_count, 1);
  const QVKey& key = motion->keys[0];
  EXPECT_EQ(key.time, 0.0);
  EXPECT_EQ(key.channel_mask, QV_ALL_CHANNELS);
  EXPECT_EQ(key.value[0], 0.0);
  EXPECT_EQ(key.value[8], 1.0);
  EXPECT_EQ(key.tension[0], 0.5f);  // its other fields stay
}

TEST_F(KeyArrayTest, VerifyActiveKeyClampsOrWraps) {
  AddKeys({10.0, 20.0});  // three keys
  struct Case {
    int32_t active, wrap, expected;
  };
  const Case cases[] = {{3, 1, 0}, {-1, 1, 2}, {3, 0, 2}, {-1, 0, 0}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.active) + " wrap " + std::to_string(c.wrap));
    motion->active_key = c.active;
    VerifyActiveKey(motion, c.wrap);
    EXPECT_EQ(motion->active_key, c.expected);
  }
}

TEST_F(KeyArrayTest, SortingOrdersKeysAndSeparatesEqualTimes) {
  AddKeys({5.0});
  motion->keys[0].time = 5.0;  // 5, 5
  SortKeys(motion);
  EXPECT_EQ(Times(), (std::vector<double>{5.0, 5.01}));

  AddKeys({1.0, 2.0, 3.0});
  motion->keys[1].time = 9.0;
  motion->keys[2].time = 2.0;
  motion->keys[3].time = 2.0;
  motion->keys[4].time = 2.0;
  motion->keys[1].value[0] = 42.0;  // follows its key through the sort
  SortKeys(motion);
  const std::vector<double> times = Times();
  for (size_t i = 1; i < times.size(); ++i) EXPECT_LT(times[i - 1], times[i]);
  EXPECT_EQ(motion->keys[4].time, 9.0);
  EXPECT_EQ(motion->keys[4].value[0], 42.0);
  ExpectConsistent();
}

TEST_F(KeyArrayTest, RemovingEmptyKeysAlsoCatchesNeighbours) {
  AddKeys({10.0, 20.0, 30.0});
  motion->keys[1].channel_mask = 0;
  motion->keys[2].channel_mask = 0x1000;  // no channel among the twelve
  EXPECT_EQ(RemoveEmptyKeys(motion), 2);
  EXPECT_EQ(Times(), (std::vector<double>{0.0, 30.0}));
  ExpectConsistent();
}

TEST_F(KeyArrayTest, OutOfMemoryWhileCreatingOrInsertingChangesNothing) {
  AddKeys({10.0});
  model_test::messages.clear();
  FailAllocationAt(1);
  EXPECT_EQ(CreateKey(motion, 20.0, 0), -1);
  EXPECT_EQ(motion->key_count, 2);
  ASSERT_EQ(model_test::messages.size(), 1u);
  EXPECT_TRUE(model_test::IsOutOfMemory(model_test::messages[0]));

  QVKey source{};
  source.value[0] = 77.0;
  FailAllocationAt(1);
  EXPECT_EQ(InsertKey(motion, &source, 20.0), -1);
  for (int k = 0; k < motion->key_count; ++k) EXPECT_NE(motion->keys[k].value[0], 77.0);

  // The key is made but its hot spots are not: reported, and the array stays consistent.
  FailAllocationAt(2);
  EXPECT_EQ(CreateKey(motion, 20.0, 0), -1);
  EXPECT_EQ(motion->key_count, 3);
  EXPECT_EQ(motion->keys[2].channel_hotspots, nullptr);
  DeleteKey(motion, 2);
  ExpectConsistent();
}

}  // namespace
