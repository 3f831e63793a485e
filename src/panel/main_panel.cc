#include "panel/main_panel.h"

// The main panel's controls come with the panel interface; until then the panel is an empty
// host panel and these have nothing to act on.
void SetMainPanelCallbacks() {}
void CreateMainPanelControls() {}
void HideMainPanelControls() {}
void ShowMainPanelControls() {}
void LayOutPanel(int) {}
void RedrawInfoArea() {}
void ScrollToActiveItem() {}
void RefreshViewFields() {}
void DrawModeSelector() {}
