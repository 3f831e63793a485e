// Random sequences of key commands on random motions: after every step the keys are sorted, the
// selection counts equal a recount, the hot spots carry their key's index, and evaluation from
// playback's segment tables equals evaluation from the keys at every frame.
// TOVARIN_KEY_STEPS sets a longer run (the default is short enough for every test run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "anim/interpolation.h"
#include "panel/key_commands.h"
#include "panel/key_fixture.h"

namespace {

class KeyProperty : public key_test::KeyTest {
 protected:
  void ExpectPlaybackEqualsScrubbing() {
    const double last = motion->keys[motion->key_count - 1].time;
    for (double t = -2; t <= last + 3; t += 1) {
      double scrub[QV_CHANNELS], play[QV_CHANNELS];
      double time = t;
      CalculateMotion(motion, &time, QV_ALL_CHANNELS, 0, scrub);
      CalculateMotionFromTables(motion, t, QV_ALL_CHANNELS, 0, play);
      for (int c = 0; c < QV_CHANNELS; ++c) ASSERT_EQ(scrub[c], play[c]) << "t " << t << " c " << c;
    }
  }
};

TEST_F(KeyProperty, RandomCommandSequencesKeepTheKeysConsistent) {
  const char* env = std::getenv("TOVARIN_KEY_STEPS");
  const int steps = env ? std::atoi(env) : 400;
  std::mt19937 random(20240517);
  auto pick = [&](int n) { return static_cast<int>(random() % n); };
  key_test::answers.clear();
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    if (step % 50 == 0) {  // a new random motion now and then
      DeselectAllObjectsKeys();
      DeleteFlaggedKeys(motion, std::vector<uint8_t>(motion->key_count, 1).data());
      for (int k = pick(12); k > 0; --k) {
        Keys({static_cast<double>(pick(80))}, static_cast<uint32_t>(1 + pick(0xfff)));
      }
    }
    motion->active_channel = pick(QV_CHANNELS);
    motion->active_key = pick(motion->key_count + 1) - (pick(4) == 0 ? 1 : 0);
    iCurrent = pick(90);
    iIn = pick(60), iOut = pick(90);
    iHide_Excluded_Keys = pick(2);
    iIndependent_Channels = pick(2);
    static const int32_t kModes[] = {1, 2, 4};
    const int32_t mode = kModes[pick(3)];
    switch (pick(9)) {
      case 0:
        CreateKey(motion, pick(900) / 10.0, pick(2));
        break;
      case 1:
        DeleteKey(motion, pick(motion->key_count + 2) - 1);
        break;
      case 2:
        SelectKey(motion, pick(motion->key_count), pick(QV_CHANNELS));
        break;
      case 3:
        DeselectKey(motion, pick(motion->key_count), pick(QV_CHANNELS));
        break;
      case 4:
        SortKeys(motion);
        break;
      case 5:
        CutOrMoveKey(motion, pick(motion->key_count), pick(2));
        break;
      case 6:
        ToggleChannel(motion, pick(motion->key_count), pick(QV_CHANNELS), pick(5));
        break;
      default:
        key_test::answers = {pick(4) ? HOST_ID_YES : HOST_ID_NO};
        RunKeyCommand(static_cast<PanelKeyCommand>(pick(5)), pick(3), mode);
        break;
    }
    ASSERT_GE(motion->key_count, 1);
    ExpectConsistent();
    ExpectPlaybackEqualsScrubbing();
    if (HasFailure()) return;
  }
}

}  // namespace
