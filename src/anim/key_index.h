// A per-channel index of the keys that hold each channel, with their times, so that finding the
// segment around a time costs a binary search (or nothing, when the time falls in the segment
// found last) instead of a walk from key 0. UpdateKeys rebuilds it; it answers exactly what the
// walk would, and declines (the caller then walks) whenever it cannot be sure of that.
#pragma once

#include <cstdint>
#include <vector>

#include "tovarin/motion.h"

class KeyIndex {
 public:
  // Rebuilds the index from the motion's keys and derived per-channel first/last keys.
  void Rebuild(const QVMotion& motion);

  // For channel c at time t (t within the channel's first and last key times): k = the first
  // key, in index order, that holds c and whose time is not below t (the last holding key when
  // none is), and p = the holding key before k. False when the index does not match the motion
  // any more or the channel's key times are not in order; the caller then walks the keys.
  bool FindSegment(const QVMotion& motion, int channel, double t, int32_t* k, int32_t* p) const;

 private:
  struct Channel {
    std::vector<int32_t> keys;  // indices of the holding keys, in index order
    std::vector<double> times;  // their times
    bool ordered = false;       // times non-decreasing and none NaN: binary search is exact
    mutable size_t hint = 1;    // the segment found last: (keys[hint - 1], keys[hint]]
  };
  const QVKey* keys_ = nullptr;  // the array and count the index was built from
  int32_t key_count_ = 0;
  // Channels held by the same keys (the usual case) share one entry, so evaluating them all at
  // one time searches once and the others find the segment at the hint.
  std::vector<Channel> entries_;
  int entry_of_[QV_CHANNELS] = {};
};

// The index of a motion, kept beside it (motions are shared records whose blocks modules may
// copy or load, so the index does not live inside them). Null when none has been built or the
// last rebuild ran out of memory.
const KeyIndex* FindKeyIndex(const QVMotion* motion);
// Rebuilds the motion's index; on failure the motion simply has none.
void RebuildKeyIndex(const QVMotion* motion);
// Forgets the motion's index; called when the motion is released.
void ReleaseKeyIndex(const QVMotion* motion);
