#include "model/interactive_delete.h"

#include "anim/update_flags.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "core/refresh_request.h"
#include "hostapi/services.h"
#include "model/object_delete.h"
#include "model/selection.h"
#include "model/undo_history.h"
#include "modules/dispatch.h"
#include "tovarin/events.h"
#include "tovarin/object.h"

namespace {

bool IsActiveCamera(const QVObject* obj) {
  return obj == qv->active_camera;
}

// The first selected object row other than the active camera's; a selected active camera is
// deselected on the way.
QVObject* NextSelectedObject() {
  for (QVListItem* row = qv->object_list.header.next; row; row = row->next) {
    if (!row->selected || row->kind == 1 || !row->object) continue;
    if (IsActiveCamera(row->object) || row->object->type == QV_TYPE_ITEM) {
      row->selected = 0;
      continue;
    }
    return row->object;
  }
  return nullptr;
}

bool AnySelectedHasChildren(const QVObject* first) {
  if (first->first_child) return true;
  for (QVListItem* row = qv->object_list.header.next; row; row = row->next) {
    if (row->selected && row->kind != 1 && row->object && !IsActiveCamera(row->object) &&
        row->object->first_child) {
      return true;
    }
  }
  return false;
}

// A row after (else before) obj's own that survives the deletion: not obj's, and with the
// descendants going, not in obj's subtree (which follows obj's row, deeper).
QVObject* SurvivingRow(QVObject* obj, bool with_descendants) {
  QVListItem* own = obj->list_item;
  if (!own || (!own->next && !own->previous && qv->object_list.header.next != own)) return nullptr;
  bool in_subtree = true;
  for (QVListItem* row = own->next; row; row = row->next) {
    if (in_subtree && row->depth <= own->depth) in_subtree = false;
    if (row->object == obj || (with_descendants && in_subtree)) continue;
    if (row->object) return row->object;
  }
  for (QVListItem* row = own->previous; row; row = row->previous) {
    if (row->object && row->object != obj) return row->object;
  }
  return nullptr;
}

// The object that becomes active in place of obj.
QVObject* Successor(QVObject* obj, bool with_descendants) {
  if (obj->next_sibling) return obj->next_sibling;
  if (obj->previous_sibling) return obj->previous_sibling;
  if (obj->parent) return obj->parent;
  return SurvivingRow(obj, with_descendants);
}

void DeleteOne(QVObject* obj, bool with_descendants) {
  if (QVObject* next = Successor(obj, with_descendants)) {
    ChangeObject(next);
    qv->object_list.cursor_item = next->list_item;
  }
  if (obj->list_item) obj->list_item->selected = 0;  // never asked for twice
  if (with_descendants) {
    DeleteObjectTree(obj, true, true);
  } else {
    DeleteQVObject(obj, 0, 0);
  }
  // Nothing was left to take over (an active camera spared among the descendants may be).
  if (!qv->object_list.active_item && qv->root) ChangeObject(qv->root);
  UpdateQVInterface(kRefreshCreateList);
  CreateSelectionLists();
}

}  // namespace

void DeleteObjectsAsked(QVListItem* item) {
  if (!qv || !item || !item->object || qv->current_list != &qv->object_list) return;
  QVObject* obj = item->object;
  UndoScope step;  // every object the command deletes goes in one step
  if (IsActiveCamera(obj)) {
    ShowError("You can't delete the active camera.");
    return;
  }
  if (ShowMessageBox("Are you sure you want to delete this object?",
                     HOST_MB_YESNO | HOST_MB_ICONEXCLAMATION) != HOST_ID_YES) {
    return;
  }
  bool with_descendants = false;
  if (AnySelectedHasChildren(obj)) {
    const int answer = ShowMessageBox("Do you want to delete all decendents as well?",
                                      HOST_MB_YESNOCANCEL | HOST_MB_ICONEXCLAMATION);
    if (answer != HOST_ID_YES && answer != HOST_ID_NO) return;
    with_descendants = answer == HOST_ID_YES;
  }
  NotifyModes(nullptr, nullptr, QV_CATEGORY_SESSION, QV_SESSION_OBJECTS_FREEING);
  DeleteOne(obj, with_descendants);
  while (QVObject* next = NextSelectedObject()) DeleteOne(next, with_descendants);
  NotifyModes(nullptr, nullptr, QV_CATEGORY_SESSION, QV_SESSION_OBJECTS_FREED);
  for (QVObject* top = qv->root; top; top = top->next_sibling) SetUpdateFlags(top, QV_ALL_CHANNELS);
  UpdateQVInterface(kRefreshQualityFull | kRefreshRedraw | kRefreshEvaluate);
  UpdateQVInterface(kRefreshModeDeactivate | kRefreshModeShow);
  UpdateQVInterface(kRefreshListView);
}
