/*
 * Routes module events: each module record carries a notify function and one mask word per event
 * category, and Ask calls notify only when Hears finds the flag bit in that word, otherwise
 * answering 0. The public entry points choose which records to ask: modes from qv's list (the
 * active one first in NotifyModesEx), extensions from four lists in a fixed order, the handler or
 * effect bound to an object, or the nodes of an object's dependents and links. The mode walks
 * return the first non-zero answer, the dependents and links walks OR every answer, and
 * ProcessModes and NotifyAllModules discard them.
 */
#include "modules/dispatch.h"

#include <cstring>
#include <vector>

#include "modules/module_names.h"
#include "core/globals.h"
#include "tovarin/instance.h"
#include "tovarin/list.h"
#include "tovarin/object.h"

namespace {

// Any record kind with a notify function and event masks.
template <typename Record>
bool Hears(const Record* record, int32_t category, uint32_t flag) {
  return record && record->notify && MaskMatches(record->event_masks, category, flag);
}

template <typename Record>
int32_t Ask(Record* record, void* data, QVObject* subject, int32_t category, uint32_t flag) {
  // An unheard record answers 0, the same value callers read as not handled, so a silent record
  // and a declining one look alike.
  return Hears(record, category, flag) ? record->notify(data, subject, category, flag) : 0;
}

QVHandler* BoundHandler(const QVObject* object) {
  return object && object->modules ? object->modules->handler : nullptr;
}

QVEffect* BoundEffect(const QVObject* object) {
  return object && object->modules ? object->modules->effect : nullptr;
}

// The extension lists in the order the workspace asks them: 2, 1, 4, 3.
constexpr int kExtensionOrder[] = {1, 0, 3, 2};

// Walks a list whose nodes a module's notify may remove (and free) while the walk is under
// way: the nodes are taken first, and each is served only while it is still in the list, so no
// freed node is ever read. `serve` gets each live node.
template <typename Serve>
void WalkLiveNodes(QVListItem* const* head, Serve serve) {
  // The snapshot is taken before any notify runs, so nodes added during the walk are never served.
  std::vector<QVListItem*> nodes;
  for (QVListItem* node = *head; node; node = node->next) nodes.push_back(node);
  for (QVListItem* node : nodes) {
    if (!*head) return;  // the list became empty
    bool live = false;
    // Membership is rechecked against the current list for each node. With A, B, C, if serving A
    // removes B, B is found missing and skipped, then C is served.
    for (QVListItem* n = *head; n && !live; n = n->next) live = (n == node);
    if (live) serve(node);
  }
}

}  // namespace

bool MaskMatches(const uint32_t* masks, int32_t category, uint32_t flag) {
  // For example category 3 and flag 0x4 match only when masks[3] has bit 2 set; a negative
  // category or one at QV_EVENT_CATEGORIES reads no word.
  return masks && category >= 0 && category < QV_EVENT_CATEGORIES &&
         (masks[category] & flag) != 0;
}

int32_t NotifyModesEx(void* data, QVObject* subject, int32_t category, uint32_t flag) noexcept {
  if (!qv) return 0;
  QVMode* active = qv->active_mode;
  // A zero answer from the active mode falls through to the other modes.
  if (int32_t answer = Ask(active, data, subject, category, flag)) return answer;
  for (QVMode* mode = qv->mode_list.next; mode; mode = mode->next) {
    if (mode == active) continue;  // already asked
    if (int32_t answer = Ask(mode, data, subject, category, flag)) return answer;
  }
  return 0;
}

int32_t NotifyModes(void* data, QVObject* subject, int32_t category, uint32_t flag) noexcept {
  if (!qv) return 0;
  for (QVMode* mode = qv->mode_list.next; mode; mode = mode->next) {
    if (int32_t answer = Ask(mode, data, subject, category, flag)) return answer;
  }
  return 0;
}

int32_t NotifyMode(void* data, QVMode* mode, const char* name, int32_t category,
                   uint32_t flag) noexcept {
  if (!mode && qv && name) {
    for (QVMode* m = qv->mode_list.next; m && !mode; m = m->next) {
      // The first mode with the name is taken even if it does not hear the event; the answer is
      // then 0 and later same-named modes are not tried.
      if (ModuleNameEquals(m->name, name)) mode = m;
    }
  }
  return Ask(mode, data, nullptr, category, flag);
}

int32_t NotifyExtension(void* data, QVExtension* record, const char* name, int32_t category,
                        uint32_t flag) noexcept {
  if (!record && qv && name) {
    // The array holds zero-based indices into extension_lists, so index 1 is the second list.
    for (int list : kExtensionOrder) {
      for (QVExtension* e = qv->extension_lists[list].next; e && !record; e = e->next) {
        // Unlike NotifyMode, the search also requires Hears, so a same-named extension that
        // ignores the event is passed over for a later one that hears it.
        if (ModuleNameEquals(e->name, name) && Hears(e, category, flag)) record = e;
      }
    }
  }
  return Ask(record, data, nullptr, category, flag);
}

int32_t NotifyHandler(void* data, QVObject* object, int32_t category, uint32_t flag) noexcept {
  return Ask(BoundHandler(object), data, object, category, flag);
}

int32_t NotifyEffect(void* data, QVObject* object, int32_t category, uint32_t flag) noexcept {
  return Ask(BoundEffect(object), data, object, category, flag);
}

int32_t NotifyObject(void* data, QVObject* object, int32_t category, uint32_t flag) noexcept {
  // An object with both bound asks only its handler, even when that handler does not hear the
  // event and answers 0.
  if (BoundHandler(object)) return NotifyHandler(data, object, category, flag);
  if (BoundEffect(object)) return NotifyEffect(data, object, category, flag);
  return 0;
}

void NotifyAllModules(void* data, int32_t category, uint32_t flag) noexcept {
  if (!qv) return;
  NotifyModes(data, nullptr, category, flag);
  for (int list : kExtensionOrder) {
    for (QVExtension* e = qv->extension_lists[list].next; e; e = e->next) {
      NotifyExtension(data, e, nullptr, category, flag);
    }
  }
  for (QVEffect* e = qv->effect_list.next; e; e = e->next) Ask(e, data, nullptr, category, flag);
  for (QVHandler* h = qv->handler_list.next; h; h = h->next) Ask(h, data, nullptr, category, flag);
}

int32_t NotifyDependents(void* data, QVObject* object, void* guard, int32_t category,
                         uint32_t flag) noexcept {
  // A non-null guard suppresses the whole walk and answers 0.
  if (guard || !object) return 0;
  int32_t result = 0;
  WalkLiveNodes(&object->dependents, [&](QVListItem* node) {
    // Module records hear the event about the object whose dependents they are.
    switch (node->kind) {
      case QV_NODE_OBJECT:
        // Object nodes go through that dependent's own binding, so the subject passed is the
        // dependent, not object.
        if (node->ref_object) result |= NotifyObject(data, node->ref_object, category, flag);
        break;
      case QV_NODE_HANDLER:
        // The cast relies on kind telling which record type ref_object points at.
        result |= Ask(reinterpret_cast<QVHandler*>(node->ref_object), data, object, category,
                      flag);
        break;
      case QV_NODE_EFFECT:
        result |= Ask(reinterpret_cast<QVEffect*>(node->ref_object), data, object, category,
                      flag);
        break;
      case QV_NODE_MODE:
        result |= Ask(reinterpret_cast<QVMode*>(node->ref_object), data, object, category, flag);
        break;
      case QV_NODE_EXTENSION:
        result |= Ask(reinterpret_cast<QVExtension*>(node->ref_object), data, object, category,
                      flag);
        break;
      default:
        break;
    }
  });
  return result;
}

int32_t NotifyLinks(void* data, QVObject* object, int32_t category, uint32_t flag) noexcept {
  if (!object) return 0;
  int32_t result = 0;
  WalkLiveNodes(&object->links, [&](QVListItem* node) {
    // The answers are ORed, so bits from several linked objects combine and no answer ends the
    // walk early.
    result |= NotifyObject(data, node->object, category, flag);
  });
  return result;
}

int32_t CallHandler(void* data, QVObject* object, int32_t category, uint32_t flag) noexcept {
  return NotifyHandler(data, object, category, flag);
}

int32_t CallMode(void* data, QVMode* mode, int32_t category, uint32_t flag) noexcept {
  return Ask(mode, data, nullptr, category, flag);
}

void ProcessModes(void* data, QVObject* subject, int32_t category, uint32_t flag) noexcept {
  if (!qv) return;
  for (QVMode* mode = qv->mode_list.next; mode; mode = mode->next) {
    Ask(mode, data, subject, category, flag);  // every answer is ignored: all are called
  }
}

int32_t ModeAccess(QVMode* mode, int32_t category, uint32_t flag) noexcept {
  // A mode lacking notify reports 0 here even when its mask has the bit.
  return Hears(mode, category, flag) ? 1 : 0;
}

int32_t HandlerAccess(QVObject* object, int32_t category, uint32_t flag) noexcept {
  QVHandler* handler = BoundHandler(object);
  // Unlike ModeAccess, notify is not required: a bound handler whose mask has the bit reports 1
  // even without one.
  return handler && MaskMatches(handler->event_masks, category, flag) ? 1 : 0;
}

void AccessAll(uint32_t* masks) noexcept {
  if (!masks) return;
  for (int i = 0; i < QV_EVENT_CATEGORIES; ++i) masks[i] = 0xFFFFFFFFu;
}

void AccessAllEx(uint32_t* masks, uint32_t categories) noexcept {
  if (!masks) return;
  for (int i = 0; i < QV_EVENT_CATEGORIES; ++i) {
    // For example categories 0x5 sets words 0 and 2 and leaves every other word untouched.
    if (categories & (1u << i)) masks[i] = 0xFFFFFFFFu;
  }
}
