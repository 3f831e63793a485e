// A workspace with a fake panel, an active item and a recording mode, for testing the shell's
// loop, playback and refresh logic without a host.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "model/workspace.h"
#include "platform/clock.h"
#include "core/globals.h"
#include "core/session_state.h"

namespace shell_test {

// Events heard by the recording mode, and what happens at each panel handle call.
struct Recorder {
  std::vector<std::pair<int32_t, uint32_t>> events;
  std::vector<double> frames;  // dAnim_Clock at each category-15 0x200/0x400 event
  std::function<int32_t(int)> on_handle;  // call number -> panel result
  int handle_calls = 0;
  uint32_t now_ms = 1000;
};

inline Recorder* recorder = nullptr;

inline int32_t RecordingNotify(void*, QVObject*, int32_t category, uint32_t flag) {
  recorder->events.push_back({category, flag});
  if (category == 15 && (flag == 0x200 || flag == 0x400)) recorder->frames.push_back(dAnim_Clock);
  return 0;
}

inline int32_t FakeHandle(HostPanelID, int32_t) {
  int call = ++recorder->handle_calls;
  return recorder->on_handle ? recorder->on_handle(call) : 0;
}

inline uint32_t FakeTick() { return recorder->now_ms; }

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder = &rec;
    ASSERT_EQ(AllocateWorkspace(), 0);
    panel.handle = FakeHandle;
    QV_PAN = &panel;
    QV_PANID = &panel;
    mode.notify = RecordingNotify;
    for (uint32_t& m : mode.event_masks) m = 0xFFFFFFFFu;
    qv->mode_list.next = &mode;
    mode.prev = &qv->mode_list;
    qv->object_list.active_item = &item;
    platform::SetTickSource(FakeTick);
  }
  void TearDown() override {
    qv->mode_list.next = nullptr;
    qv->object_list.active_item = nullptr;
    FreeWorkspace();
    platform::SetTickSource(nullptr);
    QV_PAN = nullptr;
    recorder = nullptr;
  }

  Recorder rec;
  HostPanelServices panel{};
  QVMode mode{};
  QVListItem item{};
};

}  // namespace shell_test
