// Deleting objects: one at a time with its notifications, or whole subtrees and the item list
// when a scene is torn down. Every pointer the workspace keeps at a deleted object (linked
// objects, goals, links, dependents, effect sources, list entries and rows, the active camera,
// handler instances) is cleared before the record is freed.
#pragma once

#include <cstdint>

#include "tovarin/object.h"
#include "tovarin/types.h"

// Deletes obj: modules hear (11, 4) before and (11, 0x100) after; its children are lifted into
// its sibling list right after it; the counters drop (never below 0). flag1 and flag2 travel
// in the delete record the modules receive.
QV_EXTERN_C void DeleteQVObject(QVObject* obj, int32_t flag1, int32_t flag2) noexcept;

// Releases what the workspace owns in obj (its entries in other objects' dependents, instance
// data, module bindings, keys and hot spots, channel rows, links and dependents), leaving the
// record itself and its list item.
QV_EXTERN_C void FreeObjectMem(QVObject* obj) noexcept;

// Deletes every descendant of obj bottom-up (children before parents, siblings in order) and,
// with include_self, obj itself. With spare_active_camera the active camera is kept: it moves
// up into the place of the ancestors deleted around it.
void DeleteObjectTree(QVObject* obj, bool include_self, bool spare_active_camera);

// Deletes every type-128 item, last first, each after its own nested items.
void DeleteItemList();

// Deletes the whole scene as DeleteQVObject deletes one object, events included: each top-level
// tree bottom-up, then the item list as DeleteItemList does; with spare_active_camera the active
// camera stays (lifted to the top level). False when there was no memory to list the objects
// (nothing was deleted).
bool DeleteSceneObjects(bool spare_active_camera);
