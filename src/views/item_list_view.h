// The item list drawn in the panel's two OpenGL controls.
#pragma once

#include <cstdint>

// Builds the two OpenGL controls with their view records.
void CreateItemListView();
// Draws (mode 0) each existing, visible list control once the panel is open.
void DrawItemListControls();
// Frees the two view records when the workspace panel closes.
void FreeItemListView();
// Sets the list view control's value to 1 and draws it with `draw_mode`, when it exists.
void RefreshListView(int32_t draw_mode);
// Mouse input from the main panel, in panel coordinates: a press or release (code bit 0x80 set
// on a press) and a move while a button is held.
void ItemListMouse(int32_t code, int32_t x, int32_t y);
void ItemListDrag(int32_t code, int32_t x, int32_t y);
