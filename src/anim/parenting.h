// Re-expressing an object's placement for a new place in the hierarchy: the world values of the
// object are turned into channel values relative to the new parent (or to the world) and written
// into its current channels and its key 0. The hierarchy links themselves are the caller's to
// change.
#pragma once

#include "tovarin/object.h"
#include "tovarin/types.h"

// Sets child's position and rotation so that, once child is linked under parent, it keeps its
// world position and orientation. Returns child (null when either object is null).
QV_EXTERN_C QVObject* ParentObject(QVObject* parent, QVObject* child) noexcept;
// Sets obj's position and rotation to its world values, ready to leave its parent. Returns obj,
// or null when obj has no parent.
QV_EXTERN_C QVObject* UnParentObject(QVObject* obj) noexcept;
// Turns obj to the world orientation of target (relative to obj's parent when it has one).
// Writes the rotation channels directly and marks nothing stale: the caller marks what it needs.
QV_EXTERN_C void AlignTo(QVObject* obj, QVObject* target) noexcept;
