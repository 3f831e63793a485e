// Navigation of the world view from the main panel: the view choice, the Move, Rotate and Zoom
// drag buttons, the three value fields and "Unit Size", the two Center toggles, view presets, and
// the keys the panel and the item list pass on. The panel creates the controls and hands their
// events here.
#pragma once

#include <cstdint>

#include "hostapi/panel.h"
#include "tovarin/view.h"

// Control events of the main panel's navigation controls (user data: the workspace record).
void ViewChoiceEvent(HostControl* control, void* user_data);
void FirstCenterEvent(HostControl* control, void* user_data);
void SecondCenterEvent(HostControl* control, void* user_data);
void MoveDragEvent(HostControl* control, void* user_data);
void RotateDragEvent(HostControl* control, void* user_data);
void ZoomDragEvent(HostControl* control, void* user_data);
// field: 1, 2 or 3.
void ValueFieldEvent(HostControl* control, void* user_data, int32_t field);
void UnitSizeEvent(HostControl* control, void* user_data);

// Sets the world view's type (0-5) and the flip bit of that type, and shows it in the choice.
void SetViewType(int32_t type, int32_t flipped);
// Writes the navigation mode's values into the three value fields and ghosts them as the view
// type wants.
void UpdateNavigationFields(ViewRecord* view);

// Key handlers registered with the main panel (host key codes and qualifiers).
void MainPanelKey(HostPanelID panel, void* user_data, int32_t key);
void MainPanelKeyUp(HostPanelID panel, void* user_data, int32_t key);
