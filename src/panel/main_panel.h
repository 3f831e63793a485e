// The main panel of the workspace: its control array, layouts, item pop-ups, expression fields,
// key-edit choice, mouse handling and the panel's own drawing.
#pragma once

#include <cstdint>

#include "hostapi/panel.h"
#include "tovarin/object.h"
#include "tovarin/types.h"

// Entries of the main control array (44; entries not created stay null, the last is always
// null and ends the runs of the layout helpers).
enum MainControlEntry : int32_t {
  kViewChoice = 0,
  kFirstCenter = 1,
  kMoveDrag = 2,
  kRotateDrag = 3,
  kZoomDrag = 4,
  kSecondCenter = 5,
  kGraphPanDrag = 6,
  kGraphZoomDrag = 7,
  kValueField1 = 12,
  kValueField2 = 13,
  kValueField3 = 14,
  kUnitSizeField = 15,
  kKeyEditChoice = 16,
  kCreateButton = 17,
  kCopyButton = 18,
  kCutButton = 19,
  kPasteButton = 20,
  kDeleteButton = 21,
  // The time-line controls of the playback group.
  kInField = 22,
  kOutField = 23,
  kFpsField = 24,
  kCurrentField = 25,
  kPlayDirection = 26,
  kFirstFrameButton = 27,
  kPreviousKeyButton = 28,
  kPreviousFrameButton = 29,
  kNextFrameButton = 30,
  kNextKeyButton = 31,
  kLastFrameButton = 32,
  kItemPopup1 = 39,
  kItemPopup2 = 40,
  kExpressionField1 = 41,
  kExpressionField2 = 42,
  kEndMarker = 43,
  kMainControlCount = 44,
};

// The control at an entry; null when it was not created (or the array does not exist).
HostControl* MainControl(int32_t entry);
// Stores a control created by another part of the panel (the playback group).
void SetMainControl(int32_t entry, HostControl* control);

// The command field the current configuration shows (configuration 0 the first, 2 the
// second); -1 in configuration 1.
int32_t ShownCommandField();

// Panel draw, mouse and key callbacks.
void SetMainPanelCallbacks();
// Builds the main panel: views, control array, controls, layout (once per activation).
void CreateMainPanelControls();
// Frees the control array and the item names when the panel is gone.
void FreeMainPanel();
// The layout (full: the top row and the drag buttons too; always: the key-edit row).
void LayOutMainPanel(bool full);
// Erases the controls of the current layout / lays them out and draws them again.
void HideMainPanelControls();
void ShowMainPanelControls();
// Places the item lists, the view window and the graph pane for layout `configuration`.
void LayOutPanel(int configuration);
// Redraws the info area (the glyphs beside the time-line buttons).
void RedrawInfoArea();
// Scrolls the item list so that the active item is shown and shows it in the pop-ups.
void ScrollToActiveItem();
// Writes the world view's value fields and the grid unit into their controls.
void RefreshViewFields();
// Draws the mode selector, the first of the workspace's view-state controls.
void DrawModeSelector();
// Rebuilds the item names the pop-ups show / shows the object in both pop-ups.
void BuildItemPopups();
void SelectItemInPopups(QVObject* obj);

// Clears the mode area and redraws the glyphs beside the time-line buttons. Published.
QV_EXTERN_C void ErasePanelDrawing() noexcept;

// The panel's own callbacks.
void MainPanelDraw(HostPanelID panel, void* user_data, int32_t mode);
void MainPanelMouse(HostPanelID panel, void* user_data, int32_t code, int32_t x, int32_t y);
void MainPanelMouseMove(HostPanelID panel, void* user_data, int32_t code, int32_t x, int32_t y);

// Control events of the main panel's own controls.
void KeyEditChoiceEvent(HostControl* control, void* user_data);
void ItemPopupEvent(HostControl* control, void* user_data);
void ExpressionFieldEvent(HostControl* control, void* user_data);
