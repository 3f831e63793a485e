// Keys the main panel passes to the item list while the list has the input.
#include "core/globals.h"
#include "core/refresh_request.h"
#include "model/hierarchy_walk.h"
#include "model/object_copy.h"
#include "model/selection.h"
#include "model/undo_history.h"
#include "modules/dispatch.h"
#include "tovarin/events.h"
#include "tovarin/object.h"
#include "views/item_list_view.h"

namespace {

constexpr int32_t kHostKeyMirrorCopy = 0x1052;
constexpr int32_t kHostKeyCopy = 0x1053;
// xpos, heading, bank and xpivot change sign in a copy mirrored across the x axis.
constexpr uint32_t kMirrorMask = 0x229;
constexpr uint32_t kRefreshCopied = 0x2C020;

// H: every object's channel rows fold away; a channel row that was active gives way to its
// object's row.
void CollapseAllChannelRows() {
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true))
    obj->list_flags |= QV_LIST_CHANNELS_COLLAPSED;
  QVList& list = qv->object_list;
  if (list.active_item && list.active_item->kind == 1 && list.active_item->object)
    list.active_item = list.active_item->object->list_item;
  UpdateQVInterface(kRefreshCreateList);
  CreateSelectionLists();
  UpdateQVInterface(0x2C400);
}

}  // namespace

void ItemListKey(int32_t key, int32_t qualifiers) {
  if (!qv || UndoRedoKey(key, qualifiers)) return;
  UndoScope step;
  QVListItem* active = qv->object_list.active_item;
  QVObject* obj = active ? active->object : nullptr;
  if (!obj) return;
  QVKeyRecord record{key, qualifiers};
  if (NotifyObject(&record, obj, QV_CATEGORY_LIST, QV_LIST_KEY_DOWN) ||
      NotifyModesEx(&record, obj, QV_CATEGORY_LIST, QV_LIST_KEY_DOWN)) {
    return;
  }
  switch (key) {
    case 'H':
    case 'h':
      CollapseAllChannelRows();
      break;
    case kHostKeyMirrorCopy:  // the selected objects with their subtrees, mirrored across x
      PerformObjectCopy(1, 1, kMirrorMask);
      UpdateQVInterface(kRefreshCopied);
      break;
    case kHostKeyCopy:  // the selected objects with their subtrees
      PerformObjectCopy(1, 0, 0);
      UpdateQVInterface(kRefreshCopied);
      break;
    default:
      break;
  }
}
