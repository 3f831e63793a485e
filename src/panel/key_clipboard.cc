#include "panel/key_clipboard.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/host_services.h"
#include "model/alloc.h"
#include "model/hotspot.h"
#include "model/motion.h"
#include "panel/key_array.h"
#include "panel/key_selection.h"

PasteBuffer pasteBuffer;

namespace {

bool HasKeys(const QVMotion* motion) {
  return motion && motion->keys && motion->key_count > 0;
}

uint32_t ActiveBit(const QVMotion* motion) {
  return 1u << ActiveChannelOf(motion);
}

bool Holds(const QVKey& key, uint32_t bit) {
  return (key.channel_mask & bit) != 0;
}

// The key's time, truncated to a whole frame, lies within iIn..iOut.
bool InRange(const QVKey& key) {
  const double frame = std::trunc(key.time);
  return frame >= iIn && frame <= iOut;
}

void WriteResult(const char* format, int32_t count) {
  std::snprintf(cInfo_Text, sizeof cInfo_Text, format, count);
}

// Replaces the buffer with copies of `sources` (contents, time and label; no hot spots), each
// given `mask` unless it is negative. -1 after the out-of-memory message.
int32_t FillBuffer(const QVMotion* motion, const std::vector<int32_t>& sources, int64_t mask) {
  const int32_t n = static_cast<int32_t>(sources.size());
  auto* keys = static_cast<QVKey*>(QVRealloc(pasteBuffer.keys, sizeof(QVKey) * std::max(n, 1)));
  if (!keys) {
    ShowOutOfMemory();
    return -1;
  }
  pasteBuffer.keys = keys;
  for (int32_t i = 0; i < n; ++i) {
    QVKey& b = keys[i];
    std::memset(&b, 0, sizeof b);
    RecordKey(&b, &motion->keys[sources[i]]);
    b.time = motion->keys[sources[i]].time;
    if (mask >= 0) b.channel_mask = static_cast<uint32_t>(mask);
  }
  pasteBuffer.count = n;
  WriteResult("   %d keys have been copied.", n);
  return n;
}

int64_t CopyMask(const QVMotion* motion, int32_t mode) {
  if (mode == kEditWholeKeys) return -1;
  if (mode == kEditOtherChannels) return QV_ALL_CHANNELS & ~ActiveBit(motion);
  return ActiveBit(motion);
}

// Mode 4 keeps only the active channel, mode 1 clears it; returns whether a mask changed.
bool ChangeMasks(QVMotion* motion, int32_t mode, const std::vector<int32_t>& keys) {
  const uint32_t bit = ActiveBit(motion);
  bool changed = false;
  for (int32_t k : keys) {
    uint32_t& mask = motion->keys[k].channel_mask;
    const uint32_t before = mask;
    mask = mode == kEditOtherChannels ? (mask & bit) : (mask & ~bit);
    changed |= before != mask;
  }
  UpdateKeys(motion);
  return changed;
}

// Where each buffered key lands: an index into the motion's keys after the paste.
struct PastePlan {
  std::vector<double> new_times;  // keys to create, in time order
  std::vector<int32_t> target;    // per buffered key: >= 0 an old key, < 0 -(new index)-1
};

// The first key (lowest time) within +-0.01 of t among the sorted old keys and the new keys
// planned so far (the last of which is the latest, as targets never decrease).
int32_t PlanTarget(const QVMotion* motion, PastePlan& plan, double t) {
  const QVKey* keys = motion->keys;
  const QVKey* end = keys + motion->key_count;
  const QVKey* old = std::lower_bound(keys, end, t - kKeyTimeTolerance,
                                      [](const QVKey& k, double v) { return k.time < v; });
  const bool old_hit = old != end && std::fabs(old->time - t) <= kKeyTimeTolerance;
  const bool new_hit =
      !plan.new_times.empty() && std::fabs(plan.new_times.back() - t) <= kKeyTimeTolerance;
  if (old_hit && (!new_hit || old->time <= plan.new_times.back())) {
    return static_cast<int32_t>(old - keys);
  }
  if (new_hit) return -static_cast<int32_t>(plan.new_times.size());
  plan.new_times.push_back(t);
  return -static_cast<int32_t>(plan.new_times.size());
}

bool Sorted(const QVMotion* motion) {
  for (int32_t k = 1; k < motion->key_count; ++k) {
    if (motion->keys[k].time < motion->keys[k - 1].time) return false;
  }
  return true;
}

// Pastes the buffer with buffered key i at start + (time_i - first) * scale. The new keys are
// merged into the key array in one pass, each a copy of the key before it (or after it, at the
// front) with the current values and no channels, as CreateKey with reuse makes them one by
// one; then the channels are written in buffer order and UpdateKeys runs once.
int32_t PasteAt(QVMotion* motion, double start, double scale) {
  const int32_t n = pasteBuffer.count;
  if (n <= 0 || !pasteBuffer.keys) {
    UpdateKeys(motion);
    return 0;
  }
  if (!Sorted(motion)) SortKeys(motion);
  const double first = pasteBuffer.keys[0].time;
  PastePlan plan;
  plan.target.assign(n, 0);
  std::vector<bool> placed(n, false);
  for (int32_t i = 0; i < n; ++i) {
    const double t = (pasteBuffer.keys[i].time - first) * scale + start;
    if (!std::isfinite(t)) continue;  // a time beyond doubles lands nowhere
    plan.target[i] = PlanTarget(motion, plan, t);
    placed[i] = true;
  }
  const int32_t old_count = motion->key_count;
  const int32_t added = static_cast<int32_t>(plan.new_times.size());
  const int32_t total = old_count + added;
  auto* merged = static_cast<QVKey*>(QVCalloc(std::max(total, 1), sizeof(QVKey)));
  if (!merged) {
    ShowOutOfMemory();
    return 0;
  }
  std::vector<int32_t> old_index(old_count), new_index(added);
  int32_t o = 0, m = 0;
  for (int32_t out = 0; out < total; ++out) {
    // A new key goes before the first old key whose time is not below its own.
    if (m < added && (o >= old_count || !(motion->keys[o].time < plan.new_times[m]))) {
      QVKey& key = merged[out];
      if (out > 0) {
        key = merged[out - 1];
      } else if (o < old_count) {
        key = motion->keys[o];
      }
      key.key_hotspot = nullptr;
      key.channel_hotspots = nullptr;
      std::memcpy(key.value, motion->current, sizeof key.value);
      key.time = plan.new_times[m];
      key.channel_mask = 0;
      AllocKeyHotSpots(&key, out);  // the message has been shown on failure
      new_index[m++] = out;
    } else {
      merged[out] = motion->keys[o];
      old_index[o++] = out;
    }
  }
  std::free(motion->keys);
  motion->keys = merged;
  motion->key_count = total;
  if (added > 0) motion->active_key = new_index[added - 1];

  const int32_t active = ActiveChannelOf(motion);
  for (int32_t i = 0; i < n; ++i) {
    if (!placed[i]) continue;
    const int32_t t = plan.target[i];
    QVKey& dst = merged[t >= 0 ? old_index[t] : new_index[-t - 1]];
    const QVKey& b = pasteBuffer.keys[i];
    if (CountKeyChannels(b) == 1) {
      RecordChannel(&dst, active, &b, std::countr_zero(b.channel_mask & QV_ALL_CHANNELS));
    } else {
      for (int c = 0; c < QV_CHANNELS; ++c) {
        if (b.channel_mask & (1u << c)) RecordChannel(&dst, c, &b, c);
      }
    }
  }
  UpdateKeys(motion);
  return n;
}

std::vector<int32_t> SelectedForEditing(const QVMotion* motion) {
  std::vector<int32_t> keys;
  for (int32_t k = 0; k < motion->key_count; ++k) {
    if (KeySelectedForEditing(motion, k)) keys.push_back(k);
  }
  return keys;
}

std::vector<int32_t> RangeKeys(const QVMotion* motion) {
  std::vector<int32_t> keys;
  for (int32_t k = 0; k < motion->key_count; ++k) {
    if (InRange(motion->keys[k])) keys.push_back(k);
  }
  return keys;
}

int32_t DeleteIndices(QVMotion* motion, const std::vector<int32_t>& indices) {
  std::vector<uint8_t> flagged(motion->key_count, 0);
  for (int32_t k : indices) flagged[k] = 1;
  return DeleteFlaggedKeys(motion, flagged.data());
}

}  // namespace

void ReleasePasteBuffer() {
  std::free(pasteBuffer.keys);
  pasteBuffer = {};
}

bool KeySelectedForEditing(const QVMotion* motion, int32_t index) {
  return index == motion->active_key ||
         CheckKeySelection(motion, index, ActiveChannelOf(motion)) != 0;
}

int32_t DeleteFlaggedKeys(QVMotion* motion, const uint8_t* flagged) {
  if (!HasKeys(motion)) return 0;
  const int32_t count = motion->key_count;
  int32_t removed = 0;
  for (int32_t k = 0; k < count; ++k) removed += flagged[k] ? 1 : 0;
  if (removed == 0) return 0;
  // Every key going: all but the first are removed and the first is reset, as deleting the
  // keys one by one from the last down would leave it.
  const bool all = removed == count;
  int32_t out = 0;
  for (int32_t k = 0; k < count; ++k) {
    QVKey& key = motion->keys[k];
    if (flagged[k] && !(all && k == 0)) {
      for (int c = 0; c < QV_CHANNELS; ++c) {
        if (key.channel_hotspots && key.channel_hotspots[c].selected) {
          iNum_Selected_Keys = std::max(iNum_Selected_Keys - 1, 0);
        }
      }
      FreeKeyHotSpots(&key);
      continue;
    }
    if (out != k) motion->keys[out] = key;
    ++out;
  }
  motion->key_count = out;
  VerifyActiveKey(motion, 0);
  if (auto* keys = static_cast<QVKey*>(QVRealloc(motion->keys, sizeof(QVKey) * out))) {
    motion->keys = keys;
  }                               // else the larger block stays in use; nothing is lost
  if (all) DeleteKey(motion, 0);  // resets the only key and rebuilds
  UpdateKeys(motion);
  return removed;
}

int32_t CopySelectedKeys(QVMotion* motion, int32_t mode) {
  if (!HasKeys(motion)) return 0;
  const uint32_t bit = ActiveBit(motion);
  std::vector<int32_t> sources;
  for (int32_t k = 0; k < motion->key_count; ++k) {
    if (KeySelectedForEditing(motion, k) && (Holds(motion->keys[k], bit) || !iHide_Excluded_Keys)) {
      sources.push_back(k);
    }
  }
  if (sources.empty()) {
    ShowInfo("There are no keys selected");
    return 0;
  }
  return FillBuffer(motion, sources, CopyMask(motion, mode));
}

int32_t CopyRangeKeys(QVMotion* motion, int32_t mode) {
  if (!HasKeys(motion)) return 0;
  const uint32_t bit = ActiveBit(motion);
  std::vector<int32_t> sources;
  for (int32_t k = 0; k < motion->key_count; ++k) {
    if (Holds(motion->keys[k], bit) && InRange(motion->keys[k])) sources.push_back(k);
  }
  if (sources.empty()) {
    ShowInfo("There are no keys within the range.", "Try moving the in and out locators.");
    return 0;
  }
  return FillBuffer(motion, sources, CopyMask(motion, mode));
}

int32_t CopyCurrentFrame(QVMotion* motion) {
  if (!motion) return 0;
  auto* keys = static_cast<QVKey*>(QVRealloc(pasteBuffer.keys, sizeof(QVKey)));
  if (!keys) {
    ShowOutOfMemory();
    return -1;
  }
  pasteBuffer.keys = keys;
  std::memset(keys, 0, sizeof(QVKey));
  std::memcpy(keys->value, motion->current, sizeof keys->value);
  keys->channel_mask = 0x1ff;
  keys->time = iCurrent;
  pasteBuffer.count = 1;
  WriteResult("   %d keys have been copied.", 1);
  return 1;
}

int32_t PasteKeys(QVMotion* motion) {
  if (!HasKeys(motion)) return 0;
  ClearChannelSelection(motion, ActiveChannelOf(motion));
  const int32_t pasted = PasteAt(motion, iCurrent, 1.0);
  WriteResult("   %d keys have been pasted.", pasted);
  return pasted;
}

int32_t PasteRangeKeys(QVMotion* motion, int32_t mode) {
  if (!HasKeys(motion)) return 0;
  if (pasteBuffer.count <= 0) {
    ShowInfo("The paste buffer is empty.", "You must Copy Range before pasting");
    return 0;
  }
  double scale = 1.0;
  if (mode == kEditWholeKeys) {
    const double span = pasteBuffer.keys[pasteBuffer.count - 1].time - pasteBuffer.keys[0].time;
    if (span > 0.0) scale = (static_cast<double>(iOut) - iIn) / span;
    // An empty or reversed range gives no scale to stretch to.
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
  }
  const int32_t pasted = PasteAt(motion, iIn, scale);
  WriteResult("   %d keys have been pasted.", pasted);
  return pasted;
}

int32_t DeleteSelectedKeys(QVMotion* motion, int32_t mode) {
  if (!HasKeys(motion)) return 0;
  std::vector<int32_t> keys = SelectedForEditing(motion);
  if (mode != kEditWholeKeys) {
    ChangeMasks(motion, mode, keys);
    return 0;
  }
  const int32_t deleted = DeleteIndices(motion, keys);
  WriteResult("   %d keys have been deleted.", deleted);
  return deleted;
}

int32_t DeleteRangeKeys(QVMotion* motion, int32_t mode) {
  if (!HasKeys(motion)) return 0;
  std::vector<int32_t> keys = RangeKeys(motion);
  if (mode != kEditWholeKeys) {
    ChangeMasks(motion, mode, keys);
    return 0;
  }
  if (keys.empty()) {
    ShowInfo("No keys were deleted.", "There are no keys within the in and out locators");
    return 0;
  }
  const int32_t deleted = DeleteIndices(motion, keys);
  WriteResult("   %d keys have been deleted.", deleted);
  return deleted;
}

int32_t CutSelectedKeys(QVMotion* motion, int32_t mode) {
  if (!HasKeys(motion)) return 0;
  const int32_t count = static_cast<int32_t>(SelectedForEditing(motion).size());
  if (count == 0) {
    ShowInfo("No keys were cut.", "There are no keys selected");
    return 0;
  }
  if (CopySelectedKeys(motion, mode) < 0) return 0;
  DeleteSelectedKeys(motion, mode);
  WriteResult("   %d keys have been cut.", count);
  return count;
}

int32_t CutRangeKeys(QVMotion* motion, int32_t mode) {
  if (!HasKeys(motion)) return 0;
  const uint32_t bit = ActiveBit(motion);
  int32_t count = 0;
  for (int32_t k = 0; k < motion->key_count; ++k) {
    const QVKey& key = motion->keys[k];
    if ((Holds(key, bit) || !iHide_Excluded_Keys) && InRange(key)) ++count;
  }
  if (count == 0) {
    ShowInfo("No keys were cut.", "There are no keys within the in and out locators");
    return 0;
  }
  if (CopyRangeKeys(motion, mode) < 0) return 0;
  DeleteRangeKeys(motion, mode);
  WriteResult("   %d keys have been cut.", count);
  return count;
}

bool CutOrMoveKey(QVMotion* motion, int32_t index, bool move) {
  if (!HasKeys(motion) || motion->key_count < 2 || index <= 0 || index >= motion->key_count) {
    return false;
  }
  if (!move) {
    if (FillBuffer(motion, {index}, ActiveBit(motion)) < 0) return false;
    DeleteKey(motion, index);
    return true;
  }
  const QVKey& source = motion->keys[index];
  if (!(std::fabs(source.time) < 2147483648.0) || std::trunc(source.time) == iCurrent) {
    return false;
  }
  // The key itself may lie within 0.01 of the current frame: then it is already there.
  const int32_t found = IsKeyTime(motion, iCurrent);
  if (found == index + 1) return false;
  const QVKey contents = source;
  const int32_t created = CreateKey(motion, iCurrent, 1);
  if (created < 0) return false;
  const int32_t target = created == 0 ? motion->active_key : created - 1;
  // A key already at the current frame takes the moved key's contents too, so none is lost.
  RecordKey(&motion->keys[target], &contents);
  // "Copy of " and as much of the source's label as the label holds.
  char* label = motion->keys[target].label;
  const std::string text =
      std::string("Copy of ") +
      std::string(contents.label, strnlen(contents.label, sizeof contents.label));
  const size_t n = std::min(text.size(), sizeof motion->keys[target].label - 1);
  std::memcpy(label, text.data(), n);
  label[n] = '\0';
  const int32_t source_now = (created == 0 && target <= index) ? index + 1 : index;
  DeleteKey(motion, source_now);
  return true;
}
