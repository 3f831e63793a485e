// The update-flag word of an object: which cached transforms are stale, and which changes the
// frame evaluation and inverse kinematics still have to consume. Writers mark the object and its
// descendants; readers recompute what their bit says is stale.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "tovarin/object.h"
#include "tovarin/types.h"

// Bits of the update-flag word (motion.update_flags).
enum : uint32_t {
  kStaleLocalMatrix = 0x001,     // cleared by UpdateLocalMatrix
  kStaleWorldMatrix = 0x002,     // cleared by UpdateWorldMatrix
  kStaleFilteredMatrix = 0x004,  // cleared by UpdateFilteredWorldMatrix
  kStaleWorldRotation = 0x008,   // cleared by UpdateWorldRotation
  kStaleWorldPosition = 0x010,   // cleared by UpdateWorldPos
  kChangedAny = 0x020,           // every change and every recompute
  kChangedOrientation = 0x040,   // consumed by the frame's output pass
  kChangedPosition = 0x080,      // consumed by the frame's output pass
  kFullPointTransform = 0x100,   // geometry points need the full transform; never cleared
  kChangedInherited = 0x200,     // passed to descendants; consumed by inverse kinematics
  kChangedOwn = 0x400,           // a direct change of this object
};

// A world matrix going stale takes the filtered matrix and the world rotation with it.
constexpr uint32_t kStaleDerivedFromWorld = kStaleFilteredMatrix | kStaleWorldRotation;

// Channel selectors (the `which` argument of the channel getters and setters).
enum : int32_t {
  kSelectWorldX = 12,  // 12-14: one world coordinate, only at a time other than the current one
  kSelectPosition = 15,
  kSelectRotation = 16,
  kSelectScale = 17,
  kSelectPivot = 18,
  kSelectPosRotScale = 19,  // nine values
  kSelectAll = 20,          // twelve values; kSelectAllChannels means the same
  kSelectWorldPosition = 21,
  kSelectWorldRotation = 22,
  kSelectLocalMatrix = 27,
  kSelectWorldMatrix = 28,
  kSelectFilteredWorldMatrix = 29,
  kSelectAllChannels = 0xfff,
};

// What a change marks: own bits go into the object's word, descendant bits into every
// descendant's; `clear` is taken out of the object's word.
struct ChangeMask {
  uint32_t own = 0;
  uint32_t descendants = 0;
  uint32_t clear = 0;
};

inline ChangeMask operator|(ChangeMask a, ChangeMask b) {
  return {a.own | b.own, a.descendants | b.descendants, a.clear | b.clear};
}

// Masks of the setters. The 0x00c that accompanies 0x001 (own) or 0x002 (descendants) is added
// by WithDerivedBits, not here.
constexpr ChangeMask kPositionChange{0x6b0, 0x2b0, 0};
constexpr ChangeMask kRotationScaleChange{0x673, 0x272, 0};
constexpr ChangeMask kPivotChannelChange{0x670, 0x272, 0};
constexpr ChangeMask kPivotGroupSetChannels{0x670, 0x270, 0};
constexpr ChangeMask kPivotGroupSetUpdateFlags{0x660, 0x270, 0};
constexpr ChangeMask kAllRotationScaleChange{0x663, 0x272, 0};
constexpr ChangeMask kWorldPositionWrite{0x6a0, 0x2b0, kStaleWorldPosition};
constexpr ChangeMask kSetRotationChange{0x66f, 0x27e, 0};
constexpr ChangeMask kSetPositionChange{0x6b0, 0x2b0, 0};
constexpr ChangeMask kSetLocalMatrixChange{0x26e, 0x27e, kStaleLocalMatrix};
constexpr ChangeMask kSetWorldMatrixChange{0x26c, 0x27e, kStaleWorldMatrix};

// Adds 0x00c to own bits holding 0x001 and to descendant bits holding 0x002.
inline ChangeMask WithDerivedBits(ChangeMask mask) {
  if (mask.own & kStaleLocalMatrix) mask.own |= kStaleDerivedFromWorld;
  if (mask.descendants & kStaleWorldMatrix) mask.descendants |= kStaleDerivedFromWorld;
  return mask;
}

// Who marks: SetChannels and SetUpdateFlags differ only for the pivot group.
enum class MarkSource { kSetChannels, kSetUpdateFlags };

// The mask of a whole selector, as SetUpdateFlags applies it (all parts of a combined group);
// zero for selectors that mark nothing.
ChangeMask SelectorChangeMask(int32_t which, MarkSource source);

// Marks obj as if the selected channels had changed, without writing values, and passes the
// descendant bits on with SetDependantsBits.
QV_EXTERN_C void SetUpdateFlags(QVObject* obj, int32_t which) noexcept;
// ORs bits (with 0x00c added when they hold 0x002) into every descendant of obj, children in
// sibling order, depth first. obj itself is not marked.
QV_EXTERN_C void SetDependantsBits(QVObject* obj, uint32_t bits) noexcept;
// Clears bits in every descendant of obj, in the same order.
QV_EXTERN_C void ClearDependantsBits(QVObject* obj, uint32_t bits) noexcept;

// While a batch is open, SetDependantsBits remembers the bits each descendant has received from
// it and does not descend again below an object that has received them all before: its whole
// subtree has them too. So the objects of an N-deep chain, changed one after the other from the
// top, mark the chain in N steps instead of N²/2, and every flag word ends as without the batch.
// What is remembered holds only while no bit is taken out of a word and the hierarchy stays as
// it is: every recomputation and overwrite of a word forgets it (ForgetSubtreeMarks), and module
// code runs with the batch paused (SubtreeMarkPause). Batches do not nest: an inner one is idle.
class SubtreeMarkBatch {
 public:
  SubtreeMarkBatch() noexcept;
  ~SubtreeMarkBatch();
  SubtreeMarkBatch(const SubtreeMarkBatch&) = delete;
  SubtreeMarkBatch& operator=(const SubtreeMarkBatch&) = delete;

 private:
  std::unordered_map<const QVObject*, uint32_t> received_;
  bool open_ = false;
};

// Marks go to every descendant again until the pause ends; afterwards the open batch starts
// afresh (module code may have changed words or the hierarchy).
class SubtreeMarkPause {
 public:
  SubtreeMarkPause() noexcept;
  ~SubtreeMarkPause();
  SubtreeMarkPause(const SubtreeMarkPause&) = delete;
  SubtreeMarkPause& operator=(const SubtreeMarkPause&) = delete;

 private:
  std::unordered_map<const QVObject*, uint32_t>* paused_;
};

// Bits are about to be taken out of a flag word: the open batch forgets what it knew.
void ForgetSubtreeMarks() noexcept;

// Visits every descendant of root (not root itself) depth first, children in sibling order,
// without recursion: a 10,000-deep chain costs no stack.
template <typename Visit>
void ForEachDescendant(QVObject* root, Visit visit) {
  QVObject* node = root->first_child;
  while (node) {
    QVObject* const visited = node;
    visit(visited);
    if (visited->first_child) {
      node = visited->first_child;
      continue;
    }
    // Climb until a next sibling is found, stopping at root.
    node = visited;
    while (node != root && !node->next_sibling) node = node->parent;
    node = node == root ? nullptr : node->next_sibling;
  }
}
