// The dependency pass of a frame: before the motions are evaluated, changes are carried along
// linked objects, dependents and end-effector goals into the update-flag words of the objects
// they affect, so that the later passes see everything that has to move.
#pragma once

#include <cstdint>

#include "tovarin/object.h"

// Per-frame marks in eval_flags; they live only within one dependency pass.
enum : uint8_t {
  kEvalKeepOutOfCatchUp = 0x07,  // 0x01, 0x04 and the lock 0x02: no catch-up step
  kEvalLinkedDone = 0x10,
  kEvalLinkDone = 0x20,
  kEvalGoalDone = 0x40,
  kEvalReapplied = 0x80,  // frame values re-applied once this pass
  kEvalFrameMarks = 0xf0,
};

// Runs the dependency pass with change mask `mask` (0xdf for a frame): zeroes the items' flag
// words, steps the target's top-level tree (or every top-level tree without a target), catches
// up every other object whose word holds a bit of `mask`, then clears the frame marks.
//
// With `may_leave_marks`, a pass over the whole scene that found no handler bound to any object
// leaves the clearing of the frame marks to the caller's next walk over the hierarchy, which
// saves a walk of its own, and returns true; no module code runs in such a pass, so nothing can
// have changed the hierarchy in it. Otherwise it returns false.
bool RunDependencyPass(QVObject* target, uint32_t mask, bool may_leave_marks = false);

// The linked pass and the link pass of one object (each runs at most once per dependency pass);
// non-zero when they found something to carry along. Exposed for the goal pass and the tests.
int LinkedPass(QVObject* obj, uint32_t mask);
int LinkPass(QVObject* obj, uint32_t mask);
