/*
 * Builds, copies, rebuilds and frees a motion: a key array whose keys each hold twelve channels
 * chosen by a bit mask, plus hot spots through which editors select and change keys and channels.
 * InitQVMotion sets the fields through InitQVMotionDefaults, allocates one key and the hot spots,
 * then calls UpdateKeys. CopyMotion leaves a motion with no hot spots, so InitMotionHotspots must
 * run before UpdateKeys, which reads them. UpdateKeys recomputes everything derived from the keys
 * and must follow any key change. Allocation failures return 1 and never leave a key count without
 * a key array.
 */
#include "model/motion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim/interpolation.h"
#include "anim/key_index.h"
#include "model/alloc.h"
#include "model/hotspot.h"
#include "model/path_length.h"
#include "core/host_services.h"

namespace {

// Indexed by channel number in groups of three: position, rotation, scale, pivot.
constexpr const char* kChannelNames[QV_CHANNELS] = {"xpos",   "ypos",   "zpos",   "heading",
                                                    "pitch",  "bank",   "xscale", "yscale",
                                                    "zscale", "xpivot", "ypivot", "zpivot"};

// The IK limits of channels 0-5; the angle limits are pi in single precision.
constexpr float kPi = 3.14159274f;
// Position channels are limited to ±1 and rotation channels to ±pi.
constexpr float kLimitMin[QV_IK_CHANNELS] = {-1.0f, -1.0f, -1.0f, -kPi, -kPi, -kPi};
constexpr float kLimitMax[QV_IK_CHANNELS] = {1.0f, 1.0f, 1.0f, kPi, kPi, kPi};
constexpr float kInitialBendWeight = 1.0f;
constexpr uint32_t kInitialBendWord = 56;

// Writes 1.0 where row equals column and 0.0 elsewhere.
void SetIdentity(QVMatrix m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
  }
}

// channel_span holds whole frames in 16 bits: saturate instead of converting an out-of-range or
// NaN double (undefined behaviour, and a garbage span).
int16_t SpanFrames(double first_time, double last_time) {
  // Adding 1.5 and truncating rounds the difference and counts both end frames. For first 0 and
  // last 2.4: 2.4 + 1.5 = 3.9 gives 3; for 0 and 10 it gives 11.
  const double span = std::trunc(last_time - first_time + 1.5);
  // NaN fails both range comparisons and would reach the cast, so it is caught first; infinities
  // fall into the clamps.
  if (std::isnan(span)) return 0;
  if (span > INT16_MAX) return INT16_MAX;
  if (span < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(span);
}

// The motion's own hot spots: one of kind 1 and twelve of kind 0 editing frame_values.
int AllocMotionOwnHotSpots(QVMotion* motion) {
  motion->motion_hotspot = AllocHotSpots(1, QV_HOTSPOT_MOTION, 0);
  if (!motion->motion_hotspot) return 1;
  motion->motion_hotspot->motion_mark = 2;
  motion->channel_hotspots = AllocHotSpots(QV_CHANNELS, QV_HOTSPOT_CHANNEL, 0);
  // On this failure motion_hotspot stays allocated; InitQVMotion releases it through
  // FreeMotionOwnHotSpots.
  if (!motion->channel_hotspots) return 1;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    motion->channel_hotspots[c].index = c;
    // Each channel hot spot points into this motion's frame_values, so editing it writes the
    // current frame value directly.
    motion->channel_hotspots[c].value = &motion->frame_values[c];
  }
  return 0;
}

void FreeMotionOwnHotSpots(QVMotion* motion) {
  FreeHotSpots(motion->motion_hotspot, 1);
  FreeHotSpots(motion->channel_hotspots, QV_CHANNELS);
  // Nulling the pointers keeps a later release or CopyMotion from freeing them a second time.
  motion->motion_hotspot = nullptr;
  motion->channel_hotspots = nullptr;
}

void FreeChannelRows(QVMotion* motion) {
  for (QVChannelRecord& record : motion->channel_record) {
    std::free(record.row);
    record.row = nullptr;
  }
}

bool AnyChannelSelected(const QVKey& key) {
  // A key without hot spots counts as unselected.
  if (!key.channel_hotspots) return false;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    if (key.channel_hotspots[c].selected) return true;
  }
  return false;
}

}  // namespace

// Reads key_count, so it must be set first: with 1 each channel gets one key and last key 0; with
// 0, last key -1 and count 0.
void InitQVMotionDefaults(QVMotion* motion) noexcept {
  if (!motion) return;
  motion->enabled_channels = QV_ALL_CHANNELS;
  // 0xfc0 sets bits 6 to 11, the channels 6-11.
  motion->hidden_channels = 0xfc0;  // scale and pivot rows start hidden
  for (int c = 0; c < QV_CHANNELS; ++c) {
    // (c / 3) % 3 gives 0 for channels 0-2, 1 for 3-5, 2 for 6-8 and 0 again for pivots 9-11.
    motion->channel_type[c] = static_cast<int16_t>((c / 3) % 3);
    motion->channel_first_key[c] = 0;
    motion->channel_last_key[c] = motion->key_count - 1;
    motion->channel_key_count[c] =
        static_cast<int16_t>(std::clamp(motion->key_count, 0, INT16_MAX));
    motion->channel_span[c] = 1;
    motion->end_behaviour[c] = kEndHold;
    motion->channel_offset[c] = 0.0;
    // Back pointers that let a record reached alone find its motion and channel; a copied struct
    // needs them redone, as InitMotionHotspots does.
    motion->channel_record[c].channel = c;
    motion->channel_record[c].motion = motion;
    std::snprintf(motion->channel_name[c], QV_CHANNEL_NAME_SIZE, "%s", kChannelNames[c]);
  }
  // Only the scale entries are written here; the other entries of current, world and reference
  // keep what they held.
  for (int c = 6; c < 9; ++c) {
    motion->current[c] = 1.0;
    motion->world[c] = 1.0;
    motion->reference[c] = 1.0;
  }
  motion->world_position[0] = motion->world_position[1] = motion->world_position[2] = 0.0;
  SetIdentity(motion->local_matrix);
  SetIdentity(motion->world_matrix);
  SetIdentity(motion->spare_matrix);
  SetIdentity(motion->filtered_world_matrix);
  motion->ik_enabled = 0;
  for (int c = 0; c < QV_IK_CHANNELS; ++c) {
    motion->limit_min[c] = kLimitMin[c];
    motion->limit_max[c] = kLimitMax[c];
    motion->stiffness[c] = 0.0f;
  }
  // A null goal means the motion is not an end effector.
  motion->goal = nullptr;
  motion->chain_reserved = 0;
  motion->chain_stop = 0;
  motion->bend_weight = kInitialBendWeight;
  motion->bend_word = kInitialBendWord;
}

int32_t InitQVMotion(QVMotion* motion) noexcept {
  if (!motion) return 1;
  motion->key_count = 1;
  InitQVMotionDefaults(motion);
  motion->active_channel = 0;
  motion->active_key = 0;
  motion->update_flags = 0;
  motion->end_reserved = 0;
  // Rows and hot-spot pointers are nulled before any allocation, so the failure path frees only
  // what this call made.
  for (QVChannelRecord& record : motion->channel_record) record.row = nullptr;
  motion->motion_hotspot = nullptr;
  motion->channel_hotspots = nullptr;

  // The zero fill gives key 0 time 0 and value 0 in every non-scale channel.
  motion->keys = static_cast<QVKey*>(QVCalloc(1, sizeof(QVKey)));
  if (!motion->keys) {
    motion->key_count = 0;  // no key array, no keys: evaluation gives the defaults
    ShowOutOfMemory();
    return 1;
  }
  QVKey& key = motion->keys[0];
  key.channel_mask = QV_ALL_CHANNELS;
  for (int c = 6; c < 9; ++c) key.value[c] = 1.0;

  // Short-circuit: the motion's hot spots are attempted only after the key's succeed.
  if (AllocKeyHotSpots(&key, 0) != 0 || AllocMotionOwnHotSpots(motion) != 0) {
    // What was allocated is given back: a caller that drops the motion on failure would leak
    // it. The motion is left without keys, as when the key array itself could not be had.
    FreeKeyHotSpots(&key);
    FreeMotionOwnHotSpots(motion);
    std::free(motion->keys);
    motion->keys = nullptr;
    motion->key_count = 0;
    return 1;
  }
  // Runs last because it reads and renumbers the hot spots just made.
  UpdateKeys(motion);
  return 0;
}

int32_t InitMotionHotspots(QVMotion* motion) noexcept {
  if (!motion) return 1;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    motion->channel_record[c].channel = c;
    motion->channel_record[c].motion = motion;
  }
  if (motion->keys) {
    // The key index is passed on, and the first failure returns 1; earlier keys keep their hot
    // spots.
    for (int32_t k = 0; k < motion->key_count; ++k) {
      if (AllocKeyHotSpots(&motion->keys[k], k) != 0) return 1;
    }
  }
  return AllocMotionOwnHotSpots(motion);
}

void UpdateKeys(QVMotion* motion) noexcept {
  if (!motion) return;
  QVKey* keys = motion->keys;
  // A null key array is treated as no keys, whatever key_count says.
  const int32_t key_count = keys ? motion->key_count : 0;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    motion->channel_key_count[c] = 0;
    motion->channel_span[c] = 0;
    motion->channel_first_key[c] = 0;
    motion->channel_last_key[c] = 0;
  }
  for (int c = 0; c < QV_CHANNELS; ++c) {
    const uint32_t bit = 1u << c;
    bool found = false;
    // Example: keys at times 0, 10 and 20, with channel 3 only in keys 1 and 2, give count 2,
    // first 1, last 2 and span trunc(20 - 10 + 1.5) = 11.
    for (int32_t k = 0; k < key_count; ++k) {
      if (!(keys[k].channel_mask & bit)) continue;
      // The count only ever answers "none, one or more": saturate rather than wrap past 32767.
      if (motion->channel_key_count[c] < INT16_MAX) ++motion->channel_key_count[c];
      motion->channel_last_key[c] = k;
      if (!found) motion->channel_first_key[c] = k;
      found = true;
    }
    // A channel no key holds keeps count, span, first and last all 0.
    if (found) {
      motion->channel_span[c] = SpanFrames(keys[motion->channel_first_key[c]].time,
                                           keys[motion->channel_last_key[c]].time);
    }
  }

  // Selection counts follow the keys' channel hot spots, which keep their marks across a
  // rebuild (a count reset to 0 would leave selected keys uncounted).
  motion->selected_keys = 0;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    ComputeHandles(motion, keys, c);
    motion->selected_per_channel[c] = 0;
  }
  // After the handles: the index's segment tables hold them.
  RebuildKeyIndex(motion);
  for (int32_t k = 0; k < key_count; ++k) {
    if (!keys[k].channel_hotspots) continue;
    for (int c = 0; c < QV_CHANNELS; ++c) {
      if (keys[k].channel_hotspots[c].selected) ++motion->selected_per_channel[c];
    }
    // selected_keys counts a key once however many of its channels are selected; per-channel
    // counts count each.
    if (AnyChannelSelected(keys[k])) ++motion->selected_keys;
  }
  RenumberKeyHotSpots(motion);
  MotionLength(motion);
}

void RecordKey(QVKey* dst, const QVKey* src) noexcept {
  // Skipping dst == src keeps memcpy from copying a region onto itself.
  if (!dst || !src || dst == src) return;
  // Time and hot-spot pointers are not copied, so dst keeps its own.
  std::memcpy(dst->value, src->value, sizeof dst->value);
  std::memcpy(dst->tension, src->tension, sizeof dst->tension);
  std::memcpy(dst->continuity, src->continuity, sizeof dst->continuity);
  std::memcpy(dst->bias, src->bias, sizeof dst->bias);
  std::memcpy(dst->flags, src->flags, sizeof dst->flags);
  std::memcpy(dst->ease_in, src->ease_in, sizeof dst->ease_in);
  std::memcpy(dst->ease_out, src->ease_out, sizeof dst->ease_out);
  std::memcpy(dst->value_in, src->value_in, sizeof dst->value_in);
  std::memcpy(dst->value_out, src->value_out, sizeof dst->value_out);
  std::memcpy(dst->time_in, src->time_in, sizeof dst->time_in);
  std::memcpy(dst->time_out, src->time_out, sizeof dst->time_out);
  dst->path_length = src->path_length;
  dst->channel_mask = src->channel_mask;
  std::memcpy(dst->label, src->label, sizeof dst->label);
  dst->label[QV_KEY_LABEL_SIZE - 1] = '\0';  // a label written without its NUL stays bounded
}

void RecordChannel(QVKey* dst, int32_t dc, const QVKey* src, int32_t sc) noexcept {
  // Any channel outside 0-11 makes the call do nothing.
  if (!dst || !src || dc < 0 || dc >= QV_CHANNELS || sc < 0 || sc >= QV_CHANNELS) return;
  // Source and destination channels may differ, for instance heading (3) copied into pitch (4).
  dst->value[dc] = src->value[sc];
  dst->tension[dc] = src->tension[sc];
  dst->continuity[dc] = src->continuity[sc];
  dst->bias[dc] = src->bias[sc];
  dst->flags[dc] = src->flags[sc];
  dst->ease_in[dc] = src->ease_in[sc];
  dst->ease_out[dc] = src->ease_out[sc];
  dst->value_in[dc] = src->value_in[sc];
  dst->value_out[dc] = src->value_out[sc];
  dst->time_in[dc] = src->time_in[sc];
  dst->time_out[dc] = src->time_out[sc];
  // The bit is only added, never cleared; derived counts stay stale until UpdateKeys.
  dst->channel_mask |= 1u << dc;
}

int32_t CopyMotion(QVMotion* dst, const QVMotion* src) noexcept {
  if (!dst || !src || dst == src) return 1;
  // dst's owned memory is freed first, because the whole-struct copy below overwrites its
  // pointers.
  FreeChannelRows(dst);
  FreeMotionOwnHotSpots(dst);
  if (dst->keys) {
    // The key hot spots belong to dst's keys alone; dropping them with the array would leak.
    for (int32_t k = 0; k < dst->key_count; ++k) FreeKeyHotSpots(&dst->keys[k]);
  }
  std::free(dst->keys);
  dst->keys = nullptr;

  uint32_t kept[2];
  // kept_words is saved around the whole-struct memcpy and put back afterwards.
  std::memcpy(kept, dst->kept_words, sizeof kept);
  std::memcpy(dst, src, sizeof *dst);
  std::memcpy(dst->kept_words, kept, sizeof kept);
  // Pointers copied from src are nulled so dst never shares or later frees src's memory.
  dst->keys = nullptr;
  dst->motion_hotspot = nullptr;
  dst->channel_hotspots = nullptr;
  for (QVChannelRecord& record : dst->channel_record) record.row = nullptr;

  // A src with a null key array or a non-positive count gives an empty copy.
  const int32_t count = src->keys && src->key_count > 0 ? src->key_count : 0;
  dst->key_count = count;
  if (count > 0) {
    // The zero fill leaves each new key's hot-spot pointers null.
    dst->keys = static_cast<QVKey*>(QVCalloc(static_cast<size_t>(count), sizeof(QVKey)));
    if (!dst->keys) {
      dst->key_count = 0;
      ShowOutOfMemory();
      return 1;
    }
    for (int32_t k = 0; k < count; ++k) {
      RecordKey(&dst->keys[k], &src->keys[k]);
      // RecordKey skips time, so it is copied here.
      dst->keys[k].time = src->keys[k].time;
    }
  }
  RebuildKeyIndex(dst);
  return 0;
}

void ReleaseMotion(QVMotion* motion) {
  if (!motion) return;
  if (motion->keys) {
    // Key hot spots are freed while the key array that holds their pointers still exists.
    for (int32_t k = 0; k < motion->key_count; ++k) FreeKeyHotSpots(&motion->keys[k]);
  }
  FreeMotionOwnHotSpots(motion);
  FreeChannelRows(motion);
  std::free(motion->keys);
  motion->keys = nullptr;
  motion->key_count = 0;
  ReleaseKeyIndex(motion);
}
