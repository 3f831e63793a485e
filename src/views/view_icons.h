// The ten small fixed icons that the item list and modules draw into the views.
#pragma once

#include <cstdint>

#include "tovarin/types.h"

// Width, height and centre offset of icon `index` (0-9); false for any other index.
bool ViewIconSize(int32_t index, int32_t* width, int32_t* height, double* dx, double* dy);
// The icon's pixels: tightly packed RGB rows, bottom row first; null for an unknown index.
const uint8_t* ViewIconPixels(int32_t index);

// Draws icon `index` so that (x, y, z) in the current projection falls at its centre. Indexes
// outside 0-9 draw nothing.
QV_EXTERN_C void DrawQVImage(int32_t index, double x, double y, double z) noexcept;
