// The clipboard operations on the active object's keys: copying the selected keys, the range
// or the current frame into the one paste buffer, pasting it at the current frame or over the
// range, deleting and cutting, and cutting or moving one key. Each ends with the keys sorted and
// UpdateKeys run, and writes its result line into cInfo_Text.
#pragma once

#include <cstdint>

#include "tovarin/motion.h"

// Edit modes: which channels of a key an operation touches.
enum : int32_t {
  kEditActiveChannel = 1,  // the active channel only
  kEditWholeKeys = 2,      // whole keys, all channels
  kEditOtherChannels = 4,  // every channel but the active one
};

// The paste buffer: keys without hot spots, in time order. Shared by every object and kept
// for the activation; each copy replaces it.
struct PasteBuffer {
  QVKey* keys = nullptr;
  int32_t count = 0;
};
extern PasteBuffer pasteBuffer;
void ReleasePasteBuffer();

// Copies; each returns the number of keys copied, 0 after the "nothing to copy" message and -1
// after the out-of-memory message (the buffer is then left as it was).
int32_t CopySelectedKeys(QVMotion* motion, int32_t mode);
int32_t CopyRangeKeys(QVMotion* motion, int32_t mode);
int32_t CopyCurrentFrame(QVMotion* motion);

// Pastes the buffer with its first key at iCurrent (clearing the active channel's selection),
// or over iIn..iOut (scaled to the range in mode 2). Returns the number of buffered keys pasted.
int32_t PasteKeys(QVMotion* motion);
int32_t PasteRangeKeys(QVMotion* motion, int32_t mode);

// Deletes (mode 2) or changes the masks of (modes 1 and 4) the selected keys / the keys of the
// range. Returns the number of keys deleted.
int32_t DeleteSelectedKeys(QVMotion* motion, int32_t mode);
int32_t DeleteRangeKeys(QVMotion* motion, int32_t mode);

// Copy, then delete, in the same mode. Returns the number of keys cut (0 after the message).
int32_t CutSelectedKeys(QVMotion* motion, int32_t mode);
int32_t CutRangeKeys(QVMotion* motion, int32_t mode);

// Cuts key `index` (alone, on the active channel) into the paste buffer, or with `move` moves
// it to the current frame. Never key 0, never the only key. True when the keys changed.
bool CutOrMoveKey(QVMotion* motion, int32_t index, bool move);

// True when the key counts for the selected-keys commands: the active key, or selected on the
// active channel.
bool KeySelectedForEditing(const QVMotion* motion, int32_t index);
// Deletes every key whose flag is set in one pass (hot spots freed, selection counts kept,
// active key clamped); with every key flagged, the first is reset instead, as DeleteKey resets
// the only key. Returns the number of flagged keys.
int32_t DeleteFlaggedKeys(QVMotion* motion, const uint8_t* flagged);
