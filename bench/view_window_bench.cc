// BM_RedrawViewWindow: one repaint of the view window headless (EGL, llvmpipe) with nothing but
// the window's own drawing: the graph pane's background, the separator bar and the swap, at the
// size the default display gives (1236 x 870), every view and the bar drawn each time
// (iDraw_All_Viewports 1). It is the floor under every repaint the world view adds to.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "core/globals.h"
#include "hostapi/window.h"
#include "model/workspace.h"
#include "views/view_window.h"

namespace {

HostNativeWindow native{HOST_WINDOW_HEADLESS, nullptr, 0, 0, nullptr};

void PanelGet(HostPanelID, uint32_t tag, HostValue* value) {
  if (tag == HOST_PAN_WINDOW) {
    value->pointer = &native;
  } else {
    value->type = HOST_VALUE_NULL;
  }
}

void BM_RedrawViewWindow(benchmark::State& state) {
  HostPanelServices panel{};
  panel.get = PanelGet;
  if (AllocateWorkspace() != 0) {
    state.SkipWithError("no workspace");
    return;
  }
  QV_PAN = &panel;
  QV_PANID = &panel;
  iPanel_Size_W = 1280;
  iPanel_Size_H = 1006;
  iDraw_All_Viewports = 1;
  CreateViewWindow();
  if (!viewWindow.window || !viewWindow.window->HasContext()) {
    state.SkipWithError("no rendering context");
  } else {
    for (auto _ : state) {
      RedrawViewWindow();
      glFinish();
    }
  }
  ShutdownViewWindow();
  FreeWorkspace();
  QV_PAN = nullptr;
  QV_PANID = nullptr;
}
BENCHMARK(BM_RedrawViewWindow)->Unit(benchmark::kMillisecond);

}  // namespace
