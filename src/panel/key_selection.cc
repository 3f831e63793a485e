/*
 * Keeps the per-channel selection marks of keys and the counts derived from them, and edits the
 * mask of channels each key holds. In this file only SelectKey and DeselectKey change a mark, and
 * they keep iNum_Selected_Keys, the motion's selected_per_channel and selected_keys in step; the
 * bulk deselect functions all go through DeselectKey. The include, exclude and toggle functions
 * change channel_mask through ChannelScopeMask and then call UpdateKeys. SetActiveChannel moves
 * the active hot spot and the object list's active row, rebuilds the selection lists and asks for
 * a list refresh.
 */
#include "panel/key_selection.h"

#include <algorithm>
#include <bit>

#include "core/globals.h"
#include "core/refresh_request.h"
#include "model/hierarchy_walk.h"
#include "model/motion.h"
#include "model/named_lists.h"
#include "model/selection.h"
#include "views/pane_input.h"

namespace {

bool ValidChannel(int32_t channel) {
  return channel >= 0 && channel < QV_CHANNELS;
}

QVHotSpot* ChannelSpot(const QVMotion* motion, int32_t key, int32_t channel) {
  // Null for a missing motion, key array or hot-spot array, or for a key or channel out of range,
  // so callers need no checks of their own.
  if (!motion || !motion->keys || key < 0 || key >= motion->key_count || !ValidChannel(channel)) {
    return nullptr;
  }
  QVHotSpot* spots = motion->keys[key].channel_hotspots;
  return spots ? &spots[channel] : nullptr;
}

bool SelectedItemsHold(const QVObject* object, int32_t channel) {
  for (const QVListItem* e = sSelected_Items.next; e; e = e->next) {
    if (e->object == object && e->value == channel) return true;
  }
  return false;
}

QVKey* KeyAt(QVMotion* motion, int32_t key) {
  if (!motion || !motion->keys || key < 0 || key >= motion->key_count) return nullptr;
  return &motion->keys[key];
}

}  // namespace

uint32_t ChannelScopeMask(int32_t channel, int32_t scope) {
  switch (scope) {
    case kScopeChannel:
      return ValidChannel(channel) ? 1u << channel : 0u;
    case kScopeGroup:
      // Each group is three channels wide, e.g. channel 4 gives 4/3 = 1 and 7 << 3 = 0x38,
      // channels 3 to 5.
      return ValidChannel(channel) ? 7u << (3 * (channel / 3)) : 0u;
    case kScopeTransform:
      // The low nine bits, channels 0 to 8.
      return 0x1ffu;
    case kScopeAll:
      return QV_ALL_CHANNELS;
    default:
      // The channel argument is the mask itself, e.g. channel 5 gives bits 0 and 2.
      return static_cast<uint32_t>(channel) & QV_ALL_CHANNELS;
  }
}

int32_t ActiveChannelOf(const QVMotion* motion) {
  return motion ? std::clamp(motion->active_channel, 0, QV_CHANNELS - 1) : 0;
}

QVObject* ActiveKeyObject() {
  QVListItem* item = qv ? qv->object_list.active_item : nullptr;
  return item ? item->object : nullptr;
}

void SetActiveChannel(QVObject* object, int32_t channel) noexcept {
  if (!object) return;
  QVMotion& motion = object->motion;
  channel = std::clamp(channel, 0, QV_CHANNELS - 1);
  // Only the object the list has active hands its hot spot to the world input.
  if (object == ActiveKeyObject() && motion.channel_hotspots) {
    worldInput.current_hotspot = &motion.channel_hotspots[channel];
  }
  // Read and clamped before the overwrite, so channel_record is indexed in range even when the
  // stored channel was not.
  const int32_t old = ActiveChannelOf(&motion);
  motion.active_channel = channel;
  if (qv) {
    // When this object's selected items have no entry for the new channel, every row of kind 1
    // loses its selection.
    if (!SelectedItemsHold(object, channel)) {
      for (QVListItem* row = qv->object_list.header.next; row; row = row->next) {
        if (row->kind == 1) row->selected = 0;
      }
    }
    QVListItem* old_row = motion.channel_record[old].row;
    QVListItem* new_row = motion.channel_record[channel].row;
    // The active row follows only when it was the old channel's row and the new channel has a row.
    if (old_row && qv->object_list.active_item == old_row && new_row) {
      qv->object_list.active_item = new_row;
    }
    CreateSelectionLists();
  }
  UpdateQVInterface(kRefreshListView);
}

int32_t CheckKeySelection(const QVMotion* motion, int32_t key, int32_t channel) noexcept {
  const QVHotSpot* spot = ChannelSpot(motion, key, channel);
  return spot ? static_cast<int32_t>(spot->selected) : 0;
}

void SelectKey(QVMotion* motion, int32_t key, int32_t channel) noexcept {
  QVHotSpot* spot = ChannelSpot(motion, key, channel);
  if (!spot || spot->selected) return;
  // Taken before the mark is set, or KeyHasSelection would already see it and selected_keys would
  // never grow.
  const bool first_of_key = !KeyHasSelection(motion->keys[key]);
  spot->selected = 1;
  ++iNum_Selected_Keys;
  // The counts are capped at key_count.
  motion->selected_per_channel[channel] =
      std::min(motion->selected_per_channel[channel] + 1, motion->key_count);
  if (first_of_key) motion->selected_keys = std::min(motion->selected_keys + 1, motion->key_count);
}

void DeselectKey(QVMotion* motion, int32_t key, int32_t channel) noexcept {
  QVHotSpot* spot = ChannelSpot(motion, key, channel);
  if (!spot || !spot->selected) return;
  spot->selected = 0;
  // The counts are floored at 0.
  iNum_Selected_Keys = std::max(iNum_Selected_Keys - 1, 0);
  motion->selected_per_channel[channel] = std::max(motion->selected_per_channel[channel] - 1, 0);
  // Checked after unmarking, so selected_keys drops only when the key loses its last mark.
  if (!KeyHasSelection(motion->keys[key])) {
    motion->selected_keys = std::max(motion->selected_keys - 1, 0);
  }
}

uint32_t CheckChannelInclusion(const QVMotion* motion, int32_t key, int32_t channel,
                               int32_t scope) noexcept {
  if (!motion || !motion->keys || key < 0 || key >= motion->key_count) return 0;
  return motion->keys[key].channel_mask & ChannelScopeMask(channel, scope);
}

void IncludeChannel(QVMotion* motion, int32_t key, int32_t channel, int32_t scope) noexcept {
  QVKey* k = KeyAt(motion, key);
  if (!k) return;
  k->channel_mask |= ChannelScopeMask(channel, scope);
  UpdateKeys(motion);
}

void ExcludeChannel(QVMotion* motion, int32_t key, int32_t channel, int32_t scope) noexcept {
  QVKey* k = KeyAt(motion, key);
  if (!k) return;
  k->channel_mask &= ~ChannelScopeMask(channel, scope);
  UpdateKeys(motion);
}

void ToggleChannel(QVMotion* motion, int32_t key, int32_t channel, int32_t scope) noexcept {
  QVKey* k = KeyAt(motion, key);
  if (!k) return;
  k->channel_mask ^= ChannelScopeMask(channel, scope);
  UpdateKeys(motion);
}

int32_t CountKeyChannels(const QVKey& key) {
  // Mask bits above the twelve channels are not counted.
  return std::popcount(key.channel_mask & QV_ALL_CHANNELS);
}

bool KeyHasSelection(const QVKey& key) {
  if (!key.channel_hotspots) return false;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    if (key.channel_hotspots[c].selected) return true;
  }
  return false;
}

void DeselectChannel(QVMotion* motion, int32_t channel) {
  if (!motion || !motion->keys) return;
  for (int32_t k = 0; k < motion->key_count; ++k) DeselectKey(motion, k, channel);
}

void ClearChannelSelection(QVMotion* motion, int32_t channel) {
  if (!motion) return;
  DeselectChannel(motion, channel);
  // Only the one channel was deselected: the counts of the others stay true to the marks.
  UpdateKeys(motion);
}

void DeselectAllKeys(QVMotion* motion) {
  if (!motion || !motion->keys) return;
  for (int32_t k = 0; k < motion->key_count; ++k) {
    for (int c = 0; c < QV_CHANNELS; ++c) DeselectKey(motion, k, c);
  }
}

void DeselectAllObjectsKeys() {
  if (!qv) return;
  // Every object reached from the root, hidden ones included as NextInHierarchy is asked.
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true)) {
    DeselectAllKeys(&obj->motion);
  }
  // After every mark is gone, the global count is set to 0 outright rather than trusting the
  // decrements.
  iNum_Selected_Keys = 0;
}

int32_t CountSelectedPairs(const QVMotion* motion) {
  if (!motion || !motion->keys) return 0;
  int32_t pairs = 0;
  for (int32_t k = 0; k < motion->key_count; ++k) {
    const QVHotSpot* spots = motion->keys[k].channel_hotspots;
    if (!spots) continue;
    // Counts the marks themselves, so the result does not depend on the stored counters.
    for (int c = 0; c < QV_CHANNELS; ++c) pairs += spots[c].selected ? 1 : 0;
  }
  return pairs;
}
