#include "shell/interface_configuration.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "panel/main_panel.h"
#include "core/globals.h"
#include "shell/playback_controls.h"
#include "core/refresh_request.h"

namespace {

// size - margin, computed without overflow and never below 0: the panel size is a published
// setting that modules and scripts may set to anything.
int32_t InnerSize(int32_t size, int32_t margin) {
  int64_t inner = static_cast<int64_t>(size) - margin;
  return static_cast<int32_t>(std::clamp<int64_t>(inner, 0, std::numeric_limits<int32_t>::max()));
}

// The working area below the panel's title row, down to the panel's bottom edge: the rows
// below the view window reach down there, and what a layout drew in them must go.
void ClearWorkingArea() {
  if (!hostDrawFuncs || !hostDrawFuncs->drawBox || !QV_PANID) return;
  hostDrawFuncs->drawBox(QV_PANID, HOST_COLOR_BG, 4, 28, InnerSize(iPanel_Size_W, 8),
                         InnerSize(iPanel_Size_H, 32));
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
