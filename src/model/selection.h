// The selection lists and the active object.
#pragma once

#include <cstdint>

#include "tovarin/object.h"
#include "tovarin/types.h"

// Rebuilds sSelected_Objects (objects of selected object rows) and sSelected_Items (selected
// channel rows, the active channel's row first when any channel row is selected) from the
// object list, reusing entries in order.
QV_EXTERN_C void CreateSelectionLists(void) noexcept;

// Makes obj the active object. 0 when it already was (nothing is sent); otherwise 1024 when its
// kind (type, subtype, motion options) matches the previous active object's, 256 when not.
QV_EXTERN_C int32_t ChangeObject(QVObject* obj) noexcept;

// A scene just read has no active object, and the world view draws nothing without one: makes
// the workspace's first object active when none is. ChangeObject's result, or 0.
int32_t ActivateFirstObject();
