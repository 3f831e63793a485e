#include "anim/key_index.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/slab_pool.h"

namespace {

platform::SlabPool& IndexPool() {
  static platform::SlabPool pool(sizeof(KeyIndex));
  return pool;
}

// The indexes by motion address: open addressing with linear probing in a power-of-two array,
// so that finding a motion's index reads one slot (which can be loaded ahead) rather than a
// bucket and a list node.
class IndexTable {
 public:
  KeyIndex* Find(const QVMotion* motion) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Home(motion, mask);; i = (i + 1) & mask) {
      const Entry& entry = slots_[i];
      if (entry.motion == motion) return entry.index.get();
      if (!entry.motion) return nullptr;
    }
  }

  // The motion's slot, made (holding no index) when missing. Throws std::bad_alloc.
  std::unique_ptr<KeyIndex>& Slot(const QVMotion* motion) {
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    const size_t mask = slots_.size() - 1;
    size_t i = Home(motion, mask);
    while (slots_[i].motion && slots_[i].motion != motion) i = (i + 1) & mask;
    if (!slots_[i].motion) {
      slots_[i].motion = motion;
      ++count_;
    }
    return slots_[i].index;
  }

  // Deletes the motion's index and moves later entries of its probe run back into the hole, so
  // that no run is broken.
  void Erase(const QVMotion* motion) {
    if (slots_.empty()) return;
    const size_t mask = slots_.size() - 1;
    size_t hole = Home(motion, mask);
    while (slots_[hole].motion != motion) {
      if (!slots_[hole].motion) return;
      hole = (hole + 1) & mask;
    }
    slots_[hole] = Entry();
    --count_;
    for (size_t j = (hole + 1) & mask; slots_[j].motion; j = (j + 1) & mask) {
      const size_t home = Home(slots_[j].motion, mask);
      // The entry at j stays when its home lies cyclically in (hole, j].
      const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (stays) continue;
      slots_[hole] = std::move(slots_[j]);
      slots_[j] = Entry();
      hole = j;
    }
  }

 private:
  struct Entry {
    const QVMotion* motion = nullptr;
    std::unique_ptr<KeyIndex> index;
  };

  static size_t Home(const QVMotion* motion, size_t mask) {
    uint64_t x = reinterpret_cast<uintptr_t>(motion);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return static_cast<size_t>(x) & mask;
  }

  void Grow() {
    std::vector<Entry> bigger(slots_.empty() ? 64 : slots_.size() * 2);  // may throw
    const size_t mask = bigger.size() - 1;
    for (Entry& entry : slots_) {
      if (!entry.motion) continue;
      size_t i = Home(entry.motion, mask);
      while (bigger[i].motion) i = (i + 1) & mask;
      bigger[i] = std::move(entry);
    }
    slots_.swap(bigger);
  }

  std::vector<Entry> slots_;
  size_t count_ = 0;
};

IndexTable& Indexes() {
  // The slabs the indexes and their segment tables come from are made first, so that they are
  // torn down after the table, which releases the indexes still in it.
  IndexPool();
  SegmentSlabs();
  static IndexTable indexes;
  return indexes;
}

// The last few motions looked up: evaluation asks for the same motion many times in a row, and
// a frame loads the indexes of the next objects ahead before evaluating them.
struct Recent {
  const QVMotion* motion = nullptr;
  const KeyIndex* index = nullptr;
};
constexpr unsigned kRecent = 8;
Recent recent[kRecent];
unsigned recent_next = 0;

void ForgetRecent() {
  for (Recent& r : recent) r = Recent();
}

unsigned recent_hit = 0;  // the entry returned last

// Counts the builds and releases of indexes: while it stands still, every motion keeps the
// index it had.
uint64_t generation = 0;

const KeyIndex* Lookup(const QVMotion* motion) {
  if (recent[recent_hit].motion == motion) return recent[recent_hit].index;
  for (unsigned i = 0; i < kRecent; ++i) {
    if (recent[i].motion == motion) {
      recent_hit = i;
      return recent[i].index;
    }
  }
  recent_hit = recent_next++ % kRecent;
  Recent& slot = recent[recent_hit];
  slot.motion = motion;
  slot.index = Indexes().Find(motion);
  return slot.index;
}

}  // namespace

platform::SizedSlabs& SegmentSlabs() {
  static platform::SizedSlabs slabs;
  return slabs;
}

void* KeyIndex::operator new(size_t size) {
  void* index = size == sizeof(KeyIndex) ? IndexPool().Allocate() : nullptr;
  if (!index) throw std::bad_alloc();
  return index;
}

void KeyIndex::operator delete(void* index) noexcept {
  IndexPool().Release(index);
}

uint64_t KeyIndex::KeyFingerprint(const QVMotion& motion) {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  auto mix = [&h](uint64_t word) {
    h = (h ^ word) * 0xff51afd7ed558ccdull;
    h ^= h >> 29;
  };
  auto mix_bytes = [&mix](const void* bytes, size_t size) {
    const char* p = static_cast<const char*>(bytes);
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
      uint64_t word;
      std::memcpy(&word, p + at, 8);
      mix(word);
    }
    if (at < size) {
      uint64_t word = 0;
      std::memcpy(&word, p + at, size - at);
      mix(word);
    }
  };
  // The keys from their values through their channel masks, and their times.
  constexpr size_t kEvaluated = offsetof(QVKey, channel_mask) + sizeof(uint32_t);
  for (int32_t k = 0; motion.keys && k < motion.key_count; ++k) {
    mix_bytes(&motion.keys[k], kEvaluated);
    mix_bytes(&motion.keys[k].time, sizeof(double));
  }
  mix_bytes(motion.channel_first_key, sizeof motion.channel_first_key);
  mix_bytes(motion.channel_last_key, sizeof motion.channel_last_key);
  return h;
}

void KeyIndex::Rebuild(const QVMotion& motion) {
  keys_ = motion.keys;
  key_count_ = motion.key_count;
  fingerprint_ = KeyFingerprint(motion);
  entries_.clear();
  Channel scratch;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    scratch.keys.clear();
    scratch.times.clear();
    scratch.hint = 1;
    scratch.ordered = true;
    const uint32_t bit = 1u << c;
    for (int32_t k = 0; keys_ && k < key_count_; ++k) {
      if (!(keys_[k].channel_mask & bit)) continue;
      const double time = keys_[k].time;
      if (std::isnan(time) || (!scratch.times.empty() && time < scratch.times.back())) {
        scratch.ordered = false;
      }
      scratch.keys.push_back(k);
      scratch.times.push_back(time);
    }
    int entry = -1;
    for (size_t e = 0; e < entries_.size(); ++e) {
      if (entries_[e].keys == scratch.keys) {
        entry = static_cast<int>(e);
        break;
      }
    }
    if (entry < 0) {
      entry = static_cast<int>(entries_.size());
      entries_.push_back(scratch);
    }
    entry_of_[c] = entry;
  }
  BuildSegments(motion);
}

void KeyIndex::BuildSegments(const QVMotion& motion) {
  tabled_ = 0;
  lanes_.ready = 0;
  for (uint32_t& segment : lane_segment_) segment = UINT32_MAX;
  lanes_stale_ = true;
  segments_.clear();
  for (ChannelTable& table : tables_) table = ChannelTable();
  // Unordered times are left to the walk, as is everything the index declines.
  auto tabled = [this](int c) {
    const Channel& channel = entries_[entry_of_[c]];
    return channel.ordered && channel.keys.size() >= 2 && channel.keys.size() <= UINT32_MAX;
  };
  size_t total = 0;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    if (tabled(c)) total += entries_[entry_of_[c]].keys.size();
  }
  segments_.resize(total);
  size_t start = 0;
  for (size_t e = 0; e < entries_.size(); ++e) {
    const Channel& channel = entries_[e];
    int members[QV_CHANNELS];
    uint32_t m = 0;
    for (int c = 0; c < QV_CHANNELS; ++c) {
      if (entry_of_[c] == static_cast<int>(e) && tabled(c)) members[m++] = c;
    }
    if (m == 0) continue;
    const size_t n = channel.keys.size();
    for (uint32_t j = 0; j < m; ++j) {
      const int c = members[j];
      ChannelTable& table = tables_[c];
      table.entry = static_cast<int>(e);
      table.offset = static_cast<uint32_t>(start + j);
      table.count = static_cast<uint32_t>(n);
      table.stride = m;
      table.first_key = channel.keys.front();
      table.last_key = channel.keys.back();
      table.usable = table.first_key == motion.channel_first_key[c] &&
                     table.last_key == motion.channel_last_key[c];
      for (size_t i = 0; i < n; ++i) {
        const QVKey& kk = keys_[channel.keys[i]];
        const QVKey& kp = keys_[channel.keys[i == 0 ? 0 : i - 1]];
        Segment& s = segments_[start + i * m + j];
        s.t0 = kp.time;
        s.t1 = kk.time;
        s.v0 = kp.value[c];
        s.v1 = kk.value[c];
        s.time_out = kp.time_out[c];
        s.time_in = kk.time_in[c];
        s.value_out = kp.value_out[c];
        s.value_in = kk.value_in[c];
        s.ease_out = kp.ease_out[c];
        s.ease_in = kk.ease_in[c];
        s.kind = 0;
        if (kp.flags[c] & QV_KEY_STEPPED) s.kind |= kSegmentStepped;
        if (kk.flags[c] & QV_KEY_LINEAR) s.kind |= kSegmentLinear;
        if (c < 3 && (kp.channel_mask & QV_POSITION_CHANNELS) &&
            (kk.channel_mask & QV_POSITION_CHANNELS) &&
            std::memcmp(kp.value, kk.value, 3 * sizeof(double)) == 0) {
          s.kind |= kSegmentHold;
        }
      }
    }
    start += n * m;
  }
  for (int c = 0; c < QV_CHANNELS; ++c) {
    if (tables_[c].usable && motion.channel_key_count[c] > 1) tabled_ |= 1u << c;
  }
  segment_store_ = segments_.data();
}

uint32_t KeyIndex::TabledChannels(const QVMotion& motion) const {
  return motion.keys == keys_ && motion.key_count == key_count_ ? tabled_ : 0;
}

void KeyIndex::LoadLane(int c) const {
  const ChannelTable& table = tables_[c];
  const uint32_t bit = 1u << c;
  Lanes& l = lanes_;
  l.ready &= ~bit;
  l.linear &= ~bit;
  l.constant &= ~bit;
  l.eased &= ~bit;
  lane_segment_[c] = table.hint;
  // Segment 0 has no length (both its times are the first key's); no time lies inside it.
  if (!table.usable || table.hint == 0 || table.hint >= table.count) return;
  const Segment& g = segment_store_[table.offset + static_cast<size_t>(table.hint) * table.stride];
  const float dt = static_cast<float>(g.t1 - g.t0);
  // Lengths beyond single precision are evaluated in double, one channel at a time.
  if (!std::isfinite(dt)) return;
  l.t0[c] = g.t0;
  l.t1[c] = g.t1;
  l.v0[c] = g.v0;
  l.v1[c] = g.v1;
  l.time_out[c] = g.time_out;
  l.time_in[c] = g.time_in;
  l.value_out[c] = g.value_out;
  l.value_in[c] = g.value_in;
  LaneExtras& x = lane_extras_;
  x.ease_out[c] = g.ease_out;
  x.ease_in[c] = g.ease_in;
  if (g.ease_out != 0.0f || g.ease_in != 0.0f) l.eased |= bit;
  if (g.kind & kSegmentLinear) l.linear |= bit;
  if ((g.kind & (kSegmentStepped | kSegmentHold)) || dt == 0.0f) l.constant |= bit;
  l.ready |= bit;
  const uint32_t next = table.hint + 1;
  x.next[c] = next < table.count ? table.offset + next * table.stride : kNone;
}

void KeyIndex::SyncLanes() const {
  for (int c = 0; c < QV_CHANNELS; ++c) {
    if ((tabled_ >> c & 1) && lane_segment_[c] != tables_[c].hint) LoadLane(c);
  }
  lanes_stale_ = false;
}

uint32_t KeyIndex::Advance(uint32_t lanes, double t) const {
  uint32_t moved = 0;
  lanes &= lanes_.ready;  // a lane that is not ready has no next segment recorded
  for (int c = 0; c < QV_CHANNELS; ++c) {
    if (!(lanes >> c & 1) || lane_extras_.next[c] == kNone) continue;
    const Segment& g = segment_store_[lane_extras_.next[c]];
    if (!(g.t0 < t && t <= g.t1)) continue;
    ++tables_[c].hint;
    LoadLane(c);
    moved |= 1u << c;
  }
  return moved & lanes_.ready;
}

uint32_t KeyIndex::Search(const ChannelTable& table, const SegmentTable& segments, double t) const {
  // The lower bound of the key times, in the entry's compact array.
  const Channel& channel = entries_[table.entry];
  const size_t n = segments.count;
  const double* times = channel.times.data();
  size_t pos = static_cast<size_t>(std::lower_bound(times, times + n, t) - times);
  if (pos >= n) pos = n - 1;
  if (pos > 0) {
    // Channels held by the same keys are usually evaluated next at the same time.
    for (const ChannelTable& other : tables_) {
      if (other.entry == table.entry && other.count == n) other.hint = static_cast<uint32_t>(pos);
    }
    lanes_stale_ = true;
  }
  return static_cast<uint32_t>(pos);
}

bool KeyIndex::FindSegment(const QVMotion& motion, int c, double t, int32_t* k, int32_t* p) const {
  if (motion.keys != keys_ || motion.key_count != key_count_) return false;
  const Channel& channel = entries_[entry_of_[c]];
  const size_t n = channel.keys.size();
  // The index must describe the same holding keys as the derived data the walk relies on.
  if (!channel.ordered || n < 2 || std::isnan(t) ||
      channel.keys.front() != motion.channel_first_key[c] ||
      channel.keys.back() != motion.channel_last_key[c]) {
    return false;
  }
  const double* times = channel.times.data();
  // With ordered times the walk's answer is the first holding key whose time is not below t,
  // i.e. the lower bound; past every holding key it stops at the last one.
  size_t pos;
  const size_t hint = channel.hint;
  if (hint < n && times[hint - 1] < t && t <= times[hint]) {
    pos = hint;
  } else if (hint + 1 < n && times[hint] < t && t <= times[hint + 1]) {
    pos = hint + 1;  // playback moved on to the next segment
  } else {
    pos = static_cast<size_t>(std::lower_bound(times, times + n, t) - times);
    if (pos >= n) pos = n - 1;
  }
  if (pos == 0) {
    // t is exactly the first holding key's time (earlier times never get here); the walk stops
    // at that key too and its predecessor index is the one below it.
    *k = channel.keys[0];
    *p = channel.keys[0] - 1;
    return true;
  }
  channel.hint = pos;
  *k = channel.keys[pos];
  *p = channel.keys[pos - 1];
  return true;
}

const KeyIndex* FindKeyIndex(const QVMotion* motion) {
  return motion ? Lookup(motion) : nullptr;
}

const KeyIndex* IndexesByPosition::Find(size_t position, const QVMotion* motion) {
  if (generation_ != generation) {
    entries_.clear();
    generation_ = generation;
  }
  if (position < entries_.size() && entries_[position].motion == motion) {
    return entries_[position].index;
  }
  const KeyIndex* index = FindKeyIndex(motion);
  if (position < entries_.size()) {
    entries_[position] = {motion, index};
  } else if (position == entries_.size()) {
    try {
      entries_.push_back({motion, index});
    } catch (const std::bad_alloc&) {
      // No room: positions from here on are looked up each time.
    }
  }
  return index;
}

void IndexesByPosition::Prefetch(size_t position) const {
  if (generation_ != generation || position >= entries_.size()) return;
  const KeyIndex* index = entries_[position].index;
  if (index) index->PrefetchForPlayback();
}

void RebuildKeyIndex(const QVMotion* motion) {
  auto& indexes = Indexes();
  ForgetRecent();
  ++generation;
  try {
    std::unique_ptr<KeyIndex>& slot = indexes.Slot(motion);
    if (!slot) slot = std::make_unique<KeyIndex>();
    slot->Rebuild(*motion);
  } catch (const std::bad_alloc&) {
    // No index: evaluation walks the keys, which needs no memory.
    indexes.Erase(motion);
  }
}

bool KeyIndexIsCurrent(const QVMotion* motion) {
  const KeyIndex* index = FindKeyIndex(motion);
  return index && index->Describes(*motion);
}

void ReleaseKeyIndex(const QVMotion* motion) {
  ++generation;
  Indexes().Erase(motion);
  ForgetRecent();
}
