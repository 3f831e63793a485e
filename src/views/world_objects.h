// Drawing the object hierarchy in the world view: each object's screen-space element (what
// picking tests), the drawer of its appearance, motion paths and the box-only fast drawing.
#pragma once

#include <cstdint>

#include "tovarin/object.h"
#include "tovarin/view.h"

// The object of the active list entry, or null.
QVObject* ActiveWorldObject();

// Draws the hierarchy from the workspace's first object, making one element per drawn object
// into view->elements (grown as needed). Returns false after the out-of-memory message.
bool DrawWorldHierarchy(ViewRecord* view);

// Draws every object whose appearance is non-zero as its bounding box only (no elements).
void DrawWorldBoxesOnly();

// The drawer of the object's appearance (0-7); nothing when its handler draws it.
void DrawObjectByAppearance(QVObject* obj);
void DrawObjectBox(QVObject* obj);

// The active object's box once more, dotted.
void DrawActiveBoxDotted(QVObject* obj);

// The motion path of the active object, then of every other selected object.
void DrawMotionPaths();

// Draws the markers the drawers queued, all at once (one batch of quads textured with the
// asterisk, pixel for pixel where the bitmap would be, at each marker's depth), and empties
// the queue.
void FlushMarkers();

// True when the object has a bounding box (geometry with points).
bool HasBoundingBox(const QVObject* obj);
