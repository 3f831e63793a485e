#include "anim/frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "anim/frame_dependencies.h"
#include "anim/geometry_output.h"
#include "anim/ik.h"
#include "anim/interpolation.h"
#include "anim/key_index.h"
#include "anim/transform.h"
#include "anim/update_flags.h"
#include "anim/walk_prefetch.h"
#include "model/hierarchy_walk.h"
#include "model/named_lists.h"
#include "anim/frame_phase.h"
#include "modules/dispatch.h"
#include "core/globals.h"
#include "core/session_state.h"
#include "tovarin/events.h"

namespace {

// The change mask of the frame's dependency pass: every change bit but 0x020.
constexpr uint32_t kDependencyMask = 0xdf;
// motion_options bit: the object's channels are driven interactively from its reference values.
constexpr uint32_t kInteractiveChannels = 0x4;

// The time of the last evaluation; NaN before the first, so that the first is never skipped.
double last_time = std::numeric_limits<double>::quiet_NaN();

void Modes(QVObject* subject, uint32_t flag) {
  ProcessModes(nullptr, subject, QV_CATEGORY_FRAME, flag);
}

QVObject* ActiveObject() {
  QVListItem* item = qv->object_list.active_item;
  return item ? item->object : nullptr;
}

// Evaluates one object's motion at `time` into its frame values and current channels. With
// `owed` the marks for the descendants are returned there instead of written (see
// SetAllChannelsOwingDescendants).
void MotionStep(QVObject* obj, double time, const KeyIndex* index, uint32_t* owed = nullptr) {
  QVMotion& m = obj->motion;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    m.previous_frame_values[c] = m.frame_values[c];
    m.previous_current[c] = m.current[c];
    m.previous_world[c] = m.world[c];
  }
  m.previous_world[0] = m.world_position[0];
  m.previous_world[1] = m.world_position[1];
  m.previous_world[2] = m.world_position[2];
  if (obj == qv->root) m.update_flags |= kStaleWorldPosition;
  if (!FramePhase(obj, QV_FRAME_MOTION_BEFORE)) {
    // Playback reads the segment tables; otherwise keys may be being edited, and evaluation
    // reads them as they are.
    if (iPlay) {
      CalculateMotionFromTables(&m, index, time, m.enabled_channels, 0, m.frame_values);
    } else {
      CalculateMotion(&m, &time, m.enabled_channels, 0, m.frame_values);
    }
  }
  FramePhase(obj, QV_FRAME_MOTION_AFTER);
  if (owed) {
    *owed = SetAllChannelsOwingDescendants(obj, m.frame_values);
  } else {
    SetChannels(obj, kSelectAll, m.frame_values, 0, 0);
  }
}

void WorldStep(QVObject* obj) {
  FramePhase(obj, QV_FRAME_MATRICES_BEFORE);
  const uint32_t flags = obj->motion.update_flags;
  if (flags & kStaleLocalMatrix) UpdateLocalMatrix(obj);
  if (obj->motion.update_flags & kStaleWorldMatrix) UpdateWorldMatrix(obj);
  if (obj->motion.update_flags & kStaleWorldPosition) UpdateWorldPos(obj);
  FramePhase(obj, QV_FRAME_MATRICES_AFTER);
}

// The marks the motion pass owes the objects it has not reached yet, while it collects them
// rather than writing them into every descendant of each changed object at once: owed[d] is what
// the objects at depth d below the current top-level object receive from their ancestors.
// Collecting is only sound while nothing else reads or overwrites flag words during the pass, so
// an object with a handler or a linked object ends it, after the marks owed so far are written
// as SetChannels would have written them.
class OwedMarks {
 public:
  // obj and its descendants take `bits`, as SetDependantsBits gives them to descendants.
  static void MarkSubtree(QVObject* obj, uint32_t bits) {
    if (bits == 0) return;
    obj->motion.update_flags |= bits & kStaleWorldMatrix ? bits | kStaleDerivedFromWorld : bits;
    SetDependantsBits(obj, bits);
  }

  OwedMarks() { collecting_ = Reserve(1); }

  bool collecting() const { return collecting_; }

  // Before the step of obj at `depth`: its ancestors' marks.
  uint32_t For(int depth) const { return owed_[depth]; }

  // After it: obj's own marks, which its descendants receive too.
  void Pass(QVObject* obj, int depth, uint32_t marks) {
    if (!obj->first_child) return;
    const uint32_t children = owed_[depth] | marks;
    if (Reserve(static_cast<size_t>(depth) + 2)) {
      owed_[depth + 1] = children;
      return;
    }
    SetDependantsBits(obj, children);
    Settle(obj, depth);
  }

  // Writes what the ancestors of obj (at `depth`) owe the objects not reached yet, and stops
  // collecting. Those are obj with its subtree and the later siblings, with their subtrees, of
  // obj and of each of its ancestors. The objects already reached hold their marks, and where
  // the walk has made their world steps too, marking them again would undo what those consumed.
  void Settle(QVObject* obj, int depth) {
    collecting_ = false;
    int d = depth;
    for (QVObject* p = obj; p->parent; p = p->parent, --d) {
      for (QVObject* s = p == obj ? p : p->next_sibling; s; s = s->next_sibling) {
        MarkSubtree(s, owed_[d]);
      }
    }
  }

 private:
  bool Reserve(size_t size) {
    if (owed_.size() >= size) return true;
    try {
      owed_.resize(std::max(size, owed_.size() * 2), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  std::vector<uint32_t> owed_;
  bool collecting_ = false;
};

// Whether the motion pass must stop making each object's world and output steps right after
// its motion step at obj, leaving them from obj on to the separate passes: when a later step
// could still change obj's flag word or channels, or obj's step could change an earlier
// object's. A linked object's word is rewritten by the linker's motion step (from the effect
// bound to it), and by its output step; an object with an effect bound may be linked from an
// object later in the walk; interactive channels are written after the motion pass.
bool EndsFusing(const QVObject* obj) {
  return obj->linked_object || (obj->modules && obj->modules->effect) ||
         (obj->motion.motion_options & kInteractiveChannels);
}

// What the motion pass saw of the scene and did.
struct MotionPassReport {
  bool handlers = true;     // an object with a handler bound (or not every object was seen)
  bool interactive = true;  // an object whose channels follow its reference values
  // The first object in hierarchy order whose world and output steps are still to be made
  // (qv->root unless the pass made them; null when it made them for every object).
  QVObject* rest = nullptr;
};

// The motion pass; with `clear_marks` it also clears the frame marks the dependency pass left.
// With `fuse` it also makes each object's world and output steps right after its motion step,
// up to the first object that EndsFusing (the plan has made sure that no handler is bound, no
// mode hears the phases in between and inverse kinematics has nothing to solve): the object
// record is then read once per frame instead of once per pass.
MotionPassReport MotionPass(QVObject* target, double time, bool clear_marks, bool fuse) {
  if (target) {
    MotionStep(target, time, FindKeyIndex(&target->motion));
    return {true, true, qv->root};
  }
  MotionPassReport report{false, false, fuse ? nullptr : qv->root};
  bool fusing = fuse;
  // The key indexes and motion data of the objects a few steps ahead start loading while this
  // one is evaluated. The walk itself goes on from each object after its step, as a handler
  // called in the step may change the hierarchy; what it visits is recorded for the next passes
  // and frames.
  WalkOrder& order = FrameWalkOrder();
  static IndexesByPosition indexes;
  OwedMarks owed;
  size_t position = 0;
  int depth = 0;
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true, &depth), ++position) {
    // The index and motion loads ahead each gain about 20% at 10,000 objects (none measurable
    // at 1,000).
    indexes.Prefetch(position + 3);
    PrefetchForWalk(order.At(position + 3));
    PrefetchMotionStep(order.At(position + 2));
    order.Record(position, obj);
    const KeyIndex* index = indexes.Find(position, &obj->motion);
    if (clear_marks) obj->eval_flags &= static_cast<uint8_t>(~kEvalFrameMarks);
    const bool handler = HasHandler(obj);
    report.handlers |= handler;
    report.interactive |= (obj->motion.motion_options & kInteractiveChannels) != 0;
    if (fusing && EndsFusing(obj)) {
      // The rest of the frame takes the separate passes from here.
      fusing = false;
      report.rest = obj;
    }
    if (owed.collecting() && (handler || obj->linked_object)) owed.Settle(obj, depth);
    if (!owed.collecting()) {
      MotionStep(obj, time, index);
    } else {
      obj->motion.update_flags |= owed.For(depth);
      uint32_t marks = 0;
      MotionStep(obj, time, index, &marks);
      owed.Pass(obj, depth, marks);
    }
    if (fusing) {
      WorldStep(obj);
      OutputStep(obj);
    }
  }
  order.Finish(position);
  return report;
}

// Objects whose channels follow their reference values while the interface is up.
void InteractiveChannelStep() {
  const WalkOrder& order = FrameWalkOrder();
  const SubtreeMarkBatch batch;  // a deep chain of such objects marks its descendants once
  size_t position = 0;
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true), ++position) {
    PrefetchForWalk(order.At(position + 3));
    QVMotion& m = obj->motion;
    if (!(m.motion_options & kInteractiveChannels)) continue;
    for (int c = 0; c < QV_CHANNELS; ++c) m.frame_values[c] = m.reference[c];
    SetChannels(obj, kSelectAllChannels, m.frame_values, 0, 0);
  }
}

// World matrices and positions of target's tree, or of every top-level tree after `first`.
// With `output`, each object's output step follows its world step in the same walk.
void WorldPass(QVObject* first, QVObject* target, bool output = false) {
  if (target) {
    WorldStep(target);
    ForEachDescendant(target, WorldStep);
    return;
  }
  const WalkOrder& order = FrameWalkOrder();
  size_t position = 0;
  for (QVObject* obj = first; obj; obj = NextInHierarchy(obj, true), ++position) {
    PrefetchForWalk(order.At(position + 3));
    WorldStep(obj);
    if (output) OutputStep(obj);
  }
}

// True when a mode hears one of the frame phases in `phases`.
bool ModesHear(uint32_t phases) {
  for (QVMode* mode = qv->mode_list.next; mode; mode = mode->next) {
    if (ModeAccess(mode, QV_CATEGORY_FRAME, phases)) return true;
  }
  return false;
}

// Phases of the modes heard between the dependency pass and the motion pass, and between the
// motion pass and the output pass.
constexpr uint32_t kPhasesBeforeMotion = QV_FRAME_CHANNELS_AFTER | QV_FRAME_MOTION_BEFORE;
constexpr uint32_t kPhasesBeforeOutput = QV_FRAME_MOTION_AFTER | QV_FRAME_IK_BEFORE |
                                         QV_FRAME_IK_AFTER | QV_FRAME_MATRICES_BEFORE |
                                         QV_FRAME_MATRICES_AFTER | QV_FRAME_MODULE_STAGE_BEFORE |
                                         QV_FRAME_MODULE_STAGE_AFTER | QV_FRAME_FINAL_BEFORE;

// Which walks over the hierarchy a frame makes. Where no module code can run between two walks
// (no handler bound, no mode hearing the phases in between), the second walk's work is done in
// the first; the results are the same, only walks over thousands of object records are saved.
struct FramePlan {
  // The motion pass clears the marks the dependency pass left (it found no handler).
  bool clear_marks_in_motion_pass = false;
  // The motion pass makes the world and output steps too, up to the first object that
  // EndsFusing; inverse kinematics has nothing to solve.
  bool fuse = false;
  // The world pass makes the output steps too (no handler seen, no mode listening).
  bool output_in_world_pass = false;
  // The interactive-channel walk is made only when some object asks for it.
  bool interactive_walk_if_asked = false;
  bool quiet_modes = false;  // no mode hears a phase between the motion and output passes
};

// Decided once per frame, from what the dependency pass found and what the modes hear: before
// the motion pass for the walks it may take over, after it for the rest (the motion pass sees
// every object's handler and interactive channels on its way).
// marks_left: the dependency pass walked the whole scene and found no handler bound.
FramePlan PlanBeforeMotion(bool marks_left) {
  FramePlan plan;
  plan.quiet_modes = !ModesHear(kPhasesBeforeOutput);
  plan.clear_marks_in_motion_pass = marks_left;
  plan.fuse = marks_left && plan.quiet_modes && !sEnd_Effector_List.next;
  return plan;
}

// A target's motion pass reports handlers, as it has not seen the scene.
void PlanAfterMotion(const MotionPassReport& seen, FramePlan* plan) {
  const bool plain = !seen.handlers && plan->quiet_modes;
  plan->output_in_world_pass = plain;
  plan->interactive_walk_if_asked = plain;
}

}  // namespace

void ForgetLastFrameTime() {
  last_time = std::numeric_limits<double>::quiet_NaN();
}

void Perform_Frame(QVObject*, double time) noexcept {
  if (!qv) return;
  objCamera = qv->active_camera;
  if (iInterface_Active && iPlay && time == last_time) return;
  last_time = time;

  // During an interactive drag only the dragged object's tree is evaluated; the modes hear it
  // as the subject of every phase.
  QVObject* target = nullptr;
  if (!iPlay && session.edit_drag >= 2) target = ActiveObject();
  QVObject* scope = target;

  Modes(target, QV_FRAME_CHANNELS_BEFORE);
  const bool marks_left =
      RunDependencyPass(target, kDependencyMask, !ModesHear(kPhasesBeforeMotion));
  Modes(target, QV_FRAME_CHANNELS_AFTER);
  Modes(target, QV_FRAME_MOTION_BEFORE);
  FramePlan plan = PlanBeforeMotion(marks_left);
  const MotionPassReport seen =
      MotionPass(target, time, plan.clear_marks_in_motion_pass, plan.fuse);
  PlanAfterMotion(seen, &plan);
  Modes(target, QV_FRAME_MOTION_AFTER);
  Modes(target, QV_FRAME_IK_BEFORE);
  // Inverse kinematics may move ancestors outside the target's tree: once it has changed
  // anything, the rest of the frame is for the whole scene.
  if (RunIKPass()) scope = nullptr;
  Modes(target, QV_FRAME_IK_AFTER);
  Modes(target, QV_FRAME_MATRICES_BEFORE);
  if (iInterface_Active && (!plan.interactive_walk_if_asked || seen.interactive)) {
    InteractiveChannelStep();
  }
  if (scope || seen.rest) WorldPass(seen.rest, scope, plan.output_in_world_pass);
  Modes(target, QV_FRAME_MATRICES_AFTER);
  Modes(target, QV_FRAME_MODULE_STAGE_BEFORE);
  Modes(target, QV_FRAME_MODULE_STAGE_AFTER);
  Modes(target, QV_FRAME_FINAL_BEFORE);
  if (!plan.output_in_world_pass && seen.rest) RunOutputPass(seen.rest);
  Modes(target, QV_FRAME_FINAL_AFTER);
  Modes(target, QV_FRAME_DONE);
}

void RunWorldPasses(QVObject* first) {
  WorldPass(first, nullptr);
  RunOutputPass(first);
}
