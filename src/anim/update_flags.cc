#include "anim/update_flags.h"

#include <new>

namespace {

// What the open batch remembers (null while none is open or it is paused): per object, the bits
// it has received from SetDependantsBits, which its whole subtree has received as well.
std::unordered_map<const QVObject*, uint32_t>* batch_received = nullptr;

// SetDependantsBits in an open batch: an object that has received all the bits before is
// passed over with its subtree.
void MarkBelowOnce(QVObject* root, uint32_t bits,
                   std::unordered_map<const QVObject*, uint32_t>& received) {
  QVObject* node = root->first_child;
  while (node) {
    uint32_t& got = received[node];
    const bool enter = (got & bits) != bits;
    if (enter) {
      node->motion.update_flags |= bits;
      got |= bits;
      if (node->first_child) {
        node = node->first_child;
        continue;
      }
    }
    while (node != root && !node->next_sibling) node = node->parent;
    node = node == root ? nullptr : node->next_sibling;
  }
}

}  // namespace

SubtreeMarkBatch::SubtreeMarkBatch() noexcept {
  if (batch_received) return;
  batch_received = &received_;
  open_ = true;
}

SubtreeMarkBatch::~SubtreeMarkBatch() {
  if (open_ && batch_received == &received_) batch_received = nullptr;
}

SubtreeMarkPause::SubtreeMarkPause() noexcept : paused_(batch_received) {
  if (paused_) paused_->clear();
  batch_received = nullptr;
}

SubtreeMarkPause::~SubtreeMarkPause() {
  if (paused_) paused_->clear();
  batch_received = paused_;
}

void ForgetSubtreeMarks() noexcept {
  if (batch_received) batch_received->clear();
}

ChangeMask SelectorChangeMask(int32_t which, MarkSource source) {
  if (which >= 0 && which <= 2) return kPositionChange;
  if (which >= 3 && which <= 8) return kRotationScaleChange;
  if (which >= 9 && which <= 11) return kPivotChannelChange;
  switch (which) {
    case kSelectPosition:
      return kPositionChange;
    case kSelectRotation:
    case kSelectScale:
      return kRotationScaleChange;
    case kSelectPivot:
      return source == MarkSource::kSetChannels ? kPivotGroupSetChannels
                                                : kPivotGroupSetUpdateFlags;
    case kSelectPosRotScale:
    case kSelectAll:
    case kSelectAllChannels:
      return kAllRotationScaleChange | kPositionChange;
    case kSelectWorldPosition:
      return kWorldPositionWrite;
    default:
      return {};
  }
}

void SetUpdateFlags(QVObject* obj, int32_t which) noexcept {
  if (!obj) return;
  const ChangeMask mask = WithDerivedBits(SelectorChangeMask(which, MarkSource::kSetUpdateFlags));
  uint32_t& flags = obj->motion.update_flags;
  if (mask.clear) ForgetSubtreeMarks();
  flags = (flags | mask.own) & ~mask.clear;
  // SetDependantsBits adds the 0x00c that goes with 0x002.
  SetDependantsBits(obj, mask.descendants);
}

void SetDependantsBits(QVObject* obj, uint32_t bits) noexcept {
  if (!obj || bits == 0) return;
  if (bits & kStaleWorldMatrix) bits |= kStaleDerivedFromWorld;
  if (batch_received) {
    try {
      MarkBelowOnce(obj, bits, *batch_received);
      return;
    } catch (const std::bad_alloc&) {
      batch_received->clear();  // no room to remember: every descendant is marked below
    }
  }
  ForEachDescendant(obj, [bits](QVObject* d) { d->motion.update_flags |= bits; });
}

void ClearDependantsBits(QVObject* obj, uint32_t bits) noexcept {
  if (!obj || bits == 0) return;
  ForgetSubtreeMarks();
  ForEachDescendant(obj, [bits](QVObject* d) { d->motion.update_flags &= ~bits; });
}
