// Reading and writing a host control's values, each call skipped for a null control (one the
// host refused to add).
#pragma once

#include <cstdint>

#include "hostapi/panel.h"

// An integer tag of the control; 0 when there is none or the host gives it in another type.
int32_t GetControlInt(HostControl* control, uint32_t tag);
void SetControlInt(HostControl* control, uint32_t tag, int32_t value);
// Writes text as the control's value.
void SetControlText(HostControl* control, const char* text);
// Draws the control in a draw mode (HOST_DRAW_...).
void DrawControl(HostControl* control, int32_t mode);
// Hands the control its user data, then the callback its events call with it.
void SetControlEvent(HostControl* control, void* user_data, HostControlEventFunc event);
// True when the control's flags carry the invisible bit.
bool IsControlInvisible(HostControl* control);
