#include "panel/key_array.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "model/alloc.h"
#include "model/hotspot.h"
#include "model/motion.h"
#include "core/globals.h"
#include "core/host_services.h"

namespace {

bool HasKeys(const QVMotion* motion) {
  return motion && motion->keys && motion->key_count > 0;
}

void ResetToDefaultKey(QVKey& key) {
  key.channel_mask = QV_ALL_CHANNELS;
  key.time = 0.0;
  for (int c = 0; c < QV_CHANNELS; ++c) key.value[c] = ChannelDefaultValue(c);
}

}  // namespace

int32_t IsKeyTime(const QVMotion* motion, double time) noexcept {
  if (!HasKeys(motion)) return 0;
  for (int32_t k = 0; k < motion->key_count; ++k) {
    if (std::fabs(motion->keys[k].time - time) <= kKeyTimeTolerance) return k + 1;
  }
  return 0;
}

int32_t CreateKey(QVMotion* motion, double time, int32_t reuse) noexcept {
  if (!motion) return -1;
  if (reuse) {
    if (const int32_t found = IsKeyTime(motion, time)) return found;
  }
  const int32_t count = motion->keys ? motion->key_count : 0;
  auto* keys = static_cast<QVKey*>(QVRealloc(motion->keys, sizeof(QVKey) * (count + 1)));
  if (!keys) {
    ShowOutOfMemory();
    return -1;
  }
  motion->keys = keys;
  int32_t i = 0;
  while (i < count && keys[i].time < time) ++i;
  std::memmove(&keys[i + 1], &keys[i], sizeof(QVKey) * (count - i));

  QVKey& key = keys[i];
  if (i > 0) {
    key = keys[i - 1];
  } else if (count > 0) {
    key = keys[i + 1];
  } else {
    std::memset(&key, 0, sizeof key);
  }
  key.key_hotspot = nullptr;  // the neighbour's hot spots stay the neighbour's
  key.channel_hotspots = nullptr;
  std::memcpy(key.value, motion->current, sizeof key.value);
  key.time = time;

  motion->active_key = i;
  motion->key_count = count + 1;
  if (iIndependent_Channels) {
    int32_t channel = motion->active_channel;
    if (channel < 0 || channel >= QV_CHANNELS) channel = 0;
    key.channel_mask = 1u << channel;
  }
  const int failed = AllocKeyHotSpots(&key, i);  // the message has been shown on failure
  UpdateKeys(motion);
  return failed ? -1 : 0;
}

int32_t InsertKey(QVMotion* motion, const QVKey* key, double time) noexcept {
  if (!motion || !key) return -1;
  // key may point into the motion's own array, which CreateKey may move.
  const QVKey contents = *key;
  const int32_t created = CreateKey(motion, time, 1);
  if (created < 0) return -1;  // no key to write into: the active key is somebody else's
  if (created > 0) motion->active_key = created - 1;
  VerifyActiveKey(motion, 0);
  RecordKey(&motion->keys[motion->active_key], &contents);
  UpdateKeys(motion);
  return 0;
}

void DeleteKey(QVMotion* motion, int32_t index) noexcept {
  if (!HasKeys(motion)) return;
  if (motion->key_count == 1) {
    if (index == 0) {
      ResetToDefaultKey(motion->keys[0]);
      UpdateKeys(motion);
    }
    return;
  }
  if (index < 0 || index >= motion->key_count) return;
  QVKey removed = motion->keys[index];
  std::memmove(&motion->keys[index], &motion->keys[index + 1],
               sizeof(QVKey) * (motion->key_count - index - 1));
  --motion->key_count;
  FreeKeyHotSpots(&removed);
  VerifyActiveKey(motion, 0);
  auto* keys = static_cast<QVKey*>(QVRealloc(motion->keys, sizeof(QVKey) * motion->key_count));
  if (keys) {
    motion->keys = keys;
  } else {
    ShowOutOfMemory();  // the larger block stays in use; nothing is lost
  }
  UpdateKeys(motion);
}

void VerifyActiveKey(QVMotion* motion, int32_t wrap) noexcept {
  if (!motion) return;
  const int32_t count = motion->keys ? motion->key_count : 0;
  if (count <= 0) {
    motion->active_key = 0;
    return;
  }
  if (wrap) {
    if (motion->active_key >= count) motion->active_key = 0;
    if (motion->active_key < 0) motion->active_key = count - 1;
  } else {
    if (motion->active_key < 0) motion->active_key = 0;
    if (motion->active_key >= count) motion->active_key = count - 1;
  }
}

int32_t RemoveEmptyKeys(QVMotion* motion) {
  if (!motion) return 0;
  int32_t removed = 0;
  int32_t k = 0;
  while (HasKeys(motion) && k < motion->key_count) {
    if (motion->keys[k].channel_mask & QV_ALL_CHANNELS) {
      ++k;
      continue;
    }
    // The key that moves into place is examined next (k stays), so one call clears them all.
    if (motion->key_count > 1) ++removed;
    DeleteKey(motion, k);
  }
  if (!HasKeys(motion)) CreateKey(motion, 0.0, 0);
  return removed;
}

void SortKeys(QVMotion* motion) {
  if (!HasKeys(motion) || motion->key_count <= 1) return;
  RemoveEmptyKeys(motion);
  const int32_t count = motion->key_count;
  QVKey* keys = motion->keys;
  // The exchange sort picks the same order as swapping whole records, on indices; equal times
  // keep the order that sort gives them.
  std::vector<int32_t> order;
  try {
    order.resize(count);
  } catch (...) {
    ShowOutOfMemory();
    return;
  }
  std::iota(order.begin(), order.end(), 0);
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      if (keys[order[j]].time < keys[order[i]].time) std::swap(order[i], order[j]);
    }
  }
  auto* sorted = static_cast<QVKey*>(QVCalloc(count, sizeof(QVKey)));
  if (!sorted) {
    ShowOutOfMemory();
    return;
  }
  for (int32_t i = 0; i < count; ++i) sorted[i] = keys[order[i]];
  std::free(keys);
  motion->keys = sorted;
  // A key at the time of the key before it moves 0.01 later; one pass in order leaves the
  // times strictly increasing (5, 5, 5 becomes 5, 5.01, 5.02). Where 0.01 no longer shows at
  // the magnitude of the time, the next representable time is taken instead.
  for (int32_t i = 1; i < count; ++i) {
    const double before = sorted[i - 1].time;
    if (sorted[i].time <= before) {
      double later = before + kKeyTimeTolerance;
      if (!(later > before)) later = std::nextafter(before, INFINITY);
      sorted[i].time = later;
    }
  }
  UpdateKeys(motion);
}
