// The workspace's global named lists: list items whose next field heads the list. Published to
// modules under these names.
#pragma once

#include "tovarin/list.h"
#include "tovarin/object.h"

extern QVListItem sEnd_Effector_List, sGoal_List, sCopy_Items, sDelete_Items, sSave_Items,
    sSelected_Items, sSelected_Keys, sSelected_Objects, sObject_Hierarchy, sObject_List;

// Texts shown for sObject_Hierarchy and sObject_List.
constexpr int kObjectListNames = 2;
extern const char* cObject_Hierarchy_Names[kObjectListNames];
extern const char* cObject_List_Names[kObjectListNames];

// An object reaches for a goal as an end effector.
inline bool IsEndEffector(const QVObject* obj) {
  return obj->motion.goal != nullptr;
}

// Rebuilds sEnd_Effector_List from the hierarchy: every end effector in hierarchy order,
// reusing the nodes there are and freeing the surplus. Out of memory: message, and the list
// ends at the last node that could be had.
void RebuildEndEffectorList();

// Every end effector whose goal is obj loses its goal and leaves sEnd_Effector_List.
void ReleaseGoal(QVObject* obj);
// obj's node leaves sEnd_Effector_List.
void ReleaseEffector(QVObject* obj);

// Empties every global named list.
void ClearNamedLists();
