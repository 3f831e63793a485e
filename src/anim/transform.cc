/*
 * Keeps each object's derived placement (local matrix, world matrix, filtered world matrix, world
 * rotation, world position) as caches that bits in motion.update_flags mark as stale, and rebuilds
 * them only when asked. Setters write the current channels or a cached matrix only when the bits
 * differ; FinishChange then marks the object and either marks its descendants or recomputes them
 * at once. Getters test the stale bit, run the matching Update function and copy the cache out.
 * World values depend on the parent's, so the Update functions first bring stale ancestors up to
 * date, top down. Values at any time other than dAnim_Clock are evaluated from the keys and never
 * touch the caches.
 */
#include "anim/transform.h"

#include <cstring>
#include <new>
#include <vector>

#include "anim/interpolation.h"
#include "anim/matrix.h"
#include "anim/motion_at_time.h"
#include "anim/rotation.h"
#include "anim/update_flags.h"
#include "core/globals.h"
#include "tovarin/instance.h"
#include "tovarin/module.h"

namespace {

uint32_t& Flags(QVObject* obj) { return obj->motion.update_flags; }

void Copy3x3(QVMatrix dst, const QVMatrix src) {
  for (int r = 0; r < 3; ++r) {
    dst[r][0] = src[r][0];
    dst[r][1] = src[r][1];
    dst[r][2] = src[r][2];
  }
}

// Brings the unbroken run of ancestors above obj whose `bit` is set up to date, top down, so
// that each recomputation finds its parent fresh. Doing it in a loop rather than by recursion
// from the child keeps a 10,000-deep chain off the stack.
template <typename Recompute>
void RefreshStaleAncestors(QVObject* obj, uint32_t bit, std::vector<QVObject*>& chain,
                           Recompute recompute) {
  // Only ancestors whose bit is set in an unbroken run count: the walk stops at the first fresh
  // ancestor, because that ancestor's own world value already reflects everything above it.
  QVObject* top = obj->parent;
  if (!top || !(Flags(top) & bit)) return;
  chain.clear();
  try {
    for (QVObject* a = top; a && (Flags(a) & bit); a = a->parent) chain.push_back(a);
  } catch (const std::bad_alloc&) {
    // No room for the list: find the topmost stale ancestor afresh each time instead.
    for (;;) {
      QVObject* topmost = nullptr;
      for (QVObject* a = obj->parent; a && (Flags(a) & bit); a = a->parent) topmost = a;
      if (!topmost) return;
      recompute(topmost);
    }
  }
  // The chain was collected child first, so walking it in reverse recomputes the topmost ancestor
  // first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) recompute(*it);
}

// Recomputes one object's world matrix as local × parent world. The caller must already have
// refreshed the parent. The check on the parent only guards the case where that was skipped, so
// calls coming from the refreshed chain do not recurse.
void RecomputeWorldMatrixHere(QVObject* obj) {
  QVMotion& m = obj->motion;
  m.update_flags |= 0x06c;
  if (m.update_flags & kStaleLocalMatrix) UpdateLocalMatrix(obj);
  if (QVObject* parent = obj->parent) {
    if (Flags(parent) & kStaleWorldMatrix) UpdateWorldMatrix(parent);
    MultMatrix(m.world_matrix, m.local_matrix, parent->motion.world_matrix, 0);
  } else {
    Copy3x3(m.world_matrix, m.local_matrix);
  }
  ForgetSubtreeMarks();
  // The stale bit is cleared last, after the OR at the top, so it ends up clear whatever that OR
  // set.
  m.update_flags &= ~kStaleWorldMatrix;
}

// Example: parent at world (10, 0, 0) with pivot (1, 0, 0) and an identity world matrix, child
// position (3, 0, 0). from_pivot is (2, 0, 0), which is turned to (2, 0, 0) and then moved to the
// world position (12, 0, 0).
void RecomputeWorldPosHere(QVObject* obj) {
  QVMotion& m = obj->motion;
  m.update_flags |= 0x0a0;
  double p[3] = {m.current[0], m.current[1], m.current[2]};
  if (QVObject* parent = obj->parent) {
    QVMotion& pm = parent->motion;
    if (pm.update_flags & kStaleWorldMatrix) UpdateWorldMatrix(parent);
    // Measured from the parent's pivot, turned and scaled by the parent, then carried to the
    // parent's place.
    const double from_pivot[3] = {p[0] - pm.current[9], p[1] - pm.current[10],
                                  p[2] - pm.current[11]};
    TransformPoint(pm.world_matrix, p, from_pivot, 0);
    // The parent's world position is refreshed separately from its matrix, because the two have
    // their own stale bits.
    if (pm.update_flags & kStaleWorldPosition) UpdateWorldPos(parent);
    p[0] += pm.world_position[0];
    p[1] += pm.world_position[1];
    p[2] += pm.world_position[2];
  }
  m.world_position[0] = p[0];
  m.world_position[1] = p[1];
  m.world_position[2] = p[2];
  ForgetSubtreeMarks();
  m.update_flags &= ~kStaleWorldPosition;
}

// Writes count values over dst when they differ bit for bit; true when anything was written.
bool WriteIfChanged(double* dst, const double* src, int count) {
  // The comparison is on bits, so −0.0 over 0.0 counts as a change, and a NaN over the same NaN
  // does not.
  const size_t bytes = static_cast<size_t>(count) * sizeof(double);
  if (std::memcmp(dst, src, bytes) == 0) return false;
  std::memmove(dst, src, bytes);
  return true;
}

enum class Setter { kChannels, kPosition, kRotation, kMatrix };

// What happens after a setter has changed something: mark (or recompute) the object, then mark
// (or recompute) its descendants.
void FinishChange(QVObject* obj, ChangeMask mask, Setter setter, int32_t update_now,
                  int32_t no_propagate) {
  // The object's own bits, the bits to clear and the descendants' bits all come from the widened
  // mask; none of the later steps uses the caller's mask directly.
  mask = WithDerivedBits(mask);
  uint32_t& flags = Flags(obj);
  // SetChannels with update_now recomputes instead of storing; the other setters always store.
  if (setter != Setter::kChannels || !update_now) flags |= mask.own;
  if (mask.clear) ForgetSubtreeMarks();
  flags &= ~mask.clear;

  if (update_now) {
    switch (setter) {
      case Setter::kChannels:
      case Setter::kRotation:
        if (mask.own & kStaleLocalMatrix) UpdateLocalMatrix(obj);
        if (mask.own & kStaleWorldMatrix) UpdateWorldMatrix(obj);
        if (mask.own & kStaleWorldPosition) UpdateWorldPos(obj);
        if (setter == Setter::kRotation && (mask.own & kStaleFilteredMatrix)) {
          UpdateFilteredWorldMatrix(obj);
        }
        break;
      case Setter::kPosition:
        UpdateWorldPos(obj);
        break;
      case Setter::kMatrix:
        // Unlike the other setters, this one consults the stored flags. For a world-matrix write,
        // the bits that WithDerivedBits clears may already cover kStaleWorldMatrix, in which case
        // nothing is recomputed and the written matrix stays as given.
        if (flags & kStaleWorldMatrix) UpdateWorldMatrix(obj);
        break;
    }
  }

  // By default descendants are only marked, and their next getter call rebuilds them lazily.
  if (!no_propagate) {
    SetDependantsBits(obj, mask.descendants);
    return;
  }
  // Recompute the descendants now, parents before children, instead of marking them.
  if (mask.descendants & kStaleWorldMatrix) {
    // A new world matrix leaves each descendant's filtered matrix out of date as well, so that bit
    // is set before the recomputation.
    ForEachDescendant(obj, [](QVObject* d) {
      Flags(d) |= kStaleFilteredMatrix;
      UpdateWorldMatrix(d);
    });
  }
  if (mask.descendants & kStaleWorldPosition) {
    ForEachDescendant(obj, [](QVObject* d) { UpdateWorldPos(d); });
  }
}

// Null when the object has no modules, and also when its modules have no effect bound.
const QVEffect* BoundEffect(const QVObject* obj) {
  return obj->modules ? obj->modules->effect : nullptr;
}

// The update-flag value an effect module records for the objects it drives: the module's own
// word that follows its event masks.
uint32_t EffectFlagValue(const QVEffect* effect) { return effect->own_word_b; }

}  // namespace

// ---- Recomputations ---------------------------------------------------------------------------

void UpdateLocalMatrix(QVObject* obj) noexcept {
  if (!obj) return;
  QVMotion& m = obj->motion;
  m.update_flags |= 0x06c;
  // The local matrix comes from position, rotation and scale. The pivot (channels 9-11) is applied
  // separately, in the world-position step.
  CreateObjectMatrix(m.local_matrix, m.current, 0);  // channels 0-8; no translation kept
  ForgetSubtreeMarks();
  m.update_flags &= ~kStaleLocalMatrix;
}

void UpdateWorldMatrix(QVObject* obj) noexcept {
  if (!obj) return;
  // The vector is static so that its storage is reused across calls. Nested calls do not reach it,
  // because ancestors are already fresh when RecomputeWorldMatrixHere checks its parent.
  static std::vector<QVObject*> chain;
  RefreshStaleAncestors(obj, kStaleWorldMatrix, chain, RecomputeWorldMatrixHere);
  RecomputeWorldMatrixHere(obj);
}

void UpdateFilteredWorldMatrix(QVObject* obj) noexcept {
  if (!obj) return;
  QVMotion& m = obj->motion;
  if (m.update_flags & kStaleWorldMatrix) UpdateWorldMatrix(obj);
  FilterObjectMatrix(m.filtered_world_matrix, m.world_matrix, 0);
  ForgetSubtreeMarks();
  m.update_flags &= ~kStaleFilteredMatrix;
}

// The world rotation is read from the filtered world matrix, so the angles ignore scale.
void UpdateWorldRotation(QVObject* obj) noexcept {
  if (!obj) return;
  QVMotion& m = obj->motion;
  if (m.update_flags & kStaleWorldMatrix) UpdateWorldMatrix(obj);
  QVMatrix filtered;
  FilterObjectMatrix(filtered, m.world_matrix, 0);
  GetHPBFromMatrix(filtered, &m.world[3]);
  ForgetSubtreeMarks();
  m.update_flags &= ~kStaleWorldRotation;
}

void UpdateWorldPos(QVObject* obj) noexcept {
  if (!obj) return;
  static std::vector<QVObject*> chain;
  RefreshStaleAncestors(obj, kStaleWorldPosition, chain, RecomputeWorldPosHere);
  RecomputeWorldPosHere(obj);
}

// ---- Cached getters ---------------------------------------------------------------------------

void GetLocalMatrix(QVObject* obj, QVMatrix out) noexcept {
  if (!obj) return;
  if (Flags(obj) & kStaleLocalMatrix) UpdateLocalMatrix(obj);
  Copy3x3(out, obj->motion.local_matrix);
}

void GetWorldMatrix(QVObject* obj, QVMatrix out) noexcept {
  if (!obj) return;
  if (Flags(obj) & kStaleWorldMatrix) UpdateWorldMatrix(obj);
  Copy3x3(out, obj->motion.world_matrix);
}

void GetFilteredWorldMatrix(QVObject* obj, QVMatrix out) noexcept {
  if (!obj) return;
  if (Flags(obj) & kStaleFilteredMatrix) UpdateFilteredWorldMatrix(obj);
  Copy3x3(out, obj->motion.filtered_world_matrix);
}

void GetWorldPos(QVObject* obj, double out[3]) noexcept {
  if (!obj) return;
  if (Flags(obj) & kStaleWorldPosition) UpdateWorldPos(obj);
  std::memcpy(out, obj->motion.world_position, 3 * sizeof(double));
}

void GetWorldRotation(QVObject* obj, double out[3]) noexcept {
  if (!obj) return;
  if (Flags(obj) & kStaleWorldRotation) UpdateWorldRotation(obj);
  std::memcpy(out, &obj->motion.world[3], 3 * sizeof(double));
}

// ---- Values at a time -------------------------------------------------------------------------

void GetWorldPosTime(QVObject* obj, double time, double out[3]) noexcept {
  if (!obj) return;
  double channels[12];
  // Every level is evaluated from keys at `time`; no cached world value is read, so the result
  // does not depend on what is stale.
  ChannelsAtTime(obj, time, channels);
  double p[3] = {channels[0], channels[1], channels[2]};
  // Each ancestor's local matrix at `time` turns the point in turn, which composes the same
  // product that the world matrix caches at the current time.
  for (QVObject* a = obj->parent; a; a = a->parent) {
    ChannelsAtTime(a, time, channels);
    QVMatrix local;
    CreateObjectMatrix(local, channels, 0);
    const double from_pivot[3] = {p[0] - channels[9], p[1] - channels[10],
                                  p[2] - channels[11]};
    TransformPoint(local, p, from_pivot, 0);
    p[0] += channels[0];
    p[1] += channels[1];
    p[2] += channels[2];
  }
  std::memcpy(out, p, sizeof p);
}

void GetMatrix(QVObject* obj, int32_t which, double time, QVMatrix out) noexcept {
  if (!obj) return;
  // dAnim_Clock selects the cached current values. An unknown `which` leaves out untouched on both
  // paths.
  if (time == dAnim_Clock) {
    switch (which) {
      case kSelectLocalMatrix:
        GetLocalMatrix(obj, out);
        break;
      case kSelectWorldMatrix:
        GetWorldMatrix(obj, out);
        break;
      case kSelectFilteredWorldMatrix:
        GetFilteredWorldMatrix(obj, out);
        break;
      default:
        break;
    }
    return;
  }
  QVMatrix m;
  switch (which) {
    case kSelectLocalMatrix:
      LocalMatrixAtTime(obj, time, m);
      break;
    case kSelectWorldMatrix:
      WorldMatrixAtTime(obj, time, m);
      break;
    case kSelectFilteredWorldMatrix:
      WorldMatrixAtTime(obj, time, m);
      FilterObjectMatrix(m, m, 0);
      break;
    default:
      return;
  }
  Copy3x3(out, m);
}

void GetChannels(QVObject* obj, int32_t which, double time, double* out) noexcept {
  if (!obj || !out) return;
  const double* current = obj->motion.current;
  if (time == dAnim_Clock) {
    if (which >= 0 && which <= 11) {
      out[0] = current[which];
      return;
    }
    switch (which) {
      case kSelectPosition:
      case kSelectRotation:
      case kSelectScale:
      case kSelectPivot:
        // The offset 3 × (which − kSelectPosition) treats the four group selectors as consecutive.
        // For example, the third selector (scale) reads channels 6-8.
        std::memcpy(out, current + 3 * (which - kSelectPosition), 3 * sizeof(double));
        break;
      case kSelectPosRotScale:
        std::memcpy(out, current, 9 * sizeof(double));
        break;
      case kSelectAll:
      case kSelectAllChannels:
        std::memcpy(out, current, 12 * sizeof(double));
        break;
      case kSelectWorldPosition:
        GetWorldPos(obj, out);
        break;
      case kSelectWorldRotation:
        GetWorldRotation(obj, out);
        break;
      default:
        break;  // 12-14 (world coordinates) only exist at other times
    }
    return;
  }

  if (which >= 0 && which <= 11) {
    out[0] = EvaluateChannel(&obj->motion, which, time);
    return;
  }
  double values[12];
  switch (which) {
    case kSelectWorldX:
    case kSelectWorldX + 1:
    case kSelectWorldX + 2:
      GetWorldPosTime(obj, time, values);
      out[0] = values[which - kSelectWorldX];
      break;
    case kSelectPosition:
    case kSelectRotation:
    case kSelectScale:
      EvaluateChannelGroup(&obj->motion, 3 * (which - kSelectPosition), time, out);
      break;
    case kSelectPosRotScale:
      // Nine values, as at the current time: the caller's array need hold no more.
      ChannelsAtTime(obj, time, values);
      std::memcpy(out, values, 9 * sizeof(double));
      break;
    case kSelectAll:
    case kSelectAllChannels:
      // ChannelsAtTime writes 12 values directly, so for these selectors out must hold 12.
      ChannelsAtTime(obj, time, out);
      break;
    case kSelectWorldPosition:
      GetWorldPosTime(obj, time, out);
      break;
    case kSelectWorldRotation: {
      QVMatrix m;
      WorldMatrixAtTime(obj, time, m);
      FilterObjectMatrix(m, m, 0);
      GetHPBFromMatrix(m, out);
      break;
    }
    default:
      break;  // 18 (pivot) is not offered at other times
  }
}

// ---- Setters ----------------------------------------------------------------------------------

void SetChannels(QVObject* obj, int32_t which, const double* values, int32_t update_now,
                 int32_t no_propagate) noexcept {
  if (!obj || !values) return;
  double* current = obj->motion.current;
  ChangeMask mask;
  // Each group is compared and written separately, and only groups that differed add their part of
  // the change mask.
  auto apply = [&](int first, int count, const double* src, ChangeMask part) {
    if (WriteIfChanged(current + first, src, count)) mask = mask | part;
  };
  if (which >= 0 && which <= 11) {
    apply(which, 1, values, SelectorChangeMask(which, MarkSource::kSetChannels));
  } else {
    switch (which) {
      case kSelectPosition:
        apply(0, 3, values, kPositionChange);
        break;
      case kSelectRotation:
      case kSelectScale:
        apply(3 * (which - kSelectPosition), 3, values, kRotationScaleChange);
        break;
      case kSelectPivot:
        apply(9, 3, values, kPivotGroupSetChannels);
        break;
      case kSelectPosRotScale:
        apply(3, 6, values + 3, kAllRotationScaleChange);
        apply(0, 3, values, kPositionChange);
        break;
      case kSelectAll:
      case kSelectAllChannels:
        apply(3, 9, values + 3, kAllRotationScaleChange);
        apply(0, 3, values, kPositionChange);
        break;
      case kSelectWorldPosition:
        // This writes the cached world position directly instead of a channel; no channel changes.
        if (WriteIfChanged(obj->motion.world_position, values, 3)) mask = kWorldPositionWrite;
        break;
      default:
        return;
    }
  }
  // Zero when every written group matched bit for bit, so an unchanged set marks nothing and
  // propagates nothing.
  if (mask.own == 0) return;  // nothing differed
  FinishChange(obj, mask, Setter::kChannels, update_now, no_propagate);
  // Once the change is finished, the linked object's flags are reset to the value of its bound
  // effect, if it has one.
  if (obj->linked_object) RefreshFlagsFromEffect(obj->linked_object);
}

// Like SetChannels with all 12 channels, but obj must be non-null, the object is only marked, and
// nothing is propagated. The descendants' bits are returned so that the caller can apply them.
uint32_t SetAllChannelsOwingDescendants(QVObject* obj, const double values[QV_CHANNELS]) noexcept {
  double* current = obj->motion.current;
  ChangeMask mask;
  if (WriteIfChanged(current + 3, values + 3, 9)) mask = mask | kAllRotationScaleChange;
  if (WriteIfChanged(current, values, 3)) mask = mask | kPositionChange;
  if (mask.own == 0) return 0;
  mask = WithDerivedBits(mask);
  uint32_t& flags = Flags(obj);
  flags = (flags | mask.own) & ~mask.clear;
  if (obj->linked_object) RefreshFlagsFromEffect(obj->linked_object);
  return mask.descendants;
}

QVObject* SetPosition(QVObject* obj, const double pos[3], int32_t update_now,
                      int32_t no_propagate) noexcept {
  if (!obj || !pos) return obj;
  // Writing the same bits again returns without marking anything, so ParentObject, which sets
  // unchanged values, causes no update.
  if (WriteIfChanged(obj->motion.current, pos, 3)) {
    FinishChange(obj, kSetPositionChange, Setter::kPosition, update_now, no_propagate);
  }
  return obj;
}

QVObject* SetRotation(QVObject* obj, const double hpb[3], int32_t update_now,
                      int32_t no_propagate) noexcept {
  if (!obj || !hpb) return obj;
  if (WriteIfChanged(obj->motion.current + 3, hpb, 3)) {
    FinishChange(obj, kSetRotationChange, Setter::kRotation, update_now, no_propagate);
  }
  return obj;
}

void SetMatrix(QVObject* obj, int32_t which, const QVMatrix m, int32_t update_now,
               int32_t no_propagate) noexcept {
  if (!obj || !m) return;
  switch (which) {
    case kSelectLocalMatrix:
      // The cache is written directly and is not compared first, so every call marks the object.
      // The channels are left as they were, and a later channel change rebuilds over this matrix.
      Copy3x3(obj->motion.local_matrix, m);
      FinishChange(obj, kSetLocalMatrixChange, Setter::kMatrix, update_now, no_propagate);
      break;
    case kSelectWorldMatrix:
      Copy3x3(obj->motion.world_matrix, m);
      FinishChange(obj, kSetWorldMatrixChange, Setter::kMatrix, update_now, no_propagate);
      break;
    default:
      break;
  }
}

int RefreshFlagsFromEffect(QVObject* obj) {
  if (!obj) return 0;
  const QVEffect* effect = BoundEffect(obj);
  if (!effect) return 0;
  ForgetSubtreeMarks();
  // The whole flag word is replaced rather than ORed into. The return value is 1 when an effect
  // was found and 0 when there is no object or no effect.
  obj->motion.update_flags = EffectFlagValue(effect);
  return 1;
}
