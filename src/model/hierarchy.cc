#include "model/hierarchy.h"

#include "core/globals.h"
#include "model/scene_index.h"

namespace {

// The head of the sibling list under parent: its first_child, or the workspace's root list.
QVObject* GetHead(const QVObject* parent) {
  if (parent) return parent->first_child;
  return qv ? qv->root : nullptr;
}

void SetHead(QVObject* parent, QVObject* first) {
  if (parent) {
    parent->first_child = first;
  } else if (qv) {
    qv->root = first;
  }
}

void CountChild(QVObject* parent, int delta) {
  if (!parent) return;
  parent->child_count += delta;
  if (parent->child_count < 0) parent->child_count = 0;
}

// What the scene index needs to hear when obj has entered a sibling list.
void Entered(const QVObject* obj) {
  if (obj->first_child) {
    NoteHierarchyChanged();
  } else {
    NoteObjectEntered(obj);
  }
}

void InsertAfter(QVObject* obj, QVObject* after) {
  const bool after_last = IsKnownLast(after->parent, after);
  obj->parent = after->parent;
  obj->previous_sibling = after;
  obj->next_sibling = after->next_sibling;
  if (after->next_sibling) after->next_sibling->previous_sibling = obj;
  after->next_sibling = obj;
  CountChild(obj->parent, 1);
  if (after_last) RememberLast(obj->parent, obj);
  Entered(obj);
}

void InsertBefore(QVObject* obj, QVObject* before) {
  obj->parent = before->parent;
  obj->previous_sibling = before->previous_sibling;
  obj->next_sibling = before;
  if (before->previous_sibling) {
    before->previous_sibling->next_sibling = obj;
  } else {
    SetHead(before->parent, obj);
  }
  before->previous_sibling = obj;
  CountChild(obj->parent, 1);
  Entered(obj);
}

void InsertAtHead(QVObject* obj, QVObject* parent) {
  QVObject* first = GetHead(parent);
  obj->parent = parent;
  obj->previous_sibling = nullptr;
  obj->next_sibling = first;
  if (first) first->previous_sibling = obj;
  SetHead(parent, obj);
  CountChild(parent, 1);
  if (!first) RememberLast(parent, obj);
  Entered(obj);
}

// Appends obj to parent's list; returns the former last object (null when the list was empty).
// The last object is remembered beside the records, so a long list is not walked each time.
QVObject* Append(QVObject* obj, QVObject* parent) {
  QVObject* last = LastOfList(parent);
  if (!last) {
    obj->parent = parent;
    obj->previous_sibling = nullptr;
    obj->next_sibling = nullptr;
    SetHead(parent, obj);
    if (parent) parent->child_count = 1;
    RememberLast(parent, obj);
    Entered(obj);
    return nullptr;
  }
  InsertAfter(obj, last);
  return last;
}

// Puts an object that is out of every list back at a place remembered from another object's
// links (parent, previous and next sibling), as far as those still describe a place: after the
// previous sibling, else before the next one, else at the head of the parent's list.
void PlaceAt(QVObject* obj, QVObject* parent, QVObject* previous, QVObject* next) {
  if (previous && previous->parent == parent && IsLinked(previous)) {
    InsertAfter(obj, previous);
  } else if (next && next->parent == parent && IsLinked(next)) {
    InsertBefore(obj, next);
  } else {
    InsertAtHead(obj, parent);
  }
}

// Gives the children of obj the parent `parent`; returns how many there are and the last one.
int Reparent(QVObject* obj, QVObject* parent, QVObject** last) {
  int count = 0;
  for (QVObject* child = obj->first_child; child; child = child->next_sibling) {
    child->parent = parent;
    *last = child;
    ++count;
  }
  return count;
}

bool SearchForest(const QVObject* first, const QVObject* target) {
  for (const QVObject* obj = first; obj; obj = obj->next_sibling) {
    if (obj == target) return true;
    if (obj->first_child && SearchForest(obj->first_child, target)) return true;
  }
  return false;
}

}  // namespace

int32_t IsLinked(const QVObject* obj) {
  if (!obj) return 0;
  if (obj->previous_sibling) return obj->previous_sibling->next_sibling == obj ? 1 : 0;
  return GetHead(obj->parent) == obj ? 1 : 0;
}

int32_t IsDescendant(const QVObject* ancestor, const QVObject* node) {
  if (!ancestor || !node) return 0;
  for (const QVObject* up = node->parent; up; up = up->parent) {
    if (up == ancestor) return 1;
  }
  return 0;
}

void RemoveObject(QVObject* obj, int32_t clear_links) noexcept {
  if (!obj) return;
  // Removing an object twice must not cut its former neighbours out of the list with it.
  if (IsLinked(obj)) {
    const bool was_last = IsKnownLast(obj->parent, obj);
    if (obj->previous_sibling) {
      obj->previous_sibling->next_sibling = obj->next_sibling;
    } else {
      SetHead(obj->parent, obj->next_sibling);
    }
    if (obj->next_sibling && obj->next_sibling->previous_sibling == obj) {
      obj->next_sibling->previous_sibling = obj->previous_sibling;
    }
    if (was_last && obj->previous_sibling) RememberLast(obj->parent, obj->previous_sibling);
    CountChild(obj->parent, -1);
    NoteHierarchyChanged();
  }
  if (clear_links) {
    obj->parent = nullptr;
    obj->previous_sibling = nullptr;
    obj->next_sibling = nullptr;
  }
}

void ReplaceObject(QVObject* old, QVObject* replacement) {
  if (!old || !replacement || old == replacement || !IsLinked(old)) return;
  const bool was_last = IsKnownLast(old->parent, old);
  replacement->parent = old->parent;
  replacement->previous_sibling = old->previous_sibling;
  replacement->next_sibling = old->next_sibling;
  if (old->previous_sibling) {
    old->previous_sibling->next_sibling = replacement;
  } else {
    SetHead(old->parent, replacement);
  }
  // The next sibling must point back at the newcomer too, or the list is broken backwards.
  if (old->next_sibling) old->next_sibling->previous_sibling = replacement;
  if (was_last) RememberLast(old->parent, replacement);
  NoteHierarchyChanged();
}

int32_t FindInSubtree(QVObject* root, QVObject* target, QVObject* old, int32_t move) {
  if (!root || !target || !SearchForest(root->first_child, target)) return 0;
  if (move && old) {
    RemoveObject(target, 1);
    ReplaceObject(old, target);
  }
  return 1;
}

int32_t IsSibling(const QVObject* a, const QVObject* b) {
  if (!a || !b || a == b) return 0;
  for (const QVObject* s = b->next_sibling; s; s = s->next_sibling) {
    if (s == a) return 1;
  }
  for (const QVObject* s = b->previous_sibling; s; s = s->previous_sibling) {
    if (s == a) return 1;
  }
  return 0;
}

QVObject* AddObject(QVObject* parent, QVObject* child) noexcept {
  if (!child || parent == child) return nullptr;
  if (IsLinked(child)) RemoveObject(child, 0);
  // Only a child with children of its own can have parent below it; the test climbs from
  // parent to the top, which a new object added to a deep chain need not pay for.
  if (child->first_child && IsDescendant(child, parent)) {
    // parent would end up below itself: it takes child's former place first.
    QVObject* former_parent = child->parent;
    QVObject* former_previous = child->previous_sibling;
    QVObject* former_next = child->next_sibling;
    RemoveObject(parent, 1);
    PlaceAt(parent, former_parent, former_previous, former_next);
  }
  return Append(child, parent);
}

void InsertObject(QVObject* before, QVObject* obj) noexcept {
  if (!obj || before == obj) return;
  if (before && obj->first_child && IsDescendant(obj, before)) {
    // obj's children take its place, so that obj can move without taking before along.
    if (!IsLinked(obj)) {
      PlaceAt(obj, obj->parent, obj->previous_sibling, obj->next_sibling);
    }
    LiftChildrenInPlace(obj);
  } else if (IsLinked(obj)) {
    RemoveObject(obj, 0);
  }
  if (before) {
    InsertBefore(obj, before);
  } else {
    Append(obj, nullptr);
  }
}

void RearrangeSibling(QVObject* before, QVObject* obj) noexcept {
  if (!obj || before == obj) return;
  if (IsLinked(obj)) {
    if (before ? obj->next_sibling == before : !obj->parent && !obj->next_sibling) return;
  }
  // obj cannot go ahead of its own descendant.
  if (before && obj->first_child && IsDescendant(obj, before)) return;
  RemoveObject(obj, 0);
  if (before) {
    InsertBefore(obj, before);
  } else {
    Append(obj, nullptr);
  }
}

void LiftChildrenInPlace(QVObject* obj) {
  if (!obj) return;
  if (!obj->first_child) {
    RemoveObject(obj, 0);
    obj->child_count = 0;
    return;
  }
  if (!IsLinked(obj)) return;  // no place to give the children
  const bool was_last = IsKnownLast(obj->parent, obj);
  QVObject* first = obj->first_child;
  QVObject* last = first;
  const int count = Reparent(obj, obj->parent, &last);
  first->previous_sibling = obj->previous_sibling;
  last->next_sibling = obj->next_sibling;
  if (obj->previous_sibling) {
    obj->previous_sibling->next_sibling = first;
  } else {
    SetHead(obj->parent, first);
  }
  if (obj->next_sibling) obj->next_sibling->previous_sibling = last;
  if (was_last) RememberLast(obj->parent, last);
  CountChild(obj->parent, count - 1);
  obj->first_child = nullptr;
  obj->child_count = 0;
  NoteHierarchyChanged();
}

void LiftChildrenAfter(QVObject* obj) {
  if (!obj) return;
  if (!obj->first_child) {
    obj->child_count = 0;
    return;
  }
  if (!IsLinked(obj)) return;  // no list to splice the children into
  const bool was_last = IsKnownLast(obj->parent, obj);
  QVObject* first = obj->first_child;
  QVObject* last = first;
  const int count = Reparent(obj, obj->parent, &last);
  QVObject* next = obj->next_sibling;
  obj->next_sibling = first;
  first->previous_sibling = obj;
  last->next_sibling = next;
  if (next) next->previous_sibling = last;
  if (was_last) RememberLast(obj->parent, last);
  CountChild(obj->parent, count);
  obj->first_child = nullptr;
  obj->child_count = 0;
  NoteHierarchyChanged();
}
