// The projections of the six world-view kinds and the camera transform. Each works on the
// current OpenGL matrix stack (projection mode) and ends with the grid of its kind.
#pragma once

#include "tovarin/object.h"
#include "tovarin/view.h"

// Vertical field of view in degrees of a zoom value z: 2·atan(1/z).
double ZoomAngle(double zoom);

// Orthographic grid spacing adapted so that a square is 100 to 150 pixels wide; `scale` is
// pixels per world unit. Returns `spacing` unchanged when no sound spacing follows.
double AdaptOrthoSpacing(double spacing, double scale);

// The projection of the view's kind (QV_VIEW_...); returns false when nothing could be set up
// (the camera view without a camera).
bool ApplyWorldProjection(ViewRecord* view);

// Looks from `eye` (null: from the origin along +z) with the view's rotation offset `offset`
// (heading, pitch, bank in degrees); the eye's world position is stored into `position` when
// given. Ends with the perspective grid.
void ApplyCameraTransform(ViewRecord* view, QVObject* eye, double* position, const double* offset);

// The lens values of a camera object (its scale channels); zero values become 1.0 and then the
// camera's matrices are reset to identity. Returns the zoom.
double CameraZoom(QVObject* camera);
