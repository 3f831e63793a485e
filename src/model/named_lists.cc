#include "model/named_lists.h"

#include <initializer_list>

#include "model/hierarchy_walk.h"
#include "model/item_list.h"
#include "core/globals.h"

QVListItem sEnd_Effector_List{}, sGoal_List{}, sCopy_Items{}, sDelete_Items{}, sSave_Items{},
    sSelected_Items{}, sSelected_Keys{}, sSelected_Objects{}, sObject_Hierarchy{}, sObject_List{};

const char* cObject_Hierarchy_Names[kObjectListNames] = {"Hierarchy", nullptr};
const char* cObject_List_Names[kObjectListNames] = {"Objects", nullptr};

void RebuildEndEffectorList() {
  QVListItem** head = &sEnd_Effector_List.next;
  QVListItem* previous = nullptr;  // the last node used
  QVListItem* node = *head;        // the next node to reuse
  for (QVObject* obj = qv ? qv->root : nullptr; obj; obj = NextInHierarchy(obj, true)) {
    if (!IsEndEffector(obj)) continue;
    if (!node) {
      node = NewItemAfter(head, previous);  // `previous` is the chain's last node
      if (!node) break;                     // the message has been shown
    }
    node->object = obj;
    previous = node;
    node = node->next;
  }
  // Free every node after the last one used.
  QVListItem* surplus = previous ? previous->next : *head;
  if (previous) {
    previous->next = nullptr;
  } else {
    *head = nullptr;
  }
  ClearList(&surplus);
}

void ReleaseEffector(QVObject* obj) {
  for (QVListItem* node = sEnd_Effector_List.next; node;) {
    QVListItem* next = node->next;
    if (node->object == obj) RemoveItem(&sEnd_Effector_List.next, node, nullptr);
    node = next;
  }
}

void ReleaseGoal(QVObject* obj) {
  if (!obj) return;
  for (QVListItem* node = sEnd_Effector_List.next; node;) {
    QVListItem* next = node->next;
    if (node->object && node->object->motion.goal == obj) {
      node->object->motion.goal = nullptr;
      RemoveItem(&sEnd_Effector_List.next, node, nullptr);
    }
    node = next;
  }
  // Effectors not yet listed lose their goal too, so that none is left pointing at it.
  for (QVObject* o = qv ? qv->root : nullptr; o; o = NextInHierarchy(o, true)) {
    if (o->motion.goal == obj) o->motion.goal = nullptr;
  }
}

void ClearNamedLists() {
  for (QVListItem* list :
       {&sEnd_Effector_List, &sGoal_List, &sCopy_Items, &sDelete_Items, &sSave_Items,
        &sSelected_Items, &sSelected_Keys, &sSelected_Objects, &sObject_Hierarchy, &sObject_List}) {
    ClearList(&list->next);
  }
}
