// The main panel of the workspace: its callbacks, controls, layouts and info area.
#pragma once

// Panel draw, mouse and key callbacks.
void SetMainPanelCallbacks();
// Creates the main panel's controls for the current layout.
void CreateMainPanelControls();
// Erases the controls of the current layout / draws them again.
void HideMainPanelControls();
void ShowMainPanelControls();
// Places the item lists, the view window and the graph pane for layout `configuration`.
void LayOutPanel(int configuration);
// Redraws the info area (mode name, playback state).
void RedrawInfoArea();
// Scrolls the item list so that the active item is shown.
void ScrollToActiveItem();
// Writes the world view's value fields and the grid unit into their controls.
void RefreshViewFields();
// Draws the mode selector, the first of the workspace's view-state controls.
void DrawModeSelector();
