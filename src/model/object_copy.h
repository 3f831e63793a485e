// Copying objects: one at a time, whole sibling lists with their subtrees, mirrored copies, and
// the batch copy of the selected objects.
#pragma once

#include <cstdint>

#include "tovarin/object.h"
#include "tovarin/types.h"

// A copy of source under parent (null: the top level) directly after `after`, or at the head of
// parent's children when after is null. Its name is source's made unique (a numeric suffix is
// replaced, its width kept), its geometry loaded again from source's object file (a file that
// no longer loads gives a null), and it takes source's type, flags, appearance, display
// settings, motion and handler. Modules hear (11, 8). `pass` is not read. Null after the
// out-of-memory message.
QV_EXTERN_C QVObject* CopyQVObject(QVObject* parent, QVObject* after, QVObject* source,
                                   int32_t pass) noexcept;
// Copies the sibling list starting at first, each with its subtree, after `after` under parent.
// Returns the last top-level copy (null when nothing could be copied).
QV_EXTERN_C QVObject* CopyQVObjectHierarchy(QVObject* parent, QVObject* after, QVObject* first,
                                            int32_t pass) noexcept;
// The same, with the channels in mask negated in every key and in the reference values.
QV_EXTERN_C QVObject* MirrorQVObject(QVObject* parent, QVObject* after, QVObject* source,
                                     int32_t pass, uint32_t mask) noexcept;
QV_EXTERN_C QVObject* MirrorQVObjectHierarchy(QVObject* parent, QVObject* after, QVObject* first,
                                              int32_t pass, uint32_t mask) noexcept;
// Copies the selected objects and the active one (with hierarchy, their descendants too), with
// their linked objects and goals: each copy goes next to its source, or under the copy of its
// parent when that was copied too. See the published description.
QV_EXTERN_C void PerformObjectCopy(int32_t hierarchy, int32_t mirror, uint32_t mask) noexcept;
