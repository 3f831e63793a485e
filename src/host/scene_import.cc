#include "host/scene_import.h"

#include <malloc.h>

#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/host_services.h"
#include "core/refresh_request.h"
#include "host/scene_clear.h"
#include "model/hierarchy.h"
#include "model/hierarchy_walk.h"
#include "model/objects.h"
#include "model/selection.h"
#include "modules/attachment.h"
#include "modules/binding.h"
#include "tovarin/workspace.h"

namespace {

// A number no object of the scene carries yet: one above the highest. Host item identifiers
// are pointers and do not fit the 32-bit field, so imported objects are numbered instead.
uint32_t UnusedObjectNumber() {
  uint32_t highest = 0;
  for (QVObject* o = qv ? qv->root : nullptr; o; o = NextInHierarchy(o, true)) {
    if (o->object_number > highest) highest = o->object_number;
  }
  return highest + 1;
}

const char* ItemName(HostItemID item) {
  const char* name = hostItemInfo && hostItemInfo->name ? hostItemInfo->name(item) : nullptr;
  return name && *name ? name : "Null";
}

}  // namespace

QVObject* ImportHostItem(HostItemID item) {
  const int32_t type = hostItemInfo && hostItemInfo->type ? hostItemInfo->type(item) : -1;
  const char* file = type == HOST_ITEM_OBJECT && hostObjectInfo && hostObjectInfo->filename
                         ? hostObjectInfo->filename(item)
                         : nullptr;
  QVObject* obj = nullptr;
  if (file && *file) {
    int32_t loaded = 0;
    obj = LoadSceneObject(file, ItemName(item), &loaded);  // a null stands in on failure
  } else {
    obj = CreateSceneObject(QV_TYPE_NULL, ItemName(item));
    if (obj) SetObjectHandler(obj, "Null");
  }
  if (!obj) return nullptr;
  obj->object_number = UnusedObjectNumber();
  obj->appearance = static_cast<uint8_t>(iAppearance_Flag);
  InitObjectInfo(obj);
  qv->object_count++;
  CountObjectType(obj, 1);
  return obj;
}

namespace {

constexpr int32_t kImportFailed = 2;
// A host that reports a parent cycle would keep the climb going for ever; no real hierarchy is
// this deep.
constexpr int kMaxClimb = 1 << 20;

HostItemID TopmostAncestor(HostItemID item) {
  for (int i = 0; i < kMaxClimb && hostItemInfo->parent; ++i) {
    HostItemID parent = hostItemInfo->parent(item);
    if (!parent) break;
    item = parent;
  }
  return item;
}

// The items imported so far, so that no host item is imported twice.
class ImportList {
 public:
  // False after the out-of-memory message.
  bool Record(HostItemID item) {
    try {
      items_.insert(item);
      return true;
    } catch (const std::bad_alloc&) {
      ShowOutOfMemory();
      return false;
    }
  }
  bool Has(HostItemID item) const { return items_.count(item) != 0; }

 private:
  std::unordered_set<HostItemID> items_;
};

// Imports the descendants of `item` under `obj`, depth first, without recursion: each parent's
// children are added in the host's child order before any of them is entered.
bool ImportChildren(HostItemID item, QVObject* obj, ImportList& list) {
  std::vector<std::pair<HostItemID, QVObject*>> pending;
  try {
    pending.emplace_back(item, obj);
    while (!pending.empty()) {
      auto [parent_item, parent] = pending.back();
      pending.pop_back();
      parent->child_count = 0;
      if (!hostItemInfo->firstChild) continue;
      HostItemID child = hostItemInfo->firstChild(parent_item);
      for (; child; child = hostItemInfo->nextChild ? hostItemInfo->nextChild(parent_item, child)
                                                    : nullptr) {
        if (list.Has(child)) continue;  // a host that lists a child twice
        QVObject* imported = ImportHostItem(child);
        if (!imported || !list.Record(child)) return false;
        AddObject(parent, imported);
        pending.emplace_back(child, imported);
      }
    }
  } catch (const std::bad_alloc&) {
    ShowOutOfMemory();
    return false;
  }
  return true;
}

// Puts a new top-level object directly after prev (null: at the end of the top level).
void PlaceAfter(QVObject* prev, QVObject* obj) {
  if (prev && prev->next_sibling) {
    InsertObject(prev->next_sibling, obj);
  } else {
    AddObject(prev ? prev->parent : nullptr, obj);
  }
}

QVObject* ActiveObject() {
  if (!qv || !qv->object_list.active_item) return nullptr;
  return qv->object_list.active_item->object;
}

QVHandler* FindHandlerNamed(const char* name) {
  for (QVHandler* h = qv->handler_list.next; h; h = h->next) {
    if (std::strcmp(h->name, name) == 0) return h;
  }
  return nullptr;
}

// The modes show their controls again; the list and the views are redrawn.
void RefreshAfterToggle() {
  UpdateQVInterface(kRefreshModeShow);
  UpdateQVInterface(kRefreshListView | kRefreshRedraw | kRefreshQualityLow);
}

}  // namespace

int32_t GetLWObjects(QVObject* after) noexcept {
  if (!qv || !hostItemInfo || !hostItemInfo->first) return kImportFailed;
  HostItemID first = hostItemInfo->first(HOST_ITEM_OBJECT, nullptr);
  if (!first) return kImportFailed;
  ImportList list;
  QVObject* prev = after;
  // Every object in the host's order leads to its topmost ancestor; each such tree is imported
  // once, the first object's own tree first.
  for (HostItemID x = first; x; x = hostItemInfo->next ? hostItemInfo->next(x) : nullptr) {
    HostItemID top = TopmostAncestor(x);
    if (list.Has(top)) continue;
    QVObject* obj = ImportHostItem(top);
    if (!obj || !list.Record(top)) return kImportFailed;
    PlaceAfter(prev, obj);
    prev = obj;
    if (!ImportChildren(top, obj, list)) return kImportFailed;
  }
  UpdateQVInterface(kRefreshCreateList | kRefreshEvaluate | kRefreshRedraw |
                    static_cast<uint32_t>(ActivateFirstObject()));
  return 0;
}

void FreeLWObjects(QVObject*, int32_t full) noexcept {
  ClearScene(full);
  malloc_trim(0);
}

void ClearLWObjects(QVObject*, int32_t full) noexcept {
  ClearScene(full);
}

void ToggleMetaNURBS() {
  QVObject* obj = ActiveObject();
  if (!obj) return;
  if (obj->type == 0 || obj->type == 1) {
    QVHandler* handler = FindHandlerNamed("MetaNURBS");
    if (!handler) {
      ShowInfo("Sorry, couldn't find the MetaNURBS module!");
      return;
    }
    QVModuleAttachment* attachment = ObjectAttachment(obj);
    if (!attachment) return;  // the message has been shown
    UpdateQVInterface(kRefreshModeDeactivate);
    attachment->handler = handler;
    if (handler->attach) handler->attach(obj);
    obj->type = QV_TYPE_METANURBS;
    RefreshAfterToggle();
  } else if (obj->type & QV_TYPE_METANURBS) {
    UpdateQVInterface(kRefreshModeDeactivate);
    RemoveObjectHandler(obj);
    obj->type = 1;
    RefreshAfterToggle();
  } else {
    ShowInfo("Sorry, this object isn't compatible with MetaNURBS!");
  }
}
