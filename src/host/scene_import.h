// Importing the host's items as workspace objects.
#pragma once

#include "hostapi/services.h"
#include "tovarin/object.h"
#include "tovarin/types.h"

// A new object for the host item, without children and not yet in any list: the item's object
// file loaded through the companion library, or, for an item without a file that loads (a
// light, a bone, a missing or broken file), a null named after the item with the handler
// "Null". It is counted, has a fresh motion, the appearance iAppearance_Flag and a number of
// its own in its first field. Null after a message when memory runs out.
QVObject* ImportHostItem(HostItemID item);

// Imports every object of the host scene with its descendants, in the host's order, children in
// the host's child order: each top-level one directly after `after` and after each other
// (after null: at the end of the top level). 0 on success; 2 when the host scene has no
// objects (nothing changes), when there is no workspace, or when memory ran out (after the
// message; what was imported so far stays).
QV_EXTERN_C int32_t GetLWObjects(QVObject* after) noexcept;

// Clears the workspace scene (the holder is the workspace's own root list and is not used):
// full = 1 frees every object; any other value keeps the active camera as a fresh default
// camera, the only object left. Free heap memory goes back to the system.
QV_EXTERN_C void FreeLWObjects(QVObject* holder, int32_t full) noexcept;

// FreeLWObjects without giving memory back, for a caller that fills the scene again at once (a
// side-file load): the new scene reuses the old one's memory instead of taking fresh pages from
// the system, and the caller gives back what is left free afterwards.
QV_EXTERN_C void ClearLWObjects(QVObject* holder, int32_t full) noexcept;

// The active object becomes a MetaNURBS object bound to the handler "MetaNURBS", or back.
void ToggleMetaNURBS();
