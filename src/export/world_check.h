// The exported animation read back as a glTF reader would (channels interpolated, poses
// composed down the hierarchy) and compared with the workspace's world transforms at every
// recorded time.
#pragma once

#include <vector>

#include "export/gltf_document.h"
#include "export/node_transforms.h"
#include "export/scene_sampling.h"

namespace gltf_export {

struct NodeError {
  WorldError worst;       // the largest of each measure over the recorded times
  double worst_time = 0;  // a time (frames) at which the position or rotation was worst
};

// One entry per node; nodes without an object (the camera's lens) report no error.
// `node_channels` as ChannelsByNode gives it.
std::vector<NodeError> CheckWorlds(const Document& doc,
                                   const std::vector<const Channel*>& node_channels,
                                   const Recording& rec);

// The pose of a node at time t from its channels and its resting pose.
Pose PoseAt(const Document& doc, const std::vector<const Channel*>& node_channels, int node,
            double t);

// For each node, its translation, rotation and scale channels (null where none): entry
// node * 3 + path.
std::vector<const Channel*> ChannelsByNode(const Document& doc);

}  // namespace gltf_export
