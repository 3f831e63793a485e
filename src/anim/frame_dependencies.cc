#include "anim/frame_dependencies.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "anim/transform.h"
#include "anim/update_flags.h"
#include "anim/walk_prefetch.h"
#include "model/hierarchy_walk.h"
#include "model/named_lists.h"
#include "anim/frame_phase.h"
#include "modules/dispatch.h"
#include "core/globals.h"
#include "tovarin/events.h"
#include "tovarin/instance.h"
#include "tovarin/list.h"

namespace {

// Handler phases of the object step.
constexpr uint32_t kStepBefore = QV_FRAME_CHANNELS_BEFORE;
constexpr uint32_t kStepAfter = QV_FRAME_CHANNELS_AFTER;

bool Playing() { return iPlay != 0; }

void Reapply(QVObject* obj) {
  SetChannels(obj, kSelectAll, obj->motion.frame_values, 0, 0);
  obj->eval_flags |= kEvalReapplied;
}

// The effectors of every goal, in end-effector-list order, so that the goal pass of an object
// costs a binary search instead of a walk over the whole list.
class GoalIndex {
 public:
  void Build() {
    pairs_.clear();
    for (QVListItem* node = sEnd_Effector_List.next; node; node = node->next) {
      QVObject* effector = node->object;
      if (effector && effector->motion.goal) pairs_.emplace_back(effector->motion.goal, effector);
    }
    std::stable_sort(pairs_.begin(), pairs_.end(),
                     [](const Pair& a, const Pair& b) { return a.first < b.first; });
  }

  template <typename Visit>
  void ForEachEffector(QVObject* goal, Visit visit) const {
    auto first = std::lower_bound(pairs_.begin(), pairs_.end(), goal,
                                  [](const Pair& p, QVObject* g) { return p.first < g; });
    for (auto it = first; it != pairs_.end() && it->first == goal; ++it) visit(it->second);
  }

 private:
  using Pair = std::pair<QVObject*, QVObject*>;
  std::vector<Pair> pairs_;
};

// The index is only trusted while no module can run between its building and its use.
GoalIndex goal_index;
bool goal_index_valid = false;

template <typename Visit>
void ForEachEffectorOf(QVObject* goal, Visit visit) {
  if (goal_index_valid) {
    goal_index.ForEachEffector(goal, visit);
    return;
  }
  for (QVListItem* node = sEnd_Effector_List.next; node; node = node->next) {
    QVObject* effector = node->object;
    if (effector && effector->motion.goal == goal) visit(effector);
  }
}

// The goal pass: every effector reaching for obj, and the effector's ancestors, take the change.
int GoalPass(QVObject* obj, uint32_t mask) {
  if (obj->eval_flags & kEvalGoalDone) return 0;
  ForEachEffectorOf(obj, [mask](QVObject* effector) {
    effector->motion.update_flags |= mask;
    LinkedPass(effector, mask);
    LinkPass(effector, mask);
    for (QVObject* a = effector->parent; a; a = a->parent) {
      a->motion.update_flags |= mask;
      LinkedPass(a, mask);
      LinkPass(a, mask);
    }
  });
  obj->eval_flags |= kEvalGoalDone;
  return 1;
}

// Steps 1 to 6 of the object step: everything but the walk into the children.
void ObjectStepHere(QVObject* obj, uint32_t mask) {
  FramePhase(obj, kStepBefore);
  const int a = LinkedPass(obj, mask);
  const int b = LinkPass(obj, mask);
  const int c = GoalPass(obj, mask);
  if (!Playing() && (a || b || c) && !(obj->eval_flags & kEvalReapplied)) {
    // Back to the animated values, so that this frame starts from the keys and not from what
    // inverse kinematics or an edit left in the channels.
    Reapply(obj);
    for (QVObject* child = obj->first_child; child; child = child->next_sibling) {
      if (!(child->eval_flags & kEvalReapplied)) Reapply(child);
    }
  }
  FramePhase(obj, kStepAfter);
}

// The object step of root and, in hierarchy order, of its whole subtree. *position counts the
// objects stepped in the walk this is part of, for loading ahead (see walk_prefetch.h);
// *handlers is set when one of them has a handler bound.
void ObjectStep(QVObject* root, uint32_t mask, size_t* position, bool* handlers) {
  const WalkOrder& order = FrameWalkOrder();
  PrefetchForWalk(order.At(++*position + 2));
  *handlers |= HasHandler(root);
  ObjectStepHere(root, mask);
  ForEachDescendant(root, [mask, position, handlers, &order](QVObject* d) {
    PrefetchForWalk(order.At(++*position + 2));
    *handlers |= HasHandler(d);
    ObjectStepHere(d, mask);
  });
}

bool NeedsCatchUp(const QVObject* obj, uint32_t mask) {
  return (obj->motion.update_flags & mask) && !(obj->eval_flags & kEvalKeepOutOfCatchUp);
}

bool AnyHandlerHearsObjectStep() {
  if (!qv) return false;
  for (const QVHandler* h = qv->handler_list.next; h; h = h->next) {
    if (h->notify && MaskMatches(h->event_masks, QV_CATEGORY_FRAME, kStepBefore | kStepAfter)) {
      return true;
    }
  }
  return false;
}

// Catch-up: every object that still carries a change gets the object step with its subtree.
//
// Stepping an object a second time in one pass does nothing but call its handler again (the
// marks 0x10, 0x20 and 0x40 turn the three passes off), so when no handler hears the step the
// walk can step each object once, at the place where it would first have been stepped: an
// object is stepped when it needs catching up itself or lies below one that did. That keeps a
// 10,000-deep chain linear instead of quadratic. With a listening handler every repeat is made.
void CatchUp(uint32_t mask, bool repeat_steps) {
  if (repeat_steps) {
    for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true)) {
      size_t unused = 0;
      bool handlers = false;
      if (NeedsCatchUp(obj, mask)) ObjectStep(obj, mask, &unused, &handlers);
    }
    return;
  }
  int depth = 0;
  int stepping_below = -1;  // depth of the object whose subtree is being stepped, or -1
  const WalkOrder& order = FrameWalkOrder();
  size_t position = 0;
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true, &depth), ++position) {
    PrefetchForWalk(order.At(position + 3));
    if (stepping_below >= 0 && depth <= stepping_below) stepping_below = -1;
    if (stepping_below < 0 && NeedsCatchUp(obj, mask)) stepping_below = depth;
    if (stepping_below >= 0) ObjectStepHere(obj, mask);
  }
}

}  // namespace

int LinkedPass(QVObject* obj, uint32_t mask) {
  if (obj->eval_flags & kEvalLinkedDone) return 0;
  obj->eval_flags |= kEvalLinkedDone;
  int a = 0;
  if (obj->linked_object) {
    RefreshFlagsFromEffect(obj->linked_object);
    a = 1;
  }
  if (obj->modules) {
    for (QVListItem* source = obj->modules->effect_sources; source; source = source->next) {
      if (!source->object) continue;
      RefreshFlagsFromEffect(source->object);
      a = 1;
    }
  }
  if (a && obj->type != QV_TYPE_ITEM) obj->motion.update_flags |= mask;
  return a;
}

int LinkPass(QVObject* obj, uint32_t mask) {
  if (obj->eval_flags & kEvalLinkDone) return 0;
  obj->eval_flags |= kEvalLinkDone;
  for (QVListItem* entry = obj->dependents; entry; entry = entry->next) {
    QVObject* dependent = entry->ref_object;
    if (entry->kind != QV_NODE_OBJECT || !dependent) continue;
    if (dependent->type != QV_TYPE_ITEM) {
      dependent->motion.update_flags |= mask;
      continue;
    }
    // An item drives the objects linked to it: they take the change and, when the scene is not
    // playing, their animated values again, with all their descendants.
    RefreshFlagsFromEffect(dependent);
    for (QVListItem* link = dependent->links; link; link = link->next) {
      QVObject* linked = link->object;
      if (!linked) continue;
      linked->motion.update_flags |= mask;
      if (Playing()) continue;
      if (!(linked->eval_flags & kEvalReapplied)) Reapply(linked);
      ForEachDescendant(linked, [](QVObject* d) {
        if (!(d->eval_flags & kEvalReapplied)) Reapply(d);
      });
    }
  }
  return 1;
}

bool RunDependencyPass(QVObject* target, uint32_t mask, bool may_leave_marks) {
  if (!qv) return false;
  for (QVObject* item = qv->items; item; item = item->next_sibling) {
    item->motion.update_flags = 0;
  }
  const bool repeat_steps = AnyHandlerHearsObjectStep();
  goal_index_valid = false;
  if (!repeat_steps) {
    try {
      goal_index.Build();
      goal_index_valid = true;
    } catch (const std::bad_alloc&) {
      // No room for the index: the goal pass walks the end-effector list instead.
    }
  }

  // Objects re-applied one after another down a deep chain mark their descendants in linear time.
  const SubtreeMarkBatch batch;
  bool handlers = false;
  if (target) {
    QVObject* top = target;
    while (top->parent) top = top->parent;
    size_t position = 0;
    ObjectStep(top, mask, &position, &handlers);
  } else {
    size_t position = 0;
    for (QVObject* top = qv->root; top; top = top->next_sibling) {
      ObjectStep(top, mask, &position, &handlers);
    }
  }
  // After every object has been stepped, with no handler to hear a repeat or change anything,
  // each object already carries the marks that make a catch-up step do nothing.
  const bool plain = !target && !handlers;
  if (!plain) CatchUp(mask, repeat_steps);
  goal_index_valid = false;
  if (plain && may_leave_marks) return true;

  const WalkOrder& order = FrameWalkOrder();
  size_t position = 0;
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true), ++position) {
    PrefetchForWalk(order.At(position + 3));
    obj->eval_flags &= static_cast<uint8_t>(~kEvalFrameMarks);
  }
  return false;
}
