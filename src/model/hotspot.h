// Hot spots: the small screen boxes that make keys, key channels, channels and motions
// pickable. Each owns two buffers that are freed with it.
#pragma once

#include <cstdint>

#include "tovarin/motion.h"

// `count` zero-filled records of `kind` with half extents 6.0 and the given index; null after
// the out-of-memory message.
QVHotSpot* AllocHotSpots(int count, uint32_t kind, int32_t index);
// Frees `count` records allocated together, with the buffers each owns. Null is ignored.
void FreeHotSpots(QVHotSpot* spots, int count);

// The key's twelve channel hot spots (kind 4) and its key hot spot (kind 2), numbered `index`.
// 0 on success; 1 after the out-of-memory message (what was allocated stays with the key).
int AllocKeyHotSpots(QVKey* key, int32_t index);
// Frees both and clears the key's pointers.
void FreeKeyHotSpots(QVKey* key);
// Rewrites the index of every key's hot spots to the key's position in the array.
void RenumberKeyHotSpots(QVMotion* motion);

// 1 when (x, y) lies strictly inside the box's x and y extents; 0 otherwise or for null.
QV_EXTERN_C int32_t ClickHotSpot(const QVHotSpot* hotspot, double x, double y) noexcept;
