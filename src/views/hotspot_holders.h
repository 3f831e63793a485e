// The panes keep pointers at hot spots of the scene's objects (the hot spot under the last
// press, the one dragged last, the graph's drag target). Hot spots die with their key or object,
// and the whole scene's die when it is replaced; the panes must then forget them.
#pragma once

#include "tovarin/motion.h"

// Every pane pointer at one of spots[0..count) becomes null.
void ForgetHotSpots(const QVHotSpot* spots, int count);
