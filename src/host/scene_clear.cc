#include "host/scene_clear.h"

#include "host/handler_nodes.h"
#include "model/default_camera.h"
#include "model/item_list.h"
#include "model/named_lists.h"
#include "model/object_delete.h"
#include "model/object_list.h"
#include "model/motion.h"
#include "model/objects.h"
#include "model/scene_index.h"
#include "modules/dispatch.h"
#include "core/globals.h"

namespace {

// Scene-wide notifications heard by every mode before and after the scene is cleared.
constexpr int32_t kCategoryWorkspace = 31;
constexpr uint32_t kBeforeClear = 0x2000000;
constexpr uint32_t kAfterClear = 0x4000000;

// Empties the entries of a tree of named lists (recursing only into children).
void ClearNamedListEntries(QVNamedList* first) {
  for (QVNamedList* list = first; list; list = list->next) {
    ClearList(&list->items);
    ClearNamedListEntries(list->first_child);
  }
}

// The lists that name objects of the scene: end effectors, goals, selections, and the entries
// of the workspace's named lists.
void ClearSceneLists() {
  ClearList(&sEnd_Effector_List.next);
  ClearList(&sGoal_List.next);
  ClearList(&sSelected_Objects.next);
  ClearList(&sSelected_Items.next);
  ClearNamedListEntries(qv->named_lists);
}

// Frees a forest depth first: children before their parent, siblings one after the other. The
// walk loops along sibling chains and climbs back through parent links, so neither a long chain
// of siblings nor a deep hierarchy uses the stack. `keep` (may be null) is unlinked and spared.
void FreeForest(QVObject* first, QVObject* keep) {
  QVObject* obj = first;
  while (obj) {
    if (obj->first_child) {
      obj = obj->first_child;
      continue;
    }
    QVObject* next = obj->next_sibling;
    QVObject* parent = obj->parent;
    if (parent) parent->first_child = next;  // obj is always the first of the children left
    if (obj == keep) {
      obj->parent = obj->previous_sibling = obj->next_sibling = nullptr;
    } else {
      FreeSceneObject(obj);
    }
    obj = next ? next : parent;
    if (obj == parent && parent) parent->child_count = 0;
  }
}

void ResetCounters() {
  qv->object_count = 0;
  for (int32_t& counter : qv->scene_counters) counter = 0;
  qv->item_count = 0;
  qv->type4_count = 0;
  qv->camera_count = 0;
  qv->null_count = 0;
  qv->loaded_count = 0;
}

}  // namespace

void ClearScene(int full) {
  if (!qv) return;
  NotifyModes(nullptr, nullptr, kCategoryWorkspace, kBeforeClear);
  QVObject* keep = full == 1 ? nullptr : qv->active_camera;
  // The object list's rows and the scene lists point at objects: they go first.
  ReleaseObjectList();
  ClearSceneLists();
  UnbindNodes(nullptr, keep);
  // Each object goes as a deletion goes, so that modules hear of it; whatever that could not
  // take (no memory for the list of objects) is freed without events.
  DeleteSceneObjects(keep != nullptr);
  FreeForest(qv->root, keep);
  FreeForest(qv->items, nullptr);
  qv->root = nullptr;
  qv->items = nullptr;
  ForgetSceneIndex();
  ResetCounters();

  if (!keep) {
    qv->active_camera = nullptr;
    objCamera = nullptr;
  } else {
    // The active camera stays as the only object, back to a fresh default camera.
    ReleaseMotion(&keep->motion);
    ResetDefaultCamera(keep);
  }
  NotifyModes(nullptr, nullptr, kCategoryWorkspace, kAfterClear);
}
