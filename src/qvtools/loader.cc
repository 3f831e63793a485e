#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "alloc.h"
#include "geometry.h"
#include "import_thread.h"
#include "load_report.h"
#include "object_file_checks.h"

namespace {

// Node transforms baked into the points (one object, one space), shared points joined so that
// smoothing can average across polygons, and the file's coordinates turned into the workspace's
// left-handed ones with clockwise front faces.
constexpr unsigned kImportSteps = aiProcess_PreTransformVertices | aiProcess_JoinIdenticalVertices |
                                  aiProcess_MakeLeftHanded | aiProcess_FlipWindingOrder |
                                  aiProcess_ValidateDataStructure;

constexpr float kDefaultGrey = 0.8f;

template <typename T>
T* Allocate(size_t count) {
  return static_cast<T*>(qvtools::Calloc(count, sizeof(T)));
}

char* CopyText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(qvtools::Malloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

bool ReadSurface(const aiMaterial* material, QVSurface* surface) {
  surface->colour[0] = surface->colour[1] = surface->colour[2] = kDefaultGrey;
  surface->flags = QV_SURFACE_SMOOTH;
  if (!material) return true;
  aiColor3D colour;
  if (material->Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS && std::isfinite(colour.r) &&
      std::isfinite(colour.g) && std::isfinite(colour.b)) {
    surface->colour[0] = colour.r;
    surface->colour[1] = colour.g;
    surface->colour[2] = colour.b;
  }
  int shading = 0;
  if (material->Get(AI_MATKEY_SHADING_MODEL, shading) == AI_SUCCESS && shading == aiShadingMode_Flat) {
    surface->flags &= ~QV_SURFACE_SMOOTH;
  }
  aiString name;
  if (material->Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0) {
    surface->name = CopyText(name.C_Str());
    if (!surface->name) return false;
  }
  return true;
}

void SetBoxes(QVGeometry* geometry) {
  double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  for (int32_t i = 0; i < geometry->point_count; ++i) {
    for (int axis = 0; axis < 3; ++axis) {
      const double v = geometry->points[i][axis];
      if (i == 0 || v < low[axis]) low[axis] = v;
      if (i == 0 || v > high[axis]) high[axis] = v;
    }
  }
  for (int corner = 0; corner < 8; ++corner) {
    geometry->box[corner][0] = corner & 1 ? high[0] : low[0];
    geometry->box[corner][1] = corner & 2 ? high[1] : low[1];
    geometry->box[corner][2] = corner & 4 ? high[2] : low[2];
    for (int axis = 0; axis < 3; ++axis) geometry->world_box[corner][axis] = geometry->box[corner][axis];
  }
}

struct PositionHash {
  size_t operator()(const std::array<double, 3>& p) const {
    size_t h = 0;
    for (double v : p) h = h * 1000003u ^ std::hash<double>()(v);
    return h;
  }
};

constexpr const char* kNoMemory = "there is not enough memory to read it";

// Builds the geometry of a whole scene; null, with the fault set, when it has no points, a point
// that is not a finite position, or memory ran out (a std::bad_alloc from the point table
// reaches the caller's catch). The reader splits a model
// into one mesh per material, each with its own copy of the corners it uses; points at the same
// position are joined again across meshes, so that polygons of different surfaces share their
// corners as they do in the model.
QVGeometry* BuildGeometry(const aiScene& scene, std::string* fault) {
  size_t vertex_total = 0, polygon_total = 0;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    vertex_total += scene.mMeshes[m]->mNumVertices;
    polygon_total += scene.mMeshes[m]->mNumFaces;
  }
  if (vertex_total == 0) {
    *fault = "it holds no points";
    return nullptr;
  }
  if (vertex_total > INT32_MAX || polygon_total > INT32_MAX) {
    *fault = "it holds more points or polygons than an object can";
    return nullptr;
  }

  // Mesh vertex -> point, and the distinct positions in order of first use.
  std::vector<int32_t> point_of(vertex_total);
  std::vector<std::array<double, 3>> positions;
  std::unordered_map<std::array<double, 3>, int32_t, PositionHash> known;
  size_t vertex_base = 0;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene.mMeshes[m];
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const std::array<double, 3> position = {mesh.mVertices[v].x, mesh.mVertices[v].y,
                                              mesh.mVertices[v].z};
      // Such a point has no place to be drawn, and it would spread through every box, normal
      // and transform it touches.
      if (!std::isfinite(position[0]) || !std::isfinite(position[1]) ||
          !std::isfinite(position[2])) {
        *fault = "it has a point whose coordinates are not finite numbers";
        return nullptr;
      }
      auto [entry, added] = known.try_emplace(position, static_cast<int32_t>(positions.size()));
      if (added) positions.push_back(position);
      point_of[vertex_base + v] = entry->second;
    }
    vertex_base += mesh.mNumVertices;
  }
  const size_t point_total = positions.size();

  *fault = kNoMemory;  // the remaining ways to fail
  QVGeometry* geometry = Allocate<QVGeometry>(1);
  if (!geometry) return nullptr;
  geometry->point_count = static_cast<int32_t>(point_total);
  geometry->polygon_count = static_cast<int32_t>(polygon_total);
  geometry->surface_count = scene.mNumMaterials > 0 ? static_cast<int32_t>(scene.mNumMaterials) : 1;
  geometry->points = static_cast<double(*)[3]>(qvtools::Calloc(point_total, sizeof(double[3])));
  geometry->world_points =
      static_cast<double(*)[3]>(qvtools::Calloc(point_total, sizeof(double[3])));
  geometry->point_normals =
      static_cast<double(*)[3]>(qvtools::Calloc(point_total, sizeof(double[3])));
  geometry->point_values = Allocate<float>(point_total);
  geometry->polygons = Allocate<QVPolygon>(polygon_total);
  geometry->surfaces = Allocate<QVSurface>(static_cast<size_t>(geometry->surface_count));
  if (!geometry->points || !geometry->world_points || !geometry->point_normals ||
      !geometry->point_values || !geometry->polygons || !geometry->surfaces) {
    qvtools::FreeGeometry(geometry);
    return nullptr;
  }
  for (int32_t s = 0; s < geometry->surface_count; ++s) {
    const aiMaterial* material = scene.mNumMaterials > 0 ? scene.mMaterials[s] : nullptr;
    if (!ReadSurface(material, &geometry->surfaces[s])) {
      qvtools::FreeGeometry(geometry);
      return nullptr;
    }
  }
  for (size_t i = 0; i < point_total; ++i) {
    for (int axis = 0; axis < 3; ++axis) {
      geometry->points[i][axis] = positions[i][axis];
      geometry->world_points[i][axis] = positions[i][axis];
    }
  }

  size_t polygon_index = 0;
  vertex_base = 0;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene.mMeshes[m];
    const int32_t surface = mesh.mMaterialIndex < static_cast<unsigned>(geometry->surface_count)
                                ? static_cast<int32_t>(mesh.mMaterialIndex)
                                : 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      QVPolygon& polygon = geometry->polygons[polygon_index++];
      polygon.surface = surface;
      polygon.points = Allocate<int32_t>(face.mNumIndices);
      if (!polygon.points) {
        qvtools::FreeGeometry(geometry);
        return nullptr;
      }
      // Indices are checked against the mesh rather than trusted: a polygon never names a point
      // outside the geometry.
      int32_t kept = 0;
      for (unsigned i = 0; i < face.mNumIndices; ++i) {
        if (face.mIndices[i] < mesh.mNumVertices) {
          polygon.points[kept++] = point_of[vertex_base + face.mIndices[i]];
        }
      }
      polygon.point_count = kept;
    }
    vertex_base += mesh.mNumVertices;
  }
  SetBoxes(geometry);
  fault->clear();
  return geometry;
}

// One import: what the reader thread is given and what it hands back.
struct Import {
  const char* path = nullptr;
  QVGeometry* geometry = nullptr;
  std::string fault;
  const char* thrown = nullptr;  // the fault when the reader threw (no text to allocate then)
};

// Reads the file and builds its geometry. Runs on the reader's own thread, so that the reader's
// recursion along deeply nested nodes (and the release of its scene, as deep) has a stack to
// match; everything the reader made is gone when it returns.
void ReadObjectFile(void* job) {
  auto& import = *static_cast<Import*>(job);
  try {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(import.path, kImportSteps);
    if (!scene) {
      import.fault = std::string("it is not an object file that can be read (") +
                     importer.GetErrorString() + ")";
    } else if ((scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || scene->mNumMeshes == 0) {
      import.fault = "it holds no polygons";
    } else {
      import.geometry = BuildGeometry(*scene, &import.fault);
    }
  } catch (const std::bad_alloc&) {
    import.thrown = kNoMemory;
  } catch (...) {
    // The reader reports trouble by exception on some formats.
    import.thrown = "it is damaged: the reader gave up on it";
  }
}

// The reader's stack: the recursion is at most as deep as the file has nodes, and a node takes
// at least a few bytes of the file, so a stack in proportion to the file's size always suffices.
// It is reserved, not used: a flat file touches little of it.
size_t ReaderStack(size_t file_size) {
  constexpr size_t kBase = size_t{256} << 20;
  constexpr size_t kPerFileByte = 1024;
  return kBase + file_size * kPerFileByte;
}

int32_t Load(QVObject** slot, const char* path, std::string* fault) {
  if (!slot) {
    *fault = "there is nowhere to put the object";
    return 0;
  }
  *slot = nullptr;
  if (!path || !*path) {
    *fault = "no file was named";
    return 0;
  }
  const qvtools::FileCheck check = qvtools::CheckObjectFile(path);
  if (check.fault) {
    *fault = *check.fault;
    return 0;
  }
  Import import;
  import.path = path;
  if (!qvtools::RunWithStack(ReadObjectFile, &import, ReaderStack(check.size), fault)) return 0;
  if (!import.geometry) {
    *fault = import.thrown ? import.thrown : import.fault;
    return 0;
  }
  QVObject* object = qvtools::NewObject(QV_TYPE_MESH);
  char* source = CopyText(path);
  if (!object || !source) {
    std::free(source);
    QV_FreeObject(&object);  // a record of the pool, never the heap's
    qvtools::FreeGeometry(import.geometry);
    *fault = kNoMemory;
    return 0;
  }
  object->geometry = import.geometry;
  object->source_file = source;
  *slot = object;
  return 1;
}

}  // namespace

int32_t QV_ObjectLoadWithReason(QVObject** slot, const char* path, char* reason,
                                size_t size) noexcept {
  try {
    std::string fault;
    const int32_t loaded = Load(slot, path, &fault);
    if (reason && size > 0) std::snprintf(reason, size, "%s", loaded ? "" : fault.c_str());
    return loaded;
  } catch (...) {  // the fault's text could not be made
    if (slot) QV_FreeObject(slot);
    if (reason && size > 0) std::snprintf(reason, size, "%s", kNoMemory);
    return 0;
  }
}

int32_t QV_ObjectLoad(QVObject** slot, const char* path, int32_t, int32_t) noexcept {
  return QV_ObjectLoadWithReason(slot, path, nullptr, 0);
}
