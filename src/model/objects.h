// Scene objects: creating and freeing them with everything they own, their set-up after
// creation, and the workspace's counters of object types.
#pragma once

#include <cstdint>

#include "tovarin/object.h"
#include "tovarin/types.h"

// Set-up of a freshly created object (collapses its channel rows in the object list).
QV_EXTERN_C void InitObjectInfo(QVObject* obj) noexcept;
// Collapses obj's channel rows in the object list.
QV_EXTERN_C void CollapseChannels(QVObject* obj) noexcept;
// The same for obj, every following sibling and all their descendants.
void CollapseChannelsAll(QVObject* obj);

// A new object of `type` (8 camera, 16 null, 128 item ...) named `name` (made unique unless
// make_unique is false), with its list item and a fresh motion, not yet linked or counted. Null
// after the out-of-memory message or, for a name too long for a name buffer, an error message
// (nothing is left allocated then).
QVObject* CreateSceneObject(int32_t type, const char* name, bool make_unique = true);
// The same from an object file; a file that cannot be loaded gives a null (type 16) bound to the
// handler "Null" instead.
// *loaded tells which happened.
QVObject* LoadSceneObject(const char* path, const char* name, int32_t* loaded);

// Frees an object that is out of every list, with everything it owns: motion (keys, hot spots,
// channel rows), list item, module attachment, and the record with its geometry.
void FreeSceneObject(QVObject* obj);

// The workspace's per-type counters (geometry objects, cameras, nulls) and the count of objects
// loaded from files, for an object entering (+1) or leaving (-1) the scene; never below 0.
void CountObjectType(const QVObject* obj, int delta);
