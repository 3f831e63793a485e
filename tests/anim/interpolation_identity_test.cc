#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "anim/key_index.h"
#include "curve_fixture.h"
#include "scan_reference.h"

// Allocation through operator new fails once `new_budget` more allocations have succeeded
// (never while it is negative), for the out-of-memory test below.
namespace {
int new_budget = -1;
bool new_failed = false;

void* Allocate(size_t size, size_t alignment) {
  if (new_budget == 0) {
    new_failed = true;
    throw std::bad_alloc();
  }
  if (new_budget > 0) --new_budget;
  if (size == 0) size = 1;
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(size_t size) {
  return Allocate(size, alignof(std::max_align_t));
}
void* operator new[](size_t size) {
  return Allocate(size, alignof(std::max_align_t));
}
void* operator new(size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a) {
  return Allocate(size, static_cast<size_t>(a));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, alignof(std::max_align_t));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, static_cast<size_t>(a));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t& tag) noexcept {
  return operator new(size, a, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace {

using anim_test::Curve;
using anim_test::KeySpec;

// Random motions: sorted times with repeats, keys holding random channel sets, random tension,
// continuity, bias, eases, flags and end behaviours.
std::vector<KeySpec> RandomKeys(std::mt19937& random, int count) {
  std::uniform_real_distribution<double> gap(0.0, 4.0), value(-50.0, 50.0), tcb(-1.0, 1.0);
  std::uniform_int_distribution<int> coin(0, 9);
  std::vector<KeySpec> keys;
  double time = std::uniform_real_distribution<double>(-10.0, 10.0)(random);
  for (int k = 0; k < count; ++k) {
    if (coin(random) != 0) time += gap(random);  // one key in ten shares the previous time
    KeySpec spec{time, value(random)};
    spec.mask = coin(random) < 3 ? std::uniform_int_distribution<uint32_t>(0, 0xfff)(random)
                                 : QV_ALL_CHANNELS;
    spec.tension = static_cast<float>(tcb(random));
    spec.continuity = static_cast<float>(tcb(random));
    spec.bias = static_cast<float>(tcb(random));
    const int kind = coin(random);
    spec.flags = kind == 0 ? QV_KEY_LINEAR : kind == 1 ? QV_KEY_STEPPED : 0;
    keys.push_back(spec);
  }
  return keys;
}

void Randomise(std::mt19937& random, QVMotion* m) {
  std::uniform_real_distribution<double> value(-50.0, 50.0), ease(-0.5, 1.5);
  // Half the keys have no ease (either zero), as keys made in the workspace have.
  std::uniform_int_distribution<int> eased(0, 3);
  auto ease_of = [&](int kind) {
    return kind == 0 ? 0.0f : kind == 1 ? -0.0f : static_cast<float>(ease(random));
  };
  for (int k = 0; k < m->key_count; ++k) {
    for (int c = 0; c < QV_CHANNELS; ++c) {
      m->keys[k].value[c] = value(random);
      m->keys[k].ease_in[c] = ease_of(eased(random));
      m->keys[k].ease_out[c] = ease_of(eased(random));
    }
    if (k > 0 && std::uniform_int_distribution<int>(0, 7)(random) == 0) {
      std::memcpy(m->keys[k].value, m->keys[k - 1].value, 3 * sizeof(double));  // position hold
    }
  }
  for (int c = 0; c < QV_CHANNELS; ++c) {
    m->end_behaviour[c] = static_cast<int16_t>(std::uniform_int_distribution<int>(0, 7)(random));
  }
  UpdateKeys(m);
}

// Compares CalculateMotion and CalculateMotionFromTables with the walk at one time, every
// channel, bit for bit.
void ExpectSame(QVMotion* m, double time, uint32_t mask, int no_ease) {
  double fast[QV_CHANNELS], tabled[QV_CHANNELS], walked[QV_CHANNELS];
  double t = time;
  CalculateMotion(m, &t, mask, no_ease, fast);
  ASSERT_EQ(std::memcmp(&t, &time, sizeof t), 0) << "the time must come back unchanged";
  CalculateMotionFromTables(m, time, mask, no_ease, tabled);
  anim_test::ReferenceCalculateMotion(m, time, mask, no_ease, walked);
  for (int c = 0; c < QV_CHANNELS; ++c) {
    ASSERT_EQ(std::memcmp(&fast[c], &walked[c], sizeof(double)), 0)
        << "channel " << c << " at " << time << ": " << fast[c] << " vs " << walked[c];
    ASSERT_EQ(std::memcmp(&tabled[c], &walked[c], sizeof(double)), 0)
        << "tables, channel " << c << " at " << time << ": " << tabled[c] << " vs " << walked[c];
  }
}

TEST(InterpolationIdentity, MatchesTheWalkFromKeyZeroBitForBit) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int count = std::uniform_int_distribution<int>(2, 80)(random);
    Curve curve(RandomKeys(random, count));
    QVMotion* m = curve.motion();
    Randomise(random, m);
    const double first = m->keys[0].time, last = m->keys[m->key_count - 1].time;
    std::uniform_real_distribution<double> anywhere(first - 10, last + 3 * (last - first) + 10);
    std::uniform_int_distribution<uint32_t> mask(0, 0xfff);
    for (int no_ease = 0; no_ease <= 1; ++no_ease) {
      // Playback order, which reuses the segment found last.
      for (double t = first - 2; t < last + 2; t += 0.37)
        ExpectSame(m, t, QV_ALL_CHANNELS, no_ease);
      // Scrubbing, with random masks.
      for (int i = 0; i < 300; ++i) ExpectSame(m, anywhere(random), mask(random), no_ease);
      // Exactly on every key, and just either side of it.
      for (int k = 0; k < m->key_count; ++k) {
        const double kt = m->keys[k].time;
        ExpectSame(m, kt, QV_ALL_CHANNELS, no_ease);
        ExpectSame(m, std::nextafter(kt, -1e300), QV_ALL_CHANNELS, no_ease);
        ExpectSame(m, std::nextafter(kt, 1e300), QV_ALL_CHANNELS, no_ease);
      }
    }
    // Edited keys are seen after UpdateKeys: move one key's time within its neighbours.
    if (m->key_count > 2) {
      QVKey* keys = m->keys;
      keys[1].time = (keys[0].time + keys[2].time) / 2;
      UpdateKeys(m);
      for (double t = first - 1; t < last + 1; t += 0.53) ExpectSame(m, t, QV_ALL_CHANNELS, 0);
    }
  }
}

// Playback, scrubbing with random masks, and exactly on and either side of every key.
void ExpectSameEverywhere(std::mt19937& random, QVMotion* m) {
  const double first = m->keys[0].time, last = m->keys[m->key_count - 1].time;
  for (double t = first - 2; t < last + 2; t += 0.61) ExpectSame(m, t, QV_ALL_CHANNELS, 0);
  std::uniform_real_distribution<double> anywhere(first - 10, last + 3 * (last - first) + 10);
  std::uniform_int_distribution<uint32_t> mask(0, 0xfff);
  for (int i = 0; i < 100; ++i) ExpectSame(m, anywhere(random), mask(random), i & 1);
  for (int k = 0; k < m->key_count; ++k) {
    const double kt = m->keys[k].time;
    ExpectSame(m, kt, QV_ALL_CHANNELS, 0);
    ExpectSame(m, std::nextafter(kt, -1e300), QV_ALL_CHANNELS, 0);
    ExpectSame(m, std::nextafter(kt, 1e300), QV_ALL_CHANNELS, 1);
  }
}

// A motion block copied the way a module copies or loads one: the record byte for byte, then a
// key array of its own.
QVMotion* ModuleCopy(const QVMotion* src) {
  auto* copy = static_cast<QVMotion*>(std::calloc(1, sizeof(QVMotion)));
  std::memcpy(copy, src, sizeof *copy);
  copy->keys = static_cast<QVKey*>(std::calloc(src->key_count, sizeof(QVKey)));
  std::memcpy(copy->keys, src->keys, sizeof(QVKey) * src->key_count);
  return copy;
}

void FreeCopy(QVMotion* copy) {
  ReleaseMotion(copy);
  std::free(copy);
}

TEST(InterpolationIdentity, MatchesAfterEditsInsertionsDeletionsAndCopies) {
  for (unsigned seed = 100; seed < 120; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int count = std::uniform_int_distribution<int>(3, 40)(random);
    Curve curve(RandomKeys(random, count));
    QVMotion* m = curve.motion();
    Randomise(random, m);
    ExpectSameEverywhere(random, m);

    // Values, flags and masks edited, then UpdateKeys.
    std::uniform_int_distribution<int> any_key(0, m->key_count - 1), any_channel(0, 11);
    for (int i = 0; i < 5; ++i) {
      QVKey& key = m->keys[any_key(random)];
      const int c = any_channel(random);
      key.value[c] = -key.value[c] + 1.0;
      key.flags[c] = static_cast<uint16_t>(i % 3);
      key.ease_in[c] = 0.25f * static_cast<float>(i);
    }
    m->keys[any_key(random)].channel_mask ^= 1u << any_channel(random);
    UpdateKeys(m);
    ExpectSameEverywhere(random, m);

    // A key inserted between two others.
    {
      const int at = std::uniform_int_distribution<int>(1, m->key_count - 1)(random);
      auto* keys = static_cast<QVKey*>(std::realloc(m->keys, sizeof(QVKey) * (m->key_count + 1)));
      ASSERT_NE(keys, nullptr);
      std::memmove(&keys[at + 1], &keys[at], sizeof(QVKey) * (m->key_count - at));
      keys[at] = keys[at - 1];
      keys[at].time = (keys[at - 1].time + keys[at + 1].time) / 2;
      keys[at].channel_mask = std::uniform_int_distribution<uint32_t>(1, 0xfff)(random);
      for (int c = 0; c < QV_CHANNELS; ++c) keys[at].value[c] += 3.0 * c;
      m->keys = keys;
      ++m->key_count;
      UpdateKeys(m);
      ExpectSameEverywhere(random, m);
    }
    // A key deleted.
    {
      const int at = any_key(random) % (m->key_count - 1);
      std::memmove(&m->keys[at], &m->keys[at + 1], sizeof(QVKey) * (m->key_count - at - 1));
      --m->key_count;
      UpdateKeys(m);
      ExpectSameEverywhere(random, m);
    }

    // CopyMotion gives the copy an index of its own.
    auto* copy = static_cast<QVMotion*>(std::calloc(1, sizeof(QVMotion)));
    ASSERT_EQ(CopyMotion(copy, m), 0);
    ExpectSameEverywhere(random, copy);
    FreeCopy(copy);

    // A module's copy has no index until UpdateKeys, and the original keeps its own.
    copy = ModuleCopy(m);
    ExpectSameEverywhere(random, copy);
    copy->keys[0].value[0] += 1.0;
    UpdateKeys(copy);
    ExpectSameEverywhere(random, copy);
    ExpectSameEverywhere(random, m);
    FreeCopy(copy);
  }
}

// Every heap allocation of the index rebuild failing in turn: evaluation falls back to the keys
// and stays exact, and the next successful UpdateKeys brings the index back. (The index and its
// segment table come from slabs, which fail the same way, with std::bad_alloc.)
TEST(InterpolationIdentity, MatchesWhenTheIndexRebuildRunsOutOfMemory) {
  std::mt19937 random(7);
  Curve curve(RandomKeys(random, 30));
  QVMotion* m = curve.motion();
  Randomise(random, m);
  bool rebuilt = false;
  for (int budget = 0; budget < 200 && !rebuilt; ++budget) {
    SCOPED_TRACE("allocations before the failure: " + std::to_string(budget));
    m->keys[budget % m->key_count].value[budget % QV_CHANNELS] += 1.0;
    new_budget = budget;
    new_failed = false;
    UpdateKeys(m);
    rebuilt = !new_failed;
    new_budget = -1;
    EXPECT_EQ(FindKeyIndex(m) != nullptr, rebuilt);
    ExpectSameEverywhere(random, m);
  }
  EXPECT_TRUE(rebuilt);
  UpdateKeys(m);
  ASSERT_NE(FindKeyIndex(m), nullptr);
  ExpectSameEverywhere(random, m);
}

// Keys edited without UpdateKeys: CalculateMotion reads their values, flags and eases as they
// are now (the handles stay as the last UpdateKeys made them), as it always has; the index
// knows that its segment tables no longer describe the keys (playback rebuilds such motions when
// it starts), and describes them again after the next UpdateKeys.
TEST(InterpolationIdentity, KeysEditedWithoutUpdateKeysAreReadAsTheyAre) {
  Curve curve({{0, 1}, {10, 2}, {20, 3}});
  QVMotion* m = curve.motion();
  std::mt19937 random(3);
  ExpectSameEverywhere(random, m);
  curve.key(1).value[0] = 50.0;
  curve.key(0).flags[1] = QV_KEY_STEPPED;
  EXPECT_EQ(curve.At(10.0, 0), 50.0);
  EXPECT_EQ(curve.At(5.0, 1), 1.0);
  EXPECT_FALSE(KeyIndexIsCurrent(m));
  for (double t = -1; t < 22; t += 0.25) {
    double live[QV_CHANNELS], walked[QV_CHANNELS];
    double at = t;
    CalculateMotion(m, &at, QV_ALL_CHANNELS, 0, live);
    anim_test::ReferenceCalculateMotion(m, t, QV_ALL_CHANNELS, 0, walked);
    ASSERT_EQ(std::memcmp(live, walked, sizeof live), 0) << "at " << t;
  }
  UpdateKeys(m);
  EXPECT_TRUE(KeyIndexIsCurrent(m));
  ExpectSameEverywhere(random, m);
}

TEST(InterpolationIdentity, MatchesOnDegenerateSegmentsAndNonFiniteData) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<KeySpec> keys;
  };
  const Case cases[] = {
      {"repeated times", {{0, 1}, {2, 5}, {2, 7}, {2, -1}, {5, 3}}},
      {"closer than single precision", {{0, 1}, {1, 2}, {1 + 1e-12, 8}, {3, 0}}},
      {"times beyond single precision", {{-1e300, 1}, {0, 4}, {1e300, -2}}},
      {"infinite and NaN values", {{0, inf}, {1, 2}, {2, nan}, {3, -inf}, {4, 1}}},
      {"NaN key time", {{0, 1}, {nan, 2}, {2, 3}, {3, 4}}},
      {"infinite key time", {{0, 1}, {1, 2}, {inf, 3}}},
      {"negative zeros",
       {{0, -0.0, QV_ALL_CHANNELS, 0, 0, 0, QV_KEY_STEPPED},
        {1, -0.0},
        {2, -0.0, QV_ALL_CHANNELS, 0, 0, 0, QV_KEY_LINEAR}}},
      {"stepped and linear",
       {{0, 1, QV_ALL_CHANNELS, 0, 0, 0, QV_KEY_STEPPED},
        {1, 2, QV_ALL_CHANNELS, 0, 0, 0, QV_KEY_LINEAR},
        {4, 9, QV_ALL_CHANNELS, 0.5f, -0.5f, 1, QV_KEY_LINEAR}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    for (int16_t behaviour = 0; behaviour <= 7; ++behaviour) {
      Curve curve(test.keys, behaviour);
      QVMotion* m = curve.motion();
      const double times[] = {-inf, -1e301, -1, 0, 0.5,   1,  1 + 5e-13, 1.5,   2,   2.5,
                              3,    3.5,    4,  7, 11.25, 40, 1e299,     1e301, inf, nan};
      for (int pass = 0; pass < 2; ++pass) {  // the second pass starts from the segments found
        for (double t : times) {
          ExpectSame(m, t, QV_ALL_CHANNELS, 0);
          ExpectSame(m, t, 0x5a5, 1);
        }
      }
    }
  }
}

}  // namespace
