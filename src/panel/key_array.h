// Operations on a motion's key array: finding, creating, inserting, deleting and sorting keys
// and keeping the active key in range. Every change ends with UpdateKeys, so the derived data
// (per-channel indexes, handles, path lengths, hot-spot numbering) always matches the keys.
// A key's hot spots are allocated, freed and renumbered by model/hotspot.h.
#pragma once

#include <cstdint>

#include "tovarin/motion.h"
#include "tovarin/types.h"

// Keys closer than this (frames, inclusive) count as the same time.
constexpr double kKeyTimeTolerance = 0.01;

// 1 + the index of the first key whose time lies within +-0.01 of time, or 0.
QV_EXTERN_C int32_t IsKeyTime(const QVMotion* motion, double time) noexcept;

// Creates a key at time, in time order, as a copy of its neighbour carrying the motion's current
// values; it becomes the active key. With reuse non-zero and a key already within +-0.01 of
// time, nothing is created and that key's index + 1 is returned. 0 when a key was created; -1
// after the out-of-memory message or for a time that is not finite (nothing is created).
QV_EXTERN_C int32_t CreateKey(QVMotion* motion, double time, int32_t reuse) noexcept;

// Puts a copy of key's contents at time (into the key already there, if any), as the active key.
// 0; -1 after the out-of-memory message (nothing is written then).
QV_EXTERN_C int32_t InsertKey(QVMotion* motion, const QVKey* key, double time) noexcept;

// Deletes the key at index with its hot spots; the only key is reset instead (time 0, all
// channels, values 0 and scale 1). An index out of range does nothing.
QV_EXTERN_C void DeleteKey(QVMotion* motion, int32_t index) noexcept;

// Brings active_key into 0..key_count-1: clamped, or with wrap non-zero wrapped around.
QV_EXTERN_C void VerifyActiveKey(QVMotion* motion, int32_t wrap) noexcept;

// Deletes every key that holds no channel; a motion left without keys gets one at time 0.
// Returns the number of keys removed.
int32_t RemoveEmptyKeys(QVMotion* motion);

// Removes empty keys, orders the keys by time and moves a key that shares its time with the one
// before it 0.01 later, so that times end strictly increasing.
void SortKeys(QVMotion* motion);
