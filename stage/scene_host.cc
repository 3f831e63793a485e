/*
 * Implements SceneHost. Open parses a scene file, activates each handler's server once into a
 * per-server function table, registers every item with the host services and links parents. It
 * then creates and loads one instance per handler, item by item. EvaluateFrame runs every motion
 * instance before any displacement instance, and each displacement instance sees every undisplaced
 * point of its item's mesh. Save has each instance write its lines into a copy of the scene and
 * swaps the file in through a temporary. Close destroys the instances in reverse creation order,
 * and Open calls it first, so the old instances are gone before a new scene is read.
 */
#include "scene_host.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostapi/module.h"
#include "stage.h"
#include "tovarin/qvtools.h"

namespace stage {
namespace {

// A scene larger than this is not one a person wrote or the host saved.
constexpr uintmax_t kSceneFileLimit = uintmax_t{1} << 30;

// A cursor over one handler's stored lines; it is the load state's data, so ReadLine hands the
// lines back one per call.
struct LineReader {
  const std::vector<std::string>* lines;
  size_t next = 0;
};

// Copies the next line into `buffer`, cut to size-1 bytes and zero-terminated, and returns its
// length; e.g. a 10-character line with size 4 gives 3 characters and returns 3. Returns -1 when
// the lines run out or size is not positive, and the buffer is emptied first so it still holds a
// terminated string then.
int32_t ReadLine(void* data, char* buffer, int32_t size) {
  auto* reader = static_cast<LineReader*>(data);
  if (size > 0) buffer[0] = '\0';
  if (reader->next >= reader->lines->size() || size <= 0) return -1;
  const std::string& line = (*reader->lines)[reader->next++];
  const size_t n = std::min(line.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, line.data(), n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

// Appends one saved line, stopping at the first zero within `length`; a length of zero or less
// gives an empty line.
void WriteLine(void* data, const char* text, int32_t length) {
  auto* lines = static_cast<std::vector<std::string>*>(data);
  // The length counts the terminating zero.
  const size_t n = length > 0 ? strnlen(text, static_cast<size_t>(length)) : 0;
  lines->emplace_back(text, n);
}

// Treats a host item ID as a pointer to its HostItem.
HostItem* Item(HostItemID id) {
  return static_cast<HostItem*>(id);
}

// Any parameter other than position reads the rotation; the time argument is not used, so the
// item's current values are returned.
void GetParam(HostItemID id, int32_t param, double, double v[3]) {
  const double* from = param == HOST_PARAM_POSITION ? Item(id)->position : Item(id)->rotation;
  std::memcpy(v, from, sizeof(double) * 3);
}

// As GetParam, any parameter other than position writes the rotation.
void SetParam(HostItemID id, int32_t param, const double v[3]) {
  double* to = param == HOST_PARAM_POSITION ? Item(id)->position : Item(id)->rotation;
  std::memcpy(to, v, sizeof(double) * 3);
}

// Relative paths are joined to `folder`; e.g. ("/s", "a.obj") gives "/s/a.obj". Empty or absolute
// paths, or an empty folder, pass through unchanged.
std::string Resolve(const std::string& folder, const std::string& path) {
  if (path.empty() || path[0] == '/' || folder.empty()) return path;
  return folder + "/" + path;
}

}  // namespace

// A server is activated once per class, and later handlers naming it reuse the same table. The map
// slot is made before the call so the plug-in fills it in place, and it is erased on failure so a
// later handler is not taken as already active.
bool SceneHost::Activate(const SceneHandler& h, std::string* error) {
  const bool motion = h.class_name == HOST_CLASS_ITEM_MOTION_HANDLER;
  if (motion ? movers_.count(h.server) : displacers_.count(h.server)) return true;
  void* table =
      motion ? static_cast<void*>(&movers_[h.server]) : static_cast<void*>(&displacers_[h.server]);
  std::string why;
  auto result = stage_.Activate(h.class_name, h.server, 2, table, nullptr, &why);
  if (!result || *result != HOST_AFUNC_OK) {
    motion ? movers_.erase(h.server) : displacers_.erase(h.server);
    *error = "the plug-in's " + h.class_name + " \"" + h.server + "\" cannot be used" +
             (why.empty() ? "" : ": " + why);
    return false;
  }
  return true;
}

bool SceneHost::Open(const std::string& path, std::string* error) {
  // Destroys the previous instances while scene_ still holds the handlers they were made from.
  Close();
  std::error_code fault;
  const auto size = std::filesystem::file_size(path, fault);
  // The size check runs before the whole file is read into memory; a missing file shows up as
  // `fault`.
  if (fault || size > kSceneFileLimit) {
    *error = path + ": " + (fault ? fault.message() : "the file is too large for a scene");
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  if (!file) {
    *error = path + ": cannot be read";
    return false;
  }
  SceneError parse;
  if (!ParseHostScene(text.str(), &scene_, &parse)) {
    *error =
        path + (parse.line ? ", line " + std::to_string(parse.line) : "") + ": " + parse.reason;
    // Reset so the host holds no scene after a failure.
    scene_ = HostScene{};
    return false;
  }
  // Every handler is activated before any item reaches the services, so an unusable server fails
  // the open without changing them.
  for (const SceneItem& item : scene_.items) {
    for (const SceneHandler& h : item.handlers) {
      if (!Activate(h, error)) {
        *error = path + ", line " + std::to_string(item.line) + ": " + *error;
        scene_ = HostScene{};
        return false;
      }
    }
  }
  // folder_ resolves the items' object files here and later tells Save whether the scene has
  // moved.
  const std::string absolute = std::filesystem::absolute(path, fault).string();
  folder_ = std::filesystem::path(absolute).parent_path().string();
  HostServices& services = stage_.services();
  services.SetScene(absolute, scene_.fps);
  services.ClearItems();
  items_.clear();
  for (const SceneItem& item : scene_.items) {
    items_.push_back(services.AddItem(item.type, item.name, nullptr, Resolve(folder_, item.file)));
  }
  for (size_t i = 0; i < scene_.items.size(); ++i) {
    // `parent` is a 1-based index into the scene's items, and 0 means none; e.g. parent 1 links to
    // items_[0].
    if (scene_.items[i].parent) Item(items_[i])->parent = Item(items_[scene_.items[i].parent - 1]);
  }
  // Instances are created and loaded item by item, as the host reads the scene.
  for (size_t i = 0; i < scene_.items.size(); ++i) {
    const SceneItem& item = scene_.items[i];
    for (size_t h = 0; h < item.handlers.size(); ++h) {
      const SceneHandler& handler = item.handlers[h];
      Instance instance;
      instance.item = i;
      instance.handler = h;
      instance.motion = handler.class_name == HOST_CLASS_ITEM_MOTION_HANDLER;
      if (instance.motion) {
        instance.mover = &movers_[handler.server];
      } else {
        instance.displacer = &displacers_[handler.server];
      }
      HostError create_error = nullptr;
      instance.instance = instance.motion
                              ? movers_[handler.server].create(&create_error, items_[i])
                              : displacers_[handler.server].create(&create_error, items_[i]);
      // An instance that is not created is never loaded, evaluated, saved or destroyed.
      if (!instance.instance) continue;  // the handler has told the user why
      instances_.push_back(instance);
      // Each instance reads only its own handler's lines.
      LineReader reader{&handler.lines};
      HostLoadState state{&reader, ReadLine};
      if (instance.motion) {
        movers_[handler.server].load(instance.instance, &state);
      } else {
        displacers_[handler.server].load(instance.instance, &state);
      }
      // Only the first displacement instance of an item with an object file loads its mesh, after
      // that instance's load. An object that cannot be loaded still leaves an empty mesh, so the
      // item counts as displaced.
      if (!instance.motion && !meshes_.count(i) && !item.file.empty()) {
        QVObject* object = nullptr;
        Mesh mesh;
        if (QV_ObjectLoad(&object, Resolve(folder_, item.file).c_str(), 0, 0) && object &&
            object->geometry) {
          for (int32_t p = 0; p < object->geometry->point_count; ++p) {
            const double* v = object->geometry->points[p];
            mesh.undisplaced.push_back({v[0], v[1], v[2]});
          }
        }
        if (object) QV_FreeObject(&object);
        mesh.points = mesh.undisplaced;
        meshes_[i] = std::move(mesh);
      }
    }
  }
  return true;
}

void SceneHost::EvaluateFrame(int32_t frame) {
  // Time in seconds; e.g. frame 48 at 24 fps gives 2.0. A frame rate of zero or less gives 0.
  const double time = scene_.fps > 0 ? frame / scene_.fps : 0.0;
  for (const Instance& i : instances_) {
    if (!i.motion) continue;
    HostMotionAccess access{items_[i.item], frame, time, GetParam, SetParam};
    i.mover->evaluate(i.instance, &access);
  }
  for (const Instance& i : instances_) {
    if (i.motion) continue;
    HostDisplacementHandler& d = *i.displacer;
    d.newTime(i.instance, frame, time);
    auto found = meshes_.find(i.item);
    // newTime is called even when the item has no mesh.
    if (found == meshes_.end()) continue;
    Mesh& mesh = found->second;
    for (size_t p = 0; p < mesh.undisplaced.size(); ++p) {
      HostDisplacementAccess access{};
      // Every instance starts each point from its undisplaced place, so with several instances on
      // one item the last one's result is what `points` holds.
      for (int a = 0; a < 3; ++a) access.undisplaced[a] = access.source[a] = mesh.undisplaced[p][a];
      d.evaluate(i.instance, &access);
      for (int a = 0; a < 3; ++a) mesh.points[p][a] = access.source[a];
    }
  }
}

bool SceneHost::Save(const std::string& path, std::string* error) {
  std::error_code fault;
  const std::string absolute = std::filesystem::absolute(path, fault).string();
  stage_.services().SetScene(absolute, scene_.fps);
  // Works on a copy so scene_ keeps the lines read at Open. The handlers' lines are cleared, so a
  // handler without an instance saves none.
  HostScene saved = scene_;
  for (SceneItem& item : saved.items) {
    for (SceneHandler& h : item.handlers) h.lines.clear();
  }
  for (const Instance& i : instances_) {
    SceneHandler& h = saved.items[i.item].handlers[i.handler];
    HostSaveState state{&h.lines, WriteLine};
    if (i.motion) {
      movers_[h.server].save(i.instance, &state);
    } else {
      displacers_[h.server].save(i.instance, &state);
    }
  }
  // Object paths stay as the scene wrote them when the scene moves within its folder;
  // otherwise they become absolute.
  const std::string folder = std::filesystem::path(absolute).parent_path().string();
  if (folder != folder_) {
    // Resolving against the old folder turns relative object paths into absolute ones.
    for (SceneItem& item : saved.items) item.file = Resolve(folder_, item.file);
  }
  // Writing to a temporary and renaming it keeps the existing file whole if the write fails.
  const std::string temp = absolute + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << FormatHostScene(saved);
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      *error = absolute + ": cannot be written";
      return false;
    }
  }
  if (std::rename(temp.c_str(), absolute.c_str()) != 0) {
    std::remove(temp.c_str());
    *error = absolute + ": cannot be replaced";
    return false;
  }
  return true;
}

void SceneHost::Close() {
  // Destroyed last to first; the last destroy frees the handlers' workspace.
  for (auto i = instances_.rbegin(); i != instances_.rend(); ++i) {
    // The server name is found through scene_, so Close must run before scene_ is replaced.
    const SceneHandler& h = scene_.items[i->item].handlers[i->handler];
    if (i->motion) {
      movers_[h.server].destroy(i->instance);
    } else {
      displacers_[h.server].destroy(i->instance);
    }
  }
  // With the lists emptied, a second Close (e.g. from the destructor) does nothing.
  instances_.clear();
  meshes_.clear();
}

// Null for an item without a loaded mesh.
const SceneHost::Mesh* SceneHost::mesh(size_t index) const {
  auto found = meshes_.find(index);
  return found == meshes_.end() ? nullptr : &found->second;
}

std::vector<size_t> SceneHost::MovedItems() const {
  std::vector<size_t> moved;
  for (const Instance& i : instances_) {
    // Instances are stored in item order, so checking only the last entry lists each moved item
    // once.
    if (i.motion && (moved.empty() || moved.back() != i.item)) moved.push_back(i.item);
  }
  return moved;
}

std::vector<size_t> SceneHost::DisplacedItems() const {
  std::vector<size_t> displaced;
  // In ascending item index; a displaced item without an object file has no mesh and is not
  // listed.
  for (const auto& [index, mesh] : meshes_) displaced.push_back(index);
  return displaced;
}

}  // namespace stage
