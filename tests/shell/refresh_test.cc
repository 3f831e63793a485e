/*
 * Checks how UpdateQVInterface acts on a word of kRefresh flags. Drag flags step session.edit_drag
 * within 0 to 2, and time rows touch the clock only while iInterface_Active is set. Of Full, Low
 * and Medium, the first flag present picks iGL_Render. Mode flags call the active mode's non-null
 * hooks, except under iInterface_Configuration 2.
 */
#include <gtest/gtest.h>

#include "core/refresh_request.h"
#include "shell_fixture.h"

namespace {

using shell_test::ShellFixture;

class Refresh : public ShellFixture {};

TEST_F(Refresh, RaiseWinsOverLowerAndTheCounterStaysWithinZeroToTwo) {
  // With both flags the raise applies, so 0 becomes 1; five more raises stop at 2 and five lowers
  // stop at 0.
  UpdateQVInterface(kRefreshDragRaise | kRefreshDragLower);
  EXPECT_EQ(session.edit_drag, 1);
  for (int i = 0; i < 5; ++i) UpdateQVInterface(kRefreshDragRaise);
  EXPECT_EQ(session.edit_drag, 2);
  for (int i = 0; i < 5; ++i) UpdateQVInterface(kRefreshDragLower);
  EXPECT_EQ(session.edit_drag, 0);
}

TEST_F(Refresh, TimeRowsActOnlyWhileTheInterfaceIsActive) {
  iCurrent = 12;
  iInterface_Active = 0;
  // While inactive, the clock, the restart flag and the event list must stay untouched.
  UpdateQVInterface(kRefreshTimeFromCurrent | kRefreshQualityLow | kRefreshModeRefresh);
  EXPECT_EQ(dAnim_Clock, 0.0);
  EXPECT_EQ(session.restart_clock, 0);
  EXPECT_EQ(iGL_Render, 3);
  EXPECT_TRUE(rec.events.empty());

  iInterface_Active = 1;
  UpdateQVInterface(kRefreshTimeFromCurrent);
  EXPECT_EQ(dAnim_Clock, 12.0);
  EXPECT_EQ(session.restart_clock, 1);
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0], std::make_pair(15, 0x80000u));
}

TEST_F(Refresh, FirstQualityFlagInOrderWins) {
  iInterface_Active = 1;
  struct Case {
    uint32_t flags;
    int32_t quality;
  } cases[] = {
      {kRefreshQualityFull | kRefreshQualityLow, 3},
      {kRefreshQualityLow | kRefreshQualityMedium, 1},
      {kRefreshQualityMedium, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    UpdateQVInterface(c.flags);
    EXPECT_EQ(iGL_Render, c.quality);
  }
}

// File-level counters, so plain functions with no captures can serve as the mode's hooks.
int deactivations = 0, draws = 0, refreshes = 0;
void CountDeactivate() { ++deactivations; }
void CountDraw() { ++draws; }
void CountRefresh() { ++refreshes; }

TEST_F(Refresh, ModeRowsCallTheActiveModeAndSkipNullFunctions) {
  iInterface_Active = 1;
  qv->active_mode = &mode;
  UpdateQVInterface(kRefreshModeDeactivate | kRefreshModeShow | kRefreshModeRefresh);  // all null

  mode.deactivate = CountDeactivate;
  mode.draw = CountDraw;
  mode.refresh = CountRefresh;
  // Together Refresh and ScrollRefresh give two draw and two refresh calls, and Deactivate gives
  // one deactivate call.
  UpdateQVInterface(kRefreshModeDeactivate | kRefreshModeRefresh | kRefreshModeScrollRefresh);
  EXPECT_EQ(deactivations, 1);
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(refreshes, 2);

  iInterface_Configuration = 2;  // layout 2 calls no mode hooks
  UpdateQVInterface(kRefreshModeDeactivate | kRefreshModeRefresh);
  EXPECT_EQ(deactivations, 1);
  EXPECT_EQ(draws, 2);
  // Unhooked before TearDown, since mode belongs to the fixture.
  qv->active_mode = nullptr;
}

}  // namespace
