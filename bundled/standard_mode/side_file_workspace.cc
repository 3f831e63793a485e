#include "side_file_workspace.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "hostapi/services.h"
#include "qvtools/record_changes.h"
#include "tovarin/published.h"
#include "tovarin/qvtools.h"

namespace standard_mode {

namespace {

template <typename F>
F Function(QVWorkspace* ws, const char* name) {
  return reinterpret_cast<F>(qv_function(ws->lookup(name)));
}
template <typename T>
T* Value(QVWorkspace* ws, const char* name) {
  return static_cast<T*>(ws->lookup(name));
}

// Depth-first order through first_child and next_sibling without recursion.
QVObject* NextInHierarchy(QVObject* obj) {
  if (obj->first_child) return obj->first_child;
  while (obj) {
    if (obj->next_sibling) return obj->next_sibling;
    obj = obj->parent;
  }
  return nullptr;
}

template <typename F>
void ForEachObject(QVWorkspace* ws, F&& visit) {
  for (QVObject* o = ws->root; o; o = NextInHierarchy(o)) visit(o);
  for (QVObject* o = ws->items; o; o = o->next_sibling) visit(o);
}

std::string Text(const char* text, size_t size) {
  return text ? std::string(text, strnlen(text, size)) : std::string();
}

// The fields of one channel of a key that the side file keeps, each with its record:
// each(record field, key field). Capturing and restoring walk the same list.
template <typename Channel, typename Key, typename Each>
void ForEachChannelField(Channel& s, Key& k, int c, Each each) {
  each(s.value, k.value[c]);
  each(s.tension, k.tension[c]);
  each(s.continuity, k.continuity[c]);
  each(s.bias, k.bias[c]);
  each(s.flags, k.flags[c]);
  each(s.value_in, k.value_in[c]);
  each(s.value_out, k.value_out[c]);
  each(s.time_in, k.time_in[c]);
  each(s.time_out, k.time_out[c]);
  each(s.ease_in, k.ease_in[c]);
  each(s.ease_out, k.ease_out[c]);
}

// The same for the motion's own fields that are copied as they are (the keys, the channel
// names, the goal and the fields checked on capture are handled apart).
template <typename Object, typename Motion, typename Each>
void ForEachMotionField(Object& o, Motion& m, Each each) {
  each(o.enabled, m.enabled_channels);
  each(o.hidden, m.hidden_channels);
  each(o.toggles, m.channel_toggles);
  each(o.options, m.motion_options);
  for (int c = 0; c < QV_CHANNELS; ++c) {
    each(o.reference[c], m.reference[c]);
    each(o.offset[c], m.channel_offset[c]);
  }
  each(o.ik_enabled, m.ik_enabled);
  each(o.ik_mode, m.ik_mode);
  each(o.limit_mask, m.limit_mask);
  each(o.chain_stop, m.chain_stop);
  each(o.bend_flip, m.bend_flip);
  each(o.bend_weight, m.bend_weight);
  each(o.bend_word, m.bend_word);
  for (int i = 0; i < QV_IK_CHANNELS; ++i) {
    each(o.limit_min[i], m.limit_min[i]);
    each(o.limit_max[i], m.limit_max[i]);
    each(o.stiffness[i], m.stiffness[i]);
  }
}

constexpr auto kCapture = [](auto& record, const auto& field) { record = field; };
constexpr auto kRestore = [](const auto& record, auto& field) { field = record; };

void CaptureMotion(const QVMotion& m, SideObject* o,
                   const std::unordered_map<const QVObject*, int32_t>& numbers) {
  ForEachMotionField(*o, m, kCapture);
  o->active_channel = m.active_channel >= 0 && m.active_channel < 12 ? m.active_channel : 0;
  o->active_key = m.active_key >= 0 && m.active_key < m.key_count ? m.active_key : 0;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    o->ends[c] = m.end_behaviour[c] >= 0 && m.end_behaviour[c] <= 6 ? m.end_behaviour[c] : 1;
    o->channel_names[c] = Text(m.channel_name[c], QV_CHANNEL_NAME_SIZE - 1);
  }
  auto goal = numbers.find(m.goal);
  o->goal = m.goal && goal != numbers.end() ? goal->second : 0;
  o->keys.resize(m.keys && m.key_count > 0 ? static_cast<size_t>(m.key_count) : 0);
  for (size_t i = 0; i < o->keys.size(); ++i) {
    const QVKey& k = m.keys[i];
    SideKey& s = o->keys[i];
    s.time = k.time;
    s.channel_mask = k.channel_mask & QV_ALL_CHANNELS;
    s.label = Text(k.label, QV_KEY_LABEL_SIZE - 1);
    for (int w = 0; w < 3; ++w) s.other[w] = k.other[w];
    for (int c = 0; c < QV_CHANNELS; ++c) {
      ForEachChannelField(s.channels[c], k, c, kCapture);
      s.channels[c].flags &= QV_KEY_LINEAR | QV_KEY_STEPPED;
    }
  }
}

// Writes the side file's keys into `keys` (room for o.keys.size(), zero-filled).
void RestoreKeys(const SideObject& o, QVKey* keys) {
  for (size_t i = 0; i < o.keys.size(); ++i) {
    const SideKey& s = o.keys[i];
    QVKey& k = keys[i];
    k.time = s.time;
    k.channel_mask = s.channel_mask;
    std::memcpy(k.label, s.label.data(), s.label.size());
    for (int w = 0; w < 3; ++w) k.other[w] = s.other[w];
    for (int c = 0; c < QV_CHANNELS; ++c) ForEachChannelField(s.channels[c], k, c, kRestore);
  }
}

// The motion's own fields from the side file; the keys and the goal are set apart.
void RestoreMotionFields(const SideObject& o, QVMotion* m) {
  ForEachMotionField(o, *m, kRestore);
  m->active_channel = o.active_channel;
  m->active_key = o.active_key;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    m->end_behaviour[c] = o.ends[c];
    std::memset(m->channel_name[c], 0, QV_CHANNEL_NAME_SIZE);
    std::memcpy(m->channel_name[c], o.channel_names[c].data(), o.channel_names[c].size());
  }
  m->goal = nullptr;  // set once every object exists
}

const char* HandlerName(const QVObject* obj) {
  return obj->modules && obj->modules->handler ? obj->modules->handler->name : nullptr;
}

// The scene functions the load needs, looked up once.
struct Calls {
  explicit Calls(QVWorkspace* ws)
      : clear_scene(Function<QVClearLWObjectsFunc>(ws, "ClearLWObjects")),
        create(Function<QVCreateQVObjectFunc>(ws, "CreateQVObject")),
        add(Function<QVAddObjectFunc>(ws, "AddObject")),
        defaults(Function<QVInitQVMotionDefaultsFunc>(ws, "InitQVMotionDefaults")),
        copy_motion(Function<QVCopyMotionFunc>(ws, "CopyMotion")),
        hotspots(Function<QVInitMotionHotspotsFunc>(ws, "InitMotionHotspots")),
        update_keys(Function<QVUpdateKeysFunc>(ws, "UpdateKeys")),
        set_handler(Function<QVSetObjectHandlerFunc>(ws, "SetObjectHandler")),
        remove_handler(Function<QVRemoveObjectHandlerFunc>(ws, "RemoveObjectHandler")),
        set_effect(Function<QVSetObjectEffectFunc>(ws, "SetObjectEffect")),
        new_dependent(Function<QVNewDependentFunc>(ws, "NewDependent")),
        new_link(Function<QVNewEffectLinkFunc>(ws, "NewEffectLink")),
        add_source(Function<QVAddEffectSourceFunc>(ws, "AddEffectSource")),
        update(Function<QVUpdateQVInterfaceFunc>(ws, "UpdateQVInterface")),
        init_info(Function<QVInitObjectInfoFunc>(ws, "InitObjectInfo")),
        unique_name(Function<QVCreateObjectNameFunc>(ws, "CreateObjectName")) {}
  bool complete() const {
    return clear_scene && create && add && defaults && copy_motion && hotspots && update_keys &&
           set_handler && remove_handler && set_effect && new_dependent && new_link && add_source &&
           update && init_info && unique_name;
  }
  QVClearLWObjectsFunc clear_scene;
  QVCreateQVObjectFunc create;
  QVAddObjectFunc add;
  QVInitQVMotionDefaultsFunc defaults;
  QVCopyMotionFunc copy_motion;
  QVInitMotionHotspotsFunc hotspots;
  QVUpdateKeysFunc update_keys;
  QVSetObjectHandlerFunc set_handler;
  QVRemoveObjectHandlerFunc remove_handler;
  QVSetObjectEffectFunc set_effect;
  QVNewDependentFunc new_dependent;
  QVNewEffectLinkFunc new_link;
  QVAddEffectSourceFunc add_source;
  QVUpdateQVInterfaceFunc update;
  QVInitObjectInfoFunc init_info;
  QVCreateObjectNameFunc unique_name;
};

void Counted(QVWorkspace* ws, const QVObject* obj) {
  ws->object_count++;
  if (obj->type == QV_TYPE_OBJECT) ws->type4_count++;
  if (obj->type == QV_TYPE_CAMERA) ws->camera_count++;
  if (obj->type == QV_TYPE_NULL) ws->null_count++;
  if (obj->source_file) ws->loaded_count++;
}

// A fresh record's motion made from `o` in one go: the defaults, the file's fields and a key
// array of the file's keys, then its hot spots and what is derived from the keys, built once.
// False when there was no memory for the key array (nothing is allocated then).
bool BuildMotion(const Calls& calls, const SideObject& o, QVMotion* m) {
  auto* keys = static_cast<QVKey*>(std::calloc(o.keys.size(), sizeof(QVKey)));
  if (!keys) return false;
  uint32_t kept[2];
  std::memcpy(kept, m->kept_words, sizeof kept);
  std::memset(m, 0, sizeof *m);
  std::memcpy(m->kept_words, kept, sizeof kept);
  calls.defaults(m);
  RestoreKeys(o, keys);
  m->keys = keys;
  m->key_count = static_cast<int32_t>(o.keys.size());
  RestoreMotionFields(o, m);
  calls.hotspots(m);
  calls.update_keys(m);
  return true;
}

// Makes `record` (fresh from the companion library) a complete object of the hierarchy, the
// last child of `parent`: unique name, list item, the motion of `o`, counted. The scene is
// refreshed once when the whole file is in, not after every object as CreateQVObject does. Null
// when memory ran out (the record is freed and the user told).
QVObject* Complete(QVWorkspace* ws, const Calls& calls, QVObject* record, const SideObject& o,
                   QVObject* parent) {
  calls.init_info(record);
  char unique[QV_OBJECT_NAME_SIZE];
  std::snprintf(unique, sizeof unique, "%s", o.name.c_str());
  calls.unique_name(unique, QV_NAME_WRITE_BACK);  // a name too long for a suffix stays as it is
  record->list_item = static_cast<QVListItem*>(std::calloc(1, sizeof(QVListItem)));
  if (!record->list_item || !QV_ObjectRename(record, unique) ||
      !BuildMotion(calls, o, &record->motion)) {
    std::free(record->list_item);
    record->list_item = nullptr;
    QV_FreeObject(&record);
    auto* messages = static_cast<HostMessageFuncs*>(ws->lookup("ms"));
    if (messages && messages->warning) {
      messages->warning("There isn't enough memory available", "to perform this operation!");
    }
    return nullptr;
  }
  record->list_item->object = record;
  calls.add(parent, record);
  Counted(ws, record);
  return record;
}

bool HasGeometryFile(const SideObject& o) {
  return !o.file.empty() && o.type != QV_TYPE_CAMERA && o.type != QV_TYPE_NULL &&
         o.type != QV_TYPE_ITEM;
}

// The new workspace object for `o`: the kept camera, a mesh from its preloaded file, or a fresh
// object of its type (a null when its file did not load). *has_motion tells whether the object
// was made with the motion of `o` already in place.
QVObject* MakeObject(QVWorkspace* ws, const Calls& calls, const SideObject& o, QVObject* parent,
                     QVObject** kept_camera, QVObject** mesh, bool* has_motion) {
  *has_motion = false;
  if (o.active_camera && *kept_camera) {
    QVObject* camera = *kept_camera;
    *kept_camera = nullptr;
    calls.add(parent, camera);
    QV_ObjectRename(camera, o.name.c_str());
    return camera;
  }
  QVObject* obj = nullptr;
  if (o.item) {
    obj = calls.create(o.name.c_str(), QV_TYPE_ITEM, nullptr);
  } else if (HasGeometryFile(o) && *mesh) {
    QVObject* record = *mesh;
    *mesh = nullptr;
    record->type = o.type;
    obj = Complete(ws, calls, record, o, parent);
    *has_motion = obj != nullptr;
  } else {
    // A camera, a null, an object without geometry, or one whose file did not load (a null).
    const bool known = o.type == QV_TYPE_CAMERA || o.type == QV_TYPE_NULL ||
                       (o.type == QV_TYPE_OBJECT && !HasGeometryFile(o));
    QVObject* record = nullptr;
    if (QV_ObjectAdd(&record, known ? o.type : QV_TYPE_NULL) && record) {
      obj = Complete(ws, calls, record, o, parent);
      *has_motion = obj != nullptr;
    }
    if (obj && !known) calls.set_handler(obj, "Null");
  }
  if (!obj) return nullptr;
  const int32_t type = obj->type;
  if (o.active_camera && type == QV_TYPE_CAMERA) {
    ws->active_camera = obj;
    if (auto* camera = Value<QVObject*>(ws, "objCamera")) *camera = obj;
  }
  return obj;
}

// What an object made from `o`, or one already standing for it, takes from its records:
// appearance, flags and display, and, unless it was made with it, the whole motion (its goal
// excepted: that needs the other objects). `keys` is scratch space.
void PutRecords(const Calls& calls, const SideObject& o, QVObject* obj, bool has_motion,
                std::vector<QVKey>* keys) {
  obj->subtype = o.subtype;
  obj->appearance = o.appearance;
  obj->list_flags = o.list_flags;
  obj->eval_flags =
      static_cast<uint8_t>((obj->eval_flags & ~QV_EVAL_LOCKED) | (o.eval_flags & QV_EVAL_LOCKED));
  std::memcpy(obj->display, o.display.data(), kDisplayBytes);
  if (has_motion) return;

  QVMotion source;
  std::memset(&source, 0, sizeof source);
  calls.defaults(&source);
  keys->assign(o.keys.size(), QVKey{});
  RestoreKeys(o, keys->data());
  source.keys = keys->data();
  source.key_count = static_cast<int32_t>(keys->size());
  RestoreMotionFields(o, &source);
  if (calls.copy_motion(&obj->motion, &source) == 0) {
    calls.hotspots(&obj->motion);
    calls.update_keys(&obj->motion);
  }
}

}  // namespace

bool PutObjectRecords(QVWorkspace* ws,
                      const std::vector<std::pair<const SideObject*, QVObject*>>& objects) {
  const Calls calls(ws);
  if (!calls.complete()) return false;
  std::unordered_map<uint32_t, QVObject*> numbered;
  for (const auto& [o, obj] : objects) {
    if (o->goal && numbered.empty()) {
      ForEachObject(ws, [&numbered](QVObject* each) { numbered[each->object_number] = each; });
    }
  }
  std::vector<QVKey> keys;
  for (const auto& [o, obj] : objects) {
    PutRecords(calls, *o, obj, false, &keys);
    auto goal = o->goal ? numbered.find(static_cast<uint32_t>(o->goal)) : numbered.end();
    obj->motion.goal = goal == numbered.end() ? nullptr : goal->second;
  }
  return true;
}

SideScene CaptureScene(QVWorkspace* ws) {
  SideScene scene;
  scene.in = *Value<int32_t>(ws, "iIn");
  scene.out = *Value<int32_t>(ws, "iOut");
  scene.current = *Value<int32_t>(ws, "iCurrent");
  scene.fps = *Value<double>(ws, "dFPS");
  std::unordered_map<const QVObject*, int32_t> numbers;
  int32_t next = 0;
  ForEachObject(ws, [&](QVObject* o) {
    numbers[o] = ++next;
    o->object_number = static_cast<uint32_t>(next);
  });
  auto number = [&](const QVObject* o) -> int32_t {
    auto found = o ? numbers.find(o) : numbers.end();
    return found == numbers.end() ? 0 : found->second;
  };
  scene.objects.reserve(numbers.size());
  ForEachObject(ws, [&](QVObject* obj) {
    SideObject o;
    o.number = number(obj);
    o.name = Text(obj->name, kMaxNameLength);
    o.type = obj->type;
    o.subtype = obj->subtype;
    o.item = obj->type == QV_TYPE_ITEM;
    o.parent = o.item ? 0 : number(obj->parent);
    o.file = Text(obj->source_file, kMaxPathLength);
    o.appearance = obj->appearance;
    o.list_flags = obj->list_flags;
    o.eval_flags = obj->eval_flags & QV_EVAL_LOCKED;  // the rest are marks of the last frame
    std::memcpy(o.display.data(), obj->display, kDisplayBytes);
    o.handler = Text(HandlerName(obj), QV_MODULE_NAME_SIZE);
    if (obj->modules && obj->modules->effect) {
      o.effect = Text(obj->modules->effect->name, QV_MODULE_NAME_SIZE);
    }
    o.active_camera = obj == ws->active_camera && obj->type == QV_TYPE_CAMERA;
    o.linked = number(obj->linked_object);
    for (QVListItem* l = obj->links; l; l = l->next) {
      if (number(l->object)) o.links.emplace_back(number(l->object), l->value);
    }
    for (QVListItem* d = obj->dependents; d; d = d->next) {
      if (number(d->ref_object)) o.dependents.emplace_back(number(d->ref_object), d->kind);
    }
    if (obj->modules) {
      for (QVListItem* s = obj->modules->effect_sources; s; s = s->next) {
        if (number(s->object)) o.sources.push_back(number(s->object));
      }
    }
    CaptureMotion(obj->motion, &o, numbers);
    scene.objects.push_back(std::move(o));
  });
  return scene;
}

void ApplyScene(QVWorkspace* ws, const SideScene& scene, const std::string& folder,
                std::vector<std::string>* missing) {
  const Calls calls(ws);
  if (!calls.complete()) {
    auto* messages = static_cast<HostMessageFuncs*>(ws->lookup("ms"));
    if (messages && messages->error) {
      messages->error("This workspace lacks functions the side file needs; nothing was loaded.",
                      "Use the standard mode with the workspace it was built for.");
    }
    return;
  }
  // Meshes are read before the old scene goes, so the workspace is never left half-cleared by a
  // slow or failing read.
  std::vector<QVObject*> meshes(scene.objects.size(), nullptr);
  for (size_t i = 0; i < scene.objects.size(); ++i) {
    const SideObject& o = scene.objects[i];
    if (!HasGeometryFile(o)) continue;
    const std::string file = o.file[0] == '/' ? o.file : folder + o.file;
    if (!QV_ObjectLoad(&meshes[i], file.c_str(), 0, 0) || !meshes[i]) {
      meshes[i] = nullptr;
      missing->push_back(file);
    }
  }
  // Keeps the active camera as a fresh default camera. The old scene's memory stays with the
  // process for the new scene to reuse; what is left free goes back once the new scene is built.
  calls.clear_scene(nullptr, 0);
  QVObject* kept_camera = ws->active_camera;

  std::unordered_map<int32_t, QVObject*> made;
  made.reserve(scene.objects.size());
  std::vector<QVKey> keys;
  for (size_t i = 0; i < scene.objects.size(); ++i) {
    const SideObject& o = scene.objects[i];
    QVObject* parent = o.parent ? made[o.parent] : nullptr;
    bool has_motion = false;
    QVObject* obj = MakeObject(ws, calls, o, parent, &kept_camera, &meshes[i], &has_motion);
    if (!obj) continue;  // the user has been told why
    made[o.number] = obj;
    obj->object_number = static_cast<uint32_t>(o.number);
    PutRecords(calls, o, obj, has_motion, &keys);

    // A null standing in for an object file that did not load keeps its handler "Null".
    const bool stand_in = HasGeometryFile(o) && obj->type == QV_TYPE_NULL;
    const char* bound = HandlerName(obj);
    if (stand_in) {
    } else if (o.handler.empty()) {
      if (bound) calls.remove_handler(obj);
    } else if (!bound || o.handler != bound) {
      calls.set_handler(obj, o.handler.c_str());
    }
    if (!o.effect.empty() && !stand_in) calls.set_effect(o.effect.c_str(), obj);
  }
  for (QVObject*& mesh : meshes) {
    if (mesh) QV_FreeObject(&mesh);
  }
  // A kept camera that no object of the file took over stays the default camera; it carries no
  // number of the file, so that no instance binds to it by mistake.
  if (kept_camera) kept_camera->object_number = 0;
  // References, now that every object exists.
  for (const SideObject& o : scene.objects) {
    QVObject* obj = made[o.number];
    if (!obj) continue;
    auto at = [&](int32_t number) { return number ? made[number] : nullptr; };
    obj->linked_object = at(o.linked);
    obj->motion.goal = at(o.goal);
    for (auto [number, value] : o.links) {
      if (QVObject* target = at(number))
        calls.new_link(&obj->links, target, value, &obj->link_count);
    }
    for (auto [number, kind] : o.dependents) {
      if (QVObject* target = at(number)) {
        calls.new_dependent(&obj->dependents, target, kind, &obj->dependent_count);
      }
    }
    for (int32_t number : o.sources) {
      if (QVObject* source = at(number)) calls.add_source(obj, source);
    }
  }
  *Value<int32_t>(ws, "iIn") = scene.in;
  *Value<int32_t>(ws, "iOut") = scene.out;
  *Value<int32_t>(ws, "iCurrent") = scene.current;
  *Value<double>(ws, "dFPS") = scene.fps;
  *Value<double>(ws, "dAnim_Clock") = scene.current;
  calls.update(QV_REFRESH_CREATE_LIST | QV_REFRESH_END_EFFECTORS | QV_REFRESH_EVALUATE |
               QV_REFRESH_FIELDS | QV_REFRESH_REDRAW | QV_REFRESH_QUALITY_FULL);
  // What the old scene freed and the new one did not take goes back to the system.
  malloc_trim(0);
}

QVObject* FindObjectByNumber(QVWorkspace* ws, int32_t number) {
  // Binding every instance of a scene asks for every number in turn: the objects by number are
  // kept from one walk to the next while no record has been renamed or freed since (a freed
  // record's address may come back as another object), and a hit must still carry its number
  // (saving renumbers the objects). Anything else walks the scene again.
  static struct {
    const QVWorkspace* owner = nullptr;
    uint32_t changes = 0;
    std::unordered_map<uint32_t, QVObject*> objects;
  } known;
  const uint32_t wanted = static_cast<uint32_t>(number);
  if (known.owner == ws && known.changes == QV_RecordChanges(nullptr)) {
    auto hit = known.objects.find(wanted);
    if (hit != known.objects.end() && hit->second->object_number == wanted) return hit->second;
  }
  known.owner = ws;
  known.changes = QV_RecordChanges(nullptr);
  known.objects.clear();
  // The first object in walking order wins a number that several carry.
  ForEachObject(ws, [](QVObject* o) { known.objects.emplace(o->object_number, o); });
  auto found = known.objects.find(wanted);
  return found == known.objects.end() ? nullptr : found->second;
}

}  // namespace standard_mode
