#include "model/object_copy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "anim/update_flags.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "core/refresh_request.h"
#include "model/alloc.h"
#include "model/hierarchy.h"
#include "model/hierarchy_walk.h"
#include "model/item_list.h"
#include "model/motion.h"
#include "model/named_lists.h"
#include "model/naming.h"
#include "model/objects.h"
#include "model/selection.h"
#include "model/undo_history.h"
#include "modules/binding.h"
#include "modules/dispatch.h"
#include "tovarin/events.h"
#include "tovarin/instance.h"
#include "tovarin/module.h"
#include "tovarin/published.h"
#include "tovarin/qvtools.h"

namespace {

const char* HandlerName(const QVObject* obj) {
  return obj->modules && obj->modules->handler ? obj->modules->handler->name : nullptr;
}
const char* EffectName(const QVObject* obj) {
  return obj->modules && obj->modules->effect ? obj->modules->effect->name : nullptr;
}

// The record of a copy of source, complete but in no list and not counted: its unique name,
// geometry, list item, the fields copied as one, and the motion (mirrored when asked). Null
// after a message.
QVObject* MakeCopy(const QVObject* source, bool mirror, uint32_t mask) {
  char name[QV_OBJECT_NAME_SIZE];
  std::snprintf(name, sizeof name, "%s", source->name ? source->name : "");
  if (CreateObjectName(name, kNameCutNumber | kNameWriteBack) < 0) {
    ShowError("The object's name is too long to copy.", "Rename the object and copy it again.");
    return nullptr;
  }
  QVObject* copy = nullptr;
  bool load_failed = false;
  if (source->type == QV_TYPE_ITEM) {
    QV_ObjectAdd(&copy, QV_TYPE_ITEM);
  } else {
    if (source->source_file && !QV_ObjectLoad(&copy, source->source_file, 0, 0)) copy = nullptr;
    // An object file that no longer loads gives a null, without a message.
    load_failed = source->source_file && !copy;
    if (!copy) QV_ObjectAdd(&copy, QV_TYPE_NULL);
  }
  if (!copy) {
    ShowOutOfMemory();
    return nullptr;
  }
  InitObjectInfo(copy);
  copy->list_item = static_cast<QVListItem*>(QVCalloc(1, sizeof(QVListItem)));
  if (!QV_ObjectRename(copy, name) || !copy->list_item) {
    ShowOutOfMemory();
    FreeSceneObject(copy);
    return nullptr;
  }
  copy->list_item->object = copy;
  // A copy without the geometry stays a null rather than an object type with nothing to draw.
  if (!load_failed) copy->type = source->type;
  copy->subtype = source->subtype;
  copy->list_flags = source->list_flags;
  copy->eval_flags = source->eval_flags;
  copy->appearance = source->appearance;
  std::memcpy(copy->display, source->display, sizeof copy->display);
  if (CopyMotion(&copy->motion, &source->motion) != 0 ||
      InitMotionHotspots(&copy->motion) != 0) {  // the message has been shown
    FreeSceneObject(copy);
    return nullptr;
  }
  QVMotion& motion = copy->motion;
  if (mirror) {
    for (int c = 0; c < QV_CHANNELS; ++c) {
      if (!(mask & (1u << c))) continue;
      for (int32_t k = 0; k < motion.key_count; ++k)
        motion.keys[k].value[c] = -motion.keys[k].value[c];
      motion.reference[c] = -motion.reference[c];
    }
  }
  // The copy's hot spots are new (nothing selected): the counts and the key index follow them.
  UpdateKeys(&motion);
  return copy;
}

// obj into the list of parent (null: the top level) directly after `after`, or at its head.
void PlaceAfter(QVObject* obj, QVObject* parent, QVObject* after) {
  if (after) {
    if (after->next_sibling) {
      InsertObject(after->next_sibling, obj);
    } else {
      AddObject(after->parent, obj);
    }
    return;
  }
  QVObject* head = parent ? parent->first_child : qv->root;
  if (head) {
    InsertObject(head, obj);
  } else {
    AddObject(parent, obj);
  }
}

// An item copy goes into the item list (or its holder's nested items) right after its source.
void PlaceItemAfter(QVObject* item, QVObject* source) {
  item->parent = source->parent;
  item->previous_sibling = source;
  item->next_sibling = source->next_sibling;
  if (source->next_sibling) source->next_sibling->previous_sibling = item;
  source->next_sibling = item;
  if (source->parent) {
    ++source->parent->child_count;
  } else {
    ++qv->item_count;
  }
}

void Count(QVObject* copy) {
  ++qv->object_count;
  CountObjectType(copy, 1);
  SetUpdateFlags(copy, QV_ALL_CHANNELS);  // its world values are worked out afresh
}

void NotifyCopied(QVObject* source, QVObject* copy, bool mirror, uint32_t mask) {
  QVCopyRecord record{source, copy, mirror ? 1 : 0, mask};
  NotifyHandler(&record, source, QV_CATEGORY_OBJECT, QV_OBJECT_COPIED);
  NotifyModes(&record, copy, QV_CATEGORY_OBJECT, QV_OBJECT_COPIED);
  NotifyDependents(&record, source, nullptr, QV_CATEGORY_DEPENDENT, QV_DEPENDENT_COPIED);
}

QVObject* CopyOne(QVObject* parent, QVObject* after, QVObject* source, bool mirror, uint32_t mask) {
  if (!qv || !source) return nullptr;
  QVObject* copy = MakeCopy(source, mirror, mask);
  if (!copy) return nullptr;
  if (copy->type == QV_TYPE_ITEM) {
    PlaceItemAfter(copy, after ? after : source);
    SetUpdateFlags(copy, QV_ALL_CHANNELS);
  } else {
    PlaceAfter(copy, parent, after);
    Count(copy);
  }
  if (const char* handler = HandlerName(source)) SetObjectHandler(copy, handler);
  NotifyCopied(source, copy, mirror, mask);
  return copy;
}

// Copies the sibling list from first with every subtree, walking without recursion. The
// sources are listed before any copy is made, so that copies put into the same lists are never
// copied again.
QVObject* CopyLists(QVObject* parent, QVObject* after, QVObject* first, bool mirror,
                    uint32_t mask) {
  if (!qv || !first) return nullptr;
  std::vector<std::pair<QVObject*, int>> sources;  // with their depth below first's level
  std::vector<QVObject*> last;                     // per depth: the copy made last
  try {
    int depth = 0;
    for (QVObject* s = first; s && depth >= 0; s = NextInHierarchy(s, true, &depth)) {
      sources.emplace_back(s, depth);
      if (static_cast<size_t>(depth) >= last.size()) last.resize(depth + 1, nullptr);
    }
  } catch (const std::bad_alloc&) {
    ShowOutOfMemory();
    return nullptr;
  }
  last[0] = after;
  QVObject* made = nullptr;
  for (auto [s, depth] : sources) {
    QVObject* copy_parent = depth == 0 ? parent : last[depth - 1];
    QVObject* copy_after = depth > 0 && s->parent->first_child == s ? nullptr : last[depth];
    QVObject* copy = CopyOne(copy_parent, copy_after, s, mirror, mask);
    if (!copy) break;  // the message has been shown; the copies made stay
    last[depth] = copy;
    if (depth == 0) made = copy;
  }
  return made;
}

// ---- The batch copy.

// Modules bound to the copied objects that hear a category-31 flag directly.
struct BoundModule {
  QVNotifyFunc notify;
  const uint32_t* masks;
};

class BatchCopy {
 public:
  BatchCopy(bool hierarchy, bool mirror, uint32_t mask)
      : hierarchy_(hierarchy), mirror_(mirror), mask_(mask) {}

  void Run() {
    QVListItem* active_row = qv->object_list.active_item;
    QVObject* active = active_row ? active_row->object : nullptr;
    ClearList(&sCopy_Items.next);
    ListSources();
    AnnounceSources();
    if (!OrderEntries()) return;  // out of memory, nothing copied
    CollectModules();
    TellModules(QV_SESSION_BATCH_COPYING);
    for (QVListItem* entry : entries_) CopyEntry(entry);
    RetargetGoals();
    for (QVListItem* entry : entries_) {
      if (!entry->ref_object) continue;
      QVCopyRecord record{entry->object, entry->ref_object, mirror_ ? 1 : 0, mask_};
      NotifyModes(&record, entry->ref_object, QV_CATEGORY_OBJECT, QV_OBJECT_BATCH_COPIED);
      NotifyObject(&record, entry->object, QV_CATEGORY_OBJECT, QV_OBJECT_BATCH_COPIED);
      NotifyDependents(&record, entry->object, nullptr, QV_CATEGORY_DEPENDENT,
                       QV_DEPENDENT_BATCH_COPIED);
    }
    for (QVListItem* row = qv->object_list.header.next; row; row = row->next) row->selected = 0;
    UpdateQVInterface(kRefreshCreateList);
    if (active) {
      auto found = entry_of_.find(active);
      if (found != entry_of_.end() && entries_[found->second]->ref_object) {
        ChangeObject(entries_[found->second]->ref_object);
      }
    }
    TellModules(QV_SESSION_BATCH_COPIED);
  }

 private:
  void Add(QVObject* obj) {
    if (!obj || !listed_.insert(obj).second) return;
    sources_.push_back(obj);
  }

  // Step 1: the selected and active objects of the object list, their linked objects and,
  // with hierarchy, every descendant with its linked object.
  void ListSources() {
    QVList& list = qv->object_list;
    for (QVListItem* row = list.header.next; row; row = row->next) {
      QVObject* obj = row->object;
      if (row->kind == 1 || !obj || obj->type == QV_TYPE_ITEM) continue;
      if (!row->selected && row != list.active_item) continue;
      Add(obj);
      Add(obj->linked_object);
      if (!hierarchy_ || !obj->first_child) continue;
      int depth = 0;
      for (QVObject* d = obj->first_child; d && depth >= 0; d = NextInHierarchy(d, true, &depth)) {
        Add(d);
        Add(d->linked_object);
      }
    }
  }

  // Step 2: each object hears that it is about to be copied; goals come along.
  void AnnounceSources() {
    for (size_t i = 0; i < sources_.size(); ++i) {
      QVObject* obj = sources_[i];
      QVCopyRecord record{obj, nullptr, mirror_ ? 1 : 0, mask_};
      NotifyObject(&record, obj, QV_CATEGORY_OBJECT, QV_OBJECT_BATCH_COPYING);
      NotifyModes(&record, obj, QV_CATEGORY_OBJECT, QV_OBJECT_BATCH_COPYING);
      NotifyDependents(&record, obj, nullptr, QV_CATEGORY_DEPENDENT, QV_DEPENDENT_BATCH_COPYING);
      Add(obj->motion.goal);
    }
  }

  // Step 3: the entries of sCopy_Items in hierarchy order (items last, in the order listed),
  // each with the entry of its parent and of its nearest listed previous sibling.
  bool OrderEntries() {
    std::vector<std::pair<size_t, QVObject*>> ordered;
    std::unordered_map<const QVObject*, QVObject*> last_listed_child;  // parent -> child
    std::unordered_map<const QVObject*, QVObject*> previous_listed;
    ordered.reserve(sources_.size());
    size_t position = 0;
    for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true)) {
      if (!listed_.count(obj)) continue;
      QVObject*& last = last_listed_child[obj->parent];
      if (last) previous_listed[obj] = last;
      last = obj;
      ordered.emplace_back(position++, obj);
    }
    std::unordered_set<const QVObject*> placed;
    for (const auto& [pos, obj] : ordered) placed.insert(obj);
    for (QVObject* obj : sources_) {
      if (!placed.count(obj)) ordered.emplace_back(position++, obj);
    }
    QVListItem* tail = nullptr;
    for (const auto& [pos, obj] : ordered) {
      QVListItem* entry = NewItemAfter(&sCopy_Items.next, tail);
      if (!entry) return false;  // the message has been shown
      entry->object = obj;
      entry_of_[obj] = entries_.size();
      entries_.push_back(entry);
      tail = entry;
    }
    for (QVListItem* entry : entries_) {
      const QVObject* obj = entry->object;
      if (auto p = entry_of_.find(obj->parent); obj->parent && p != entry_of_.end()) {
        entry->parent_entry = entries_[p->second];
      }
      if (auto s = previous_listed.find(obj); s != previous_listed.end()) {
        entry->sibling_entry = entries_[entry_of_[s->second]];
      }
    }
    return true;
  }

  // Step 4: the distinct effects and handlers bound to the listed objects.
  void CollectModules() {
    std::unordered_set<const void*> seen;
    for (QVListItem* entry : entries_) {
      const QVModuleAttachment* m = entry->object->modules;
      if (!m) continue;
      if (m->effect && seen.insert(m->effect).second) {
        modules_.push_back({m->effect->notify, m->effect->event_masks});
      }
      if (m->handler && seen.insert(m->handler).second) {
        modules_.push_back({m->handler->notify, m->handler->event_masks});
      }
    }
  }

  void TellModules(uint32_t flag) {
    for (const BoundModule& module : modules_) {
      if (module.notify && MaskMatches(module.masks, QV_CATEGORY_SESSION, flag)) {
        module.notify(nullptr, nullptr, QV_CATEGORY_SESSION, flag);
      }
    }
    NotifyModes(nullptr, nullptr, QV_CATEGORY_SESSION, flag);
  }

  // Step 5: one entry.
  void CopyEntry(QVListItem* entry) {
    QVObject* source = entry->object;
    QVObject* copy = MakeCopy(source, mirror_, mask_);
    if (!copy) return;  // the message has been shown; the copies made stay
    if (copy->type == QV_TYPE_ITEM) {
      PlaceItemAfter(copy, source);
      SetUpdateFlags(copy, QV_ALL_CHANNELS);
    } else {
      QVListItem* parent_entry = entry->parent_entry;
      if (parent_entry && parent_entry->ref_object) {
        QVListItem* sibling = entry->sibling_entry;
        PlaceAfter(copy, parent_entry->ref_object, sibling ? sibling->ref_object : nullptr);
      } else {
        PlaceAfter(copy, source->parent, source);
      }
      Count(copy);
    }
    entry->ref_object = copy;
    if (const char* handler = HandlerName(source)) SetObjectHandler(copy, handler);
    if (const char* effect = EffectName(source)) SetObjectEffect(effect, copy);
    NotifyCopied(source, copy, mirror_, mask_);
  }

  // Step 6: a copy whose source reaches for a goal that was copied too reaches for the goal's
  // copy. Every copy that reaches for a goal is an end effector.
  void RetargetGoals() {
    for (QVListItem* entry : entries_) {
      QVObject* copy = entry->ref_object;
      if (!copy || !copy->motion.goal) continue;
      auto goal = entry_of_.find(entry->object->motion.goal);
      if (goal != entry_of_.end() && entries_[goal->second]->ref_object) {
        copy->motion.goal = entries_[goal->second]->ref_object;
      }
      QVListItem* node = NewItem(&sEnd_Effector_List.next);
      if (!node) return;  // the message has been shown
      node->object = copy;
    }
  }

  bool hierarchy_;
  bool mirror_;
  uint32_t mask_;
  std::vector<QVObject*> sources_;
  std::unordered_set<const QVObject*> listed_;
  std::vector<QVListItem*> entries_;
  std::unordered_map<const QVObject*, size_t> entry_of_;
  std::vector<BoundModule> modules_;
};

}  // namespace

QVObject* CopyQVObject(QVObject* parent, QVObject* after, QVObject* source, int32_t) noexcept {
  return CopyOne(parent, after, source, false, 0);
}

QVObject* CopyQVObjectHierarchy(QVObject* parent, QVObject* after, QVObject* first,
                                int32_t) noexcept {
  return CopyLists(parent, after, first, false, 0);
}

QVObject* MirrorQVObject(QVObject* parent, QVObject* after, QVObject* source, int32_t,
                         uint32_t mask) noexcept {
  return CopyOne(parent, after, source, true, mask);
}

QVObject* MirrorQVObjectHierarchy(QVObject* parent, QVObject* after, QVObject* first, int32_t,
                                  uint32_t mask) noexcept {
  return CopyLists(parent, after, first, true, mask);
}

void PerformObjectCopy(int32_t hierarchy, int32_t mirror, uint32_t mask) noexcept {
  if (!qv) return;
  UndoScope step;  // the whole batch is one undo step
  try {
    BatchCopy(hierarchy != 0, mirror != 0, mask).Run();
  } catch (const std::bad_alloc&) {
    ShowOutOfMemory();
  }
}
