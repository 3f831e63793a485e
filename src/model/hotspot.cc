/*
 * Allocates, frees, renumbers and hit-tests the hot-spot records of motion keys. Each key owns a
 * block of QV_CHANNELS channel hot spots and a single key hot spot, all stamped with the key's
 * position in the array. RenumberKeyHotSpots brings those indexes back in line with the array.
 * FreeHotSpots calls ForgetHotSpots before it releases any memory, then frees each record's two
 * buffers and finally the block.
 */
#include "model/hotspot.h"

#include <cstdlib>

#include "model/alloc.h"
#include "core/host_services.h"
#include "views/hotspot_holders.h"

QVHotSpot* AllocHotSpots(int count, uint32_t kind, int32_t index) {
  auto* spots = static_cast<QVHotSpot*>(QVCalloc(static_cast<size_t>(count), sizeof(QVHotSpot)));
  if (!spots) {
    ShowOutOfMemory();
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    spots[i].kind = kind;
    spots[i].index = index;
    // All three half extents start at the same value, and the centres are left as allocated.
    spots[i].half_x = spots[i].half_y = spots[i].half_z = QV_HOTSPOT_HALF_EXTENT;
  }
  return spots;
}

void FreeHotSpots(QVHotSpot* spots, int count) {
  if (!spots) return;
  ForgetHotSpots(spots, count);
  // Few hot spots own buffers; a scene's worth of keys frees thousands of them at once.
  for (int i = 0; i < count; ++i) {
    if (spots[i].buffers[0]) std::free(spots[i].buffers[0]);
    if (spots[i].buffers[1]) std::free(spots[i].buffers[1]);
  }
  std::free(spots);
}

int AllocKeyHotSpots(QVKey* key, int32_t index) {
  key->channel_hotspots = AllocHotSpots(QV_CHANNELS, QV_HOTSPOT_KEY_CHANNEL, index);
  // If the channel block fails, the key hot spot is never tried; if the key hot spot fails, the
  // channel block stays on the key for FreeKeyHotSpots.
  if (!key->channel_hotspots) return 1;
  key->key_hotspot = AllocHotSpots(1, QV_HOTSPOT_KEY, index);
  return key->key_hotspot ? 0 : 1;
}

void FreeKeyHotSpots(QVKey* key) {
  FreeHotSpots(key->channel_hotspots, QV_CHANNELS);
  FreeHotSpots(key->key_hotspot, 1);
  // With the pointers cleared, a second FreeKeyHotSpots passes nulls, which FreeHotSpots ignores.
  key->channel_hotspots = nullptr;
  key->key_hotspot = nullptr;
}

void RenumberKeyHotSpots(QVMotion* motion) {
  if (!motion->keys) return;
  for (int32_t k = 0; k < motion->key_count; ++k) {
    QVKey& key = motion->keys[k];
    if (key.key_hotspot) key.key_hotspot->index = k;
    if (key.channel_hotspots) {
      for (int c = 0; c < QV_CHANNELS; ++c) key.channel_hotspots[c].index = k;
    }
  }
}

int32_t ClickHotSpot(const QVHotSpot* hotspot, double x, double y) noexcept {
  if (!hotspot) return 0;
  // Strict on every side: a click exactly on the border misses.
  return hotspot->centre_x - hotspot->half_x < x && x < hotspot->centre_x + hotspot->half_x &&
                 hotspot->centre_y - hotspot->half_y < y && y < hotspot->centre_y + hotspot->half_y
             ? 1
             : 0;
}
