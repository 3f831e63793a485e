// The two grids of the world view: the perspective grid in the ground plane (display list 799,
// compiled only when invalidated) and the orthographic grid, whose spacing adapts to the scale.
#pragma once

#include "tovarin/view.h"

constexpr unsigned kPerspectiveGridList = 799;

// Calls list 799, compiling it first when the grid-list-valid flag is clear; then the axis
// labels.
void DrawPerspectiveGrid(ViewRecord* view);

// Adapts the view's orthographic spacing and draws the grid lines that cover the viewport.
void DrawOrthoGrid(ViewRecord* view);
