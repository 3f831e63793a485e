#include "panel/main_panel.h"

#include "views/view_window.h"

// The main panel's controls come with the panel interface; until then the panel is an empty
// host panel and these have nothing to act on, but for the view window's place.
void SetMainPanelCallbacks() {}
void CreateMainPanelControls() {}
void HideMainPanelControls() {}
void ShowMainPanelControls() {}
void LayOutPanel(int) {
  PlaceViewWindow();
}
void RedrawInfoArea() {}
void ScrollToActiveItem() {}
void RefreshViewFields() {}
void DrawModeSelector() {}
