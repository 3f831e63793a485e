// Loading ahead of the frame passes' hierarchy walks. Each walk visits objects by following
// links, so every object's record would be waited for in turn; instead, the objects in the order
// the last motion pass visited them serve as addresses to start loading a few steps ahead.
//
// Those addresses are only ever prefetched (or used as a key), never read through: an entry that
// went stale since (an object deleted or moved by a handler) costs a useless load and nothing
// else. The walks themselves still follow the hierarchy links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovarin/object.h"

namespace walk_prefetch {

inline void At(const QVObject* obj, size_t offset) {
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(obj) + offset));
}

inline void Range(const QVObject* obj, size_t begin, size_t end) {
  for (size_t at = begin; at < end; at += 64) At(obj, at);
  At(obj, end - 1);
}

}  // namespace walk_prefetch

// What every pass reads of an object: its links, its flags and its handler. Gains about 6% at
// 10,000 objects (nothing measurable at 1,000).
inline void PrefetchForWalk(const QVObject* obj) {
  if (!obj) return;
  walk_prefetch::At(obj, offsetof(QVObject, parent));
  walk_prefetch::At(obj, offsetof(QVObject, dependents));
  walk_prefetch::At(obj, offsetof(QVObject, modules));
  walk_prefetch::At(obj, offsetof(QVObject, motion.update_flags));
}

// What the motion step reads and writes besides: the frame, current, previous and world values,
// the key count and flags and the world position (not the spare, reference and offset values or
// the per-channel key data between them, which playback reads from the key index).
inline void PrefetchMotionStep(const QVObject* obj) {
  if (!obj) return;
  walk_prefetch::At(obj, offsetof(QVObject, motion.world_position));
  walk_prefetch::Range(obj, offsetof(QVObject, motion.frame_values),
                       offsetof(QVObject, motion.frame_spare));
  walk_prefetch::Range(obj, offsetof(QVObject, motion.previous_frame_values),
                       offsetof(QVObject, motion.channel_type));
  walk_prefetch::Range(obj, offsetof(QVObject, motion.enabled_channels),
                       offsetof(QVObject, motion.motion_options) + sizeof(uint32_t));
}

// The objects in the order the last motion pass visited them.
class WalkOrder {
 public:
  // The object at `position` in the last recorded walk, or null; an address only.
  const QVObject* At(size_t position) const {
    return position < order_.size() ? order_[position] : nullptr;
  }
  // Records the object visited at `position` of the current walk (positions 0, 1, 2, ... in
  // turn). Entries past it still hold the last walk's. Out of memory ends the recording.
  void Record(size_t position, const QVObject* obj) noexcept;
  // The walk ended after `count` objects.
  void Finish(size_t count) noexcept;

 private:
  std::vector<const QVObject*> order_;
};

// The order shared by the frame passes.
WalkOrder& FrameWalkOrder();
