// A workspace whose main panel is built on the stand-in's headless panel services (in this
// process), with the host messages and message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/globals.h"
#include "model/workspace.h"
#include "panel/main_panel.h"
#include "platform/message_box.h"
#include "shell/playback_controls.h"
#include "stage.h"

namespace panel_test {

inline std::vector<std::string> messages;
inline void Record(const char* kind, const char* a, const char* b) {
  messages.push_back(std::string(kind) + ": " + (a ? a : "") + (b ? std::string(" / ") + b : ""));
}
inline void Info(const char* a, const char* b) {
  Record("info", a, b);
}
inline void Error(const char* a, const char* b) {
  Record("error", a, b);
}
inline void Warning(const char* a, const char* b) {
  Record("warning", a, b);
}
inline HostMessageFuncs recording{Info, Error, Warning};
inline int32_t RecordBox(const char* caption, const char* text, uint32_t) {
  messages.push_back(std::string("box: ") + caption + " / " + text);
  return 1;
}

class PanelFixture : public ::testing::Test {
 protected:
  // Builds the panel of a display `width` x `height` + 18, refusing the given controls.
  void Build(int32_t width, int32_t height = 750, std::set<std::string> refused = {}) {
    stage::StageOptions options;
    options.display_width = width;
    options.display_height = height + 18;
    options.refused_controls = std::move(refused);
    stage_ = std::make_unique<stage::Stage>(options);
    messages.clear();
    hostMessages = &recording;
    platform::SetMessageBoxBackend(RecordBox);
    ASSERT_EQ(AllocateWorkspace(), 0);
    QV_PAN = stage_->panels().services();
    QV_PANID = QV_PAN->create("tovarin", QV_PAN);
    hostDrawFuncs = QV_PAN->drawFuncs;
    iPanel_Size_W = width;
    iPanel_Size_H = height;
    qv->list_area.x = 0;
    qv->list_area.y = 22;
    qv->list_area.width = 240;
    qv->list_area.height = 400;
    SetMainPanelCallbacks();
    CreateMainPanelControls();
    CreatePlaybackControls();
    iInterface_Active = 1;
  }
  void TearDown() override {
    iInterface_Active = 0;
    FreeMainPanel();
    FreeWorkspace();
    QV_PAN = nullptr;
    QV_PANID = nullptr;
    hostDrawFuncs = nullptr;
    hostMessages = nullptr;
    platform::SetMessageBoxBackend(nullptr);
    stage_.reset();
  }

  stage::Panel& panel() { return *stage_->panels().Find(QV_PANID); }
  // The stand-in's record of a main control.
  stage::Control& Record(int32_t entry) {
    return *static_cast<stage::Control*>(MainControl(entry)->priv);
  }
  int32_t Get(int32_t entry, uint32_t tag) {
    HostControl* c = MainControl(entry);
    HostValue v{};
    v.type = HOST_VALUE_INT;
    c->get(c, tag, &v);
    return v.int_value;
  }
  void Type(int32_t entry, const std::string& text) {
    std::string error;
    ASSERT_TRUE(stage_->panels().Type(Record(entry), text, &error)) << error;
  }
  void Press(int32_t entry) {
    std::string error;
    ASSERT_TRUE(stage_->panels().Press(Record(entry), &error)) << error;
  }

  std::unique_ptr<stage::Stage> stage_;
};

}  // namespace panel_test
