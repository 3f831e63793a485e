// Unique object names. A name is taken when an object of the hierarchy, or the object it is
// linked to, carries it, or when a top-level named list has it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tovarin/list.h"
#include "tovarin/object.h"
#include "tovarin/types.h"

// CreateObjectName flags.
enum : int32_t {
  kNameCutNumber = 0x1,  // a numeric suffix after the last '_' is cut off and its width kept
  kNameWriteBack = 0x2,  // the unique name is copied back into the caller's buffer
};

// 1 when obj, its linked object, anything in its first_child subtree or any following sibling
// (with their subtrees and linked objects) is called `name` (case-sensitive); 0 otherwise and for
// a null obj. From the first top-level object it covers the whole hierarchy.
QV_EXTERN_C int32_t CheckObjectName(const QVObject* obj, const char* name) noexcept;

// 1 when a top-level named list (the chain starting at first) has exactly this name.
int32_t CheckNamedListName(const QVNamedList* first, const char* name);

// Makes name unique against the workspace's hierarchy and named lists by appending "_<n>", n
// counting from 1; with kNameCutNumber a numeric suffix is replaced and its width kept with
// leading zeros (box_007 -> box_001). `name` must be a buffer of QV_OBJECT_NAME_SIZE bytes.
// Returns the number appended (0 when the name was free), or -1 when the name does not fit the
// buffer (nothing is changed then).
QV_EXTERN_C int32_t CreateObjectName(char* name, int32_t flags) noexcept;

// The same for a buffer of `capacity` bytes.
int32_t CreateObjectNameIn(char* name, size_t capacity, int32_t flags);
