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
#include "shell/globals.h"

namespace {

// A name that counts as taken: `named` carries it, as an object of the hierarchy, or as the
// linked object of the hierarchy's object `via`.
struct NameEntry {
  const QVObject* named;
  const QVObject* via;  // null for the object's own name
};

struct SceneIndex {
  const QVWorkspace* owner = nullptr;
  uint32_t changes_seen = 0;  // QV_RecordChanges() when the index was last in step

  // Names of the hierarchy; valid only while names_valid.
  bool names_valid = false;
  std::unordered_set<const QVObject*> members;
  std::unordered_set<const QVObject*> linked;  // linked objects with an entry
  std::unordered_map<std::string, std::vector<NameEntry>> names;

  // The remembered last object of each sibling list (key: the parent, null for the top level),
  // and the other way round, so that a freed object can be forgotten.
  std::unordered_map<const QVObject*, QVObject*> last;
  std::unordered_map<const QVObject*, const QVObject*> list_of;

  void Reset() {
    names_valid = false;
    members.clear();
    linked.clear();
    names.clear();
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

// Whether last is still the last object of parent's list: it is in a list under parent (its
// previous object, or else the list head, points at it) and nothing follows it. Items
// (type 128) are never in the hierarchy's lists.
bool StillLast(const QVObject* parent, const QVObject* last) {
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
  if (found != index.last.end() && StillLast(parent, found->second)) return found->second;
  QVObject* last = HeadOf(parent);
  if (!last) return nullptr;
  while (last->next_sibling) last = last->next_sibling;
  RememberLast(parent, last);
  return last;
}

void RememberLast(const QVObject* parent, QVObject* last) {
  SceneIndex& index = InStep();
  try {
    auto [slot, added] = index.last.try_emplace(parent, last);
    if (!added) {
      index.list_of.erase(slot->second);
      slot->second = last;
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
  if (found == index.names.end()) return false;
  std::vector<NameEntry>& entries = found->second;
  for (size_t i = 0; i < entries.size();) {
    if (Still(entries[i], name)) return true;
    // Renamed or unlinked directly by a module: the entry no longer holds.
    entries[i] = entries.back();
    entries.pop_back();
  }
  return false;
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

void NoteHierarchyChanged() { Index().names_valid = false; }

void ForgetSceneIndex() {
  SceneIndex& index = Index();
  index.Reset();
  index.owner = qv;
  index.changes_seen = QV_RecordChanges(nullptr);
}
