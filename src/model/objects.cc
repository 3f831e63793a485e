/*
 * Creates scene objects, fresh or from an object file, and frees them with everything they own.
 * CreateSceneObject and LoadSceneObject get a record from the companion library and hand it to
 * Complete. Complete collapses the object's channel rows, makes its name unique, renames it, gives
 * it a list item that points back at it and starts its motion. Every failure in Complete frees the
 * record through FreeSceneObject, so a caller gets either a finished object or null.
 * CountObjectType keeps the workspace's per-type and loaded-file counters in step as objects enter
 * or leave.
 */
#include "model/objects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/alloc.h"
#include "model/item_list.h"
#include "model/motion.h"
#include "model/naming.h"
#include "modules/binding.h"
#include "qvtools/load_report.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "tovarin/list.h"
#include "tovarin/qvtools.h"

namespace {

// The object's own dependents and links chains.
void ReleaseObjectLists(QVObject* obj) {
  ClearList(&obj->dependents);
  obj->dependent_count = 0;
  ClearList(&obj->links);
  obj->link_count = 0;
}

// Clamps at zero: a counter at 0 given delta -1 stays 0 rather than going to -1.
void Adjust(int32_t& counter, int delta) {
  counter += delta;
  if (counter < 0) counter = 0;
}

// The steps after the record exists: set-up, unique name, list item, motion.
QVObject* Complete(QVObject* obj, const char* name, bool make_unique) {
  InitObjectInfo(obj);
  // A null name is treated as the empty name.
  if (!name) name = "";
  // Room for the longest suffix the counter can add ("_2147483647").
  if (std::strlen(name) >= QV_OBJECT_NAME_SIZE - 12) {
    ShowError("The object name is too long.", name);
    FreeSceneObject(obj);
    return nullptr;
  }
  // A writable copy of the name, which CreateObjectName works on when make_unique is set; the
  // length check above leaves room for its suffix.
  char unique[QV_OBJECT_NAME_SIZE];
  std::snprintf(unique, sizeof unique, "%s", name);
  if (make_unique && CreateObjectName(unique, kNameWriteBack) < 0) {  // out of memory, already reported
    FreeSceneObject(obj);
    return nullptr;
  }
  // With make_unique false the name is set exactly as given, even when another object already
  // carries it.
  if (!QV_ObjectRename(obj, unique)) {
    ShowOutOfMemory();
    FreeSceneObject(obj);
    return nullptr;
  }
  // The item is zeroed so its other fields start empty, and it points back at its object.
  obj->list_item = static_cast<QVListItem*>(QVCalloc(1, sizeof(QVListItem)));
  if (!obj->list_item) {
    ShowOutOfMemory();
    FreeSceneObject(obj);
    return nullptr;
  }
  obj->list_item->object = obj;
  // Motion is set up last; on failure FreeSceneObject also frees the list item allocated above.
  if (InitQVMotion(&obj->motion) != 0) {  // the message has been shown
    FreeSceneObject(obj);
    return nullptr;
  }
  return obj;
}

}  // namespace

// Null is ignored, since this is also published to modules through the registry.
void CollapseChannels(QVObject* obj) noexcept {
  if (obj) obj->list_flags |= QV_LIST_CHANNELS_COLLAPSED;
}

void InitObjectInfo(QVObject* obj) noexcept { CollapseChannels(obj); }

// Siblings are walked in the loop and children by recursion, so the depth of recursion follows the
// depth of the hierarchy.
void CollapseChannelsAll(QVObject* obj) {
  for (; obj; obj = obj->next_sibling) {
    CollapseChannels(obj);
    if (obj->first_child) CollapseChannelsAll(obj->first_child);
  }
}

QVObject* CreateSceneObject(int32_t type, const char* name, bool make_unique) {
  QVObject* obj = nullptr;
  // The null check also catches a library call that reports success but leaves obj unset.
  if (!QV_ObjectAdd(&obj, type) || !obj) {
    ShowOutOfMemory();
    return nullptr;
  }
  return Complete(obj, name, make_unique);
}

QVObject* LoadSceneObject(const char* path, const char* name, int32_t* loaded) {
  QVObject* obj = nullptr;
  // Starts empty so the warning still reads sensibly if the library writes no reason.
  char fault[512] = "";
  *loaded = QV_ObjectLoadWithReason(&obj, path, fault, sizeof fault) && obj ? 1 : 0;
  if (!*loaded) {
    const std::string line1 = std::string("Can't load the object file ") + (path ? path : "") + ":";
    const std::string line2 =
        std::string(fault) +
        ". A null stands in for it; repair or replace the file and load it again.";
    ShowWarning(line1.c_str(), line2.c_str());
    // A file that cannot be loaded still gives the scene an object: a null.
    obj = CreateSceneObject(QV_TYPE_NULL, name);
    if (obj) SetObjectHandler(obj, "Null");
    return obj;
  }
  // A loaded object always gets a unique name; the name argument replaces the one from the file.
  obj = Complete(obj, name, true);
  if (obj) obj->appearance = static_cast<uint8_t>(iAppearance_Flag);  // the user's default style
  return obj;
}

// Module attachments are released first, while the lists, motion and list item are still in place;
// the record goes last through QV_FreeObject.
void FreeSceneObject(QVObject* obj) {
  if (!obj) return;
  ReleaseObjectModules(obj);
  ReleaseObjectLists(obj);
  ReleaseMotion(&obj->motion);
  std::free(obj->list_item);
  obj->list_item = nullptr;
  QV_FreeObject(&obj);
}

void CountObjectType(const QVObject* obj, int delta) {
  if (!qv || !obj) return;
  switch (obj->type) {
    case QV_TYPE_OBJECT:
      Adjust(qv->type4_count, delta);
      break;
    case QV_TYPE_CAMERA:
      Adjust(qv->camera_count, delta);
      break;
    case QV_TYPE_NULL:
      Adjust(qv->null_count, delta);
      break;
    default:
      break;
  }
  // A loaded object counts both in its type counter and in loaded_count; an object of any other
  // type counts only in loaded_count.
  if (obj->source_file) Adjust(qv->loaded_count, delta);
}
