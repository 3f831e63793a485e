/*
 * Checks that a workspace exists and that a non-item is not put under an item, makes the object,
 * then files it: items go into their own sibling-linked list, other objects into the hierarchy,
 * where they are counted.
 */
#include "model/create_object.h"

#include "model/hierarchy.h"
#include "model/objects.h"
#include "modules/binding.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "core/refresh_request.h"

namespace {

// Items live in their own list, linked through their sibling links only.
void AppendItem(QVObject* item) {
  // Walks to the end of the item list, keeping the last item so that the new one links back to it;
  // on an empty list the new item becomes its head.
  QVObject** link = &qv->items;
  QVObject* last = nullptr;
  while (*link) {
    last = *link;
    link = &last->next_sibling;
  }
  item->previous_sibling = last;
  *link = item;
  qv->item_count++;
}

}  // namespace

QVObject* CreateQVObject(const char* name, int32_t type, QVObject* parent) noexcept {
  if (!qv) {
    ShowError("There is no workspace to add the object to.", "Open tovarin first.");
    return nullptr;
  }
  if (parent && parent->type == QV_TYPE_ITEM && type != QV_TYPE_ITEM) {
    ShowError("An object can't be put under an item.", "Choose an object as the parent.");
    return nullptr;
  }
  QVObject* obj = CreateSceneObject(type, name);
  if (!obj) return nullptr;  // the message has been shown
  obj->appearance = static_cast<uint8_t>(iAppearance_Flag);
  if (type == QV_TYPE_ITEM) {
    AppendItem(obj);
  } else {
    if (parent) {
      AddObject(parent, obj);
    } else {
      InsertObject(nullptr, obj);
    }
    // Items are counted by item_count in AppendItem instead of here.
    qv->object_count++;
    CountObjectType(obj, 1);
  }
  if (type == QV_TYPE_NULL) SetObjectHandler(obj, "Null");
  UpdateQVInterface(kRefreshCreateList | kRefreshEvaluate | kRefreshRedraw | kRefreshQualityFull);
  return obj;
}
