/*
 * Turns the live workspace into one flat byte block and reads it back. TakeSnapshot runs Encoder
 * over every object (hierarchy order, then items) through a growing Writer. It then writes the
 * extras that change without an edit, and last a table of each object's start offset, giving the
 * layout scene, extras, table. SameScene compares the scene bytes only. DecodeScene and
 * RestoreSnapshot read the block back through Reader and ReadRecords; RestoreSnapshot either
 * rewrites just the changed objects in place or rebuilds the whole scene, and then puts the extras
 * back. The object numbers that Encoder assigns, and also stores on each object, tie the records,
 * extras and table together.
 */
#include "model/undo_snapshot.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "core/globals.h"
#include "core/refresh_request.h"
#include "host/handler_nodes.h"
#include "model/hierarchy_walk.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "modules/dispatch.h"
#include "panel/key_selection.h"
#include "side_file_workspace.h"
#include "tovarin/events.h"
#include "tovarin/module.h"
#include "tovarin/motion.h"

using standard_mode::SideChannel;
using standard_mode::SideKey;
using standard_mode::SideObject;
using standard_mode::SideScene;

UndoSnapshot::UndoSnapshot(UndoSnapshot&& other) noexcept
    : data(other.data), size(other.size), scene_size(other.scene_size), table(other.table) {
  // The source gives up its block, so only one snapshot ever frees it.
  other.data = nullptr;
  other.size = other.scene_size = other.table = 0;
}

UndoSnapshot& UndoSnapshot::operator=(UndoSnapshot&& other) noexcept {
  if (this != &other) {
    // The old block is freed before the new one is taken over; the self check stops a self-move
    // from freeing its own data.
    std::free(data);
    data = other.data;
    size = other.size;
    scene_size = other.scene_size;
    table = other.table;
    other.data = nullptr;
    other.size = other.scene_size = other.table = 0;
  }
  return *this;
}

UndoSnapshot::~UndoSnapshot() {
  // free of a null pointer does nothing, so empty and moved-from snapshots can be destroyed.
  std::free(data);
}

namespace {

// Appends plain values and texts in the machine's own byte order (a snapshot never leaves the
// process that took it) straight into the snapshot's own block, which grows by doubling and is
// cut to size at the end. A block that cannot be had throws std::bad_alloc.
class Writer {
 public:
  Writer(SnapshotAllocate allocate, size_t expected) : allocate_(allocate) {
    // Starts at 4096 bytes or more, even when expected is 0.
    Grow(std::max<size_t>(expected, 4096));
  }
  ~Writer() { std::free(data_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Bytes(const void* data, size_t size) {
    if (size == 0) return;
    // Grows to double the capacity or to exactly what is needed, whichever is larger. Example: at
    // 4000 of 4096 bytes, writing 200 grows to 8192, while writing 9000 grows to 13000.
    if (at_ + size > capacity_) Grow(std::max(capacity_ * 2, at_ + size));
    std::memcpy(data_ + at_, data, size);
    at_ += size;
  }
  template <typename T>
  void Put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&value, sizeof(T));
  }
  // A text of at most `limit` bytes, cut at its first NUL (null: empty).
  void Text(const char* text, size_t limit) {
    const size_t size = text ? strnlen(text, limit) : 0;
    // A 32-bit length, then the bytes without a NUL; Reader::Get(std::string*) reads back the same
    // pair.
    Put(static_cast<uint32_t>(size));
    Bytes(text, size);
  }
  size_t at() const { return at_; }
  // The pointer is valid only until the next write that grows the block, so callers patch bytes
  // only after their last write there.
  uint8_t* At(size_t where) { return data_ + where; }
  // The block, cut to the bytes written; the writer lets go of it.
  uint8_t* Release() {
    // Asks for 1 byte when nothing was written, to avoid a zero-size request. If the shrink fails,
    // the larger block is still valid and is returned.
    auto* cut = static_cast<uint8_t*>(std::realloc(data_, at_ ? at_ : 1));
    uint8_t* block = cut ? cut : data_;
    data_ = nullptr;
    return block;
  }

 private:
  void Grow(size_t capacity) {
    // Copies and frees rather than reallocating, so every block comes from allocate_. A failed
    // allocation throws before anything changes, leaving the old block for the destructor.
    auto* grown = static_cast<uint8_t*>(allocate_(capacity));
    if (!grown) throw std::bad_alloc();
    if (at_) std::memcpy(grown, data_, at_);
    std::free(data_);
    data_ = grown;
    capacity_ = capacity;
  }

  SnapshotAllocate allocate_;
  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
  size_t at_ = 0;
};

// Reads back what Writer wrote; reading past the end gives zeros and marks the reader failed.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
  template <typename T>
  void Get(T* value) {
    static_assert(std::is_trivially_copyable_v<T>);
    // A short read yields T{}, and failed_ stays set, so a broken block reads as zeros and callers
    // need check failed() only once.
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
    // A length past the end fails without reading and leaves text as it was.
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

// How one object's records are read back: in the order, and with the widths, that the encoder
// below writes them straight from the workspace. The current frame and each motion's active
// channel and key are extras (they change without an edit).
void ReadRecords(Reader& r, SideObject& o) {
  auto pairs = [&r](std::vector<std::pair<int32_t, int32_t>>& list) {
    // Masks the count with 0xFFFFF before resizing, which bounds how many entries a count can ask
    // for.
    list.resize(r.Next<uint32_t>() & 0xFFFFFu);
    for (auto& [a, b] : list) {
      r.Get(&a);
      r.Get(&b);
    }
  };
  // Must follow Encoder::Object and Encoder::Motion field for field and width for width; any
  // mismatch shifts every later read.
  r.Get(&o.number);
  r.Get(&o.name);
  r.Get(&o.type);
  r.Get(&o.subtype);
  r.Get(&o.parent);
  r.Get(&o.item);
  r.Get(&o.file);
  r.Get(&o.appearance);
  r.Get(&o.list_flags);
  r.Get(&o.eval_flags);
  r.Get(&o.display);
  r.Get(&o.handler);
  r.Get(&o.effect);
  r.Get(&o.active_camera);
  r.Get(&o.linked);
  pairs(o.links);
  pairs(o.dependents);
  o.sources.resize(r.Next<uint32_t>() & 0xFFFFFu);
  for (int32_t& s : o.sources) r.Get(&s);
  r.Get(&o.enabled);
  r.Get(&o.hidden);
  r.Get(&o.toggles);
  r.Get(&o.options);
  r.Get(&o.ends);
  r.Get(&o.reference);
  r.Get(&o.offset);
  for (std::string& name : o.channel_names) r.Get(&name);
  r.Get(&o.ik_enabled);
  r.Get(&o.ik_mode);
  r.Get(&o.limit_mask);
  r.Get(&o.chain_stop);
  r.Get(&o.bend_flip);
  r.Get(&o.bend_weight);
  r.Get(&o.bend_word);
  r.Get(&o.goal);
  r.Get(&o.limit_min);
  r.Get(&o.limit_max);
  r.Get(&o.stiffness);
  const auto keys = r.Next<uint32_t>();
  // Returns before resizing keys from a count that was read past the end.
  if (r.failed()) return;
  o.keys.resize(keys);
  for (SideKey& k : o.keys) {
    r.Get(&k.time);
    r.Get(&k.channel_mask);
    r.Get(&k.label);
    r.Get(&k.other);
    // Field by field, each over the twelve channels, as the key record keeps them.
    for (SideChannel& c : k.channels) r.Get(&c.value);
    for (SideChannel& c : k.channels) r.Get(&c.tension);
    for (SideChannel& c : k.channels) r.Get(&c.continuity);
    for (SideChannel& c : k.channels) r.Get(&c.bias);
    for (SideChannel& c : k.channels) r.Get(&c.flags);
    for (SideChannel& c : k.channels) r.Get(&c.value_in);
    for (SideChannel& c : k.channels) r.Get(&c.value_out);
    for (SideChannel& c : k.channels) r.Get(&c.time_in);
    for (SideChannel& c : k.channels) r.Get(&c.time_out);
    for (SideChannel& c : k.channels) r.Get(&c.ease_in);
    for (SideChannel& c : k.channels) r.Get(&c.ease_out);
    // Stops at the first key that ran past the end of the object's slice.
    if (r.failed()) return;
  }
}

template <typename F>
void ForEachObject(F&& visit) {
  // Encoder's numbering and the per-object order of WriteExtras both rest on this same walk order.
  for (QVObject* o = qv->root; o; o = NextInHierarchy(o, true)) visit(o);
  for (QVObject* o = qv->items; o; o = o->next_sibling) visit(o);
}

// The side file's reading of a motion's active channel and key.
int32_t ActiveChannel(const QVMotion& m) {
  // Values out of range read as 0.
  return m.active_channel >= 0 && m.active_channel < QV_CHANNELS ? m.active_channel : 0;
}
int32_t ActiveKey(const QVMotion& m) {
  return m.active_key >= 0 && m.active_key < m.key_count ? m.active_key : 0;
}

// Writes the workspace's scene as the side file takes it (ReadRecords reads it back), numbering
// the objects 1..N in hierarchy order (items last) as the side file does, and noting where each
// object starts.
class Encoder {
 public:
  Encoder(Writer* w, std::vector<uint64_t>* starts) : w_(*w), starts_(*starts) {}

  void Scene() {
    int32_t next = 0;
    ForEachObject([&](QVObject* o) {
      // Every object is numbered before any is written, so parents, links and goals later in the
      // order already have numbers when they are referenced.
      numbers_[o] = ++next;
      o->object_number = static_cast<uint32_t>(next);
    });
    // Header: the in and out frames and the FPS, read back by ReadHeader.
    w_.Put(iIn);
    w_.Put(iOut);
    w_.Put(dFPS);
    w_.Put(static_cast<uint32_t>(next));
    starts_.clear();
    ForEachObject([&](QVObject* o) {
      // The offset where each object starts within the scene; TakeSnapshot appends these as the
      // table.
      starts_.push_back(w_.at());
      Object(o);
    });
  }

 private:
  int32_t Number(const QVObject* o) const {
    // A null object, or one outside the walk, maps to 0.
    auto found = o ? numbers_.find(o) : numbers_.end();
    return found == numbers_.end() ? 0 : found->second;
  }

  // A count followed by the entries `write` makes; `write` returns how many it wrote.
  template <typename F>
  void Counted(F&& write) {
    const size_t where = w_.at();
    // Writes a placeholder, lets write append its entries, then patches in the real count; two
    // links write 0 and four ints, then the placeholder becomes 2.
    w_.Put(uint32_t{0});
    const uint32_t count = write();
    std::memcpy(w_.At(where), &count, sizeof count);
  }

  void Object(const QVObject* obj) {
    const bool item = obj->type == QV_TYPE_ITEM;
    w_.Put(Number(obj));
    w_.Text(obj->name, standard_mode::kMaxNameLength);
    w_.Put(static_cast<int32_t>(obj->type));
    w_.Put(static_cast<int32_t>(obj->subtype));
    // Items are always written with parent 0.
    w_.Put(item ? int32_t{0} : Number(obj->parent));
    w_.Put(item);
    w_.Text(obj->source_file, standard_mode::kMaxPathLength);
    w_.Put(static_cast<uint8_t>(obj->appearance));
    w_.Put(static_cast<uint8_t>(obj->list_flags));
    // Only the locked bit of eval_flags is written, so other evaluation flags never make two
    // scenes differ.
    w_.Put(static_cast<uint8_t>(obj->eval_flags & QV_EVAL_LOCKED));
    w_.Bytes(obj->display, standard_mode::kDisplayBytes);
    const QVModuleAttachment* modules = obj->modules;
    w_.Text(modules && modules->handler ? modules->handler->name : nullptr, QV_MODULE_NAME_SIZE);
    w_.Text(modules && modules->effect ? modules->effect->name : nullptr, QV_MODULE_NAME_SIZE);
    // True only for the active camera, and only when it is of camera type.
    w_.Put(obj == qv->active_camera && obj->type == QV_TYPE_CAMERA);
    w_.Put(Number(obj->linked_object));
    Counted([&] {
      uint32_t n = 0;
      for (const QVListItem* l = obj->links; l; l = l->next) {
        // Entries whose object has no number are skipped and not counted, so the count always
        // equals the entries written.
        if (!Number(l->object)) continue;
        w_.Put(Number(l->object));
        w_.Put(static_cast<int32_t>(l->value));
        ++n;
      }
      return n;
    });
    Counted([&] {
      uint32_t n = 0;
      for (const QVListItem* d = obj->dependents; d; d = d->next) {
        if (!Number(d->ref_object)) continue;
        w_.Put(Number(d->ref_object));
        w_.Put(static_cast<int32_t>(d->kind));
        ++n;
      }
      return n;
    });
    Counted([&] {
      uint32_t n = 0;
      for (const QVListItem* s = modules ? modules->effect_sources : nullptr; s; s = s->next) {
        if (!Number(s->object)) continue;
        w_.Put(Number(s->object));
        ++n;
      }
      return n;
    });
    Motion(obj->motion);
  }

  void Motion(const QVMotion& m) {
    w_.Put(static_cast<uint32_t>(m.enabled_channels));
    w_.Put(static_cast<uint32_t>(m.hidden_channels));
    w_.Put(static_cast<uint32_t>(m.channel_toggles));
    w_.Put(static_cast<uint32_t>(m.motion_options));
    for (int c = 0; c < QV_CHANNELS; ++c) {
      const int16_t end = m.end_behaviour[c];
      w_.Put(static_cast<int16_t>(end >= 0 && end <= 6 ? end : 1));
    }
    w_.Bytes(m.reference, sizeof m.reference);
    w_.Bytes(m.channel_offset, sizeof m.channel_offset);
    for (int c = 0; c < QV_CHANNELS; ++c) w_.Text(m.channel_name[c], QV_CHANNEL_NAME_SIZE - 1);
    w_.Put(static_cast<uint32_t>(m.ik_enabled));
    w_.Put(static_cast<uint8_t>(m.ik_mode));
    w_.Put(static_cast<uint32_t>(m.limit_mask));
    w_.Put(static_cast<int16_t>(m.chain_stop));
    w_.Put(static_cast<int16_t>(m.bend_flip));
    w_.Put(static_cast<float>(m.bend_weight));
    w_.Put(static_cast<uint32_t>(m.bend_word));
    w_.Put(Number(m.goal));
    w_.Bytes(m.limit_min, sizeof m.limit_min);
    w_.Bytes(m.limit_max, sizeof m.limit_max);
    w_.Bytes(m.stiffness, sizeof m.stiffness);
    // A null key array or a count of zero or less writes no keys.
    const int32_t count = m.keys && m.key_count > 0 ? m.key_count : 0;
    w_.Put(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) Key(m.keys[i]);
  }

  // The channel fields lie one after the other in the key record, in the order ReadRecords
  // takes them: one copy, then the flags cut to the two that are records.
  static constexpr size_t kChannelFields =
      offsetof(QVKey, ease_out) + sizeof(QVKey::ease_out) - offsetof(QVKey, value);
  // Pins the layout that the single copy relies on: a change to QVKey that moves these fields
  // stops the build instead of silently changing the encoding.
  static_assert(offsetof(QVKey, tension) == offsetof(QVKey, value) + 12 * sizeof(double) &&
                offsetof(QVKey, flags) == offsetof(QVKey, bias) + 12 * sizeof(float) &&
                offsetof(QVKey, value_in) == offsetof(QVKey, flags) + 12 * sizeof(uint16_t) &&
                kChannelFields == 12 * (sizeof(double) + 9 * sizeof(float) + sizeof(uint16_t)));

  void Key(const QVKey& k) {
    w_.Put(k.time);
    w_.Put(static_cast<uint32_t>(k.channel_mask & QV_ALL_CHANNELS));
    w_.Text(k.label, QV_KEY_LABEL_SIZE - 1);
    w_.Bytes(k.other, sizeof k.other);
    const size_t fields = w_.at();
    // Copies all channel fields at once, then overwrites the flags part in the block with each
    // flag cut to linear and stepped, so no other flag bit reaches the snapshot.
    w_.Bytes(k.value, kChannelFields);
    // The flags lie at the same distance from value in the copy as they do in QVKey.
    uint8_t* flags = w_.At(fields + offsetof(QVKey, flags) - offsetof(QVKey, value));
    for (int c = 0; c < QV_CHANNELS; ++c) {
      const auto kept = static_cast<uint16_t>(k.flags[c] & (QV_KEY_LINEAR | QV_KEY_STEPPED));
      std::memcpy(flags + c * sizeof kept, &kept, sizeof kept);
    }
  }

  Writer& w_;
  std::vector<uint64_t>& starts_;
  std::unordered_map<const QVObject*, int32_t> numbers_;
};

// The active row: the active object's own row (-1) or one of its channel rows (0..11).
int32_t ActiveRowChannel(const QVObject* obj, const QVListItem* row) {
  // A null object, the object's own row, or a row that matches no channel all give -1.
  if (!obj || row == obj->list_item) return -1;
  for (int32_t c = 0; c < QV_CHANNELS; ++c) {
    if (obj->motion.channel_record[c].row == row) return c;
  }
  return -1;
}

uint16_t SelectedChannels(const QVMotion& m, int32_t key) {
  uint16_t mask = 0;
  for (int32_t c = 0; c < QV_CHANNELS; ++c) {
    // Bit c is set when channel c of this key is selected; channels 0 and 2 give the mask 5.
    if (CheckKeySelection(&m, key, c)) mask = static_cast<uint16_t>(mask | (1u << c));
  }
  return mask;
}

// The extras, object by object in the scene's order (the encoder has just numbered them).
void WriteExtras(Writer& w) {
  w.Put(iCurrent);
  w.Put(dAnim_Clock);
  QVListItem* active_row = qv->object_list.active_item;
  QVObject* active = active_row ? active_row->object : nullptr;
  w.Put(active ? static_cast<int32_t>(active->object_number) : int32_t{0});
  w.Put(ActiveRowChannel(active, active_row));
  ForEachObject([&](QVObject* obj) {
    const QVMotion& m = obj->motion;
    w.Put(ActiveChannel(m));
    w.Put(ActiveKey(m));
    w.Put(static_cast<uint8_t>(obj->list_item && obj->list_item->selected));
    uint32_t selected = 0;
    // A first pass counts the keys with any selected channel, so that the count can come before
    // the pairs; a motion with no selected keys skips it.
    for (int32_t k = 0; k < m.key_count && m.selected_keys > 0; ++k) {
      selected += SelectedChannels(m, k) != 0;
    }
    w.Put(selected);
    for (int32_t k = 0; k < m.key_count && selected > 0; ++k) {
      const uint16_t mask = SelectedChannels(m, k);
      if (!mask) continue;
      w.Put(k);
      w.Put(mask);
    }
  });
  uint32_t nodes = 0;
  // Only nodes that drive an object are counted and written.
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
  int32_t active_channel = 0;
  int32_t active_key = 0;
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

size_t ObjectCount(const UndoSnapshot& s) {
  // Each table entry takes 8 bytes: a 24-byte table means 3 objects.
  return (s.size - s.table) / sizeof(uint64_t);
}

size_t ObjectStart(const UndoSnapshot& s, size_t i) {
  uint64_t start = 0;
  // memcpy, because a table entry's offset within data need not be aligned for uint64_t.
  std::memcpy(&start, s.data + s.table + i * sizeof start, sizeof start);
  return static_cast<size_t>(start);
}

size_t ObjectEnd(const UndoSnapshot& s, size_t i) {
  // An object ends where the next one starts; the last one ends at scene_size, where the extras
  // begin.
  return i + 1 < ObjectCount(s) ? ObjectStart(s, i + 1) : s.scene_size;
}

bool ReadObject(const UndoSnapshot& s, size_t i, SideObject* o) {
  const size_t start = ObjectStart(s, i);
  // Each object is read from its own slice, so running past its records fails instead of reading
  // into the next object.
  Reader r(s.data + start, ObjectEnd(s, i) - start);
  ReadRecords(r, *o);
  return !r.failed();
}

bool ReadExtras(const UndoSnapshot& s, Extras* extras) {
  // The extras lie between scene_size and table.
  Reader r(s.data + s.scene_size, s.table - s.scene_size);
  r.Get(&extras->current);
  r.Get(&extras->clock);
  r.Get(&extras->active);
  r.Get(&extras->active_channel_row);
  extras->objects.resize(ObjectCount(s));
  for (ObjectExtras& e : extras->objects) {
    r.Get(&e.active_channel);
    r.Get(&e.active_key);
    r.Get(&e.selected);
    const auto count = r.Next<uint32_t>();
    // A selection count larger than the whole snapshot is rejected before anything is resized.
    if (r.failed() || count > s.size) return false;
    e.keys.resize(count);
    for (KeySelection& k : e.keys) {
      r.Get(&k.key);
      r.Get(&k.mask);
    }
  }
  const auto nodes = r.Next<uint32_t>();
  for (uint32_t n = 0; n < nodes && !r.failed(); ++n) {
    // The node pointer comes back only as a value to compare with the live nodes.
    auto* node = r.Next<QVObjectNode*>();
    extras->nodes.emplace_back(node, r.Next<int32_t>());
  }
  return !r.failed();
}

std::unordered_map<uint32_t, QVObject*> ObjectsByNumber() {
  std::unordered_map<uint32_t, QVObject*> by_number;
  ForEachObject([&](QVObject* obj) { by_number[obj->object_number] = obj; });
  return by_number;
}

QVObject* Numbered(const std::unordered_map<uint32_t, QVObject*>& by_number, int32_t number) {
  auto found = by_number.find(static_cast<uint32_t>(number));
  return found == by_number.end() ? nullptr : found->second;
}

void PutExtrasBack(const Extras& extras) {
  const auto by_number = ObjectsByNumber();
  iNum_Selected_Keys = 0;  // every selection was cleared before the restore
  for (size_t i = 0; i < extras.objects.size(); ++i) {
    // The extras are stored in encoder order, so entry i belongs to object number i+1.
    QVObject* obj = Numbered(by_number, static_cast<int32_t>(i + 1));
    if (!obj) continue;
    const ObjectExtras& e = extras.objects[i];
    QVMotion& m = obj->motion;
    m.active_channel = e.active_channel;
    m.active_key = e.active_key;
    if (obj->list_item) obj->list_item->selected = e.selected;
    for (const KeySelection& k : e.keys) {
      for (int32_t c = 0; c < QV_CHANNELS; ++c) {
        if (k.mask & (1u << c)) SelectKey(&m, k.key, c);
      }
    }
  }
  for (QVObjectNode* n = sObject_Nodes.next; n; n = n->next) {
    for (const auto& [node, number] : extras.nodes) {
      // Each live node that the snapshot recorded is pointed at the object with the recorded
      // number, or at null when no object has that number.
      if (node == n) n->object = Numbered(by_number, number);
    }
  }
  iCurrent = extras.current;
  dAnim_Clock = extras.clock;
}

void PutActiveRowBack(const Extras& extras) {
  // Finds the active object again by its number; 0 means none.
  QVObject* active = extras.active ? Numbered(ObjectsByNumber(), extras.active) : nullptr;
  QVList& list = qv->object_list;
  list.active_item = active ? active->list_item : nullptr;
  const int32_t c = extras.active_channel_row;
  // A channel row replaces the object's own row only when that row exists.
  if (active && c >= 0 && c < QV_CHANNELS && active->motion.channel_record[c].row) {
    list.active_item = active->motion.channel_record[c].row;
  }
  CreateSelectionLists();
}

// The fields that name an object and tie it to others: an object keeps its record on a restore
// only when none of them changed.
bool SameIdentity(const SideObject& a, const SideObject& b) {
  return a.number == b.number && a.name == b.name && a.type == b.type && a.parent == b.parent &&
         a.item == b.item && a.file == b.file && a.handler == b.handler && a.effect == b.effect &&
         a.active_camera == b.active_camera && a.linked == b.linked && a.links == b.links &&
         a.dependents == b.dependents && a.sources == b.sources;
}

bool SameBytes(const UndoSnapshot& a, size_t i, const UndoSnapshot& b) {
  const size_t start_a = ObjectStart(a, i), start_b = ObjectStart(b, i);
  // Different lengths decide at once; equal lengths are compared byte for byte.
  const size_t size = ObjectEnd(a, i) - start_a;
  return size == ObjectEnd(b, i) - start_b &&
         std::memcmp(a.data + start_a, b.data + start_b, size) == 0;
}

struct Header {
  int32_t in = 0, out = 0;
  double fps = 0;
};

Header ReadHeader(const UndoSnapshot& s) {
  Reader r(s.data, s.scene_size);
  Header h;
  r.Get(&h.in);
  r.Get(&h.out);
  r.Get(&h.fps);
  return h;
}

// The objects whose records changed, each with the snapshot's records and its place; false when
// the two scenes differ in more than records an object can take in place.
bool ChangedInPlace(const UndoSnapshot& target, const UndoSnapshot& now,
                    std::vector<std::pair<SideObject, size_t>>* changed) {
  const size_t count = ObjectCount(target);
  // A different object count always leads to a full rebuild.
  if (count != ObjectCount(now)) return false;
  for (size_t i = 0; i < count; ++i) {
    // Objects whose bytes match need no work; only the differing ones are decoded and compared.
    if (SameBytes(target, i, now)) continue;
    SideObject was, will;
    if (!ReadObject(now, i, &was) || !ReadObject(target, i, &will) || !SameIdentity(was, will)) {
      return false;
    }
    // Keeps the target's records together with the index, which is the object's number minus one.
    changed->emplace_back(std::move(will), i);
  }
  return true;
}

}  // namespace

bool TakeSnapshot(SnapshotAllocate allocate, size_t expected, UndoSnapshot* out) {
  if (!qv) return false;
  try {
    Writer w(allocate, expected);
    std::vector<uint64_t> starts;
    // Encoder also stores each object's number on it, which WriteExtras reads just after.
    Encoder(&w, &starts).Scene();
    const size_t scene_size = w.at();
    WriteExtras(w);
    const size_t table = w.at();
    // The table comes last, so ObjectCount follows from size and table alone.
    w.Bytes(starts.data(), starts.size() * sizeof(uint64_t));
    UndoSnapshot taken;
    taken.size = w.at();
    taken.scene_size = scene_size;
    taken.table = table;
    taken.data = w.Release();
    *out = std::move(taken);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool SameScene(const UndoSnapshot& a, const UndoSnapshot& b) {
  // The extras lie past scene_size, so snapshots that differ only in frame or selection count as
  // the same scene; Close uses this to drop steps that changed nothing.
  return a.scene_size == b.scene_size && std::memcmp(a.data, b.data, a.scene_size) == 0;
}

bool DecodeScene(const UndoSnapshot& snapshot, SideScene* scene) {
  if (!snapshot.data) return false;
  try {
    const Header h = ReadHeader(snapshot);
    scene->in = h.in;
    scene->out = h.out;
    scene->fps = h.fps;
    // The objects vector is sized from the table first, so every index has its slot.
    scene->objects.resize(ObjectCount(snapshot));
    Extras extras;
    if (!ReadExtras(snapshot, &extras)) return false;
    scene->current = extras.current;
    for (size_t i = 0; i < scene->objects.size(); ++i) {
      SideObject& o = scene->objects[i];
      if (!ReadObject(snapshot, i, &o)) return false;
      // The active channel and key come from the extras, not from the records.
      o.active_channel = extras.objects[i].active_channel;
      o.active_key = extras.objects[i].active_key;
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool RestoreSnapshot(const UndoSnapshot& snapshot, const UndoSnapshot& now) {
  if (!qv || !snapshot.data || !now.data) return false;
  Extras extras;
  std::vector<std::pair<SideObject, size_t>> changed;
  SideScene scene;
  bool in_place = false;
  try {
    // Everything that can fail is read before the workspace is touched, so a false return leaves
    // the workspace as it was.
    if (!ReadExtras(snapshot, &extras)) return false;
    in_place = ChangedInPlace(snapshot, now, &changed);
    // The full decode runs only when the in-place path cannot be taken.
    if (!in_place && !DecodeScene(snapshot, &scene)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Every key selection goes; the snapshot's comes back with the extras.
  ForEachObject([](QVObject* obj) {
    if (obj->motion.selected_keys > 0) DeselectAllKeys(&obj->motion);
  });
  if (in_place) {
    // Modules hear the objects being freed and then freed, around the in-place rewrite, as they
    // would on a load.
    NotifyModes(nullptr, nullptr, QV_CATEGORY_SESSION, QV_SESSION_OBJECTS_FREEING);
    ReleaseObjectList();  // channel rows of the motions taken over go with their motions
    const auto by_number = ObjectsByNumber();
    std::vector<std::pair<const SideObject*, QVObject*>> targets;
    for (auto& [o, i] : changed) {
      o.active_channel = extras.objects[i].active_channel;
      o.active_key = extras.objects[i].active_key;
      // A changed object is found again by its number; one that cannot be found is skipped.
      if (QVObject* obj = Numbered(by_number, static_cast<int32_t>(i + 1))) {
        targets.emplace_back(&o, obj);
      }
    }
    standard_mode::PutObjectRecords(qv, targets);
    const Header h = ReadHeader(snapshot);
    iIn = h.in;
    iOut = h.out;
    dFPS = h.fps;
    NotifyModes(nullptr, nullptr, QV_CATEGORY_SESSION, QV_SESSION_OBJECTS_FREED);
  } else {
    std::vector<std::string> missing;
    standard_mode::ApplyScene(qv, scene, "", &missing);
  }
  PutExtrasBack(extras);
  // The active row is put back only after this refresh, which is when its channel rows are looked
  // up.
  UpdateQVInterface(kRefreshCreateList | kRefreshEndEffectors | kRefreshEvaluate | kRefreshFields |
                    kRefreshRedraw);
  PutActiveRowBack(extras);
  UpdateQVInterface(kRefreshRedraw);
  return true;
}
