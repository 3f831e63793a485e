// The item list drawn in the panel's two OpenGL controls.
#pragma once

#include <cstdint>

#include "tovarin/types.h"
#include "tovarin/view.h"

// Sets the item list view up with the panel build: the list area, its two view records (240
// and 480 wide) with the init and draw callbacks on the first, and the two OpenGL controls.
void CreateItemListView();
// Draws (mode 0) each existing, visible list control once the panel is open.
void DrawItemListControls();
// Frees the two view records when the workspace panel closes.
void FreeItemListView();
// Sets the list view control's value to 1 and draws it with `draw_mode`, when it exists.
void RefreshListView(int32_t draw_mode);
// Mouse input from the main panel, in panel coordinates: a press or release (code bit 0x80 set
// on a press) and a move while a button is held. The button is 0x20 left, 0x40 middle, 0x60
// right; the qualifier bits 1, 2 and 4 come in the low bits.
void ItemListMouse(int32_t code, int32_t x, int32_t y);
void ItemListDrag(int32_t code, int32_t x, int32_t y);
// Keys the main panel passes on while the list has the input (host key codes).
void ItemListKey(int32_t key, int32_t qualifiers);

// The init and draw callbacks of the list's first view, run with a list control's GL context
// current; `view` is the record of the control being drawn.
QV_EXTERN_C void InitItemListView(ViewRecord* view) noexcept;
QV_EXTERN_C void DrawItemListView(ViewRecord* view) noexcept;
