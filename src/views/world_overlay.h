// The world view's overlay in window coordinates: controllers of the selected objects, the
// status line, the channel-mode label and the active-view frame; and the display lists
// 800-814 the controllers are drawn with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tovarin/object.h"
#include "tovarin/view.h"

// Lists 803-805 and 809, then 800-802, 810, 806-808, 811, 812 and 814.
void BuildControllerLists();

// Sets iFrame_Key_Num to the motion's current key and iActive_Key_Time to 1 (with that key's
// index) when a key of the active channel lies within 0.01 of dAnim_Clock.
void FindKeyAtTime(const QVObject* obj);

// The controllers of every selected object other than the active one, then of the active one.
void DrawControllers(ViewRecord* view);

// The object's controller size (a per-object factor of the view's controller size; 1.0 unless
// set).
double ObjectControllerSize(const QVObject* obj);
void SetObjectControllerSize(QVObject* obj, double size);

// The status line: "Frame %d  %s" in play mode 1, else "Frame %d   FPS %2.1f/%2.1f  %s" with
// `rate` and dFPS; the text is cInfo_Text.
void FormatStatusLine(char* out, size_t size, double rate);

// "Frame %d ..." at the lower left, the channel-mode label at the lower right, and the frame
// around the viewport while the world pane has the input.
void DrawStatusLine(const ViewRecord* view);
void DrawChannelModeLabel(const ViewRecord* view);
void DrawActiveViewFrame(const ViewRecord* view);
