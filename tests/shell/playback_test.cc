/*
 * Drives the shell's two playback passes through ShellFixture. Each test sets the frame range
 * (iIn, iOut), the start frame iCurrent and the direction iPlay. It scripts each fake panel handle
 * call through rec.on_handle, which can move the fake tick, change iPlay or return -1 to close the
 * panel. It then runs RealTimePass or EveryFramePass and checks the recorded frames, the events,
 * iCurrent and result.
 */
#include <gtest/gtest.h>

#include "shell/playback.h"
#include "shell_fixture.h"

namespace {

using shell_test::ShellFixture;

class Playback : public ShellFixture {};

TEST_F(Playback, RealTimeFollowsTheClock) {
  dFPS = 24.0;
  iIn = 0;
  iOut = 60;
  iCurrent = 5;
  iPlay = 1;
  // First frame at tick 1000; 500 ms pass before the next; then the panel closes.
  rec.on_handle = [this](int call) {
    if (call == 1) rec.now_ms += 500;
    // Call 1 moves the clock 500 ms and returns 0, so a second frame plays; call 2 returns -1,
    // which ends the pass and becomes result.
    return call >= 2 ? -1 : 0;
  };
  int32_t result = 0;
  RealTimePass(&result);
  ASSERT_EQ(rec.frames.size(), 2u);
  EXPECT_EQ(rec.frames[0], 5.0);
  EXPECT_EQ(rec.frames[1], 17.0);  // start frame + 0.5 s x 24 fps
  EXPECT_EQ(result, -1);
}

TEST_F(Playback, RealTimeSurvivesTheTickWrapping) {
  dFPS = 10.0;
  iCurrent = 0;
  iPlay = 1;
  rec.now_ms = 0xFFFFFF00u;  // 256 ms before the 32-bit tick wraps
  rec.on_handle = [this](int call) {
    rec.now_ms += 300;
    return call >= 2 ? -1 : 0;
  };
  int32_t result = 0;
  RealTimePass(&result);
  ASSERT_EQ(rec.frames.size(), 2u);
  // Each call adds 300 ms, so 0xFFFFFF00 + 300 wraps to 44. The unsigned difference 44 -
  // 0xFFFFFF00 is still 300 ms, which at 10 fps puts the second frame at 0 + 3.
  EXPECT_EQ(rec.frames[1], 3.0);
}

TEST_F(Playback, EveryFramePlaysEachFrameThenRestartsFromIn) {
  iIn = 3;
  iOut = 6;
  iCurrent = 4;
  iPlay = 1;
  int32_t result = 0;
  EveryFramePass(&result);
  EXPECT_EQ(rec.frames, (std::vector<double>{4, 5, 6}));
  // With on_handle unset every handle call returns 0, so the pass ends after playing iOut and
  // leaves iCurrent at iIn for the next loop.
  EXPECT_EQ(iCurrent, 3);
}

TEST_F(Playback, BackwardPlaysDownToInThenRestartsFromOut) {
  iIn = 3;
  iOut = 6;
  iCurrent = 5;
  iPlay = -1;
  int32_t result = 0;
  EveryFramePass(&result);
  EXPECT_EQ(rec.frames, (std::vector<double>{5, 4, 3}));
  EXPECT_EQ(iCurrent, 6);
}

TEST_F(Playback, ClosingThePanelEndsThePass) {
  iIn = 0;
  iOut = 100;
  iPlay = 1;
  rec.on_handle = [](int call) { return call == 3 ? -1 : 0; };
  int32_t result = 0;
  EveryFramePass(&result);
  EXPECT_EQ(rec.frames.size(), 3u);
  EXPECT_EQ(result, -1);
}

TEST_F(Playback, CurrentPastOutPlaysNothingAndBecomesIn) {
  iIn = 2;
  iOut = 10;
  iCurrent = 11;
  iPlay = 1;
  int32_t result = 0;
  EveryFramePass(&result);
  EXPECT_TRUE(rec.frames.empty());
  EXPECT_EQ(iCurrent, 2);
}

TEST_F(Playback, StoppingFromACallbackKeepsTheCurrentFrame) {
  iIn = 0;
  iOut = 100;
  iCurrent = 0;
  iPlay = 1;
  rec.on_handle = [](int call) {
    if (call == 2) iPlay = 0;  // the play-direction control set to stop
    return 0;
  };
  int32_t result = 0;
  EveryFramePass(&result);
  EXPECT_EQ(rec.frames.size(), 2u);
  // Frames 0 and 1 play; after the stop the advanced iCurrent of 2 is kept rather than reset to
  // iIn.
  EXPECT_EQ(iCurrent, 2);
}

TEST_F(Playback, StoppedPassOnlyTellsTheModesAndLowersNothing) {
  // Starting at 2 makes any lowering of edit_drag by a stopped pass visible.
  session.edit_drag = 2;
  iPlay = 0;
  int32_t result = 0;
  EveryFramePass(&result);
  EXPECT_EQ(rec.events, (std::vector<std::pair<int32_t, uint32_t>>{{15, 0x10}}));
  EXPECT_EQ(session.edit_drag, 2);
}

TEST_F(Playback, NothingHappensWithoutAnActiveItem) {
  qv->object_list.active_item = nullptr;
  iPlay = 1;
  int32_t result = 0;
  EveryFramePass(&result);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(Playback, ForwardPassSendsItsEventsInOrder) {
  iIn = 0;
  iOut = 1;
  iPlay = 1;
  int32_t result = 0;
  EveryFramePass(&result);
  // Events of one forward pass, in order; each played frame is evaluated (its last frame
  // phase, 10/0x200000) between the frame's 0x200 and 0x800.
  std::vector<std::pair<int32_t, uint32_t>> heard;
  for (const auto& event : rec.events) {
    if (event.first == 15 || event == std::pair<int32_t, uint32_t>{10, 0x200000}) {
      heard.push_back(event);
    }
  }
  // Frames 0 and 1 each give a 0x200, evaluation, 0x800 group after the pass's opening 0x20 and
  // 0x80.
  std::vector<std::pair<int32_t, uint32_t>> expected = {
      {15, 0x20}, {15, 0x80},  {15, 0x200},     {10, 0x200000}, {15, 0x800},
      {15, 0x200}, {10, 0x200000}, {15, 0x800}};
  EXPECT_EQ(heard, expected);
}

}  // namespace
