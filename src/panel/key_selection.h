// Key selection per channel, the active channel and the channels a key holds. A key is selected
// on a channel when that channel's hot spot of the key is marked; the motion keeps per-channel
// and per-key counts, and iNum_Selected_Keys counts the marked pairs over all objects.
#pragma once

#include <cstdint>

#include "tovarin/motion.h"
#include "tovarin/object.h"
#include "tovarin/types.h"

// Channel scopes of the inclusion operations: the channel's own bit, its group of three, the
// nine position/rotation/scale bits and all twelve. Any other scope takes the channel argument
// itself as the bit mask (bounded to the twelve channel bits).
enum : int32_t {
  kScopeChannel = 0,
  kScopeGroup = 1,
  kScopeTransform = 2,
  kScopeAll = 3,
};

// The bits of `scope` for `channel`; 0 for a channel outside 0..11 in the scopes 0 and 1.
uint32_t ChannelScopeMask(int32_t channel, int32_t scope);

// Makes channel (clamped to 0..11) the object's active channel: its hot spot becomes the active
// one, the object list's channel rows follow, the selection lists are rebuilt.
QV_EXTERN_C void SetActiveChannel(QVObject* object, int32_t channel) noexcept;

// The selection of the key on the channel: 0 or 1; 0 for keys or channels out of range.
QV_EXTERN_C int32_t CheckKeySelection(const QVMotion* motion, int32_t key,
                                      int32_t channel) noexcept;
QV_EXTERN_C void SelectKey(QVMotion* motion, int32_t key, int32_t channel) noexcept;
QV_EXTERN_C void DeselectKey(QVMotion* motion, int32_t key, int32_t channel) noexcept;

// The key's channel_mask bits within the scope; 0 for a key out of range.
QV_EXTERN_C uint32_t CheckChannelInclusion(const QVMotion* motion, int32_t key, int32_t channel,
                                           int32_t scope) noexcept;
// Set, clear or flip the scope's bits in the key's mask, then UpdateKeys.
QV_EXTERN_C void IncludeChannel(QVMotion* motion, int32_t key, int32_t channel,
                                int32_t scope) noexcept;
QV_EXTERN_C void ExcludeChannel(QVMotion* motion, int32_t key, int32_t channel,
                                int32_t scope) noexcept;
QV_EXTERN_C void ToggleChannel(QVMotion* motion, int32_t key, int32_t channel,
                               int32_t scope) noexcept;

// Channels held by the key (bits set among the low twelve of its mask).
int32_t CountKeyChannels(const QVKey& key);
// True when the key is selected on any channel.
bool KeyHasSelection(const QVKey& key);
// Deselects the channel on every key of the motion.
void DeselectChannel(QVMotion* motion, int32_t channel);
// Deselects the channel on every key, then zeroes selected_keys and selected_per_channel.
void ClearChannelSelection(QVMotion* motion, int32_t channel);
// Deselects every key of the motion on every channel.
void DeselectAllKeys(QVMotion* motion);
// Deselects every key of every object.
void DeselectAllObjectsKeys();
// Selected (key, channel) pairs of the motion.
int32_t CountSelectedPairs(const QVMotion* motion);

// The active object (that of the object list's active row), or null.
QVObject* ActiveKeyObject();
// The motion's active channel, brought into 0..11.
int32_t ActiveChannelOf(const QVMotion* motion);
