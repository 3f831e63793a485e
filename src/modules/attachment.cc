/*
 * Lazily creates an object's zero-filled module attachment record, which binding and instance-data
 * code reach through ObjectAttachment.
 */
#include "modules/attachment.h"

#include "model/alloc.h"
#include "core/host_services.h"
#include "tovarin/object.h"

QVModuleAttachment* ObjectAttachment(QVObject* object) {
  if (!object) return nullptr;
  if (!object->modules) {
    object->modules = static_cast<QVModuleAttachment*>(QVCalloc(1, sizeof(QVModuleAttachment)));
    if (!object->modules) ShowOutOfMemory();
  }
  return object->modules;
}
