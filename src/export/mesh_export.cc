/*
 * Converts one object's geometry into a Mesh and appends it to the Document. Polygons are walked
 * in order and their corners become vertices: on smooth surfaces a corner shares its vertex per
 * point and surface, otherwise each corner gets its own. Each surface's triangles go into one
 * primitive, whose material MaterialFor reuses or appends. A second pass keeps only the vertices
 * that triangles use and computes the bounds. UnitInto and TriangleNormal turn vectors into unit
 * normals and reject those without length.
 */
#include "export/mesh_export.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "export/node_names.h"
#include "tovarin/qvtools.h"

namespace gltf_export {
namespace {

bool UnitInto(const double v[3], float out[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // The negated test also rejects a NaN length; on failure `out` is left untouched, so callers
  // must not read it.
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i] / length);
  return true;
}

// The triangle's own normal, in the orientation its corners wind.
bool TriangleNormal(const float* a, const float* b, const float* c, float out[3]) {
  const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
  const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
  // Cross product u x v. For a=(0,0,0), b=(1,0,0), c=(0,1,0) it is (0,0,1), pointing toward a
  // viewer who sees the corners counter-clockwise.
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
  return UnitInto(n, out);
}

// Returns an existing material when both its name and its three colour components equal the
// surface's. Otherwise it appends a new material, so surfaces of several meshes can share one.
int MaterialFor(Document* doc, const QVSurface& surface, int index) {
  std::string name = SafeName(surface.name, "");
  // A surface whose cleaned name is empty is named by its 1-based index: index 0 becomes "surface
  // 1".
  if (name.empty()) name = "surface " + std::to_string(index + 1);
  for (size_t i = 0; i < doc->materials.size(); ++i) {
    const Material& m = doc->materials[i];
    if (m.name == name && std::equal(m.colour, m.colour + 3, surface.colour)) {
      return static_cast<int>(i);
    }
  }
  Material m;
  m.name = name;
  // Each component is kept within 0..1, so 1.2 is stored as 1.0 and -0.1 as 0.0.
  for (int i = 0; i < 3; ++i) m.colour[i] = std::clamp(surface.colour[i], 0.0f, 1.0f);
  doc->materials.push_back(m);
  return static_cast<int>(doc->materials.size() - 1);
}

}  // namespace

int AddMesh(Document* doc, QVObject* obj, const double pivot[3]) {
  QVGeometry* g = obj->geometry;
  if (!g || g->polygon_count <= 0 || g->point_count <= 0) return -1;
  // Both calls come before the loop, which reads poly.normal and g->point_normals.
  QV_NormalUpdateWork(obj, 0);
  QV_NormalSetPolygonAll(obj, 0, 1);

  Mesh mesh;
  std::map<int, size_t> primitive_of_surface;
  // Smooth surfaces share a vertex per point and surface; flat ones have their own per corner.
  std::map<std::pair<int, int>, uint32_t> shared;
  auto position = [&](int point, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(g->points[point][i] - pivot[i]);
  };
  for (int pi = 0; pi < g->polygon_count; ++pi) {
    const QVPolygon& poly = g->polygons[pi];
    if (poly.point_count < 3 || !poly.points) continue;
    // An out-of-range surface index falls back to surface 0 for both smoothing and material.
    const int surface = poly.surface >= 0 && poly.surface < g->surface_count ? poly.surface : 0;
    const bool smooth = g->surfaces && (g->surfaces[surface].flags & QV_SURFACE_SMOOTH);
    float flat[3];
    const bool has_flat = UnitInto(poly.normal, flat);
    std::vector<uint32_t> corners;
    for (int k = 0; k < poly.point_count; ++k) {
      const int point = poly.points[k];
      // A bad point index ends the corner loop early, leaving corners shorter than the polygon,
      // and the check after the loop then drops the whole polygon.
      if (point < 0 || point >= g->point_count) break;
      float n[3];
      bool has_normal = false;
      if (smooth && g->point_normals) has_normal = UnitInto(g->point_normals[point], n);
      // Fallback order: the point normal (smooth surfaces only), then the polygon normal, then +Y.
      if (!has_normal && has_flat) std::copy(flat, flat + 3, n), has_normal = true;
      if (!has_normal) n[0] = 0, n[1] = 1, n[2] = 0;  // a polygon without area: any unit normal
      const auto key = std::make_pair(point, surface);
      // Only smooth corners with a usable normal are shared. Flat corners always get a new vertex,
      // so neighbouring flat polygons keep their own normals.
      if (smooth && has_normal) {
        auto found = shared.find(key);
        if (found != shared.end()) {
          corners.push_back(found->second);
          continue;
        }
      }
      // The new vertex's index is the vertex count before it is appended.
      const uint32_t index = static_cast<uint32_t>(mesh.positions.size() / 3);
      float p[3];
      position(point, p);
      mesh.positions.insert(mesh.positions.end(), p, p + 3);
      mesh.normals.insert(mesh.normals.end(), n, n + 3);
      if (smooth && has_normal) shared[key] = index;
      corners.push_back(index);
    }
    if (static_cast<int>(corners.size()) != poly.point_count) continue;
    // The first polygon on a surface creates that surface's primitive and records its slot. Later
    // polygons on the same surface append to it.
    auto [slot, fresh] = primitive_of_surface.try_emplace(surface, mesh.primitives.size());
    if (fresh) {
      Primitive primitive;
      primitive.material = g->surfaces ? MaterialFor(doc, g->surfaces[surface], surface) : -1;
      mesh.primitives.push_back(primitive);
    }
    Primitive& primitive = mesh.primitives[slot->second];
    // Fan triangulation from corner 0: corners [p0,p1,p2,p3] give (p0,p1,p2) and (p0,p2,p3).
    for (size_t k = 1; k + 1 < corners.size(); ++k) {
      const uint32_t a = corners[0], b = corners[k], c = corners[k + 1];
      float n[3];
      // A triangle without area adds nothing and would make readers divide by zero.
      if (!TriangleNormal(&mesh.positions[a * 3], &mesh.positions[b * 3], &mesh.positions[c * 3],
                          n)) {
        continue;
      }
      primitive.indices.insert(primitive.indices.end(), {a, b, c});
    }
  }
  // A primitive whose triangles were all degenerate would be empty, so it is removed.
  mesh.primitives.erase(std::remove_if(mesh.primitives.begin(), mesh.primitives.end(),
                                       [](const Primitive& p) { return p.indices.empty(); }),
                        mesh.primitives.end());
  if (mesh.primitives.empty()) return -1;

  // Vertices that no triangle uses would still count in the bounds; drop them.
  std::vector<int64_t> remap(mesh.positions.size() / 3, -1);
  Mesh packed;
  packed.primitives = mesh.primitives;
  for (Primitive& p : packed.primitives) {
    for (uint32_t& i : p.indices) {
      // A vertex is copied the first time a triangle uses it, so packed vertices follow the order
      // of first use.
      if (remap[i] < 0) {
        remap[i] = static_cast<int64_t>(packed.positions.size() / 3);
        packed.positions.insert(packed.positions.end(), &mesh.positions[i * 3],
                                &mesh.positions[i * 3] + 3);
        packed.normals.insert(packed.normals.end(), &mesh.normals[i * 3], &mesh.normals[i * 3] + 3);
      }
      i = static_cast<uint32_t>(remap[i]);
    }
  }
  // Packed holds at least one vertex here because some primitive has indices, so the first vertex
  // can seed min and max.
  for (int i = 0; i < 3; ++i) {
    packed.min[i] = packed.max[i] = packed.positions[i];
  }
  for (size_t v = 0; v < packed.positions.size(); v += 3) {
    for (int i = 0; i < 3; ++i) {
      packed.min[i] = std::min(packed.min[i], packed.positions[v + i]);
      packed.max[i] = std::max(packed.max[i], packed.positions[v + i]);
    }
  }
  doc->meshes.push_back(std::move(packed));
  return static_cast<int>(doc->meshes.size() - 1);
}

}  // namespace gltf_export
