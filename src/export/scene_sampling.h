// The scene evaluated on a grid of times: every node's pose and world transform at each time,
// read after the workspace's own frame evaluation (motions, links, inverse kinematics, module
// handlers), so that whatever drives an object is what gets exported.
#pragma once

#include <string>
#include <vector>

#include "export/gltf_document.h"
#include "export/node_transforms.h"

namespace gltf_export {

struct Recording {
  std::vector<double> times;  // frames, evenly spaced from the first to the last exported frame
  int stride = 2;             // samples may be placed at every stride-th time; the rest are checks
  size_t node_count = 0;
  std::vector<Pose> poses;     // [time * node_count + node]
  std::vector<World> worlds;   // likewise
  std::vector<double> pivots;  // three per node and time: the object's own pivot channels

  const Pose& pose(size_t time, int node) const { return poses[time * node_count + node]; }
  const World& world(size_t time, int node) const { return worlds[time * node_count + node]; }
  const double* pivot(size_t time, int node) const {
    return &pivots[(time * node_count + node) * 3];
  }
};

// The grid: from `first` to `last` frames in steps of 1/(2 * per_frame) frames, samples allowed
// every second time (per_frame samples a frame at most).
std::vector<double> SampleGrid(double first, double last, int per_frame);

// Evaluates the scene at every grid time (Perform_Frame) and records the document's nodes.
// Quaternions of one node keep to one hemisphere from time to time. Returns false with
// `problem` naming the object and frame when a value is not a finite number.
bool SampleScene(const Document& doc, std::vector<double> times, Recording* out,
                 std::string* problem);

}  // namespace gltf_export
