// A workspace with one active object whose keys the key commands edit, a recording message
// service and a scripted message box.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/globals.h"
#include "hostapi/services.h"
#include "model/create_object.h"
#include "model/motion.h"
#include "model/model_fixture.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "panel/key_array.h"
#include "panel/key_clipboard.h"
#include "panel/key_selection.h"
#include "platform/message_box.h"

namespace key_test {

inline std::vector<std::string> boxes;  // texts of the message boxes shown
inline std::deque<int> answers;         // scripted answers; Yes when none is left

// Stands in for the host message box. It records "caption|text" and returns the next scripted
// answer, or Yes once the script runs out, so tests that script nothing always confirm.
inline int32_t ScriptedBox(const char* caption, const char* text, uint32_t) {
  boxes.push_back(std::string(caption) + "|" + text);
  if (answers.empty()) return HOST_ID_YES;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

// Gives each key test a fresh active object and resets the globals the key commands read, since
// they are shared across tests.
class KeyTest : public model_test::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    boxes.clear();
    answers.clear();
    platform::SetMessageBoxBackend(ScriptedBox);
    // The range 0..60, frame 0 and the flags all off are the baseline that each test's
    // expectations assume.
    iIn = 0, iOut = 60, iCurrent = 0, iHide_Excluded_Keys = 0, iIndependent_Channels = 0;
    iNum_Selected_Keys = 0, iUse_Channel_Groups = 0;
    object = CreateQVObject("a", 16, nullptr);
    ASSERT_NE(object, nullptr);
    CreateList(nullptr);
    // Makes the object the active one, which the assert confirms by checking it is what the key
    // commands will edit.
    ChangeObject(object);
    ASSERT_EQ(ActiveKeyObject(), object);
    motion = &object->motion;
  }
  // The paste buffer is global; releasing it keeps a copied key from reaching the next test.
  void TearDown() override {
    ReleasePasteBuffer();
    platform::SetMessageBoxBackend(nullptr);
    WorkspaceTest::TearDown();
  }

  // Keys at these times holding `mask`; channel c's value is time * 10 + c. The key at 0 that
  // every motion starts with is reused.
  void Keys(std::initializer_list<double> times, uint32_t mask = QV_ALL_CHANNELS) {
    for (double t : times) {
      // Filled before CreateKey so the new key records these current values; the loop after it
      // sets them again explicitly.
      for (int c = 0; c < QV_CHANNELS; ++c) motion->current[c] = t * 10 + c;
      const int32_t r = CreateKey(motion, t, 1);
      ASSERT_GE(r, 0);
      // A return of 0 is taken as an existing key at that time, reached through active_key; any
      // other return r means the key is at r - 1.
      QVKey& k = motion->keys[r ? r - 1 : motion->active_key];
      for (int c = 0; c < QV_CHANNELS; ++c) k.value[c] = t * 10 + c;
      k.channel_mask = mask;
    }
    // Called once after all keys are added, so the motion is refreshed from the final key set.
    UpdateKeys(motion);
  }

  std::vector<double> Times() const {
    std::vector<double> times;
    for (int k = 0; k < motion->key_count; ++k) times.push_back(motion->keys[k].time);
    return times;
  }

  // Joins each message's two lines with "/", matching the expected strings in the tests.
  std::vector<std::string> Infos() const {
    std::vector<std::string> out;
    for (const auto& m : model_test::messages) out.push_back(m.line1 + "/" + m.line2);
    return out;
  }

  // Every invariant the key commands keep.
  void ExpectConsistent() {
    for (int k = 0; k < motion->key_count; ++k) {
      SCOPED_TRACE("key " + std::to_string(k));
      const QVKey& key = motion->keys[k];
      // ASSERT stops the check here, so the hot-spot reads below never touch a null array.
      ASSERT_NE(key.channel_hotspots, nullptr);
      EXPECT_EQ(key.key_hotspot->index, k);
      for (int c = 0; c < QV_CHANNELS; ++c) EXPECT_EQ(key.channel_hotspots[c].index, k);
      if (k > 0) {
        // Times must not decrease; equal times pass.
        EXPECT_LE(motion->keys[k - 1].time, key.time);
      }
    }
    // Each recount starts from the keys, so any count that drifts after an edit fails here.
    EXPECT_EQ(iNum_Selected_Keys, CountSelectedPairs(motion));
    int32_t keys_selected = 0;
    for (int k = 0; k < motion->key_count; ++k) keys_selected += KeyHasSelection(motion->keys[k]);
    EXPECT_EQ(motion->selected_keys, keys_selected);
    for (int c = 0; c < QV_CHANNELS; ++c) {
      int32_t n = 0;
      for (int k = 0; k < motion->key_count; ++k) n += CheckKeySelection(motion, k, c);
      EXPECT_EQ(motion->selected_per_channel[c], n) << "channel " << c;
    }
  }

  QVObject* object = nullptr;
  QVMotion* motion = nullptr;
};

}  // namespace key_test
