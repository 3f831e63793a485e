// The side file: the whole workspace scene as a versioned, line-based text that a person can
// read and diff. One statement a line; names, paths and labels are quoted, with a backslash
// before each quote or backslash inside; numbers are written in their shortest exact form, so a
// file read back and written again is byte-identical.
//
//   tovarin-scene 1
//   time 0 60 12 30                          in, out, current, frames per second
//   object 1 "Arm" 16 0 parent 0             number, name, type, subtype, parent (0: none)
//   file "/models/arm.obj"                   the object file of its geometry
//   look 5 1 2 00000000...                   appearance, list flags, eval flags, display bytes
//   handler "Null"                           bound modules, by name
//   effect "Bend"
//   active-camera
//   linked 3 | link 4 0 | dependent 5 0 | source 6
//   motion fff fc0 0 0 0 0                   enabled, hidden, toggles, options, active channel,
//                                            active key
//   ends 1 1 1 1 1 1 1 1 1 1 1 1             end behaviours, then reference and offset values
//   reference ... | offset ...
//   channel-names "X" "Y" ...
//   ik 0 0 0 0 0 1 56 0                      enabled, mode, limit mask, chain stop, bend flip,
//                                            bend weight, bend word, goal
//   limits <6 min> <6 max> <6 stiffness>
//   key 0 fff "label" 0 0 0                  time, channel mask, label, other words
//   c V T C B F VI VO TI TO EI EO             twelve lines, one per channel
//   end-object
//
// Every object's statements lie between its "object" line and "end-object"; the file ends with
// "end-scene". Objects are numbered 1..N; parents, links, goals and the like refer to numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace standard_mode {

constexpr int kSideFileVersion = 1;
constexpr size_t kMaxLineLength = 8192;
constexpr size_t kMaxNameLength = 255;
constexpr size_t kMaxPathLength = 4095;
constexpr size_t kMaxLabelLength = 31;
constexpr size_t kMaxChannelNameLength = 30;
constexpr size_t kDisplayBytes = 31;
constexpr double kMaxMagnitude = 1e12;  // values, handles, weights
constexpr double kMaxFrame = 1e7;       // key times and the frame range
constexpr int32_t kMaxObjects = 1000000;
constexpr int32_t kMaxKeys = 1000000;  // per motion

struct SideChannel {
  double value = 0;
  float tension = 0, continuity = 0, bias = 0;
  uint16_t flags = 0;
  float value_in = 0, value_out = 0, time_in = 0, time_out = 0, ease_in = 0, ease_out = 0;
};

struct SideKey {
  double time = 0;
  uint32_t channel_mask = 0;
  std::string label;
  std::array<uint32_t, 3> other{};
  std::array<SideChannel, 12> channels{};
};

struct SideObject {
  int32_t number = 0;
  std::string name;
  int32_t type = 0;
  int32_t subtype = 0;
  int32_t parent = 0;  // 0: top level
  bool item = false;   // kept in the item list, outside the hierarchy
  std::string file;    // empty: no geometry file
  uint8_t appearance = 0, list_flags = 0, eval_flags = 0;
  std::array<uint8_t, kDisplayBytes> display{};
  std::string handler, effect;  // empty: none
  bool active_camera = false;
  int32_t linked = 0;
  std::vector<std::pair<int32_t, int32_t>> links;       // object, value
  std::vector<std::pair<int32_t, int32_t>> dependents;  // object, kind
  std::vector<int32_t> sources;                         // effect sources
  // Motion.
  uint32_t enabled = 0xfff, hidden = 0xfc0, toggles = 0, options = 0;
  int32_t active_channel = 0, active_key = 0;
  std::array<int16_t, 12> ends{};
  std::array<double, 12> reference{}, offset{};
  std::array<std::string, 12> channel_names;
  uint32_t ik_enabled = 0;
  uint8_t ik_mode = 0;
  uint32_t limit_mask = 0;
  int16_t chain_stop = 0, bend_flip = 0;
  float bend_weight = 1.0f;
  uint32_t bend_word = 56;
  int32_t goal = 0;
  std::array<float, 6> limit_min{}, limit_max{}, stiffness{};
  std::vector<SideKey> keys;
  int line = 0;  // where the object starts in the file (for messages)
};

struct SideScene {
  int32_t in = 0, out = 60, current = 0;
  double fps = 30;
  std::vector<SideObject> objects;  // parents before their children; items last
};

struct SideFileError {
  int line = 0;  // counted from 1; 0: the file as a whole
  std::string reason;
};

// The file's text.
std::string FormatSideFile(const SideScene& scene);

// Reads a whole side file. On any fault returns false with the line and the reason; `scene` is
// then unspecified. On success every reference names an object of the file, numbers are unique,
// the parents form a tree (ordered parents first, items last), and every number is finite and
// within its range.
bool ParseSideFile(std::string_view text, SideScene* scene, SideFileError* error);

}  // namespace standard_mode
