#include "shell/interface_configuration.h"

#include "panel/main_panel.h"
#include "shell/globals.h"
#include "shell/playback_controls.h"
#include "shell/refresh.h"

namespace {

// The working area below the panel's title row and above its bottom strip.
void ClearWorkingArea() {
  if (!hostDrawFuncs || !hostDrawFuncs->drawBox || !QV_PANID) return;
  hostDrawFuncs->drawBox(QV_PANID, HOST_COLOR_BG, 4, 28, iPanel_Size_W - 8, iPanel_Size_H - 60);
}

}  // namespace

void SetInterfaceConfiguration(int configuration) {
  HideMainPanelControls();
  HidePlaybackControls();
  UpdateQVInterface(kRefreshModeDeactivate);
  ClearWorkingArea();

  iInterface_Configuration = configuration;
  LayOutPanel(configuration);
  PlacePlaybackControls(false);

  ShowMainPanelControls();
  ShowPlaybackControls();
  UpdateQVInterface(kRefreshModeShow);
  RedrawInfoArea();
  DrawModeSelector();
  UpdateQVInterface(kRefreshListView | kRefreshRedraw | kRefreshQualityFull);
}
