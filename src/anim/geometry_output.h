// The output pass of a frame: geometry points follow their object. It consumes the change bits
// 0x040 (orientation) and 0x080 (position) that the transform setters leave in the flag words.
#pragma once

#include "tovarin/object.h"

// The output pass over the hierarchy that starts at `first`, depth first: each object asks its
// handler (phases 0x40 and 0x1000 of the frame), moves its geometry points or, without geometry,
// clears its change bits.
void RunOutputPass(QVObject* first);
// The output pass's step for one object.
void OutputStep(QVObject* obj);

// Moves obj's bounding box and points to its world placement when its flags say it moved
// (0x040 or 0x080). During interaction (edit-drag level 2) low-detail objects (appearance below
// 2) move only their box; a pure translation adds one vector to every point.
void MoveGeometryPoints(QVObject* obj);
