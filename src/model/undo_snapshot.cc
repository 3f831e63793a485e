#include "model/undo_snapshot.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "core/globals.h"
#include "core/refresh_request.h"
#include "host/handler_nodes.h"
#include "model/hierarchy_walk.h"
#include "model/selection.h"
#include "panel/key_selection.h"
#include "side_file_workspace.h"
#include "tovarin/motion.h"

using standard_mode::SideChannel;
using standard_mode::SideKey;
using standard_mode::SideObject;
using standard_mode::SideScene;

UndoSnapshot::UndoSnapshot(UndoSnapshot&& other) noexcept
    : data(other.data), size(other.size), scene_size(other.scene_size) {
  other.data = nullptr;
  other.size = other.scene_size = 0;
}

UndoSnapshot& UndoSnapshot::operator=(UndoSnapshot&& other) noexcept {
  if (this != &other) {
    std::free(data);
    data = other.data;
    size = other.size;
    scene_size = other.scene_size;
    other.data = nullptr;
    other.size = other.scene_size = 0;
  }
  return *this;
}

UndoSnapshot::~UndoSnapshot() {
  std::free(data);
}

namespace {

// Appends plain values and strings in the machine's own byte order: a snapshot never leaves
// the process that took it.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>* out) : out_(out) {}
  template <typename T>
  void Put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out_->insert(out_->end(), bytes, bytes + sizeof(T));
  }
  void Put(const std::string& text) {
    Put(static_cast<uint32_t>(text.size()));
    out_->insert(out_->end(), text.begin(), text.end());
  }
  size_t size() const { return out_->size(); }

 private:
  std::vector<uint8_t>* out_;
};

// Reads back what Writer wrote; reading past the end gives zeros and marks the reader failed.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
  template <typename T>
  void Get(T* value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (static_cast<size_t>(end_ - at_) < sizeof(T)) {
      failed_ = true;
      *value = T{};
      return;
    }
    std::memcpy(value, at_, sizeof(T));
    at_ += sizeof(T);
  }
  void Get(std::string* text) {
    uint32_t size = 0;
    Get(&size);
    if (static_cast<size_t>(end_ - at_) < size) {
      failed_ = true;
      return;
    }
    text->assign(reinterpret_cast<const char*>(at_), size);
    at_ += size;
  }
  template <typename T>
  T Next() {
    T value{};
    Get(&value);
    return value;
  }
  bool failed() const { return failed_; }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
  bool failed_ = false;
};

// The scene's records, each in a fixed order; both directions go through this one function so
// they cannot drift apart. The current frame and each motion's active channel and key belong to
// the extras (they change without an edit).
template <typename Io, typename Scene>
void SceneRecords(Io&& io, Scene& scene) {
  auto pairs = [&io](auto& list) {
    uint32_t count = static_cast<uint32_t>(list.size());
    io(count);
    list.resize(count);
    for (auto& [a, b] : list) {
      io(a);
      io(b);
    }
  };
  io(scene.in);
  io(scene.out);
  io(scene.fps);
  uint32_t count = static_cast<uint32_t>(scene.objects.size());
  io(count);
  scene.objects.resize(count);
  for (SideObject& o : scene.objects) {
    io(o.number);
    io(o.name);
    io(o.type);
    io(o.subtype);
    io(o.parent);
    io(o.item);
    io(o.file);
    io(o.appearance);
    io(o.list_flags);
    io(o.eval_flags);
    io(o.display);
    io(o.handler);
    io(o.effect);
    io(o.active_camera);
    io(o.linked);
    pairs(o.links);
    pairs(o.dependents);
    uint32_t sources = static_cast<uint32_t>(o.sources.size());
    io(sources);
    o.sources.resize(sources);
    for (int32_t& s : o.sources) io(s);
    io(o.enabled);
    io(o.hidden);
    io(o.toggles);
    io(o.options);
    io(o.ends);
    io(o.reference);
    io(o.offset);
    for (std::string& name : o.channel_names) io(name);
    io(o.ik_enabled);
    io(o.ik_mode);
    io(o.limit_mask);
    io(o.chain_stop);
    io(o.bend_flip);
    io(o.bend_weight);
    io(o.bend_word);
    io(o.goal);
    io(o.limit_min);
    io(o.limit_max);
    io(o.stiffness);
    uint32_t keys = static_cast<uint32_t>(o.keys.size());
    io(keys);
    o.keys.resize(keys);
    for (SideKey& k : o.keys) {
      io(k.time);
      io(k.channel_mask);
      io(k.label);
      io(k.other);
      for (SideChannel& c : k.channels) {
        io(c.value);
        io(c.tension);
        io(c.continuity);
        io(c.bias);
        io(c.flags);
        io(c.value_in);
        io(c.value_out);
        io(c.time_in);
        io(c.time_out);
        io(c.ease_in);
        io(c.ease_out);
      }
    }
  }
}

template <typename F>
void ForEachObject(F&& visit) {
  for (QVObject* o = qv->root; o; o = NextInHierarchy(o, true)) visit(o);
  for (QVObject* o = qv->items; o; o = o->next_sibling) visit(o);
}

// The active row: the active object's own row (-1) or one of its channel rows (0..11).
int32_t ActiveRowChannel(const QVObject* obj, const QVListItem* row) {
  if (!obj || row == obj->list_item) return -1;
  for (int32_t c = 0; c < QV_CHANNELS; ++c) {
    if (obj->motion.channel_record[c].row == row) return c;
  }
  return -1;
}

uint16_t SelectedChannels(const QVMotion& m, int32_t key) {
  uint16_t mask = 0;
  for (int32_t c = 0; c < QV_CHANNELS; ++c) {
    if (CheckKeySelection(&m, key, c)) mask = static_cast<uint16_t>(mask | (1u << c));
  }
  return mask;
}

// The extras, in the objects' order of the scene part (CaptureScene has just numbered them).
void WriteExtras(Writer& w, const SideScene& scene) {
  w.Put(iCurrent);
  w.Put(dAnim_Clock);
  QVListItem* active_row = qv->object_list.active_item;
  QVObject* active = active_row ? active_row->object : nullptr;
  w.Put(active ? static_cast<int32_t>(active->object_number) : int32_t{0});
  w.Put(ActiveRowChannel(active, active_row));
  size_t i = 0;
  ForEachObject([&](QVObject* obj) {
    const QVMotion& m = obj->motion;
    const SideObject& o = scene.objects[i++];
    w.Put(o.active_channel);
    w.Put(o.active_key);
    w.Put(static_cast<uint8_t>(obj->list_item && obj->list_item->selected));
    uint32_t selected = 0;
    for (int32_t k = 0; k < m.key_count; ++k) selected += SelectedChannels(m, k) != 0;
    w.Put(selected);
    for (int32_t k = 0; k < m.key_count && selected > 0; ++k) {
      const uint16_t mask = SelectedChannels(m, k);
      if (!mask) continue;
      w.Put(k);
      w.Put(mask);
    }
  });
  uint32_t nodes = 0;
  for (QVObjectNode* n = sObject_Nodes.next; n; n = n->next) nodes += n->object != nullptr;
  w.Put(nodes);
  for (QVObjectNode* n = sObject_Nodes.next; n; n = n->next) {
    if (!n->object) continue;
    w.Put(n);  // compared with the live instances on restore, never followed
    w.Put(static_cast<int32_t>(n->object->object_number));
  }
}

struct KeySelection {
  int32_t key;
  uint16_t mask;
};

struct ObjectExtras {
  uint8_t selected = 0;
  std::vector<KeySelection> keys;
};

struct Extras {
  int32_t current = 0;
  double clock = 0;
  int32_t active = 0;
  int32_t active_channel_row = -1;
  std::vector<ObjectExtras> objects;
  std::vector<std::pair<const QVObjectNode*, int32_t>> nodes;
};

bool ReadExtras(Reader& r, SideScene* scene, Extras* extras) {
  r.Get(&extras->current);
  r.Get(&extras->clock);
  r.Get(&extras->active);
  r.Get(&extras->active_channel_row);
  extras->objects.resize(scene->objects.size());
  for (size_t i = 0; i < scene->objects.size(); ++i) {
    SideObject& o = scene->objects[i];
    ObjectExtras& e = extras->objects[i];
    r.Get(&o.active_channel);
    r.Get(&o.active_key);
    r.Get(&e.selected);
    const auto count = r.Next<uint32_t>();
    if (r.failed() || count > o.keys.size()) return false;
    e.keys.resize(count);
    for (KeySelection& k : e.keys) {
      r.Get(&k.key);
      r.Get(&k.mask);
    }
  }
  const auto nodes = r.Next<uint32_t>();
  for (uint32_t n = 0; n < nodes && !r.failed(); ++n) {
    auto* node = r.Next<QVObjectNode*>();
    extras->nodes.emplace_back(node, r.Next<int32_t>());
  }
  scene->current = extras->current;
  return !r.failed();
}

void PutExtrasBack(const Extras& extras) {
  std::unordered_map<uint32_t, QVObject*> by_number;
  ForEachObject([&](QVObject* obj) { by_number[obj->object_number] = obj; });
  auto find = [&](int32_t number) -> QVObject* {
    auto found = by_number.find(static_cast<uint32_t>(number));
    return found == by_number.end() ? nullptr : found->second;
  };
  iNum_Selected_Keys = 0;  // every object is new: the counts start again
  for (size_t i = 0; i < extras.objects.size(); ++i) {
    QVObject* obj = find(static_cast<int32_t>(i + 1));
    if (!obj) continue;
    const ObjectExtras& e = extras.objects[i];
    if (obj->list_item) obj->list_item->selected = e.selected;
    for (const KeySelection& k : e.keys) {
      for (int32_t c = 0; c < QV_CHANNELS; ++c) {
        if (k.mask & (1u << c)) SelectKey(&obj->motion, k.key, c);
      }
    }
  }
  for (QVObjectNode* n = sObject_Nodes.next; n; n = n->next) {
    for (const auto& [node, number] : extras.nodes) {
      if (node == n) n->object = find(number);
    }
  }
  iCurrent = extras.current;
  dAnim_Clock = extras.clock;
}

void PutActiveRowBack(const Extras& extras) {
  QVObject* active = extras.active ? standard_mode::FindObjectByNumber(qv, extras.active) : nullptr;
  QVList& list = qv->object_list;
  list.active_item = active ? active->list_item : nullptr;
  const int32_t c = extras.active_channel_row;
  if (active && c >= 0 && c < QV_CHANNELS && active->motion.channel_record[c].row) {
    list.active_item = active->motion.channel_record[c].row;
  }
  CreateSelectionLists();
}

}  // namespace

bool TakeSnapshot(SnapshotAllocate allocate, std::vector<uint8_t>* scratch, UndoSnapshot* out) {
  if (!qv) return false;
  try {
    SideScene scene = standard_mode::CaptureScene(qv);
    scratch->clear();
    Writer w(scratch);
    SceneRecords([&w](auto& value) { w.Put(value); }, scene);
    const size_t scene_size = w.size();
    WriteExtras(w, scene);
    auto* data = static_cast<uint8_t*>(allocate(scratch->size()));
    if (!data) return false;
    std::memcpy(data, scratch->data(), scratch->size());
    UndoSnapshot taken;
    taken.data = data;
    taken.size = scratch->size();
    taken.scene_size = scene_size;
    *out = std::move(taken);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool SameScene(const UndoSnapshot& a, const UndoSnapshot& b) {
  return a.scene_size == b.scene_size && std::memcmp(a.data, b.data, a.scene_size) == 0;
}

bool RestoreSnapshot(const UndoSnapshot& snapshot) {
  if (!qv || !snapshot.data) return false;
  SideScene scene;
  Extras extras;
  try {
    Reader r(snapshot.data, snapshot.size);
    SceneRecords([&r](auto& value) { r.Get(&value); }, scene);
    if (!ReadExtras(r, &scene, &extras)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::vector<std::string> missing;
  standard_mode::ApplyScene(qv, scene, "", &missing);
  PutExtrasBack(extras);
  UpdateQVInterface(kRefreshCreateList | kRefreshEvaluate | kRefreshFields | kRefreshRedraw);
  PutActiveRowBack(extras);
  UpdateQVInterface(kRefreshRedraw);
  return true;
}
