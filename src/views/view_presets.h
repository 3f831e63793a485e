// The ten stored views of the world view (slots 0-9 in the workspace record).
#pragma once

#include <cstdint>

#include "tovarin/view.h"

// Stores the view's type, flips, grid values and navigation values in slot n. Refused with a
// message in the Camera and Object views; a slot outside 0-9 does nothing.
void StoreViewPreset(int32_t slot, ViewRecord* view);
// Brings back the type, its flip and the navigation values of that type from slot n; an empty
// slot shows a message and changes nothing.
void RecallViewPreset(int32_t slot, ViewRecord* view);
