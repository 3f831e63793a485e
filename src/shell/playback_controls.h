// The time-line controls of the main panel: In, Out, Current and FPS fields, the play-direction
// choice and the six step buttons.
#pragma once

void CreatePlaybackControls();
// Places the group for the current layout, with or without the panel's command fields.
void PlacePlaybackControls(bool with_command_fields);
void HidePlaybackControls();
void ShowPlaybackControls();
// Writes iIn, iOut, iCurrent, dFPS and the play direction into the controls.
void WritePlaybackFields();
