// BM_PanelLayout: one full layout of the main panel (the top row, the drag buttons, the key-edit
// row and the time-line group with the command fields) on the stand-in's headless panel
// services, at the default display of 1280 x 1024.
#include <benchmark/benchmark.h>

#include "core/globals.h"
#include "model/workspace.h"
#include "panel/main_panel.h"
#include "shell/playback_controls.h"
#include "stage.h"

namespace {

void BM_PanelLayout(benchmark::State& state) {
  stage::StageOptions options;
  options.display_width = 1280;
  options.display_height = 1024;
  stage::Stage stage(options);
  if (AllocateWorkspace() != 0) {
    state.SkipWithError("no workspace");
    return;
  }
  QV_PAN = stage.panels().services();
  QV_PANID = QV_PAN->create("tovarin", QV_PAN);
  hostDrawFuncs = QV_PAN->drawFuncs;
  iPanel_Size_W = 1280;
  iPanel_Size_H = 1006;
  qv->list_area = ViewRegion{0, nullptr, 240, 600, 0, 22};
  CreateMainPanelControls();
  CreatePlaybackControls();
  for (auto _ : state) {
    LayOutMainPanel(true);
    PlacePlaybackControls(true);
  }
  FreeMainPanel();
  FreeWorkspace();
  QV_PAN = nullptr;
  QV_PANID = nullptr;
  hostDrawFuncs = nullptr;
}
BENCHMARK(BM_PanelLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
