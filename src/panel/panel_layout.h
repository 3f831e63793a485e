// Small helpers that place host panel controls: read a control's place and hot area, move it,
// and arrange runs of controls in rows and columns. A run is a null-terminated list of controls;
// a null control inside the list ends it, so a control the host refused is never touched.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "hostapi/panel.h"

// The gap the arranging helpers add (set by the caller before each use).
struct LayoutGap {
  int32_t x = 0;
  int32_t y = 0;
};
extern LayoutGap layoutGap;

void MoveControl(HostControl* control, int32_t x, int32_t y);
int32_t ControlX(HostControl* control);
int32_t ControlY(HostControl* control);
int32_t ControlW(HostControl* control);
int32_t ControlHotX(HostControl* control);
int32_t ControlHotY(HostControl* control);
int32_t ControlHotW(HostControl* control);
int32_t ControlHotH(HostControl* control);

// Each following control (up to five) at X = previous X + previous W, the first one's Y.
void RowAfter(std::initializer_list<HostControl*> controls);
// X += gap.x, Y += gap.y.
void OffsetControl(HostControl* control);
// Each next control below the previous: Y = previous Y + previous HH + gap.y, hot left edges
// aligned (X = previous HX + gap.x - own label width).
void Column(std::initializer_list<HostControl*> controls);
// Each next control at X = previous X + previous HW + gap.x, Y = the first one's Y + gap.y.
void RowByHotWidth(std::initializer_list<HostControl*> controls);
// X such that the hot area ends at right + gap.x.
void RightAlign(HostControl* control, int32_t right);
// Each next control placed so that its hot area ends at the previous one's hot left edge +
// gap.x, at the previous one's Y.
void RowLeftwards(std::initializer_list<HostControl*> controls);
// Writes `text` in host colour 0x100A left of the control's hot area: at (HX - 6 - width, HY).
void LabelControl(HostControl* control, const char* text);
