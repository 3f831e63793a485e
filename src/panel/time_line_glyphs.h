// The panel's own drawing around the time-line controls: the labels "In", "Out", "Go", "FPS"
// and "Command" beside their fields, and the small pixel glyphs on the step buttons and the
// play-direction choice.
#pragma once

// Draws what belongs to the visible time-line controls; controls that do not exist or are
// hidden get nothing.
void DrawTimeLineGlyphs();
