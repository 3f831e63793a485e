// The time-line controls of the main panel: In, Out, Current and FPS fields, the play-direction
// choice and the six step buttons.
#pragma once

#include <cstdint>

#include "hostapi/panel.h"

void CreatePlaybackControls();
// Places the group for the current layout, with or without the panel's command fields.
void PlacePlaybackControls(bool with_command_fields);
void HidePlaybackControls();
// The FPS field is left out in configuration 1 on a panel narrower than 1280 pixels.
bool FpsFieldShown();
void ShowPlaybackControls();
// Writes iIn, iOut, iCurrent, dFPS and the play direction into the controls.
void WritePlaybackFields();

// Control events of the group.
void InFieldEvent(HostControl* control, void* user_data);
void OutFieldEvent(HostControl* control, void* user_data);
void FpsFieldEvent(HostControl* control, void* user_data);
void CurrentFieldEvent(HostControl* control, void* user_data);
void PlayDirectionEvent(HostControl* control, void* user_data);
void FirstFrameEvent(HostControl* control, void* user_data);
void PreviousKeyEvent(HostControl* control, void* user_data);
void PreviousFrameEvent(HostControl* control, void* user_data);
void NextFrameEvent(HostControl* control, void* user_data);
void NextKeyEvent(HostControl* control, void* user_data);
void LastFrameEvent(HostControl* control, void* user_data);

// Frames typed into the fields are kept within this range (a larger number is clamped to it).
constexpr int32_t kFrameLimit = 1000000;
// The frames per second the FPS field accepts at most.
constexpr double kMaxFps = 1000.0;
