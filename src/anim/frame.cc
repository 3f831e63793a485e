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
#include "anim/frame_phase.h"
#include "modules/dispatch.h"
#include "shell/globals.h"
#include "shell/shell_state.h"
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
void MotionStep(QVObject* obj, double time, uint32_t* owed = nullptr) {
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
      CalculateMotionFromTables(&m, time, m.enabled_channels, 0, m.frame_values);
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

// The marks the motion pass owes the objects it has not reached yet, while it collects them
// rather than writing them into every descendant of each changed object at once: owed[d] is what
// the objects at depth d below the current top-level object receive from their ancestors.
// Collecting is only sound while nothing else reads or overwrites flag words during the pass, so
// an object with a handler or a linked object ends it, after the marks owed so far are written
// as SetChannels would have written them.
class OwedMarks {
 public:
  OwedMarks() { collecting_ = Reserve(1); }

  bool collecting() const { return collecting_; }

  // Before the step of obj at `depth`: its ancestors' marks.
  uint32_t For(int depth) const { return owed_[depth]; }

  // After it: obj's own marks, which its descendants receive too.
  void Pass(const QVObject* obj, int depth, uint32_t marks) {
    if (!obj->first_child) return;
    const uint32_t children = owed_[depth] | marks;
    if (Reserve(static_cast<size_t>(depth) + 2)) {
      owed_[depth + 1] = children;
      return;
    }
    SetDependantsBits(const_cast<QVObject*>(obj), children);
    Settle(obj, depth);
  }

  // Writes what the ancestors of obj (at `depth`) owe the objects not reached yet, all of them
  // their descendants, and stops collecting.
  void Settle(const QVObject* obj, int depth) {
    collecting_ = false;
    int d = depth;
    for (QVObject* a = obj->parent; a; a = a->parent, --d) SetDependantsBits(a, owed_[d]);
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

bool HasHandler(const QVObject* obj) { return obj->modules && obj->modules->handler; }

void MotionPass(QVObject* target, double time) {
  if (target) {
    MotionStep(target, time);
    return;
  }
  // The key indexes and motion data of the objects a few steps ahead start loading while this
  // one is evaluated, in stages (where the index is found, then the index).
  // The walk itself goes on from each object after its step, as a handler called in the step may
  // change the hierarchy; what it visits is recorded for the next passes and frames.
  WalkOrder& order = FrameWalkOrder();
  OwedMarks owed;
  size_t position = 0;
  int depth = 0;
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true, &depth), ++position) {
    PrefetchKeyIndex(MotionAddress(order.At(position + 6)), -1);
    PrefetchKeyIndex(MotionAddress(order.At(position + 3)), 0);
    PrefetchForWalk(order.At(position + 3));
    PrefetchMotionStep(order.At(position + 2));
    order.Record(position, obj);
    if (owed.collecting() && (HasHandler(obj) || obj->linked_object)) owed.Settle(obj, depth);
    if (!owed.collecting()) {
      MotionStep(obj, time);
      continue;
    }
    obj->motion.update_flags |= owed.For(depth);
    uint32_t marks = 0;
    MotionStep(obj, time, &marks);
    owed.Pass(obj, depth, marks);
  }
  order.Finish(position);
}

// Objects whose channels follow their reference values while the interface is up.
void InteractiveChannelStep() {
  const WalkOrder& order = FrameWalkOrder();
  size_t position = 0;
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true), ++position) {
    PrefetchForWalk(order.At(position + 3));
    QVMotion& m = obj->motion;
    if (!(m.motion_options & kInteractiveChannels)) continue;
    for (int c = 0; c < QV_CHANNELS; ++c) m.frame_values[c] = m.reference[c];
    SetChannels(obj, kSelectAllChannels, m.frame_values, 0, 0);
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

// World matrices and positions of target's tree, or of every top-level tree after `first`.
void WorldPass(QVObject* first, QVObject* target) {
  if (target) {
    WorldStep(target);
    ForEachDescendant(target, WorldStep);
    return;
  }
  const WalkOrder& order = FrameWalkOrder();
  size_t position = 0;
  for (QVObject* obj = first; obj; obj = NextInHierarchy(obj, true), ++position) {
    PrefetchForWalk(order.At(position + 3));
    PrefetchWorldStep(order.At(position + 2));
    WorldStep(obj);
  }
}

}  // namespace

void ForgetLastFrameTime() { last_time = std::numeric_limits<double>::quiet_NaN(); }

void Perform_Frame(QVObject*, double time) noexcept {
  if (!qv) return;
  objCamera = qv->active_camera;
  if (iInterface_Active && iPlay && time == last_time) return;
  last_time = time;

  // During an interactive drag only the dragged object's tree is evaluated.
  QVObject* target = nullptr;
  if (!iPlay && shell.edit_drag >= 2) target = ActiveObject();

  Modes(target, QV_FRAME_CHANNELS_BEFORE);
  RunDependencyPass(target, kDependencyMask);
  Modes(target, QV_FRAME_CHANNELS_AFTER);
  Modes(target, QV_FRAME_MOTION_BEFORE);
  MotionPass(target, time);
  Modes(target, QV_FRAME_MOTION_AFTER);
  Modes(target, QV_FRAME_IK_BEFORE);
  // Inverse kinematics may move ancestors outside the target's tree: once it has changed
  // anything, the rest of the frame is for the whole scene.
  if (RunIKPass()) target = nullptr;
  Modes(target, QV_FRAME_IK_AFTER);
  Modes(target, QV_FRAME_MATRICES_BEFORE);
  if (iInterface_Active) InteractiveChannelStep();
  WorldPass(qv->root, target);
  Modes(target, QV_FRAME_MATRICES_AFTER);
  Modes(target, QV_FRAME_MODULE_STAGE_BEFORE);
  Modes(target, QV_FRAME_MODULE_STAGE_AFTER);
  Modes(target, QV_FRAME_FINAL_BEFORE);
  RunOutputPass(qv->root);
  Modes(target, QV_FRAME_FINAL_AFTER);
  Modes(target, QV_FRAME_DONE);
}

void RunWorldPasses(QVObject* first) {
  WorldPass(first, nullptr);
  RunOutputPass(first);
}
