// A per-channel index of the keys that hold each channel, with their times, so that finding the
// segment around a time costs a binary search (or nothing, when the time falls in the segment
// found last) instead of a walk from key 0. UpdateKeys rebuilds it; it answers exactly what the
// walk would, and declines (the caller then walks) whenever it cannot be sure of that.
//
// Beside it, a compact segment table per channel: for each holding key, the operands that the
// evaluation of the segment ending at that key reads (both keys' times and values, the handles,
// the eases and the stepped, linear and position-hold decisions), so that evaluating a channel
// reads one small record instead of two whole keys. Like the handles, the table is derived from
// the keys as they were at the last UpdateKeys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/slab_pool.h"
#include "tovarin/motion.h"

// The slabs of the key indexes' segment tables, side by side (see SlabPool).
platform::SizedSlabs& SegmentSlabs();

template <typename T>
struct SegmentAllocator {
  using value_type = T;
  SegmentAllocator() = default;
  template <typename U>
  SegmentAllocator(const SegmentAllocator<U>&) {}
  T* allocate(size_t n) {
    void* block = n <= SIZE_MAX / sizeof(T) ? SegmentSlabs().Allocate(n * sizeof(T)) : nullptr;
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t n) noexcept { SegmentSlabs().Release(block, n * sizeof(T)); }
  bool operator==(const SegmentAllocator&) const { return true; }
  bool operator!=(const SegmentAllocator&) const { return false; }
};

class KeyIndex {
 public:
  // Indexes lie side by side in a slab pool, so that a frame's walk reads few pages in order.
  static void* operator new(size_t size);
  static void operator delete(void* index) noexcept;

  // The operands of the segment from holding key p to holding key k (for the first holding key,
  // p is the key itself).
  struct alignas(64) Segment {  // one cache line
    double t0, t1;              // key times of p and k
    double v0, v1;              // the channel's values at p and k
    float time_out, time_in;    // p.time_out[c], k.time_in[c]
    float value_out, value_in;  // p.value_out[c], k.value_in[c]
    float ease_out, ease_in;    // p.ease_out[c], k.ease_in[c]
    uint32_t kind;              // kSegment... bits
  };
  static constexpr uint32_t kSegmentStepped = 1;  // p is stepped on the channel
  static constexpr uint32_t kSegmentLinear = 2;   // k makes the segment linear
  static constexpr uint32_t kSegmentHold = 4;     // a position channel between equal positions

  // Rebuilds the index and the segment tables from the motion's keys and derived per-channel
  // first/last keys (handles included: call after they are computed). Throws std::bad_alloc.
  void Rebuild(const QVMotion& motion);
  // Whether the index was built from the motion's keys as they are now: the same key array and
  // count, and the same fingerprint of the keys' contents and the derived first and last keys.
  bool Describes(const QVMotion& motion) const {
    return motion.keys == keys_ && motion.key_count == key_count_ &&
           KeyFingerprint(motion) == fingerprint_;
  }
  // A hash of what evaluation reads of the keys (times, values, tension, continuity, bias, flags,
  // handles, eases, channel masks) and of the channels' first and last keys.
  static uint64_t KeyFingerprint(const QVMotion& motion);

  // For channel c at time t (t within the channel's first and last key times): k = the first
  // key, in index order, that holds c and whose time is not below t (the last holding key when
  // none is), and p = the holding key before k. False when the index does not match the motion
  // any more or the channel's key times are not in order; the caller then walks the keys.
  bool FindSegment(const QVMotion& motion, int channel, double t, int32_t* k, int32_t* p) const;

  // One channel's segments; channels held by the same keys have theirs interleaved, so that
  // the segments of all of them at one time lie side by side.
  struct SegmentTable {
    const Segment* base;
    uint32_t count;   // holding keys, one segment each
    uint32_t stride;  // distance between a channel's consecutive segments
    const Segment& operator[](uint32_t i) const { return base[static_cast<size_t>(i) * stride]; }
  };

  // The segment table of channel c when it may stand in for the keys: built from the motion's
  // current key array, times in order, at least two holding keys, the same first and last keys
  // as the motion's derived data. False otherwise.
  bool Segments(const QVMotion& motion, int channel, SegmentTable* out) const {
    const ChannelTable& table = tables_[channel];
    if (!table.usable || motion.keys != keys_ || motion.key_count != key_count_ ||
        table.first_key != motion.channel_first_key[channel] ||
        table.last_key != motion.channel_last_key[channel]) {
      return false;
    }
    out->base = segments_.data() + table.offset;
    out->count = table.count;
    out->stride = table.stride;
    return true;
  }
  // The segment found last for channel c.
  uint32_t Hint(int channel) const { return tables_[channel].hint; }

  // The segment found last of every channel, copied out channel beside channel, so that all
  // twelve channels can be evaluated together. A lane is ready when it holds its channel's
  // segment found last (see Hint) and that segment has a length single precision can hold.
  // These are what a frame reads (nine lines and part of a tenth); the eases and the next
  // segments, which most frames do not need, are kept apart in LaneExtras.
  struct Lanes {
    float time_out[QV_CHANNELS], time_in[QV_CHANNELS];
    float value_out[QV_CHANNELS], value_in[QV_CHANNELS];
    double t0[QV_CHANNELS], t1[QV_CHANNELS];  // segment times; float(t1 − t0) is its length
    double v0[QV_CHANNELS], v1[QV_CHANNELS];  // values at its keys
    uint32_t ready;
    uint32_t linear;    // lanes whose segment is linear
    uint32_t constant;  // lanes whose value is v0 inside the segment (stepped, hold, zero length)
    uint32_t eased;     // lanes with an ease other than 0 at either end
  };
  struct LaneExtras {
    uint32_t next[QV_CHANNELS];  // the next segment's place in the segment store, or kNone
    float ease_out[QV_CHANNELS], ease_in[QV_CHANNELS];  // read for eased lanes only
  };
  // The channels whose segment tables stand in for the keys of `motion` during playback: those
  // that held two keys or more and had usable tables at the last rebuild, while the motion still
  // has the key array and count the index was built from. Like the tables' values, the
  // channels' first and last keys are taken as of that rebuild.
  uint32_t TabledChannels(const QVMotion& motion) const;
  // The lanes, with every tabled lane brought to its channel's segment found last.
  const Lanes& SyncedLanes() const {
    if (lanes_stale_) SyncLanes();
    return lanes_;
  }
  const LaneExtras& Extras() const { return lane_extras_; }
  // For each lane in `lanes` whose time t lies after its segment, moves the channel on to its
  // next segment when t falls there (as Locate would). Returns the lanes moved.
  uint32_t Advance(uint32_t lanes, double t) const;
  static constexpr uint32_t kNone = UINT32_MAX;
  // Starts loading what an evaluation during playback reads of the index: the lanes, the data
  // that decides which channels they may answer for, and the places of the next segments.
  void PrefetchForPlayback() const {
    const char* bytes = reinterpret_cast<const char*>(this);
    for (size_t at = 0; at < offsetof(KeyIndex, lane_extras_); at += 64) {
      __builtin_prefetch(bytes + at);
    }
    __builtin_prefetch(lane_extras_.next);
  }
  // The position of the segment holding t (t not NaN, within the first and last key times) in
  // channel c's table: the first whose end time is not below t, the last when none is. Tries the
  // segment found last, then the next one, before searching.
  uint32_t Locate(int channel, const SegmentTable& segments, double t) const {
    const ChannelTable& table = tables_[channel];
    const uint32_t n = segments.count;
    uint32_t hint = table.hint;
    if (hint < n && segments[hint].t0 < t && t <= segments[hint].t1) return hint;
    ++hint;
    if (hint < n && segments[hint].t0 < t && t <= segments[hint].t1) {
      table.hint = hint;
      lanes_stale_ = true;
      return hint;
    }
    return Search(table, segments, t);
  }

 private:
  struct Channel {
    std::vector<int32_t> keys;  // indices of the holding keys, in index order
    std::vector<double> times;  // their times
    bool ordered = false;       // times non-decreasing and none NaN: binary search is exact
    mutable size_t hint = 1;    // the segment found last: (keys[hint - 1], keys[hint]]
  };
  struct ChannelTable {
    uint32_t offset = 0;  // first segment in segments_
    uint32_t count = 0;   // holding keys
    uint32_t stride = 1;
    int32_t first_key = -1;
    int32_t last_key = -1;
    bool usable = false;
    mutable uint32_t hint = 1;  // the segment found last for this channel
    int entry = 0;              // the index entry of the channel's holding keys
  };
  void BuildSegments(const QVMotion& motion);
  void LoadLane(int channel) const;
  void SyncLanes() const;
  uint32_t Search(const ChannelTable& table, const SegmentTable& segments, double t) const;

  // What playback reads on every evaluation comes first, up to lane_extras_: the lanes, then in
  // their last line the few words that decide which channels they answer for.
  alignas(64) mutable Lanes lanes_{};
  const QVKey* keys_ = nullptr;  // the array and count the index was built from
  int32_t key_count_ = 0;
  uint32_t tabled_ = 0;  // channels with a usable table and two keys or more, as built
  const Segment* segment_store_ = nullptr;  // segments_.data()
  mutable bool lanes_stale_ = true;  // a hint moved since the lanes were last brought to them

  alignas(64) mutable LaneExtras lane_extras_{};
  mutable uint32_t lane_segment_[QV_CHANNELS] = {};  // the segment each lane holds
  // Channels held by the same keys (the usual case) share one entry, so evaluating them all at
  // one time searches once and the others find the segment at the hint.
  std::vector<Channel> entries_;
  uint64_t fingerprint_ = 0;  // KeyFingerprint of the motion as built
  int entry_of_[QV_CHANNELS] = {};
  ChannelTable tables_[QV_CHANNELS];
  std::vector<Segment, SegmentAllocator<Segment>> segments_;  // every channel's table
};

// The index of a motion, kept beside it (motions are shared records whose blocks modules may
// copy or load, so the index does not live inside them). Null when none has been built or the
// last rebuild ran out of memory.
const KeyIndex* FindKeyIndex(const QVMotion* motion);
// The indexes of the motions a hierarchy walk visits, by position in the walk, so that a walk
// like the last one finds each index without a look-up, and can load those ahead of it. The
// entries hold while no index has been built or released since they were recorded.
class IndexesByPosition {
 public:
  // The index of `motion`, visited at `position`.
  const KeyIndex* Find(size_t position, const QVMotion* motion);
  // Starts loading what a playback evaluation reads of the index recorded at `position`.
  void Prefetch(size_t position) const;

 private:
  struct Entry {
    const QVMotion* motion = nullptr;
    const KeyIndex* index = nullptr;
  };
  std::vector<Entry> entries_;
  uint64_t generation_ = 0;
};
// Rebuilds the motion's index; on failure the motion simply has none.
void RebuildKeyIndex(const QVMotion* motion);
// Whether the motion's index was built from its keys as they are now (false without an index).
bool KeyIndexIsCurrent(const QVMotion* motion);
// Forgets the motion's index; called when the motion is released.
void ReleaseKeyIndex(const QVMotion* motion);
