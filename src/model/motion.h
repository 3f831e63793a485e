// Motions: creating a fresh motion, copying one over another, rebuilding what is derived from
// the keys, copying key contents, and releasing everything a motion owns.
//
// Functions returning int32_t give 0 on success and 1 after the out-of-memory message; what
// was built before the failure stays (there is no rollback), but a motion never keeps a key
// count without a key array behind it.
#pragma once

#include <cstdint>

#include "tovarin/motion.h"
#include "tovarin/types.h"

// A fresh motion with exactly one key at time 0 holding all twelve channels (scale values 1.0),
// every default set, its hot spots allocated and the derived data built.
QV_EXTERN_C int32_t InitQVMotion(QVMotion* motion) noexcept;
// The same defaults without allocating anything and without touching the key array.
QV_EXTERN_C void InitQVMotionDefaults(QVMotion* motion) noexcept;
// Allocates the hot spots of every key and of the motion, and points each channel record back
// at the motion. For a motion whose hot-spot pointers are not its own (just copied or loaded):
// existing pointers are overwritten, not freed.
QV_EXTERN_C int32_t InitMotionHotspots(QVMotion* motion) noexcept;
// Rebuilds everything derived from the keys: per-channel key counts, first and last keys and
// spans, the segment handles, the selection counts, the hot-spot numbering, the path lengths and
// the key-time index. Call after any change of keys, key times or channel masks.
QV_EXTERN_C void UpdateKeys(QVMotion* motion) noexcept;
// Copies one key's contents (not its time or hot spots) into another.
QV_EXTERN_C void RecordKey(QVKey* dst, const QVKey* src) noexcept;
// Copies one channel's value, tension, continuity, bias, flags, eases and handles from one
// key/channel to another and adds dst_channel to the destination's channel mask.
QV_EXTERN_C void RecordChannel(QVKey* dst, int32_t dst_channel, const QVKey* src,
                               int32_t src_channel) noexcept;
// Replaces dst with a copy of src with keys of its own. dst's former keys, hot spots and channel
// rows are freed; the copy has no hot spots or rows yet (call InitMotionHotspots). dst keeps its
// two kept_words.
QV_EXTERN_C int32_t CopyMotion(QVMotion* dst, const QVMotion* src) noexcept;

// Frees the key hot spots, the key array, the motion and channel hot spots and the channel rows;
// key_count becomes 0.
void ReleaseMotion(QVMotion* motion);

// The value a channel shows where no key holds it.
inline double ChannelDefaultValue(int channel) { return (channel / 3) % 3 == 2 ? 1.0 : 0.0; }
