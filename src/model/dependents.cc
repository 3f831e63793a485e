/*
 * Keeps three kinds of per-object chains on top of the item-list helpers: dependent chains matched
 * by ref_object, link chains matched by object, and the effect-source chain of an object's module
 * attachment. Each adder searches the chain first, so an object is listed at most once, and new
 * entries are appended through NewItem with the count raised beside them. Removing a dependent
 * only nulls the entry's ref_object and leaves the node and count alone. Removing a link or effect
 * source unlinks and frees the node and lowers the count. Handler and effect records are reached
 * through the untyped `which` selector.
 */
#include "model/dependents.h"

#include <cstring>

#include "model/item_list.h"
#include "tovarin/instance.h"
#include "tovarin/module.h"

namespace {

void CopyLabel(QVListItem* item, const char* text) {
  if (!text) return;
  // Long names are cut to fit, and the last byte is always set to '\0' because strncpy writes no
  // terminator when the text fills the buffer.
  std::strncpy(item->label, text, sizeof item->label - 1);
  item->label[sizeof item->label - 1] = '\0';
}

// The list of a module record chosen by `which` (1 handler's effects, 2 effect's handlers).
struct ModuleList {
  QVListItem** head = nullptr;
  int32_t* count = nullptr;
};

// An unknown selector or a null record gives an empty list, which callers take as nothing to do.
ModuleList ModuleRecordList(void* record, int32_t which) {
  if (!record) return {};
  if (which == 1) {
    auto* handler = static_cast<QVHandler*>(record);
    return {&handler->effects, &handler->effect_count};
  }
  if (which == 2) {
    auto* effect = static_cast<QVEffect*>(record);
    return {&effect->handlers, &effect->handler_count};
  }
  return {};
}

void AddDependentOnce(QVListItem** head, int32_t* count, QVObject* object, int32_t kind) {
  // The match is on ref_object, so an entry cleared by RemoveDependent never blocks adding the
  // same object again.
  if (!DependentExists(*head, object)) NewDependent(head, object, kind, count);
}

}  // namespace

QVListItem* NewDependent(QVListItem** head, QVObject* object, int32_t kind,
                         int32_t* count) noexcept {
  QVListItem* item = NewItem(head);
  if (!item) return nullptr;
  item->ref_object = object;
  item->kind = kind;
  if (kind == 0 && object) CopyLabel(item, object->name);
  if (count) ++*count;
  return item;
}

QVListItem* DependentExists(QVListItem* first, QVObject* object) noexcept {
  for (QVListItem* item = first; item; item = item->next) {
    if (item->ref_object == object) return item;
  }
  return nullptr;
}

void AddDependent(void* a, void* b, int32_t which, int32_t kind) noexcept {
  if (!a || !b) return;
  if (which == 0) {
    auto* obj_a = static_cast<QVObject*>(a);
    auto* obj_b = static_cast<QVObject*>(b);
    AddDependentOnce(&obj_a->dependents, &obj_a->dependent_count, obj_b, kind);
    // Only kind 0 is mutual: each object lists the other, which is what lets RemoveDependent clear
    // both sides.
    if (kind == 0) AddDependentOnce(&obj_b->dependents, &obj_b->dependent_count, obj_a, kind);
    return;
  }
  ModuleList list = ModuleRecordList(a, which);
  if (list.head) AddDependentOnce(list.head, list.count, static_cast<QVObject*>(b), kind);
}

void RemoveDependent(void* a, void* b, int32_t which) noexcept {
  if (!a || !b) return;
  QVListItem* first = nullptr;
  if (which == 0) {
    first = static_cast<QVObject*>(a)->dependents;
  } else if (ModuleList list = ModuleRecordList(a, which); list.head) {
    first = *list.head;
  }
  QVListItem* entry = DependentExists(first, static_cast<QVObject*>(b));
  if (!entry) return;
  // The node stays in the chain and the count does not change, so adding the same object again
  // appends a fresh entry.
  entry->ref_object = nullptr;
  // Only a kind-0 entry has a back entry to clear, and the kind is read from a's entry.
  if (which == 0 && entry->kind == 0) {
    auto* obj_b = static_cast<QVObject*>(b);
    if (QVListItem* back = DependentExists(obj_b->dependents, static_cast<QVObject*>(a))) {
      back->ref_object = nullptr;
    }
  }
}

QVListItem* NewLink(QVListItem** head, QVObject* object, int32_t* count) noexcept {
  QVListItem* item = NewItem(head);
  if (!item) return nullptr;
  item->object = object;
  if (count) ++*count;
  return item;
}

QVListItem* LinkExists(QVListItem* first, QVObject* object) noexcept {
  for (QVListItem* item = first; item; item = item->next) {
    if (item->object == object) return item;
  }
  return nullptr;
}

void AddLink(QVObject* a, QVObject* b) noexcept {
  if (!a || !b || LinkExists(a->links, b)) return;
  NewLink(&a->links, b, &a->link_count);
}

void RemoveLink(QVObject* a, QVObject* b) noexcept {
  if (!a) return;
  // Unlike RemoveDependent, this frees the node and lowers link_count.
  if (QVListItem* entry = LinkExists(a->links, b)) RemoveItem(&a->links, entry, &a->link_count);
}

QVListItem* NewEffectLink(QVListItem** head, QVObject* object, int32_t value,
                          int32_t* count) noexcept {
  QVListItem* item = NewLink(head, object, count);
  if (item) item->value = value;
  return item;
}

void AddEffectLink(QVObject* a, QVObject* b, int32_t value) noexcept {
  // When b is already linked, the existing entry keeps its old value and the new value is dropped.
  if (!a || !b || LinkExists(a->links, b)) return;
  NewEffectLink(&a->links, b, value, &a->link_count);
}

void AddEffectSource(QVObject* obj, QVObject* source) noexcept {
  // Without a module attachment there is no chain to hold sources, so the call does nothing.
  if (!obj || !obj->modules || !source) return;
  QVModuleAttachment* m = obj->modules;
  if (!LinkExists(m->effect_sources, source)) {
    NewLink(&m->effect_sources, source, &m->effect_source_count);
  }
}

void RemoveEffectSource(QVObject* obj, QVObject* source) noexcept {
  if (!obj || !obj->modules) return;
  QVModuleAttachment* m = obj->modules;
  if (QVListItem* entry = LinkExists(m->effect_sources, source)) {
    RemoveItem(&m->effect_sources, entry, &m->effect_source_count);
  }
}
