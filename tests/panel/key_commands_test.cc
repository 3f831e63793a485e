/*
 * Exercises the key commands on the motion that KeyTest builds: channel scope masks, selection
 * counts, and copy, cut, paste and delete in each edit mode. It also covers the panel command
 * runner with its confirmation boxes and result messages. Keys come from the fixture's Keys, whose
 * values are time * 10 + channel, so a pasted or moved value can be traced back to its source key
 * and channel. Outcomes are read through Times, Infos, cInfo_Text and pasteBuffer. Most tests
 * finish with ExpectConsistent so that sorting, hot-spot indexes and selection counts are checked
 * after every edit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "panel/key_commands.h"
#include "panel/key_fixture.h"

namespace {

using key_test::answers;
using key_test::boxes;
using key_test::KeyTest;

// Caption prefix of every confirmation box; ScriptedBox records caption and text joined by "|", so
// expected box texts start with this.
constexpr const char* kBox = "tovarin Message|";

// The table pins the scope arithmetic: scope 0 is the channel's own bit (4 -> 0x10), scope 1 its
// group of three (4 -> bits 3..5 = 0x38, 10 -> 0xe00), scope 2 bits 0..8 for channel 4, and scope
// 3 all twelve bits. Any other scope uses the channel as a mask cut to twelve bits (0x1234 ->
// 0x234). Out-of-range channels in scopes 0 and 1 give 0.
TEST_F(KeyTest, ChannelScopesGiveTheirBitsAndOtherScopesTakeTheChannelAsAMask) {
  struct Case {
    int32_t channel, scope;
    uint32_t mask;
  } cases[] = {{4, 0, 0x10},    {4, 1, 0x38},   {10, 1, 0xe00}, {4, 2, 0x1ff}, {4, 3, 0xfff},
               {0x5a, 7, 0x5a}, {-1, 9, 0xfff}, {12, 0, 0},     {-3, 1, 0},    {0x1234, -1, 0x234}};
  // One key at 10 with an empty mask, so key 1 starts holding no channel.
  Keys({10}, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + " scope " + std::to_string(c.scope));
    EXPECT_EQ(ChannelScopeMask(c.channel, c.scope), c.mask);
    // Clearing every channel of key 1 first makes the inclusion check see only the bits this case
    // includes.
    ExcludeChannel(motion, 1, 0, 3);
    IncludeChannel(motion, 1, c.channel, c.scope);
    EXPECT_EQ(CheckChannelInclusion(motion, 1, 0, 3), c.mask);
    // Toggling the same channel and scope flips exactly those bits back off, leaving the mask
    // empty for the next case.
    ToggleChannel(motion, 1, c.channel, c.scope);
    EXPECT_EQ(motion->keys[1].channel_mask, 0u);
  }
  // A key out of range is left alone.
  IncludeChannel(motion, 5, 0, 3);
  // A negative key index reads as no inclusion rather than touching memory.
  EXPECT_EQ(CheckChannelInclusion(motion, -1, 0, 3), 0u);
}

// Keys({10, 20}) gives keys 0, 1 and 2, so key 3 is out of range; channel 12 and -1 are also
// outside the twelve channels.
TEST_F(KeyTest, SelectionCountsFollowEverySelectAndDeselectAndIgnoreBadIndexes) {
  Keys({10, 20});
  SelectKey(motion, 1, 0);
  SelectKey(motion, 1, 0);  // twice counts once
  SelectKey(motion, 1, 3);
  SelectKey(motion, 2, 3);
  for (auto [key, channel] : {std::pair{3, 0}, {-1, 0}, {1, 12}, {1, -1}}) {
    SelectKey(motion, key, channel);
    DeselectKey(motion, key, channel);
    EXPECT_EQ(CheckKeySelection(motion, key, channel), 0);
  }
  // Three distinct key/channel pairs: (1,0), (1,3) and (2,3); the repeated select of (1,0) added
  // nothing.
  EXPECT_EQ(iNum_Selected_Keys, 3);
  // Counts keys with any selection, so key 1 counts once despite two selected channels.
  EXPECT_EQ(motion->selected_keys, 2);
  EXPECT_EQ(motion->selected_per_channel[3], 2);
  ExpectConsistent();
  DeselectKey(motion, 1, 0);
  EXPECT_EQ(motion->selected_keys, 2) << "key 1 is still selected on heading";
  // Deleting a key must also drop its selected pairs from every count.
  DeleteKey(motion, 2);
  ExpectConsistent();
  EXPECT_EQ(iNum_Selected_Keys, 1) << "the deleted key's selection leaves the count";
}

// Channels clamp to 0..11; there is no wrap-around.
TEST_F(KeyTest, SetActiveChannelClampsAndMovesTheActiveRow) {
  SetActiveChannel(object, 40);
  EXPECT_EQ(motion->active_channel, 11);
  SetActiveChannel(object, -2);
  EXPECT_EQ(motion->active_channel, 0);
}

// The copy covers keys 0, 10 and 20. In whole-key mode over 100..140 the span of 20 stretches to
// 40, giving 100, 120, 140. The active-channel mode only shifts the keys to 100, keeping the
// 10-frame spacing. A reversed range shifts from iIn with the original spacing.
TEST_F(KeyTest, PasteOverTheRangeInWholeKeyModeScalesToTheRange) {
  struct Case {
    int32_t mode, in, out;
    std::vector<double> times;
  } cases[] = {
      {kEditWholeKeys, 100, 140, {100, 120, 140}},
      {kEditActiveChannel, 100, 140, {100, 110, 120}},  // no scaling outside mode 2
      {kEditWholeKeys, 140, 100, {140, 150, 160}},      // a reversed range does not mirror
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Keys({10, 20});
    iIn = 0, iOut = 20;
    // Three keys because the key at 0 lies inside 0..20 along with 10 and 20.
    ASSERT_EQ(CopyRangeKeys(motion, kEditWholeKeys), 3);
    iIn = c.in, iOut = c.out;
    PasteRangeKeys(motion, c.mode);
    const std::vector<double> times = Times();
    const std::vector<double> pasted(times.end() - 3, times.end());
    EXPECT_EQ(pasted, c.times);
    // 205 is the channel-5 value of the key at 20 (20 * 10 + 5), so the last pasted key carries
    // its source's values, not fresh ones.
    EXPECT_EQ(motion->keys[motion->key_count - 1].value[5], 205) << "contents come along";
    ExpectConsistent();
    // Flagging every key deletes all of them, which leaves the single reset key, so each case
    // starts again from one key at 0.
    DeleteFlaggedKeys(motion, std::vector<uint8_t>(motion->key_count, 1).data());
  }
}

// Nothing is selected, so the active key is what gets copied.
TEST_F(KeyTest, OneChannelCopiesPasteIntoWhateverChannelIsActive) {
  Keys({10}, 0x1);  // holds xpos only
  motion->active_channel = 1;
  motion->active_key = 1;
  ASSERT_EQ(CopySelectedKeys(motion, kEditActiveChannel), 1);
  EXPECT_EQ(pasteBuffer.keys[0].channel_mask, 0x2u) << "buffered with the ypos bit alone";
  motion->active_channel = 4;
  iCurrent = 30;
  EXPECT_EQ(PasteKeys(motion), 1);
  ASSERT_EQ(Times(), (std::vector<double>{0, 10, 30}));
  EXPECT_EQ(motion->keys[2].channel_mask, 0x10u);
  // 101 is channel 1's value at time 10 (10 * 10 + 1), moved onto channel 4 because the paste
  // follows the active channel, not the copied one.
  EXPECT_EQ(motion->keys[2].value[4], 101) << "ypos's value lands on pitch";
  EXPECT_STREQ(cInfo_Text, "   1 keys have been pasted.");
}

// The key holds channels 0..2; active channel 1 is bit 0x2.
TEST_F(KeyTest, CopyModesSetTheBufferedMasks) {
  Keys({10}, 0x7);
  motion->active_channel = 1;
  motion->active_key = 1;
  // The other-channels mode buffers every bit except the active one (0xfff without 0x2 = 0xffd),
  // even bits the key never held.
  for (auto [mode, mask] : {std::pair{kEditWholeKeys, 0x7u},
                            {kEditOtherChannels, 0xffdu},
                            {kEditActiveChannel, 0x2u}}) {
    ASSERT_EQ(CopySelectedKeys(motion, mode), 1);
    EXPECT_EQ(pasteBuffer.keys[0].channel_mask, mask) << mode;
    // Buffered keys carry no hot spot; only keys in the motion have one.
    EXPECT_EQ(pasteBuffer.keys[0].key_hotspot, nullptr);
  }
  EXPECT_STREQ(cInfo_Text, "   1 keys have been copied.");
}

// Key 1 is the active key and key 3 is selected on channel 0, so both are edited by the
// selected-key deletes below.
TEST_F(KeyTest, DeleteModesRemoveKeysOrChangeTheirMasks) {
  Keys({10, 20, 30}, 0x3);
  motion->active_channel = 0;
  motion->active_key = 1;
  SelectKey(motion, 3, 0);
  DeleteSelectedKeys(motion, kEditActiveChannel);
  // The active-channel delete clears bit 0 of 0x3 on the active key as well as the selected one.
  EXPECT_EQ(motion->keys[1].channel_mask, 0x2u);
  EXPECT_EQ(motion->keys[3].channel_mask, 0x2u);
  DeleteSelectedKeys(motion, kEditOtherChannels);
  EXPECT_EQ(motion->keys[3].channel_mask, 0x0u);
  EXPECT_EQ(motion->keys[2].channel_mask, 0x3u) << "unselected keys keep their channels";
  // The whole-key delete removes keys 1 and 3 (times 10 and 30), leaving 0 and 20.
  EXPECT_EQ(DeleteSelectedKeys(motion, kEditWholeKeys), 2);
  EXPECT_EQ(Times(), (std::vector<double>{0, 20}));
  EXPECT_STREQ(cInfo_Text, "   2 keys have been deleted.");
  ExpectConsistent();
  // Nothing selected: the active key is still deleted and counted.
  EXPECT_EQ(DeleteSelectedKeys(motion, kEditWholeKeys), 1);
  EXPECT_STREQ(cInfo_Text, "   1 keys have been deleted.");
}

// The range 0..100 includes the key at 0, so all three are deleted; the motion still gets back one
// key at 0 holding every channel, with channel 7 set to 1.0.
TEST_F(KeyTest, DeletingEveryKeyLeavesTheResetKey) {
  Keys({10, 20});
  iIn = 0, iOut = 100;
  EXPECT_EQ(DeleteRangeKeys(motion, kEditWholeKeys), 3);
  ASSERT_EQ(motion->key_count, 1);
  EXPECT_EQ(motion->keys[0].time, 0);
  EXPECT_EQ(motion->keys[0].channel_mask, QV_ALL_CHANNELS);
  EXPECT_EQ(motion->keys[0].value[7], 1.0);
  ExpectConsistent();
}

// Every panel command in every scope: the confirmation asked, the message shown, the result
// line, and with "No" the keys as they were.
TEST_F(KeyTest, PanelCommandsAskConfirmAndReportAsTheyShould) {
  const std::string copy_q = std::string(kBox) +
                             "This will copy all channels on selected keys.\n Are you sure you "
                             "want to continue?";
  const std::string cut_q = std::string(kBox) +
                            "This will cut all channels on selected keys.\n Are you sure you want "
                            "to continue?";
  const std::string cut_range_q = std::string(kBox) +
                                  "This will cut all channels on the range keys.\n Are you sure "
                                  "you want to continue?";
  const std::string del_whole_q = std::string(kBox) +
                                  "This will delete all channels on the range keys.\n Are you "
                                  "sure you want to continue?";
  const std::string del_q = std::string(kBox) +
                            "This will delete all selected keys. Are you sure you want to "
                            "continue?";
  const std::string del_range_q = std::string(kBox) +
                                  "This will delete all keys within the in/out points. Are you "
                                  "sure you want to continue?";
  // Each row runs twice, with No then Yes; a row without a question skips its No run, since no box
  // consumes the answer.
  struct Case {
    PanelKeyCommand command;
    int32_t scope, mode;
    bool select;                // key 2 selected on the active channel
    std::string question;       // "" when none is asked
    std::string info;           // the text of the result line, or of the information message
    std::vector<double> times;  // after "Yes"
  } cases[] = {
      {kCreateKeysCommand, 0, 1, false, "", "", {0, 10, 15, 20}},
      {kCreateKeysCommand, 1, 1, false, "", "", {0, 10, 20}},
      {kCopyKeysCommand, 0, 2, false, copy_q, "   1 keys have been copied.", {0, 10, 20}},
      {kCopyKeysCommand, 2, 1, false, "", "   3 keys have been copied.", {0, 10, 20}},
      {kCutKeysCommand, 0, 2, true, cut_q, "   2 keys have been cut.", {0}},
      {kCutKeysCommand, 1, 2, true, "", "", {0, 10, 20}},
      {kCutKeysCommand, 2, 2, false, cut_range_q, "   3 keys have been cut.", {0}},
      {kPasteKeysCommand,
       2,
       1,
       false,
       "",
       "The paste buffer is empty./You must Copy Range "
       "before pasting",
       {0, 10, 20}},
      {kDeleteKeysCommand, 0, 2, true, del_whole_q, "   2 keys have been deleted.", {0}},
      {kDeleteKeysCommand, 0, 4, true, del_q, "", {0, 10, 20}},
      {kDeleteKeysCommand, 0, 2, false, "", "   1 keys have been deleted.", {0, 20}},
      {kDeleteKeysCommand, 1, 2, true, "", "", {0, 10, 20}},
      {kDeleteKeysCommand, 2, 2, false, del_range_q, "   3 keys have been deleted.", {0}},
  };
  // Case counter used only in the trace text.
  int n = 0;
  for (const Case& c : cases) {
    for (int answer : {HOST_ID_NO, HOST_ID_YES}) {
      SCOPED_TRACE("case " + std::to_string(n) + (answer == HOST_ID_YES ? " yes" : " no"));
      // Each run starts from keys 0, 10 and 20 with key 1 active; iCurrent 15 is where a
      // frame-scope create adds its key.
      Keys({10, 20});
      motion->active_key = 1;
      iCurrent = 15;
      if (c.select) SelectKey(motion, 2, 0);
      boxes.clear();
      model_test::messages.clear();
      cInfo_Text[0] = '\0';
      answers = {answer};
      RunKeyCommand(c.command, c.scope, c.mode);
      // Whatever mode the command ran in, the edit mode afterwards is the active-channel one.
      EXPECT_EQ(CurrentEditMode(), kEditActiveChannel);
      if (c.question.empty()) {
        EXPECT_TRUE(boxes.empty());
        if (answer == HOST_ID_NO) continue;
      } else {
        EXPECT_EQ(boxes, std::vector<std::string>{c.question});
        // Declining a confirmation must leave the keys untouched.
        if (answer == HOST_ID_NO) {
          EXPECT_EQ(Times(), (std::vector<double>{0, 10, 20})) << "No changes nothing";
          continue;
        }
      }
      const std::vector<std::string> infos = Infos();
      // The result may arrive as the last recorded message (line1/line2) or as the info line, so
      // either one satisfies the case.
      const bool shown = !infos.empty() && infos.back() == c.info;
      EXPECT_TRUE(shown || c.info == cInfo_Text) << c.info;
      EXPECT_EQ(Times(), c.times);
      ExpectConsistent();
      // Selections, keys and the paste buffer are cleared so that state from this run cannot reach
      // the next one.
      DeselectAllObjectsKeys();
      DeleteFlaggedKeys(motion, std::vector<uint8_t>(motion->key_count, 1).data());
      ReleasePasteBuffer();
    }
    ++n;
  }
}

// The key at 10 holds only channel 0, the active channel is 1 and excluded keys are hidden, so no
// key counts for any command here.
TEST_F(KeyTest, NothingToCopyCutOrDeleteSaysSo) {
  Keys({10}, 0x1);
  motion->active_channel = 1;  // no key holds ypos
  iHide_Excluded_Keys = 1;
  motion->active_key = 1;
  iIn = 50, iOut = 40;  // an empty, reversed range
  EXPECT_EQ(CopySelectedKeys(motion, kEditActiveChannel), 0);
  EXPECT_EQ(CopyRangeKeys(motion, kEditActiveChannel), 0);
  EXPECT_EQ(CutRangeKeys(motion, kEditWholeKeys), 0);
  EXPECT_EQ(DeleteRangeKeys(motion, kEditWholeKeys), 0);
  DeselectAllKeys(motion);
  // An out-of-range active key stops the fallback to the active key that deletes use when nothing
  // is selected.
  motion->active_key = 7;  // out of range: no key is the active one
  EXPECT_EQ(CutSelectedKeys(motion, kEditWholeKeys), 0);
  EXPECT_EQ(Infos(), (std::vector<std::string>{
                         "There are no keys selected/",
                         "There are no keys within the range./Try moving the in and out "
                         "locators.",
                         "No keys were cut./There are no keys within the in and out locators",
                         "No keys were deleted./There are no keys within the in and out locators",
                         "No keys were cut./There are no keys selected"}));
  // None of the refused commands changed the keys.
  EXPECT_EQ(Times(), (std::vector<double>{0, 10}));
}

TEST_F(KeyTest, CutOrMoveOneKey) {
  Keys({10, 20});
  // Copies 31 characters and the terminator, filling the 32-byte label.
  std::memcpy(motion->keys[1].label, "a label of thirty-one character", 32);
  EXPECT_FALSE(CutOrMoveKey(motion, 0, false)) << "never key 0";
  EXPECT_FALSE(CutOrMoveKey(motion, 3, false));
  iCurrent = 30;
  // With true the key at 10 moves to iCurrent 30; its label gains "Copy of " and is cut back to 31
  // characters.
  EXPECT_TRUE(CutOrMoveKey(motion, 1, true));
  EXPECT_EQ(Times(), (std::vector<double>{0, 20, 30}));
  EXPECT_STREQ(motion->keys[2].label, "Copy of a label of thirty-one c");
  // 103 is channel 3 at time 10, so the moved key keeps its values.
  EXPECT_EQ(motion->keys[2].value[3], 103);
  // Key 1 is now the key at 20; with false it is cut, and the paste buffer holds one key with only
  // bit 0 set.
  EXPECT_TRUE(CutOrMoveKey(motion, 1, false));
  EXPECT_EQ(Times(), (std::vector<double>{0, 30}));
  EXPECT_EQ(pasteBuffer.count, 1);
  EXPECT_EQ(pasteBuffer.keys[0].channel_mask, 1u);
  ExpectConsistent();
}

TEST_F(KeyTest, NonFiniteTimesCreateNothing) {
  // A non-finite time returns -1, adds no key and reports nothing.
  for (double t : {NAN, INFINITY, -INFINITY}) EXPECT_EQ(CreateKey(motion, t, 1), -1);
  EXPECT_EQ(motion->key_count, 1);
  EXPECT_TRUE(model_test::messages.empty());
  Keys({1e300});
  iIn = 0, iOut = 10;
  // The key at 1e300 lies outside 0..10, so only the key at 0 is cut.
  EXPECT_EQ(CutRangeKeys(motion, kEditWholeKeys), 1) << "the key at 0 only";
  ExpectConsistent();
}

}  // namespace
