#include "panel/main_panel.h"

#include "core/globals.h"
#include "views/view_window.h"
#include "views/world_view.h"

// The main panel's controls come with the panel interface; until then the panel is an empty
// host panel and these have nothing to act on, but for the view window's place and the world
// view it shows.
void SetMainPanelCallbacks() {}
// The view side of building the main panel: the world area beside the item list, then the world
// view's set-up (which reads the activation's view-reset state).
void CreateMainPanelControls() {
  PlaceViewWindow();
  if (qv) SetupWorldView(qv->world_area.first_view);
}
void HideMainPanelControls() {}
void ShowMainPanelControls() {}
void LayOutPanel(int) {
  PlaceViewWindow();
}
void RedrawInfoArea() {}
void ScrollToActiveItem() {}
void RefreshViewFields() {}
void DrawModeSelector() {}
