/*
 * Replays the exported animation as a glTF reader would. ChannelsByNode indexes the document's
 * channels by node and path. PoseAt starts from a node's resting pose and overrides it with any
 * sampled channel. CheckWorlds composes these poses down the hierarchy at each recorded time and
 * keeps, per object node, the largest difference from the recorded world.
 */
#include "export/world_check.h"

#include <algorithm>

#include "export/cubic_tangents.h"

namespace gltf_export {

std::vector<const Channel*> ChannelsByNode(const Document& doc) {
  std::vector<const Channel*> by_node(doc.nodes.size() * 3, nullptr);
  // When two channels share a node and path, the later one in doc.channels is the one kept.
  for (const Channel& ch : doc.channels) by_node[ch.node * 3 + static_cast<int>(ch.path)] = &ch;
  return by_node;
}

Pose PoseAt(const Document& doc, const std::vector<const Channel*>& node_channels, int node,
            double t) {
  const Node& n = doc.nodes[node];
  Pose pose;
  std::copy(n.translation, n.translation + 3, pose.t);
  std::copy(n.rotation, n.rotation + 4, pose.q);
  std::copy(n.scale, n.scale + 3, pose.s);
  // Path slots are 0 translation, 1 rotation and 2 scale.
  if (const Channel* ch = node_channels[node * 3 + 0]) SampleChannel(*ch, t, pose.t);
  if (const Channel* ch = node_channels[node * 3 + 1]) SampleChannel(*ch, t, pose.q);
  if (const Channel* ch = node_channels[node * 3 + 2]) SampleChannel(*ch, t, pose.s);
  return pose;
}

std::vector<NodeError> CheckWorlds(const Document& doc, const std::vector<const Channel*>& by_node,
                                   const Recording& rec) {
  std::vector<NodeError> errors(doc.nodes.size());
  std::vector<World> worlds(doc.nodes.size());
  for (size_t ti = 0; ti < rec.times.size(); ++ti) {
    const double t = rec.times[ti];
    for (size_t n = 0; n < doc.nodes.size(); ++n) {
      const Node& node = doc.nodes[n];
      // worlds[parent] holds this time's value only if the parent precedes the child in doc.nodes.
      worlds[n] = ComposeWorld(PoseAt(doc, by_node, static_cast<int>(n), t),
                               node.parent >= 0 ? &worlds[node.parent] : nullptr);
      if (!node.object) continue;
      const WorldError e = CompareWorlds(worlds[n], rec.world(ti, static_cast<int>(n)));
      NodeError& worst = errors[n];
      // The worst time moves only when position or rotation sets a new maximum; a new matrix
      // maximum alone does not move it.
      if (e.position > worst.worst.position || e.rotation > worst.worst.rotation) {
        worst.worst_time = t;
      }
      worst.worst.position = std::max(worst.worst.position, e.position);
      worst.worst.rotation = std::max(worst.worst.rotation, e.rotation);
      worst.worst.matrix = std::max(worst.worst.matrix, e.matrix);
    }
  }
  return errors;
}

}  // namespace gltf_export
