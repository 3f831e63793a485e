// Blocks of private data that modules attach to objects, found again by a key: a name (id -1)
// or a pointer together with an id.
#pragma once

#include <cstdint>

#include "tovarin/instance.h"
#include "tovarin/types.h"

struct QVObject;

// The block for (key, id), created zero-filled with `size` bytes when the object has none (an
// existing block is returned whatever its size). Null for a null object or key, a size not
// above 0, or when memory runs out (after the message).
QV_EXTERN_C void* CreateInstanceData(QVObject* object, void* key, int32_t id,
                                     int32_t size) noexcept;
// The block for (key, id), or null.
QV_EXTERN_C void* GetInstanceData(QVObject* object, void* key, int32_t id) noexcept;
// Releases the block for (key, id); 1 if one was found, else 0.
QV_EXTERN_C int32_t FreeInstanceData(QVObject* object, void* key, int32_t id) noexcept;
// Releases every block of the object.
QV_EXTERN_C void FreeAllInstanceData(QVObject* object) noexcept;
