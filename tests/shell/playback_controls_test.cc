/*
 * Drives the time-line group of the headless panel (the In, Out, Current and FPS fields, the frame
 * and key buttons and the play-direction choice) and checks what typing or pressing leaves in iIn,
 * iOut, iCurrent, dFPS, the status text and the fields. SetUp builds the panel through
 * PanelFixture::Build, then hangs a calloc'ed key array on a local object reached through the
 * active list item. TearDown detaches that item before freeing the keys, then runs the fixture's
 * TearDown. Each EdgeCases case resets the settings and calls WritePlaybackFields and then
 * ShowPlaybackControls before the input, so the fields start from that case's values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/globals.h"
#include "panel/panel_fixture.h"
#include "tovarin/motion.h"

namespace {

// The time-line group on the headless panel, with an active object whose channel 0 has keys at
// frames 10, 20 and 30 (a middle key on another channel only).
class PlaybackControlsTest : public panel_test::PanelFixture {
 protected:
  void SetUp() override {
    Build(1280);
    // Zero-filled, so the key fields not set below are zero, and freed with std::free in TearDown
    // to match.
    keys = static_cast<QVKey*>(std::calloc(4, sizeof(QVKey)));
    const double times[] = {10, 15, 20, 30};
    for (int i = 0; i < 4; ++i) {
      keys[i].time = times[i];
      // Only the key at 15 carries mask 0x2, so channel 0 has keys at 10, 20 and 30.
      keys[i].channel_mask = i == 1 ? 0x2u : 0x1u;
    }
    object.motion.keys = keys;
    object.motion.key_count = 4;
    // Indexes 0 to 3 span all four entries, the frame-15 key included, so a key search on channel
    // 0 has to skip it by its mask.
    object.motion.channel_first_key[0] = 0;
    object.motion.channel_last_key[0] = 3;
    item.object = &object;
    qv->object_list.active_item = &item;
    iIn = 0;
    iOut = 60;
    iCurrent = 10;
    dFPS = 24.0;
    cInfo_Text[0] = '\0';
  }
  void TearDown() override {
    // Cleared before the keys are freed, so no later call reaches the freed array through the
    // active item.
    qv->object_list.active_item = nullptr;
    std::free(keys);
    PanelFixture::TearDown();
  }
  std::string Field(int32_t entry) { return Record(entry).Text(); }

  QVKey* keys = nullptr;
  QVObject object{};
  QVListItem item{};
};

TEST_F(PlaybackControlsTest, EdgeCases) {
  struct Case {
    const char* what;
    int32_t current, out;  // before
    int32_t entry;         // a field typed into, or a button pressed
    const char* text;      // null: press
    int32_t want_current, want_out, want_in;
    double want_fps;
    bool status;  // the status text says what was wrong
  };
  const std::string nines(500, '9');
  // Traced: "75" into In pushes Out and Current up to 75, and "30" into Out drags Current from 40
  // down to 30. FPS 0, negative or NaN becomes 1, 29.97 rounds to 30 and 24.04 to 24. " 42.9 "
  // sets Current to 42. Previous key from 25 gives 20, not 15, and from 5 wraps to 30, while next
  // key from 35 wraps to 10. Clamped and unreadable values set the status text.
  const Case cases[] = {
      {"75 into In", 10, 60, kInField, "75", 75, 75, 75, 24.0, false},
      {"In not beyond Out", 10, 60, kInField, "5", 10, 60, 5, 24.0, false},
      {"Out below Current", 40, 60, kOutField, "30", 30, 30, 0, 24.0, false},
      {"In not a number", 10, 60, kInField, "ten", 10, 60, 0, 24.0, true},
      {"In NaN", 10, 60, kInField, "nan", 10, 60, 0, 24.0, true},
      {"huge In clamped", 10, 60, kInField, "1e300", kFrameLimit, kFrameLimit, kFrameLimit, 24.0,
       true},
      {"FPS 0", 10, 60, kFpsField, "0", 10, 60, 0, 1.0, false},
      {"FPS negative", 10, 60, kFpsField, "-5", 10, 60, 0, 1.0, false},
      {"FPS 29.97", 10, 60, kFpsField, "29.97", 10, 60, 0, 30.0, false},
      {"FPS 24.04", 10, 60, kFpsField, "24.04", 10, 60, 0, 24.0, false},
      {"FPS NaN", 10, 60, kFpsField, "nan", 10, 60, 0, 1.0, false},
      {"FPS huge", 10, 60, kFpsField, "1e308", 10, 60, 0, kMaxFps, true},
      {"FPS not a number", 10, 60, kFpsField, "fast", 10, 60, 0, 24.0, true},
      {"Current without an expression module", 10, 60, kCurrentField, " 42.9 ", 42, 60, 0, 24.0,
       false},
      {"Current not a number", 10, 60, kCurrentField, "4x", 10, 60, 0, 24.0, true},
      {"Current over-long", 10, 60, kCurrentField, nines.c_str(), kFrameLimit, 60, 0, 24.0, true},
      {"next frame at Out", 60, 60, kNextFrameButton, nullptr, 60, 60, 0, 24.0, false},
      {"previous frame at In", 0, 60, kPreviousFrameButton, nullptr, 0, 60, 0, 24.0, false},
      {"first frame", 33, 60, kFirstFrameButton, nullptr, 0, 60, 0, 24.0, false},
      {"last frame", 33, 60, kLastFrameButton, nullptr, 60, 60, 0, 24.0, false},
      {"previous key before the first key", 5, 60, kPreviousKeyButton, nullptr, 30, 60, 0, 24.0,
       false},
      {"previous key skips other channels", 25, 60, kPreviousKeyButton, nullptr, 20, 60, 0, 24.0,
       false},
      {"next key", 10, 60, kNextKeyButton, nullptr, 20, 60, 0, 24.0, false},
      {"next key past the last key wraps", 35, 60, kNextKeyButton, nullptr, 10, 60, 0, 24.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    iIn = 0;
    iOut = c.out;
    iCurrent = c.current;
    dFPS = 24.0;
    cInfo_Text[0] = '\0';
    // Writing the fields from the globals just reset keeps the text of one case from carrying into
    // the next.
    WritePlaybackFields();
    ShowPlaybackControls();
    if (c.text) {
      Type(c.entry, c.text);
    } else {
      Press(c.entry);
    }
    EXPECT_EQ(iCurrent, c.want_current);
    EXPECT_EQ(iOut, c.want_out);
    EXPECT_EQ(iIn, c.want_in);
    EXPECT_DOUBLE_EQ(dFPS, c.want_fps);
    EXPECT_EQ(cInfo_Text[0] != '\0', c.status) << cInfo_Text;
    // The fields show what the settings hold.
    EXPECT_EQ(Field(kCurrentField), std::to_string(iCurrent));
    EXPECT_EQ(Field(kInField), std::to_string(iIn));
  }
}

TEST_F(PlaybackControlsTest, PlayDirectionSetsIPlayAndTheButtonsShareAThirdOfTheChoice) {
  ShowPlaybackControls();
  std::string error;
  stage::Panels& panels = stage_->panels();
  // "#3" sets 1, "#1" sets -1 and "#2" sets 0; the last pair leaves iPlay at 0.
  for (auto [item, play] : {std::pair{"#3", 1}, {"#1", -1}, {"#2", 0}}) {
    ASSERT_TRUE(panels.Choose(Record(kPlayDirection), item, &error)) << error;
    EXPECT_EQ(iPlay, play) << item;
  }
  // Every button from kFirstFrameButton through kLastFrameButton is a third of the choice's active
  // width plus 2, e.g. an active width of 90 gives 32.
  const int32_t width = Get(kPlayDirection, HOST_CTL_ACTIVE_W) / 3 + 2;
  for (int32_t e = kFirstFrameButton; e <= kLastFrameButton; ++e) {
    EXPECT_EQ(Get(e, HOST_CTL_HOT_W), width);
  }
}

}  // namespace
