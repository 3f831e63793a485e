#include "anim/update_flags.h"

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
  flags = (flags | mask.own) & ~mask.clear;
  // SetDependantsBits adds the 0x00c that goes with 0x002.
  SetDependantsBits(obj, mask.descendants);
}

void SetDependantsBits(QVObject* obj, uint32_t bits) noexcept {
  if (!obj || bits == 0) return;
  if (bits & kStaleWorldMatrix) bits |= kStaleDerivedFromWorld;
  ForEachDescendant(obj, [bits](QVObject* d) { d->motion.update_flags |= bits; });
}

void ClearDependantsBits(QVObject* obj, uint32_t bits) noexcept {
  if (!obj || bits == 0) return;
  ForEachDescendant(obj, [bits](QVObject* d) { d->motion.update_flags &= ~bits; });
}
