// Re-parenting an object by dropping its row in the item list. Every object that changes parent
// keeps its world position and orientation: it is first taken out with its world values as its
// channels, then put in its new place with its channels re-expressed relative to the new parent.
#include "anim/parenting.h"
#include "anim/update_flags.h"
#include "core/refresh_request.h"
#include "model/hierarchy.h"
#include "tovarin/object.h"
#include "views/item_list_layout.h"

namespace item_list {
namespace {

// Out of the hierarchy, its world values as its channels.
void Detach(QVObject* obj) {
  if (obj->parent) UnParentObject(obj);
  RemoveObject(obj, 1);
  SetUpdateFlags(obj, 0xfff);
}

// Into before's sibling list just ahead of it (before null: the end of the top level).
void AttachBefore(QVObject* before, QVObject* obj) {
  if (before && before->parent) ParentObject(before->parent, obj);
  InsertObject(before, obj);
  SetUpdateFlags(obj, 0xfff);
}

void AttachAsLastChild(QVObject* parent, QVObject* obj) {
  ParentObject(parent, obj);
  AddObject(parent, obj);
  SetUpdateFlags(obj, 0xfff);
}

// obj's children take its place, in order, each keeping its world placement.
void LiftChildren(QVObject* obj) {
  while (QVObject* child = obj->first_child) {
    Detach(child);
    AttachBefore(obj, child);
  }
}

// A moving object may not land inside its own subtree: what lies there first comes out.
void MoveBefore(QVObject* before, QVObject* dragged) {
  if (before && IsSibling(before, dragged)) {
    RearrangeSibling(before, dragged);
    return;
  }
  if (before && IsDescendant(dragged, before)) LiftChildren(dragged);
  Detach(dragged);
  AttachBefore(before, dragged);
}

void MoveInto(QVObject* target, QVObject* dragged) {
  if (IsDescendant(dragged, target)) {
    // The target first takes the dragged object's place, so that no cycle arises.
    Detach(target);
    AttachBefore(dragged, target);
  }
  Detach(dragged);
  AttachAsLastChild(target, dragged);
}

// The object of the first row after the target's own rows (its channel and linked rows),
// items left out as they stand outside the hierarchy; null after the last row.
QVObject* ObjectAfter(const QVListItem* target) {
  for (const QVListItem* e = target->next; e; e = e->next) {
    const bool own_row =
        e->kind != 1 && e->object && e->object->list_item == e && !(e->object->type & QV_TYPE_ITEM);
    if (own_row && e->object != target->object) return e->object;
  }
  return nullptr;
}

}  // namespace

uint32_t DropRow(QVListItem* dragged_row, QVListItem* target_row, int32_t mode) {
  QVObject* dragged = dragged_row->object;
  QVObject* target = target_row->object;
  switch (mode) {
    case kDropOnto:
      MoveInto(target, dragged);
      return kRefreshRegenerateList;
    case kDropBefore:
      MoveBefore(target, dragged);
      return kRefreshRegenerateList;
    default: {
      QVObject* next = ObjectAfter(target_row);
      if (next == dragged) return 0;
      MoveBefore(next, dragged);
      return kRefreshRegenerateList;
    }
  }
}

}  // namespace item_list
