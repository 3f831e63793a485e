// The stand-in's scene file: a line-based text subset of the host's scene format, holding what
// the workspace's handlers use.
//
//   LWSC
//   3
//   FirstFrame 0
//   LastFrame 47
//   FramesPerSecond 24
//   AddNullObject base                       an item: a null, a light, a bone, a camera ...
//   LoadObject gripper.obj                   ... or an object from its file (named after it)
//   ItemName gripper                         the item's name, when not the one above
//   ParentItem 1                             the parent: an item of the file, counted from 1
//   Plugin ItemMotionHandler 1 tovarin_mover a handler applied to the item (slot 1, 2, ...)
//   Kova 0.99                                the instance's own lines, as its save wrote them
//   Node 2
//   EndPlugin
//
// Relative object paths are taken from the scene file's folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stage {

constexpr size_t kSceneLineLimit = 4096;
constexpr size_t kInstanceLineLimit = 511;  // what a handler's 512-byte read buffer holds
constexpr size_t kSceneNameLimit = 255;
constexpr int32_t kSceneItemLimit = 1000000;

struct SceneHandler {
  std::string class_name;  // "ItemMotionHandler" or "DisplacementHandler"
  int32_t slot = 1;
  std::string server;
  std::vector<std::string> lines;
};

struct SceneItem {
  int32_t type = 0;  // HOST_ITEM_...
  std::string name;
  std::string file;    // objects loaded from a file
  int32_t parent = 0;  // 0: none; else the item's number in the file, from 1
  std::vector<SceneHandler> handlers;
  int line = 0;
};

struct HostScene {
  int32_t first_frame = 0;
  int32_t last_frame = 60;
  double fps = 30.0;
  std::vector<SceneItem> items;
};

struct SceneError {
  int line = 0;
  std::string reason;
};

// Reads a scene. False with the line and the reason on any fault: nothing is half-read.
bool ParseHostScene(std::string_view text, HostScene* scene, SceneError* error);
// The file's text; parsing it gives the same scene.
std::string FormatHostScene(const HostScene& scene);

}  // namespace stage
