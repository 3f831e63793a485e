#include "model/object_delete.h"

#include <cstdlib>
#include <new>
#include <unordered_set>
#include <vector>

#include "core/globals.h"
#include "core/host_services.h"
#include "host/handler_nodes.h"
#include "model/hierarchy.h"
#include "model/hierarchy_walk.h"
#include "model/item_list.h"
#include "model/motion.h"
#include "model/named_lists.h"
#include "model/objects.h"
#include "modules/binding.h"
#include "modules/dispatch.h"
#include "tovarin/events.h"
#include "tovarin/instance.h"
#include "tovarin/module.h"
#include "tovarin/published.h"
#include "tovarin/qvtools.h"

namespace {

using ObjectSet = std::unordered_set<const QVObject*>;

bool In(const ObjectSet& gone, const QVObject* obj) {
  return obj && gone.count(obj) != 0;
}

// Drops every entry of the chain that `drop` picks; *count (may be null) follows.
template <typename Drop>
void DropEntries(QVListItem** head, int32_t* count, Drop drop) {
  for (QVListItem* entry = *head; entry;) {
    QVListItem* next = entry->next;
    if (drop(entry)) RemoveItem(head, entry, count);
    entry = next;
  }
}

bool NamesAny(const ObjectSet& gone, const QVListItem* entry) {
  return In(gone, entry->object) || In(gone, entry->ref_object);
}

// What one object keeps of the deleted ones: its linked object, goal, links, object dependents
// and effect sources.
void ForgetInObject(QVObject* obj, const ObjectSet& gone) {
  if (In(gone, obj->linked_object)) obj->linked_object = nullptr;
  if (In(gone, obj->motion.goal)) obj->motion.goal = nullptr;
  DropEntries(&obj->links, &obj->link_count,
              [&](const QVListItem* e) { return In(gone, e->object); });
  DropEntries(&obj->dependents, &obj->dependent_count,
              [&](const QVListItem* e) { return e->kind == 0 && In(gone, e->ref_object); });
  if (QVModuleAttachment* m = obj->modules) {
    DropEntries(&m->effect_sources, &m->effect_source_count,
                [&](const QVListItem* e) { return In(gone, e->object); });
  }
}

void ForgetInNamedTree(QVNamedList* first, const ObjectSet& gone) {
  for (QVNamedList* list = first; list; list = list->next) {
    DropEntries(&list->items, nullptr, [&](const QVListItem* e) { return NamesAny(gone, e); });
    ForgetInNamedTree(list->first_child, gone);  // the tree's depth, not its breadth
  }
}

// The global named lists; an end effector whose goal went leaves its list too.
void ForgetInLists(const ObjectSet& gone) {
  for (QVListItem* list :
       {&sGoal_List, &sCopy_Items, &sDelete_Items, &sSave_Items, &sSelected_Items, &sSelected_Keys,
        &sSelected_Objects, &sObject_Hierarchy, &sObject_List}) {
    DropEntries(&list->next, nullptr, [&](const QVListItem* e) { return NamesAny(gone, e); });
  }
  DropEntries(&sEnd_Effector_List.next, nullptr, [&](const QVListItem* e) {
    return NamesAny(gone, e) || (e->object && !e->object->motion.goal);
  });
  ForgetInNamedTree(qv->named_lists, gone);
}

// Handler and effect records keep lists of module records; modules may list objects there too.
void ForgetInModules(const ObjectSet& gone) {
  auto drop = [&](const QVListItem* e) { return NamesAny(gone, e); };
  for (QVHandler* h = qv->handler_list.next; h; h = h->next) {
    DropEntries(&h->effects, &h->effect_count, drop);
  }
  for (QVEffect* e = qv->effect_list.next; e; e = e->next) {
    DropEntries(&e->handlers, &e->handler_count, drop);
  }
  for (QVObjectNode* node = sObject_Nodes.next; node; node = node->next) {
    if (In(gone, node->object)) node->object = nullptr;
  }
}

// A row the list does not own: the row of a linked object (the object and its motion own the
// object's own row and its channel rows).
bool ListOwnsRow(const QVListItem* row) {
  const QVObject* obj = row->object;
  if (!obj) return true;
  if (obj->list_item == row) return false;
  return !(row->kind == 1 && row->value >= 0 && row->value < QV_CHANNELS &&
           obj->motion.channel_record[row->value].row == row);
}

// Takes every row of or about the deleted objects out of the object list.
void ForgetRows(const ObjectSet& gone) {
  QVList& list = qv->object_list;
  // The active and cursor rows need not be in the chain: the list may not have been rebuilt
  // since the active object was made.
  if (list.active_item && NamesAny(gone, list.active_item)) list.active_item = nullptr;
  if (list.cursor_item && NamesAny(gone, list.cursor_item)) list.cursor_item = nullptr;
  for (QVListItem* row = list.header.next; row;) {
    QVListItem* next = row->next;
    if (NamesAny(gone, row)) {
      if (row->previous) {
        row->previous->next = row->next;
      } else {
        list.header.next = row->next;
      }
      if (row->next) row->next->previous = row->previous;
      row->next = row->previous = nullptr;
      if (list.active_item == row) list.active_item = nullptr;
      if (list.cursor_item == row) list.cursor_item = nullptr;
      if (list.row_count > 0) --list.row_count;
      if (ListOwnsRow(row)) std::free(row);
    }
    row = next;
  }
  // Rows whose parent row went keep no pointer at it.
  for (QVListItem* row = list.header.next; row; row = row->next) {
    if (row->parent_entry && NamesAny(gone, row->parent_entry)) {
      row->parent_entry = nullptr;
      row->row_offset = 0;
    }
  }
}

// Every object of the hierarchy and of the item list, nested items included.
template <typename Visit>
void ForEachObject(Visit visit) {
  for (QVObject* first : {qv->root, qv->items}) {
    for (QVObject* obj = first; obj; obj = NextInHierarchy(obj, true)) visit(obj);
  }
}

// Clears every pointer the workspace keeps at the objects of `gone`, which are still intact.
void ForgetObjects(const ObjectSet& gone) {
  ForEachObject([&](QVObject* obj) { ForgetInObject(obj, gone); });
  ForgetInLists(gone);
  ForgetInModules(gone);
  ForgetRows(gone);
  if (In(gone, qv->active_camera)) qv->active_camera = nullptr;
  if (In(gone, objCamera)) objCamera = nullptr;
}

// Whether a type-128 object lives in the item list (or among an item's nested items) rather than
// in the hierarchy, where a module may also have put one: its topmost holder's sibling chain
// starts at the item list's head.
bool InItemList(const QVObject* item) {
  const QVObject* top = item;
  while (top->parent) top = top->parent;
  while (top->previous_sibling) top = top->previous_sibling;
  return top == qv->items;
}

// An item leaves its list (the item list, or the nested items of its holder); its own nested
// items take its place there.
void UnlinkItem(QVObject* item) {
  QVObject* holder = item->parent;
  QVObject* next = item->next_sibling;
  int32_t lifted = 0;
  if (QVObject* nested = item->first_child) {
    QVObject* last = nested;
    for (QVObject* n = nested; n; n = n->next_sibling) {
      n->parent = holder;
      last = n;
      ++lifted;
    }
    last->next_sibling = next;
    if (next) next->previous_sibling = last;
    next = nested;
    item->first_child = nullptr;
    item->child_count = 0;
  }
  if (item->previous_sibling) {
    item->previous_sibling->next_sibling = next;
  } else if (holder) {
    holder->first_child = next;
  } else if (qv->items == item) {
    qv->items = next;
  }
  if (next) next->previous_sibling = item->previous_sibling;
  if (holder) {
    holder->child_count += lifted - 1;
    if (holder->child_count < 0) holder->child_count = 0;
  } else if (qv->item_count > 0) {
    --qv->item_count;
  }
  item->previous_sibling = item->next_sibling = item->parent = nullptr;
}

// Deletes obj, whose references `ForgetObjects` has already cleared.
void DeleteSwept(QVObject* obj, int32_t flag1, int32_t flag2) {
  QVDeleteRecord record{obj, flag1, flag2};
  NotifyModes(&record, obj, QV_CATEGORY_OBJECT, QV_OBJECT_DELETING);
  NotifyDependents(&record, obj, nullptr, QV_CATEGORY_DEPENDENT, QV_DEPENDENT_DELETING);
  NotifyObject(&record, obj, QV_CATEGORY_OBJECT, QV_OBJECT_DELETING);

  if (obj->type == QV_TYPE_ITEM && InItemList(obj)) {
    UnlinkItem(obj);
  } else {
    LiftChildrenAfter(obj);
    RemoveObject(obj, 1);
    if (qv->object_count > 0) --qv->object_count;
    CountObjectType(obj, -1);
  }
  FreeObjectMem(obj);
  std::free(obj->list_item);
  obj->list_item = nullptr;
  QV_FreeObject(&obj);
  NotifyModes(&record, nullptr, QV_CATEGORY_OBJECT, QV_OBJECT_DELETED);
}

// Deletes the objects in the order given, with one sweep for references.
void DeleteAll(const std::vector<QVObject*>& victims) {
  if (victims.empty()) return;
  try {
    const ObjectSet gone(victims.begin(), victims.end());
    ForgetObjects(gone);
  } catch (const std::bad_alloc&) {
    // No room for the set: one sweep per object instead.
    for (QVObject* obj : victims) DeleteQVObject(obj, 0, 0);
    return;
  }
  for (QVObject* obj : victims) DeleteSwept(obj, 0, 0);
}

// obj's descendants, children before parents, siblings in order; no recursion.
void CollectBottomUp(QVObject* obj, std::vector<QVObject*>& out) {
  QVObject* cur = obj->first_child;
  while (cur) {
    while (cur->first_child) cur = cur->first_child;
    for (;;) {
      out.push_back(cur);
      if (cur->next_sibling) {
        cur = cur->next_sibling;
        break;
      }
      cur = cur->parent;
      if (cur == obj || !cur) {
        cur = nullptr;
        break;
      }
    }
  }
}

// The type-128 items, last first, each after its own nested items (bottom-up).
void CollectItems(std::vector<QVObject*>& out) {
  QVObject* last = qv->items;
  while (last && last->next_sibling) last = last->next_sibling;
  for (QVObject* item = last; item; item = item->previous_sibling) {
    CollectBottomUp(item, out);
    out.push_back(item);
  }
}

}  // namespace

void DeleteQVObject(QVObject* obj, int32_t flag1, int32_t flag2) noexcept {
  if (!qv || !obj) return;
  try {
    ForgetObjects(ObjectSet{obj});
  } catch (const std::bad_alloc&) {
    ShowOutOfMemory();
    return;
  }
  DeleteSwept(obj, flag1, flag2);
}

void FreeObjectMem(QVObject* obj) noexcept {
  if (!obj) return;
  for (QVListItem* entry = obj->dependents; entry; entry = entry->next) {
    QVObject* other = entry->ref_object;
    if (entry->kind != 0 || !other || other == obj) continue;
    DropEntries(&other->dependents, &other->dependent_count,
                [obj](const QVListItem* e) { return e->ref_object == obj; });
  }
  ReleaseObjectModules(obj);
  ReleaseMotion(&obj->motion);
  ClearList(&obj->links);
  obj->link_count = 0;
  ClearList(&obj->dependents);
  obj->dependent_count = 0;
}

void DeleteObjectTree(QVObject* obj, bool include_self, bool spare_active_camera) {
  if (!qv || !obj) return;
  std::vector<QVObject*> victims;
  try {
    CollectBottomUp(obj, victims);
    if (include_self) victims.push_back(obj);
  } catch (const std::bad_alloc&) {
    ShowOutOfMemory();
    return;
  }
  if (spare_active_camera && qv->active_camera) {
    std::erase(victims, qv->active_camera);
  }
  DeleteAll(victims);
}

void DeleteItemList() {
  if (!qv) return;
  std::vector<QVObject*> victims;
  try {
    CollectItems(victims);
  } catch (const std::bad_alloc&) {
    ShowOutOfMemory();
    return;
  }
  DeleteAll(victims);
}

bool DeleteSceneObjects(bool spare_active_camera) {
  if (!qv) return true;
  std::vector<QVObject*> victims;
  try {
    for (QVObject* top = qv->root; top; top = top->next_sibling) {
      CollectBottomUp(top, victims);
      victims.push_back(top);
    }
    CollectItems(victims);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (spare_active_camera && qv->active_camera) std::erase(victims, qv->active_camera);
  DeleteAll(victims);
  return true;
}
