#include "shell/playback_controls.h"

// The time-line controls come with the panel interface; until then playback is driven through
// the published settings (iPlay, iPlay_Mode, iCurrent).
void CreatePlaybackControls() {}
void PlacePlaybackControls(bool) {}
void HidePlaybackControls() {}
void ShowPlaybackControls() {}
void WritePlaybackFields() {}
