// Cached object transforms. Each object keeps its twelve current channel values and, derived
// from them and from its ancestors, a local and a world rotation-and-scale matrix, a filtered
// world matrix (unit axes), a world heading/pitch/bank and a world position. Writers mark what
// went stale in the update-flag word (anim/update_flags.h); getters recompute what their bit
// says is stale and clear it, so a parent's world values are computed once and then reused by
// all its children.
//
// Matrices hold rotation and scale only (3x3); positions are composed separately: a child's
// world position is (position − parent pivot) x parent world matrix + parent world position.
//
// Values at a time other than `dAnim_Clock` come straight from the motion and leave the caches
// alone. A null object is ignored by every function here (getters then write nothing).
#pragma once

#include <cstdint>

#include "tovarin/object.h"
#include "tovarin/types.h"

// Cached getters: recompute if stale (0x001, 0x002, 0x004), then copy the 3x3 part.
QV_EXTERN_C void GetLocalMatrix(QVObject* obj, QVMatrix out) noexcept;
QV_EXTERN_C void GetWorldMatrix(QVObject* obj, QVMatrix out) noexcept;
QV_EXTERN_C void GetFilteredWorldMatrix(QVObject* obj, QVMatrix out) noexcept;
// World position (recomputed if 0x010) and world heading, pitch, bank (if 0x008).
QV_EXTERN_C void GetWorldPos(QVObject* obj, double out[3]) noexcept;
QV_EXTERN_C void GetWorldRotation(QVObject* obj, double out[3]) noexcept;

// Matrix selectors 27 local, 28 world, 29 filtered world; at dAnim_Clock from the caches,
// otherwise built from the motion at `time`. Other selectors write nothing.
QV_EXTERN_C void GetMatrix(QVObject* obj, int32_t which, double time, QVMatrix out) noexcept;
// Channel values by selector (anim/update_flags.h). At dAnim_Clock: 0-11 one value, 15-18
// three, 19 nine, 20 and 0xfff twelve, 21 world position, 22 world rotation; 12-14 write
// nothing. At another time: 0-11 one value, 12-14 one world coordinate, 15-17 three, 19 nine,
// 20 and 0xfff twelve, 21 world position, 22 world rotation; 18 writes nothing.
QV_EXTERN_C void GetChannels(QVObject* obj, int32_t which, double time, double* out) noexcept;
// World position at `time`, from the motions of obj and its ancestors.
QV_EXTERN_C void GetWorldPosTime(QVObject* obj, double time, double out[3]) noexcept;

// Setters. Each compares the new values with the stored ones bit for bit and marks only what
// changed. update_now recomputes the object's stale values at once; no_propagate recomputes
// the descendants at once instead of marking them.
//
// SetChannels takes a channel selector (0-11, 15-21, 0xfff); others change nothing. After any
// change it refreshes the linked object's flag word from that object's effect module.
QV_EXTERN_C void SetChannels(QVObject* obj, int32_t which, const double* values,
                             int32_t update_now, int32_t no_propagate) noexcept;
// SetChannels(obj, kSelectAll, values, 0, 0), except that the marks for obj's descendants are
// returned rather than written: a caller walking the hierarchy ORs them into each descendant
// when it gets there, which costs one mark per object instead of one per object and ancestor.
uint32_t SetAllChannelsOwingDescendants(QVObject* obj, const double values[QV_CHANNELS]) noexcept;
// Channels 0-2 and 3-5. Return obj.
QV_EXTERN_C QVObject* SetPosition(QVObject* obj, const double pos[3], int32_t update_now,
                                  int32_t no_propagate) noexcept;
QV_EXTERN_C QVObject* SetRotation(QVObject* obj, const double hpb[3], int32_t update_now,
                                  int32_t no_propagate) noexcept;
// Copies the 3x3 part of m into the local (27) or world (28) matrix without touching the
// channels; other selectors change nothing.
QV_EXTERN_C void SetMatrix(QVObject* obj, int32_t which, const QVMatrix m, int32_t update_now,
                           int32_t no_propagate) noexcept;

// The recomputations, callable directly: each recomputes unconditionally and clears its bit.
QV_EXTERN_C void UpdateLocalMatrix(QVObject* obj) noexcept;
QV_EXTERN_C void UpdateWorldMatrix(QVObject* obj) noexcept;
QV_EXTERN_C void UpdateFilteredWorldMatrix(QVObject* obj) noexcept;
QV_EXTERN_C void UpdateWorldPos(QVObject* obj) noexcept;
QV_EXTERN_C void UpdateWorldRotation(QVObject* obj) noexcept;

// Overwrites obj's flag word with the flag value recorded in the effect module bound to it;
// nothing when no effect is bound. Returns 1 when the word was refreshed.
int RefreshFlagsFromEffect(QVObject* obj);
