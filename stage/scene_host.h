// The stand-in as a host with a scene: it opens a scene file, offers its items through the
// item, object, camera and scene services, creates the handler instances the scene applies and
// hands each its own lines, evaluates frames in the host's order and saves the scene again.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host_scene.h"
#include "hostapi/handler.h"
#include "hostapi/services.h"

namespace stage {

class Stage;

class SceneHost {
 public:
  explicit SceneHost(Stage& stage) : stage_(stage) {}
  ~SceneHost() { Close(); }
  SceneHost(const SceneHost&) = delete;
  SceneHost& operator=(const SceneHost&) = delete;

  // Reads the scene and sets it up in the host: items, scene services, handler instances
  // created and loaded item by item. False with a message naming the file (and the line) when
  // the scene cannot be used; the host then holds no scene.
  bool Open(const std::string& path, std::string* error);
  // Evaluates one frame: each motion instance, then each displacement instance's new time and
  // its mesh's points in order.
  void EvaluateFrame(int32_t frame);
  // Saves every instance's lines into a scene file at `path` (the side file goes beside it).
  bool Save(const std::string& path, std::string* error);
  // Destroys every instance (the last destroy frees the handlers' workspace).
  void Close();

  struct Mesh {
    std::vector<std::array<double, 3>> undisplaced;
    std::vector<std::array<double, 3>> points;  // after the last evaluation
  };
  const HostScene& scene() const { return scene_; }
  // The host item of the scene's item at `index`, and its mesh when displaced.
  HostItemID item(size_t index) const { return items_.at(index); }
  const Mesh* mesh(size_t index) const;
  // Items with a motion instance, and items with a displacement instance, in scene order.
  std::vector<size_t> MovedItems() const;
  std::vector<size_t> DisplacedItems() const;

 private:
  struct Instance {
    size_t item = 0;
    size_t handler = 0;  // index in the item's handlers
    bool motion = false;
    HostInstance instance = nullptr;
    HostMotionHandler* mover = nullptr;  // the table of its server (one of the two)
    HostDisplacementHandler* displacer = nullptr;
  };
  bool Activate(const SceneHandler& handler, std::string* error);

  Stage& stage_;
  HostScene scene_;
  std::string folder_;
  std::vector<HostItemID> items_;
  std::vector<Instance> instances_;
  std::map<std::string, HostMotionHandler> movers_;
  std::map<std::string, HostDisplacementHandler> displacers_;
  std::map<size_t, Mesh> meshes_;
};

}  // namespace stage
