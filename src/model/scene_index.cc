#include "model/scene_index.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/hierarchy_walk.h"
#include "model/naming.h"
#include "qvtools/record_changes.h"
#include "core/globals.h"

namespace {

// A name that counts as taken: `named` carries it, as an object of the hierarchy, or as the
// linked object of the hierarchy's object `via`.
struct NameEntry {
  const QVObject* named;
  const QVObject* via;  // null for the object's own name
};

struct ListEnds {
  const QVObject* head;
  QVObject* last;
};

struct SceneIndex {
  const QVWorkspace* owner = nullptr;
  uint32_t changes_seen = 0;  // QV_RecordChanges() when the index was last in step

  // Names of the hierarchy; valid only while names_valid.
  bool names_valid = false;
  std::unordered_set<const QVObject*> members;
  std::unordered_set<const QVObject*> linked;  // linked objects with an entry
  std::unordered_map<std::string, std::vector<NameEntry>> names;
  // Numbered names: base and width -> the lowest counter not known to be taken. Only ever
  // raised while the names index holds, since names only enter it then.
  std::unordered_map<std::string, int32_t> counters;

  // The remembered last object of each sibling list (key: the parent, null for the top level)
  // with the head the list had then, and the other way round, so that a freed object can be
  // forgotten.
  std::unordered_map<const QVObject*, ListEnds> last;
  std::unordered_map<const QVObject*, const QVObject*> list_of;

  void Reset() {
    names_valid = false;
    members.clear();
    linked.clear();
    names.clear();
    counters.clear();
    last.clear();
    list_of.clear();
  }
};

SceneIndex& Index() {
  static SceneIndex index;
  return index;
}

// One record renamed or freed: what the index knows of it goes. A freed record is only an
// address here; it is never read.
void Forget(SceneIndex& index, const QVObject* changed) {
  index.last.erase(changed);
  auto listed = index.list_of.find(changed);
  if (listed != index.list_of.end()) {
    index.last.erase(listed->second);
    index.list_of.erase(listed);
  }
  if (index.members.count(changed) || index.linked.count(changed)) index.names_valid = false;
}

// Brings the index to the current workspace and to the records' changes since it last looked.
SceneIndex& InStep() {
  SceneIndex& index = Index();
  const QVObject* changed = nullptr;
  const uint32_t changes = QV_RecordChanges(&changed);
  if (index.owner != qv) {
    index.Reset();
    index.owner = qv;
  } else if (changes == index.changes_seen + 1) {
    Forget(index, changed);
  } else if (changes != index.changes_seen) {
    index.Reset();
  }
  index.changes_seen = changes;
  return index;
}

QVObject* HeadOf(const QVObject* parent) {
  if (parent) return parent->first_child;
  return qv ? qv->root : nullptr;
}

// Whether the remembered last is still the last object of parent's list: the list has the same
// head, last is in a list under parent (its previous object, or else the list head, points at
// it) and nothing follows it. Items (type 128) are never in the hierarchy's lists. A new head may
// have cut the rest of the list off, so it makes the list be walked once.
bool StillLast(const QVObject* parent, const ListEnds& ends) {
  const QVObject* last = ends.last;
  if (HeadOf(parent) != ends.head) return false;
  if (last->type == QV_TYPE_ITEM || last->parent != parent || last->next_sibling) return false;
  if (last->previous_sibling) return last->previous_sibling->next_sibling == last;
  return HeadOf(parent) == last;
}

void AddName(SceneIndex& index, const QVObject* named, const QVObject* via) {
  if (!named->name) return;
  index.names[named->name].push_back({named, via});
}

void AddMember(SceneIndex& index, const QVObject* obj) {
  index.members.insert(obj);
  AddName(index, obj, nullptr);
  if (obj->linked_object) {
    AddName(index, obj->linked_object, obj);
    index.linked.insert(obj->linked_object);
  }
}

bool Rebuild(SceneIndex& index) {
  index.counters.clear();
  index.members.clear();
  index.linked.clear();
  index.names.clear();
  try {
    for (QVObject* obj = qv ? qv->root : nullptr; obj; obj = NextInHierarchy(obj, true)) {
      AddMember(index, obj);
    }
  } catch (const std::bad_alloc&) {
    index.members.clear();
    index.linked.clear();
    index.names.clear();
    return false;
  }
  index.names_valid = true;
  return true;
}

bool Still(const NameEntry& entry, const char* name) {
  if (entry.via && entry.via->linked_object != entry.named) return false;
  return entry.named->name && std::strcmp(entry.named->name, name) == 0;
}

}  // namespace

QVObject* LastOfList(const QVObject* parent) {
  SceneIndex& index = InStep();
  auto found = index.last.find(parent);
  if (found != index.last.end() && StillLast(parent, found->second)) return found->second.last;
  QVObject* last = HeadOf(parent);
  if (!last) return nullptr;
  while (last->next_sibling) last = last->next_sibling;
  RememberLast(parent, last);
  return last;
}

bool IsKnownLast(const QVObject* parent, const QVObject* obj) {
  SceneIndex& index = InStep();
  auto found = index.last.find(parent);
  return found != index.last.end() && found->second.last == obj && StillLast(parent, found->second);
}

void RememberLast(const QVObject* parent, QVObject* last) {
  SceneIndex& index = InStep();
  try {
    const ListEnds ends{HeadOf(parent), last};
    auto [slot, added] = index.last.try_emplace(parent, ends);
    if (!added) {
      index.list_of.erase(slot->second.last);
      slot->second = ends;
    }
    index.list_of[last] = parent;
  } catch (const std::bad_alloc&) {
    index.last.erase(parent);  // no hint: the list is walked instead
  }
}

bool HierarchyNameTaken(const char* name) {
  SceneIndex& index = InStep();
  if (!index.names_valid && !Rebuild(index)) return CheckObjectName(qv ? qv->root : nullptr, name);
  auto found = index.names.find(name);
  if (found != index.names.end()) {
    std::vector<NameEntry>& entries = found->second;
    for (size_t i = 0; i < entries.size();) {
      if (Still(entries[i], name)) return true;
      // Renamed or unlinked directly by a module: the entry no longer holds.
      entries[i] = entries.back();
      entries.pop_back();
    }
  }
  // Modules tie objects with linked_object directly, unseen by the index: a record outside the
  // hierarchy that carries the name may be the linked object of one inside.
  struct Search {
    const SceneIndex* index;
    bool taken;
  } search{&index, false};
  QV_ForEachRecordNamed(
      name,
      [](QVObject* named, void* data) {
        auto* s = static_cast<Search*>(data);
        if (s->taken || s->index->members.count(named)) return;
        for (const QVObject* member : s->index->members) {
          if (member->linked_object == named) {
            s->taken = true;
            return;
          }
        }
      },
      &search);
  return search.taken;
}

namespace {

std::string CounterKey(const std::string& base, size_t width) {
  return base + '\x1f' + std::to_string(width);
}

}  // namespace

int32_t FirstUntriedCounter(const std::string& base, size_t width) {
  SceneIndex& index = InStep();
  if (!index.names_valid) return 1;
  auto found = index.counters.find(CounterKey(base, width));
  return found == index.counters.end() ? 1 : found->second;
}

void NoteCountersTaken(const std::string& base, size_t width, int32_t counter) {
  SceneIndex& index = InStep();
  if (!index.names_valid) return;
  try {
    int32_t& known = index.counters[CounterKey(base, width)];
    if (counter > known) known = counter;
  } catch (const std::bad_alloc&) {
    index.counters.clear();  // no hint: the numbers are tried from 1
  }
}

void NoteObjectEntered(const QVObject* obj) {
  SceneIndex& index = InStep();
  if (!index.names_valid) return;
  if (obj->first_child) {
    index.names_valid = false;
    return;
  }
  if (obj->parent && !index.members.count(obj->parent)) return;  // a subtree outside the scene
  try {
    AddMember(index, obj);
  } catch (const std::bad_alloc&) {
    index.names_valid = false;
  }
}

void NoteHierarchyChanged() {
  Index().names_valid = false;
}

void ForgetSceneIndex() {
  SceneIndex& index = Index();
  index.Reset();
  index.owner = qv;
  index.changes_seen = QV_RecordChanges(nullptr);
}
