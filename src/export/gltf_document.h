// What an export writes, before it becomes a glTF file: the nodes in the workspace's hierarchy,
// their meshes and materials, the active camera, and one animation of keyframe channels. Times
// are in frames and tangents in units per frame here; the writer turns both into seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QVObject;

namespace gltf_export {

enum class Interpolation { kLinear, kStep, kCubicSpline };
enum class Path { kTranslation, kRotation, kScale };

inline int PathWidth(Path path) {
  return path == Path::kRotation ? 4 : 3;
}

// One sampler with its target. For LINEAR and STEP, `values` holds width numbers per key; for
// CUBICSPLINE, three groups of width per key: the in-tangent, the value, the out-tangent (each
// tangent a derivative per frame, as the Hermite form of the curve between two keys needs).
struct Channel {
  int node = -1;
  Path path = Path::kTranslation;
  Interpolation interpolation = Interpolation::kLinear;
  std::vector<double> times;
  std::vector<double> values;

  size_t KeyCount() const { return times.size(); }
};

// Triangles of one surface of a mesh, with the surface's colour as its material.
struct Primitive {
  int material = -1;
  std::vector<uint32_t> indices;
};

struct Mesh {
  std::vector<float> positions;  // three per vertex
  std::vector<float> normals;    // three per vertex, unit length
  std::vector<Primitive> primitives;
  float min[3] = {0, 0, 0};
  float max[3] = {0, 0, 0};
};

struct Material {
  std::string name;
  float colour[3] = {1, 1, 1};
};

struct Node {
  std::string name;
  QVObject* object = nullptr;  // null for the camera's lens node
  int parent = -1;
  std::vector<int> children;
  int mesh = -1;
  int camera = -1;
  // The pose at the first exported frame: where the node rests when no channel drives a path.
  double translation[3] = {0, 0, 0};
  double rotation[4] = {0, 0, 0, 1};  // x, y, z, w
  double scale[3] = {1, 1, 1};
};

struct Camera {
  std::string name;
  double yfov = 0.0;  // radians
  double znear = 0.35;
  double zfar = 900000.0;
};

struct Document {
  std::vector<Node> nodes;  // parents before their children
  std::vector<int> roots;
  std::vector<Mesh> meshes;
  std::vector<Material> materials;
  std::vector<Camera> cameras;
  std::vector<Channel> channels;
  double first_frame = 0.0;  // becomes time 0 of the animation
  double fps = 24.0;
};

}  // namespace gltf_export

namespace gltf_export {

// The document's nodes from the workspace's hierarchy (names made safe and unique), and the
// active camera with a lens node below it that turns glTF's view direction (-z) into the
// camera's own (+z), its field of view and lens scale taken from the camera as it is now (the
// first exported frame). Poses, meshes and channels come later.
void BuildNodes(Document* doc);

// The zoom angle of a camera's lens value: 2 atan(1 / zoom), the vertical field of view.
double FieldOfView(double zoom);

}  // namespace gltf_export
