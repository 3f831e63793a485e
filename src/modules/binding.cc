/*
 * Binds objects to handler and effect modules through their attachment records and builds
 * cross-links between the loaded handlers and effects. The Set functions look a module up by exact
 * name, store it in the attachment and call its attach, while the Remove functions call detach and
 * clear the slot. ReleaseObjectModules does both removals and frees what the attachment holds.
 * LinkHandlersAndEffects fills each handler's effects list and each effect's handlers list with
 * nodes pointing at module records, and UnlinkHandlersAndEffects frees those nodes.
 */
#include "modules/binding.h"

#include <cstdlib>
#include <cstring>

#include "model/alloc.h"
#include "modules/attachment.h"
#include "modules/instance_data.h"
#include "modules/loader.h"
#include "modules/module_names.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "tovarin/list.h"
#include "tovarin/object.h"

namespace {

// Frees the nodes only; the records they refer to stay in the module lists.
void FreeNodes(QVListItem** head) {
  for (QVListItem* node = *head; node;) {
    QVListItem* next = node->next;
    std::free(node);
    node = next;
  }
  *head = nullptr;
}

// Appends a node referring to `record` at the end of the list; false after the out-of-memory
// message.
bool AppendLink(QVListItem** head, int32_t kind, void* record, int32_t* count) {
  auto* node = static_cast<QVListItem*>(QVCalloc(1, sizeof(QVListItem)));
  if (!node) {
    ShowOutOfMemory();
    return false;
  }
  node->kind = kind;
  node->ref_object = static_cast<QVObject*>(record);
  QVListItem** slot = head;
  QVListItem* previous = nullptr;
  // Walking to the tail keeps nodes in link order; the first node keeps previous null.
  while (*slot) {
    previous = *slot;
    slot = &(*slot)->next;
  }
  node->previous = previous;
  *slot = node;
  *count += 1;
  return true;
}

// An effect without handler_name never names any handler.
bool EffectNamesHandler(const QVEffect* effect, const QVHandler* handler) {
  return effect->handler_name && ModuleNameEquals(handler->name, effect->handler_name);
}

}  // namespace

void SetObjectHandler(QVObject* object, const char* name) noexcept {
  if (!qv || !object || !name || object->type == 0 || !qv->handler_list.next) return;
  for (QVHandler* handler = qv->handler_list.next; handler; handler = handler->next) {
    if (!ModuleNameEquals(handler->name, name)) continue;
    QVModuleAttachment* attachment = ObjectAttachment(object);
    if (!attachment) return;
    attachment->handler = handler;
    if (handler->attach) {
      handler->attach(object);
      return;
    }
  }
}

void RemoveObjectHandler(QVObject* object) noexcept {
  if (!object || !object->modules || !object->modules->handler) return;
  QVHandler* handler = object->modules->handler;
  if (handler->detach) handler->detach(object);
  object->modules->handler = nullptr;
}

int32_t SetObjectEffect(const char* name, QVObject* object) noexcept {
  if (!qv || !object || !name) return 0;
  QVEffect* effect = qv->effect_list.next;
  while (effect && !ModuleNameEquals(effect->name, name)) effect = effect->next;
  if (!effect || !effect->attach) return 0;
  QVModuleAttachment* attachment = ObjectAttachment(object);
  if (!attachment) return 0;
  attachment->effect = effect;
  // The hook, when installed, is called before attach, so attach runs after the controls step.
  if (workspaceHooks.copy_effect_controls) workspaceHooks.copy_effect_controls(effect, object, 0);
  effect->attach(object, 0);
  return 1;
}

int32_t RemoveObjectEffect(QVObject* object) noexcept {
  if (!object || !object->modules || !object->modules->effect) return 0;
  QVEffect* effect = object->modules->effect;
  int32_t detached = 0;
  if (effect->detach) {
    effect->detach(object);
    detached = 1;
  }
  object->modules->effect = nullptr;
  return detached;
}

int32_t CheckObjectModule(QVObject* object, void* module, const char* name) noexcept {
  if (!object || (!module && !name) || !object->modules) return 0;
  const QVModuleAttachment* a = object->modules;
  // A given module pointer decides alone; name is consulted only when module is null.
  if (module) return (a->handler && a->handler == module) || (a->effect && a->effect == module);
  return (a->handler && ModuleNameEquals(a->handler->name, name)) ||
         (a->effect && ModuleNameEquals(a->effect->name, name));
}

void ReleaseObjectModules(QVObject* object) {
  if (!object || !object->modules) return;
  // Detaching comes before freeing instance data, so a detach function can still read the data it
  // stored on the object.
  RemoveObjectHandler(object);
  RemoveObjectEffect(object);
  FreeAllInstanceData(object);
  FreeNodes(&object->modules->effect_sources);
  std::free(object->modules);
  object->modules = nullptr;
}

void LinkHandlersAndEffects(QVWorkspace* ws) {
  if (!ws) return;
  for (QVHandler* h = ws->handler_list.next; h; h = h->next) {
    // Counts restart at 0 but AppendLink adds to whatever list exists, so UnlinkHandlersAndEffects
    // must run before linking again.
    h->effect_count = 0;
    for (QVEffect* e = ws->effect_list.next; e; e = e->next) {
      // For example a handler with id 5 collects every effect with id 5 plus every effect whose
      // handler_name equals its name.
      if (e->id != h->id && !EffectNamesHandler(e, h)) continue;
      // Running out of memory returns from the whole function, leaving later handlers and every
      // effect unlinked.
      if (!AppendLink(&h->effects, QV_NODE_EFFECT, e, &h->effect_count)) return;
    }
  }
  for (QVEffect* e = ws->effect_list.next; e; e = e->next) {
    e->handler_count = 0;
    if (e->handler_name) {
      QVHandler* named = ws->handler_list.next;
      while (named && !EffectNamesHandler(e, named)) named = named->next;
      if (named && !AppendLink(&e->handlers, QV_NODE_HANDLER, named, &e->handler_count)) return;
    }
    for (QVHandler* h = ws->handler_list.next; h; h = h->next) {
      // Id 0 is skipped here, so on this side an effect without an id is tied to a handler only by
      // name.
      if (h->id == 0 || h->id != e->id) continue;
      if (!AppendLink(&e->handlers, QV_NODE_HANDLER, h, &e->handler_count)) return;
    }
    // has_handlers is only ever set here; UnlinkHandlersAndEffects clears it.
    if (e->handler_count != 0) e->has_handlers = 1;
  }
}

void UnlinkHandlersAndEffects(QVWorkspace* ws) {
  if (!ws) return;
  for (QVHandler* h = ws->handler_list.next; h; h = h->next) {
    FreeNodes(&h->effects);
    h->effect_count = 0;
  }
  for (QVEffect* e = ws->effect_list.next; e; e = e->next) {
    FreeNodes(&e->handlers);
    e->handler_count = 0;
    e->has_handlers = 0;
  }
}
