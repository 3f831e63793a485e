/*
 * Turns a Document into a tinygltf model and writes it as .gltf text or .glb binary. ModelBuilder
 * appends every array (vertex data, indices, key times and values) to the model's single buffer,
 * each in a buffer view of its own. AddNodes, AddMeshes and AddAnimation add the nodes, meshes,
 * materials, cameras and animation in document order, so node indices in the file match the
 * document's. WriteGltf serialises to memory first, then writes a temporary file beside the
 * destination and renames it over the destination, so no half-written file appears under the real
 * name.
 */
#include "export/gltf_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include <tiny_gltf.h>

namespace gltf_export {
namespace {

// Buffer view targets from the glTF specification, for vertex attributes and for indices;
// animation data passes 0 for no target.
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

class ModelBuilder {
 public:
  // Buffer 0 is made here, and every view goes into it.
  explicit ModelBuilder(tinygltf::Model* model) : model_(model) { model_->buffers.emplace_back(); }

  // An accessor over `count` elements of `type` whose data is `values`, in a buffer view of its
  // own (with `target` when it holds vertex data or indices).
  int AddFloats(const std::vector<float>& values, int type, size_t count, int target, bool bounds) {
    const int view = AddView(values.data(), values.size() * sizeof(float), target);
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.type = type;
    a.count = count;
    if (bounds) {
      // width is the number of values per element: 300 floats over 100 VEC3 positions give width
      // 3, and a min and max for each of the three components.
      const size_t width = count ? values.size() / count : 0;
      a.minValues.assign(width, INFINITY);
      a.maxValues.assign(width, -INFINITY);
      for (size_t i = 0; i < values.size(); ++i) {
        a.minValues[i % width] = std::min<double>(a.minValues[i % width], values[i]);
        a.maxValues[i % width] = std::max<double>(a.maxValues[i % width], values[i]);
      }
    }
    model_->accessors.push_back(a);
    return static_cast<int>(model_->accessors.size() - 1);
  }

  int AddIndices(const std::vector<uint32_t>& indices) {
    const int view =
        AddView(indices.data(), indices.size() * sizeof(uint32_t), kElementArrayBuffer);
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    a.type = TINYGLTF_TYPE_SCALAR;
    a.count = indices.size();
    model_->accessors.push_back(a);
    return static_cast<int>(model_->accessors.size() - 1);
  }

 private:
  int AddView(const void* data, size_t length, int target) {
    std::vector<unsigned char>& bytes = model_->buffers[0].data;
    tinygltf::BufferView v;
    v.buffer = 0;
    // Each view starts where the buffer's bytes end so far, and the bytes are copied in.
    v.byteOffset = bytes.size();
    v.byteLength = length;
    v.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), p, p + length);
    model_->bufferViews.push_back(v);
    return static_cast<int>(model_->bufferViews.size() - 1);
  }

  tinygltf::Model* model_;
};

std::vector<double> AsVector(const double* v, int n) {
  return std::vector<double>(v, v + n);
}

bool IsDefault(const double* v, int n, double value) {
  for (int i = 0; i < n; ++i) {
    if (v[i] != value) return false;
  }
  return true;
}

void AddNodes(const Document& doc, tinygltf::Model* model) {
  for (const Node& n : doc.nodes) {
    tinygltf::Node node;
    node.name = n.name;
    node.children = n.children;
    node.mesh = n.mesh;
    node.camera = n.camera;
    // Paths at their defaults are left out of the file; readers take an absent path as that
    // default.
    if (!IsDefault(n.translation, 3, 0.0)) node.translation = AsVector(n.translation, 3);
    // x, y and z of a unit quaternion all 0: no rotation.
    if (!IsDefault(n.rotation, 3, 0.0)) node.rotation = AsVector(n.rotation, 4);
    if (!IsDefault(n.scale, 3, 1.0)) node.scale = AsVector(n.scale, 3);
    model->nodes.push_back(node);
  }
  tinygltf::Scene scene;
  // The single scene holds the document's roots; the other nodes are reached through children.
  scene.nodes = doc.roots;
  model->scenes.push_back(scene);
  model->defaultScene = 0;
}

void AddMeshes(const Document& doc, ModelBuilder* builder, tinygltf::Model* model) {
  for (const Material& m : doc.materials) {
    tinygltf::Material material;
    material.name = m.name;
    // Opaque colour, not metallic, fully rough: a plain matte surface.
    material.pbrMetallicRoughness.baseColorFactor = {m.colour[0], m.colour[1], m.colour[2], 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 1.0;
    model->materials.push_back(material);
  }
  for (size_t i = 0; i < doc.meshes.size(); ++i) {
    const Mesh& m = doc.meshes[i];
    const size_t vertices = m.positions.size() / 3;
    // Positions get a min and max, which glTF requires of POSITION accessors; normals need none.
    const int position =
        builder->AddFloats(m.positions, TINYGLTF_TYPE_VEC3, vertices, kArrayBuffer, true);
    const int normal =
        builder->AddFloats(m.normals, TINYGLTF_TYPE_VEC3, vertices, kArrayBuffer, false);
    tinygltf::Mesh mesh;
    for (const Primitive& p : m.primitives) {
      tinygltf::Primitive primitive;
      // All primitives of a mesh share its position and normal accessors and differ only in
      // indices and material.
      primitive.attributes["POSITION"] = position;
      primitive.attributes["NORMAL"] = normal;
      primitive.indices = builder->AddIndices(p.indices);
      primitive.material = p.material;
      primitive.mode = TINYGLTF_MODE_TRIANGLES;
      mesh.primitives.push_back(primitive);
    }
    model->meshes.push_back(mesh);
  }
  for (const Camera& c : doc.cameras) {
    tinygltf::Camera camera;
    camera.name = c.name;
    camera.type = "perspective";
    camera.perspective.yfov = c.yfov;
    camera.perspective.znear = c.znear;
    camera.perspective.zfar = c.zfar;
    model->cameras.push_back(camera);
  }
}

const char* PathName(Path path) {
  switch (path) {
    case Path::kTranslation:
      return "translation";
    case Path::kRotation:
      return "rotation";
    case Path::kScale:
      return "scale";
  }
  return "";
}

const char* InterpolationName(Interpolation i) {
  switch (i) {
    case Interpolation::kLinear:
      return "LINEAR";
    case Interpolation::kStep:
      return "STEP";
    case Interpolation::kCubicSpline:
      return "CUBICSPLINE";
  }
  return "";
}

// Keys in seconds from the first frame, in single precision. A key whose time rounds onto the
// one before it is left out: readers need strictly increasing times.
void AddAnimation(const Document& doc, ModelBuilder* builder, tinygltf::Model* model) {
  tinygltf::Animation animation;
  animation.name = "animation";
  for (const Channel& ch : doc.channels) {
    const int width = PathWidth(ch.path);
    const bool cubic = ch.interpolation == Interpolation::kCubicSpline;
    // A cubic key holds the in-tangent, value and out-tangent: 12 numbers for a rotation, 9
    // otherwise.
    const int group = cubic ? 3 * width : width;
    std::vector<float> times, values;
    for (size_t k = 0; k < ch.KeyCount(); ++k) {
      // Frame 30, with the first frame at 24 and 24 fps, becomes 0.25 seconds.
      const float t = static_cast<float>((ch.times[k] - doc.first_frame) / doc.fps);
      // A skipped key's values are skipped with it, which keeps times and values in step; the
      // negated test also skips a NaN time.
      if (!times.empty() && !(t > times.back())) continue;
      times.push_back(t);
      const double* v = &ch.values[k * group];
      for (int part = 0; part < (cubic ? 3 : 1); ++part) {
        const double* w = v + part * width;
        const bool tangent = cubic && part != 1;
        double norm = 1.0;
        // Rotation values are made unit quaternions; tangents are slopes and keep their length.
        if (ch.path == Path::kRotation && !tangent) {
          norm = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2] + w[3] * w[3]);
        }
        for (int i = 0; i < width; ++i) {
          // Tangents are slopes per frame here and per second in the file.
          values.push_back(static_cast<float>(tangent ? w[i] * doc.fps : w[i] / norm));
        }
      }
    }
    tinygltf::AnimationSampler sampler;
    // Key times get a min and max, which glTF requires of animation inputs.
    sampler.input = builder->AddFloats(times, TINYGLTF_TYPE_SCALAR, times.size(), 0, true);
    // For a cubic sampler the count is three elements per key, as glTF expects.
    sampler.output =
        builder->AddFloats(values, width == 4 ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3,
                           values.size() / width, 0, false);
    sampler.interpolation = InterpolationName(ch.interpolation);
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = static_cast<int>(animation.samplers.size() - 1);
    channel.target_node = ch.node;
    channel.target_path = PathName(ch.path);
    animation.channels.push_back(channel);
  }
  // With no channels, no animation is written at all.
  if (!animation.channels.empty()) model->animations.push_back(animation);
}

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // Case does not matter, and the name must be longer than the ending, so ".glb" alone is refused.
  return s.size() > n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// Reads errno at the moment of the call, so it must come before anything else can change it.
std::string Reason() {
  return std::strerror(errno);
}

}  // namespace

bool IsBinaryPath(const std::string& path) {
  return EndsWith(path, ".glb");
}

bool HasGltfExtension(const std::string& path) {
  return EndsWith(path, ".glb") || EndsWith(path, ".gltf");
}

bool WriteGltf(const Document& doc, const std::string& path, std::string* problem,
               uint64_t* bytes) {
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "tovarin";
  ModelBuilder builder(&model);
  AddNodes(doc, &model);
  AddMeshes(doc, &builder, &model);
  AddAnimation(doc, &builder, &model);
  // A document with no meshes and no channels leaves the buffer empty, and it is dropped rather
  // than written with no bytes.
  if (model.buffers[0].data.empty()) model.buffers.clear();

  std::ostringstream stream;
  tinygltf::TinyGLTF gltf;
  const bool binary = IsBinaryPath(path);
  // The last two arguments choose pretty-printed JSON for .gltf and the binary container for .glb.
  if (!gltf.WriteGltfSceneToStream(&model, stream, !binary, binary)) {
    *problem = "the glTF data could not be formed";
    return false;
  }
  const std::string data = stream.str();

  // mkstemp replaces the six X's with a unique suffix and opens the new file.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *problem = "cannot create a file beside " + path + " (" + Reason() + ")";
    return false;
  }
  const mode_t mask = umask(0);  // mkstemp makes the file private; give it the usual mode
  // Setting the umask and putting it back is how its value is read.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = write(fd, data.data() + written, data.size() - written);
    // An interrupted write is retried; a failure or a write of zero bytes ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // The reason is taken before close, which may set errno again.
  const std::string write_error = written == data.size() ? "" : Reason();
  // rename replaces any file at path in one step; on any failure the temporary file is removed.
  if (close(fd) != 0 || written != data.size() ||
      std::rename(temporary.c_str(), path.c_str()) != 0) {
    *problem = "cannot write " + path + " (" + (write_error.empty() ? Reason() : write_error) + ")";
    unlink(temporary.c_str());
    return false;
  }
  // bytes may be null.
  if (bytes) *bytes = data.size();
  return true;
}

}  // namespace gltf_export
