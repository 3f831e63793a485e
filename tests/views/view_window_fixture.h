// A workspace with a headless panel window for the view window: the panel services hand over an
// off-screen native window, host messages are recorded, and input goes in through the child
// window record exactly as the stand-in sends it.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "hostapi/window.h"
#include "model/workspace.h"
#include "views/view_window.h"

namespace view_test {

inline std::vector<std::string> messages;

inline void Record(const char* kind, const char* line1, const char* line2) {
  messages.push_back(std::string(kind) + ": " + (line1 ? line1 : "") +
                     (line2 ? std::string(" / ") + line2 : std::string()));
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

inline HostNativeWindow native{HOST_WINDOW_HEADLESS, nullptr, 100, 50, nullptr};

inline void PanelGet(HostPanelID, uint32_t tag, HostValue* value) {
  if (tag == HOST_PAN_WINDOW && value->type == HOST_VALUE_POINTER) {
    value->pointer = &native;
  } else {
    value->type = HOST_VALUE_NULL;
  }
}

class ViewWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    messages.clear();
    hostMessages = &recording;
    ASSERT_EQ(AllocateWorkspace(), 0);
    panel.get = PanelGet;
    QV_PAN = &panel;
    QV_PANID = &panel;
    iPanel_Size_W = 640;
    iPanel_Size_H = 480;
    iInterface_Active = 1;
  }
  void TearDown() override {
    ShutdownViewWindow();
    FreeWorkspace();
    QV_PAN = nullptr;
    QV_PANID = nullptr;
    hostMessages = nullptr;
    iInterface_Active = 0;
  }

  ViewRecord* world() { return qv->world_area.first_view; }
  ViewRecord* graph() { return qv->graph_area.first_view; }
  HostChildWindow* child() { return native.child; }

  void Mouse(uint32_t message, int32_t x, int32_t y, uint32_t buttons) {
    child()->mouse(child()->self, message, x, y, buttons);
  }
  // Window pixel (top-left origin) of a point given in the panes' coordinates (origin lower
  // left, as the press routing receives it: y = H1 - client y).
  int32_t ClientY(int32_t pane_y) const { return viewWindow.h1 - pane_y; }

  // The window as last drawn, rows top first.
  struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Pixel at GL window coordinates (origin lower left).
    const uint8_t* At(int32_t x, int32_t y) const {
      return &rgb[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
    }
  };
  Image Read() {
    Image image;
    child()->size(child()->self, &image.width, &image.height);
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    EXPECT_EQ(child()->read_pixels(child()->self, image.rgb.data(),
                                   static_cast<int32_t>(image.rgb.size())),
              1);
    return image;
  }

  HostPanelServices panel{};
};

}  // namespace view_test
