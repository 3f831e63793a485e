// Playback passes of the main loop: real-time (frames follow the clock and dFPS) and
// every-frame (each integer frame in turn).
#pragma once

#include <cstdint>

// One pass in the current direction (iPlay). `panel_result` holds the last answer of the
// panel's handle call and is overwritten by the calls made while playing.
void RealTimePass(int32_t* panel_result);
void EveryFramePass(int32_t* panel_result);
