/*
 * Keeps a singly linked list of module data blocks on each object's attachment record, each found
 * by a key and an id. Create returns an existing block or appends a new one, Get and Free look one
 * up with the same matching rule, and FreeAllInstanceData empties the list when the object's
 * modules are released.
 */
#include "modules/instance_data.h"

#include <cstdlib>
#include <cstring>

#include "model/alloc.h"
#include "modules/attachment.h"
#include "core/host_services.h"
#include "tovarin/object.h"

namespace {

// A name key matches only a name record with the same text; any other key matches the record
// with the same id and the very same pointer.
bool Matches(const QVInstanceData* record, const void* key, int32_t id) {
  // Name keys compare by text, so any string with the same characters finds the block.
  if (id == QV_INSTANCE_NAME_KEY) {
    return record->id == QV_INSTANCE_NAME_KEY &&
           std::strcmp(static_cast<const char*>(record->key), static_cast<const char*>(key)) == 0;
  }
  // Pointer keys compare by address and id together, so one pointer can own several blocks under
  // different ids.
  return record->id == id && record->key == key;
}

QVInstanceData* Find(QVObject* object, const void* key, int32_t id) {
  if (!object || !key || !object->modules) return nullptr;
  for (QVInstanceData* r = object->modules->instance_data; r; r = r->next) {
    if (Matches(r, key, id)) return r;
  }
  return nullptr;
}

void FreeRecord(QVInstanceData* record) {
  // Only name keys are owned copies; a pointer key belongs to its caller and is not freed.
  if (record->id == QV_INSTANCE_NAME_KEY) std::free(record->key);
  std::free(record->data);
  std::free(record);
}

}  // namespace

void* CreateInstanceData(QVObject* object, void* key, int32_t id, int32_t size) noexcept {
  if (size <= 0 || !object || !key) return nullptr;
  // Returning an existing block keeps one record per key and id, so Find never meets a duplicate.
  if (QVInstanceData* existing = Find(object, key, id)) return existing->data;
  QVModuleAttachment* attachment = ObjectAttachment(object);
  if (!attachment) return nullptr;

  auto* record = static_cast<QVInstanceData*>(QVCalloc(1, sizeof(QVInstanceData)));
  void* data = QVCalloc(1, static_cast<size_t>(size));
  void* owned_key = key;
  // The name is copied once record and data exist, so the caller's string need not outlive the
  // call.
  if (record && data && id == QV_INSTANCE_NAME_KEY) {
    size_t length = std::strlen(static_cast<const char*>(key)) + 1;
    owned_key = QVCalloc(length, 1);
    if (owned_key) std::memcpy(owned_key, key, length);
  }
  // owned_key is null only when the name copy failed; otherwise it is the copy or the caller's
  // non-null key.
  if (!record || !data || !owned_key) {
    std::free(record);
    std::free(data);
    ShowOutOfMemory();
    return nullptr;
  }
  record->id = id;
  record->key = owned_key;
  record->data = data;
  QVInstanceData** tail = &attachment->instance_data;
  while (*tail) tail = &(*tail)->next;
  *tail = record;
  return data;
}

void* GetInstanceData(QVObject* object, void* key, int32_t id) noexcept {
  QVInstanceData* record = Find(object, key, id);
  return record ? record->data : nullptr;
}

int32_t FreeInstanceData(QVObject* object, void* key, int32_t id) noexcept {
  if (!object || !key || !object->modules) return 0;
  for (QVInstanceData** link = &object->modules->instance_data; *link; link = &(*link)->next) {
    QVInstanceData* record = *link;
    if (!Matches(record, key, id)) continue;
    *link = record->next;
    FreeRecord(record);
    return 1;
  }
  return 0;
}

void FreeAllInstanceData(QVObject* object) noexcept {
  if (!object || !object->modules) return;
  for (QVInstanceData* record = object->modules->instance_data; record;) {
    QVInstanceData* next = record->next;
    FreeRecord(record);
    record = next;
  }
  object->modules->instance_data = nullptr;
}
