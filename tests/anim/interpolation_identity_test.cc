#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "curve_fixture.h"
#include "scan_reference.h"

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
  for (int k = 0; k < m->key_count; ++k) {
    for (int c = 0; c < QV_CHANNELS; ++c) {
      m->keys[k].value[c] = value(random);
      m->keys[k].ease_in[c] = static_cast<float>(ease(random));
      m->keys[k].ease_out[c] = static_cast<float>(ease(random));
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

// Compares CalculateMotion with the walk at one time, every channel, bit for bit.
void ExpectSame(QVMotion* m, double time, uint32_t mask, int no_ease) {
  double fast[QV_CHANNELS], walked[QV_CHANNELS];
  double t = time;
  CalculateMotion(m, &t, mask, no_ease, fast);
  ASSERT_EQ(t, time) << "the time must come back unchanged";
  anim_test::ReferenceCalculateMotion(m, time, mask, no_ease, walked);
  for (int c = 0; c < QV_CHANNELS; ++c) {
    ASSERT_EQ(std::memcmp(&fast[c], &walked[c], sizeof(double)), 0)
        << "channel " << c << " at " << time << ": " << fast[c] << " vs " << walked[c];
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
      for (double t = first - 2; t < last + 2; t += 0.37) ExpectSame(m, t, QV_ALL_CHANNELS, no_ease);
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

}  // namespace
