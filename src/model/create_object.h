// The one call through which a module adds an object to the scene.
#pragma once

#include <cstdint>

#include "tovarin/object.h"
#include "tovarin/types.h"

// A complete new object of `type` (QV_TYPE_NULL, QV_TYPE_CAMERA, QV_TYPE_OBJECT, QV_TYPE_ITEM)
// named after `name` (made unique), with its list item and a fresh motion: the last child of
// `parent`, or at the end of the top level when parent is null; an item (type 128) goes to the
// end of the item list whatever the parent. It is counted, takes the appearance
// iAppearance_Flag, a null gets the handler "Null", and the object list, the frame and the
// views are refreshed. Returns null, after a message to the user, when there is no workspace,
// the parent is an item, the name is too long or memory runs out; nothing is left behind then.
QV_EXTERN_C QVObject* CreateQVObject(const char* name, int32_t type, QVObject* parent) noexcept;
