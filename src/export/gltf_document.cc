/*
 * Builds the document's nodes from the workspace's hierarchy, parents before children, then adds
 * the active camera with a lens node beneath it. FieldOfView turns the camera's lens value into
 * its vertical angle.
 */
#include "export/gltf_document.h"

#include <cmath>
#include <set>
#include <unordered_map>

#include "core/globals.h"
#include "export/node_names.h"
#include "model/hierarchy_walk.h"
#include "tovarin/workspace.h"

namespace gltf_export {

// A zoom of 0 or one that is not finite falls back to 1, giving 2 atan(1) = π/2; a zoom of 2 gives
// 2 atan(0.5) ≈ 0.927 radians. The sign is dropped.
double FieldOfView(double zoom) {
  const double z = zoom == 0.0 || !std::isfinite(zoom) ? 1.0 : std::fabs(zoom);
  return 2.0 * std::atan(1.0 / z);
}

void BuildNodes(Document* doc) {
  if (!qv) return;
  std::set<std::string> taken;
  std::unordered_map<const QVObject*, int> index_of;
  // The walk visits a parent before its children, so the parent is already mapped; an unmapped
  // parent gives -1 and makes the node a root.
  auto node_of = [&](const QVObject* obj) {
    auto found = index_of.find(obj);
    return found == index_of.end() ? -1 : found->second;
  };
  int lens_parent = -1;
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true)) {
    Node node;
    node.object = obj;
    node.name = UniqueName(SafeName(obj->name, "object"), &taken);
    node.parent = obj->parent ? node_of(obj->parent) : -1;
    // The new node's index is the node count before it is pushed below.
    const int index = static_cast<int>(doc->nodes.size());
    if (node.parent >= 0) {
      doc->nodes[node.parent].children.push_back(index);
    } else {
      doc->roots.push_back(index);
    }
    if (obj == qv->active_camera) lens_parent = index;
    doc->nodes.push_back(std::move(node));
    index_of.emplace(obj, index);
  }
  if (lens_parent < 0) return;
  Camera camera;
  camera.name = doc->nodes[lens_parent].name;
  // current[6] is the first scale channel, the camera's lens value.
  camera.yfov = FieldOfView(doc->nodes[lens_parent].object->motion.current[6]);
  doc->cameras.push_back(camera);
  Node lens;
  lens.name = UniqueName(doc->nodes[lens_parent].name + " lens", &taken);
  lens.parent = lens_parent;
  lens.camera = 0;
  lens.rotation[1] = 1.0;  // half a turn about y
  lens.rotation[3] = 0.0;
  // The camera's scale channels are its lens values; undone here so that the camera itself
  // sees through a pure rotation.
  for (int i = 0; i < 3; ++i) {
    const double s = doc->nodes[lens_parent].object->motion.current[6 + i];
    lens.scale[i] = s != 0.0 && std::isfinite(s) ? 1.0 / s : 1.0;
  }
  // The lens comes after every object, which keeps parents before children.
  doc->nodes[lens_parent].children.push_back(static_cast<int>(doc->nodes.size()));
  doc->nodes.push_back(std::move(lens));
}

}  // namespace gltf_export
