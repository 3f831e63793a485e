// A count of the renames and frees the companion library has made, for the workspace's own
// indexes of names and sibling lists, which must hear of every record renamed or freed, by the
// workspace or by a module. Not part of the module interface.
#pragma once

#include "tovarin/qvtools.h"

// Renames (QV_ObjectRename) and frees (QV_FreeObject) so far; wraps. *last (when last is not null)
// receives the record of the last one, which after a free is only an address.
extern "C" QVTOOLS_API uint32_t QV_RecordChanges(const QVObject** last) noexcept;

// Calls visit for every live record named name (as QV_ObjectRename gave it, and still so).
extern "C" QVTOOLS_API void QV_ForEachRecordNamed(const char* name, void (*visit)(QVObject*, void*),
                                                  void* data) noexcept;
