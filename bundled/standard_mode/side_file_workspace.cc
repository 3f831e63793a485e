#include "side_file_workspace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "hostapi/services.h"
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

SideChannel ChannelOf(const QVKey& k, int c) {
  SideChannel s;
  s.value = k.value[c];
  s.tension = k.tension[c];
  s.continuity = k.continuity[c];
  s.bias = k.bias[c];
  s.flags = k.flags[c] & (QV_KEY_LINEAR | QV_KEY_STEPPED);
  s.value_in = k.value_in[c];
  s.value_out = k.value_out[c];
  s.time_in = k.time_in[c];
  s.time_out = k.time_out[c];
  s.ease_in = k.ease_in[c];
  s.ease_out = k.ease_out[c];
  return s;
}

void CaptureMotion(const QVMotion& m, SideObject* o,
                   const std::unordered_map<const QVObject*, int32_t>& numbers) {
  o->enabled = m.enabled_channels;
  o->hidden = m.hidden_channels;
  o->toggles = m.channel_toggles;
  o->options = m.motion_options;
  o->active_channel = m.active_channel >= 0 && m.active_channel < 12 ? m.active_channel : 0;
  o->active_key = m.active_key >= 0 && m.active_key < m.key_count ? m.active_key : 0;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    o->ends[c] = m.end_behaviour[c] >= 0 && m.end_behaviour[c] <= 6 ? m.end_behaviour[c] : 1;
    o->reference[c] = m.reference[c];
    o->offset[c] = m.channel_offset[c];
    o->channel_names[c] = Text(m.channel_name[c], QV_CHANNEL_NAME_SIZE - 1);
  }
  o->ik_enabled = m.ik_enabled;
  o->ik_mode = m.ik_mode;
  o->limit_mask = m.limit_mask;
  o->chain_stop = m.chain_stop;
  o->bend_flip = m.bend_flip;
  o->bend_weight = m.bend_weight;
  o->bend_word = m.bend_word;
  auto goal = numbers.find(m.goal);
  o->goal = m.goal && goal != numbers.end() ? goal->second : 0;
  for (int i = 0; i < QV_IK_CHANNELS; ++i) {
    o->limit_min[i] = m.limit_min[i];
    o->limit_max[i] = m.limit_max[i];
    o->stiffness[i] = m.stiffness[i];
  }
  o->keys.resize(m.keys && m.key_count > 0 ? static_cast<size_t>(m.key_count) : 0);
  for (size_t i = 0; i < o->keys.size(); ++i) {
    const QVKey& k = m.keys[i];
    SideKey& s = o->keys[i];
    s.time = k.time;
    s.channel_mask = k.channel_mask & QV_ALL_CHANNELS;
    s.label = Text(k.label, QV_KEY_LABEL_SIZE - 1);
    for (int w = 0; w < 3; ++w) s.other[w] = k.other[w];
    for (int c = 0; c < QV_CHANNELS; ++c) s.channels[c] = ChannelOf(k, c);
  }
}

void RestoreMotion(const SideObject& o, QVMotion* m, std::vector<QVKey>* keys) {
  keys->assign(o.keys.size(), QVKey{});
  for (size_t i = 0; i < o.keys.size(); ++i) {
    const SideKey& s = o.keys[i];
    QVKey& k = (*keys)[i];
    k.time = s.time;
    k.channel_mask = s.channel_mask;
    std::memcpy(k.label, s.label.data(), s.label.size());
    for (int w = 0; w < 3; ++w) k.other[w] = s.other[w];
    for (int c = 0; c < QV_CHANNELS; ++c) {
      const SideChannel& ch = s.channels[c];
      k.value[c] = ch.value;
      k.tension[c] = ch.tension;
      k.continuity[c] = ch.continuity;
      k.bias[c] = ch.bias;
      k.flags[c] = ch.flags;
      k.value_in[c] = ch.value_in;
      k.value_out[c] = ch.value_out;
      k.time_in[c] = ch.time_in;
      k.time_out[c] = ch.time_out;
      k.ease_in[c] = ch.ease_in;
      k.ease_out[c] = ch.ease_out;
    }
  }
  m->keys = keys->data();
  m->key_count = static_cast<int32_t>(keys->size());
  m->enabled_channels = o.enabled;
  m->hidden_channels = o.hidden;
  m->channel_toggles = o.toggles;
  m->motion_options = o.options;
  m->active_channel = o.active_channel;
  m->active_key = o.active_key;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    m->end_behaviour[c] = o.ends[c];
    m->reference[c] = o.reference[c];
    m->channel_offset[c] = o.offset[c];
    std::memset(m->channel_name[c], 0, QV_CHANNEL_NAME_SIZE);
    std::memcpy(m->channel_name[c], o.channel_names[c].data(), o.channel_names[c].size());
  }
  m->ik_enabled = o.ik_enabled;
  m->ik_mode = o.ik_mode;
  m->limit_mask = o.limit_mask;
  m->chain_stop = o.chain_stop;
  m->bend_flip = o.bend_flip;
  m->bend_weight = o.bend_weight;
  m->bend_word = o.bend_word;
  m->goal = nullptr;  // set once every object exists
  for (int i = 0; i < QV_IK_CHANNELS; ++i) {
    m->limit_min[i] = o.limit_min[i];
    m->limit_max[i] = o.limit_max[i];
    m->stiffness[i] = o.stiffness[i];
  }
}

const char* HandlerName(const QVObject* obj) {
  return obj->modules && obj->modules->handler ? obj->modules->handler->name : nullptr;
}

// The scene functions the load needs, looked up once.
struct Calls {
  explicit Calls(QVWorkspace* ws)
      : free_scene(Function<QVFreeLWObjectsFunc>(ws, "FreeLWObjects")),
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
        init_motion(Function<QVInitQVMotionFunc>(ws, "InitQVMotion")),
        init_info(Function<QVInitObjectInfoFunc>(ws, "InitObjectInfo")),
        unique_name(Function<QVCreateObjectNameFunc>(ws, "CreateObjectName")) {}
  bool complete() const {
    return free_scene && create && add && defaults && copy_motion && hotspots && update_keys &&
           set_handler && remove_handler && set_effect && new_dependent && new_link && add_source &&
           update && init_motion && init_info && unique_name;
  }
  QVFreeLWObjectsFunc free_scene;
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
  QVInitQVMotionFunc init_motion;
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

// Makes `record` (fresh from the companion library) a complete object of the hierarchy, the
// last child of `parent`: unique name, list item, fresh motion, counted. The scene is refreshed
// once when the whole file is in, not after every object as CreateQVObject does. Null when
// memory ran out (the record is freed and the user told).
QVObject* Complete(QVWorkspace* ws, const Calls& calls, QVObject* record, const std::string& name,
                   QVObject* parent) {
  calls.init_info(record);
  char unique[QV_OBJECT_NAME_SIZE];
  std::snprintf(unique, sizeof unique, "%s", name.c_str());
  calls.unique_name(unique, QV_NAME_WRITE_BACK);  // a name too long for a suffix stays as it is
  record->list_item = static_cast<QVListItem*>(std::calloc(1, sizeof(QVListItem)));
  if (!record->list_item || !QV_ObjectRename(record, unique) ||
      calls.init_motion(&record->motion) != 0) {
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
// object of its type (a null when its file did not load).
QVObject* MakeObject(QVWorkspace* ws, const Calls& calls, const SideObject& o, QVObject* parent,
                     QVObject** kept_camera, QVObject** mesh) {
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
    obj = Complete(ws, calls, record, o.name, parent);
  } else {
    // A camera, a null, an object without geometry, or one whose file did not load (a null).
    const bool known = o.type == QV_TYPE_CAMERA || o.type == QV_TYPE_NULL ||
                       (o.type == QV_TYPE_OBJECT && !HasGeometryFile(o));
    QVObject* record = nullptr;
    if (QV_ObjectAdd(&record, known ? o.type : QV_TYPE_NULL) && record) {
      obj = Complete(ws, calls, record, o.name, parent);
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
// appearance, flags and display, and the whole motion (its goal excepted: that needs the other
// objects). `keys` is scratch space.
void PutRecords(const Calls& calls, const SideObject& o, QVObject* obj, std::vector<QVKey>* keys) {
  obj->subtype = o.subtype;
  obj->appearance = o.appearance;
  obj->list_flags = o.list_flags;
  obj->eval_flags =
      static_cast<uint8_t>((obj->eval_flags & ~QV_EVAL_LOCKED) | (o.eval_flags & QV_EVAL_LOCKED));
  std::memcpy(obj->display, o.display.data(), kDisplayBytes);

  QVMotion source;
  std::memset(&source, 0, sizeof source);
  calls.defaults(&source);
  RestoreMotion(o, &source, keys);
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
    PutRecords(calls, *o, obj, &keys);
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
  calls.free_scene(nullptr, 0);  // keeps the active camera as a fresh default camera
  QVObject* kept_camera = ws->active_camera;

  std::unordered_map<int32_t, QVObject*> made;
  made.reserve(scene.objects.size());
  std::vector<QVKey> keys;
  for (size_t i = 0; i < scene.objects.size(); ++i) {
    const SideObject& o = scene.objects[i];
    QVObject* parent = o.parent ? made[o.parent] : nullptr;
    QVObject* obj = MakeObject(ws, calls, o, parent, &kept_camera, &meshes[i]);
    if (!obj) continue;  // the user has been told why
    made[o.number] = obj;
    obj->object_number = static_cast<uint32_t>(o.number);
    PutRecords(calls, o, obj, &keys);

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
}

QVObject* FindObjectByNumber(QVWorkspace* ws, int32_t number) {
  QVObject* found = nullptr;
  ForEachObject(ws, [&](QVObject* o) {
    if (!found && o->object_number == static_cast<uint32_t>(number)) found = o;
  });
  return found;
}

}  // namespace standard_mode
