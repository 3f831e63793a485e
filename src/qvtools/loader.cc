#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "geometry.h"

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
  return static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T)));
}

char* CopyText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

bool ReadSurface(const aiMaterial* material, QVSurface* surface) {
  surface->colour[0] = surface->colour[1] = surface->colour[2] = kDefaultGrey;
  surface->flags = QV_SURFACE_SMOOTH;
  if (!material) return true;
  aiColor3D colour;
  if (material->Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS) {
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

// Builds the geometry of a whole scene; null when it has no points or memory ran out (a
// std::bad_alloc from the point table reaches the caller's catch). The reader splits a model
// into one mesh per material, each with its own copy of the corners it uses; points at the same
// position are joined again across meshes, so that polygons of different surfaces share their
// corners as they do in the model.
QVGeometry* BuildGeometry(const aiScene& scene) {
  size_t vertex_total = 0, polygon_total = 0;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    vertex_total += scene.mMeshes[m]->mNumVertices;
    polygon_total += scene.mMeshes[m]->mNumFaces;
  }
  if (vertex_total == 0 || vertex_total > INT32_MAX || polygon_total > INT32_MAX) return nullptr;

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
      auto [entry, added] = known.try_emplace(position, static_cast<int32_t>(positions.size()));
      if (added) positions.push_back(position);
      point_of[vertex_base + v] = entry->second;
    }
    vertex_base += mesh.mNumVertices;
  }
  const size_t point_total = positions.size();

  QVGeometry* geometry = Allocate<QVGeometry>(1);
  if (!geometry) return nullptr;
  geometry->point_count = static_cast<int32_t>(point_total);
  geometry->polygon_count = static_cast<int32_t>(polygon_total);
  geometry->surface_count = scene.mNumMaterials > 0 ? static_cast<int32_t>(scene.mNumMaterials) : 1;
  geometry->points = static_cast<double(*)[3]>(std::calloc(point_total, sizeof(double[3])));
  geometry->world_points = static_cast<double(*)[3]>(std::calloc(point_total, sizeof(double[3])));
  geometry->point_normals = static_cast<double(*)[3]>(std::calloc(point_total, sizeof(double[3])));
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
  return geometry;
}

}  // namespace

int32_t QV_ObjectLoad(QVObject** slot, const char* path, int32_t, int32_t) noexcept {
  if (!slot) return 0;
  *slot = nullptr;
  if (!path || !*path) return 0;
  QVObject* object = nullptr;
  try {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, kImportSteps);
    if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || scene->mNumMeshes == 0) return 0;
    QVGeometry* geometry = BuildGeometry(*scene);
    if (!geometry) return 0;
    object = qvtools::NewObject(QV_TYPE_MESH);
    char* source = CopyText(path);
    if (!object || !source) {
      std::free(source);
      std::free(object);
      qvtools::FreeGeometry(geometry);
      return 0;
    }
    object->geometry = geometry;
    object->source_file = source;
  } catch (...) {
    // The reader reports trouble by exception on some formats; nothing was handed out yet.
    QV_FreeObject(&object);
    return 0;
  }
  *slot = object;
  return 1;
}
