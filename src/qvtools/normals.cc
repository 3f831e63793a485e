/*
 * Computes each polygon's normal by Newell's method from local or world points, and builds
 * per-point normals from them. QV_NormalUpdateWork first sets unit polygon normals through
 * QV_NormalSetPolygonAll, then zeroes every point normal, adds each polygon's normal to each point
 * it lists, and rescales the sums. Geometry without points, world points or a polygon array is
 * left untouched.
 */
#include <cmath>

#include "geometry.h"

namespace {

// Newell's normal: the sum over the polygon's edges, which stays correct for non-planar and
// concave polygons and is zero for a degenerate one (no division, so never NaN).
void PolygonNormal(const QVGeometry& geometry, const QVPolygon& polygon,
                   const double (*points)[3], double out[3]) {
  out[0] = out[1] = out[2] = 0.0;
  for (int32_t i = 0; i < polygon.point_count; ++i) {
    const int32_t a = polygon.points[i];
    // The modulo closes the loop from the last point back to the first. A polygon with no points
    // never enters the loop, so there is no modulo by zero.
    const int32_t b = polygon.points[(i + 1) % polygon.point_count];
    // An edge with an out-of-range end adds nothing, and the rest of the sum still counts.
    if (a < 0 || b < 0 || a >= geometry.point_count || b >= geometry.point_count) continue;
    const double* p = points[a];
    const double* q = points[b];
    out[0] += (p[1] - q[1]) * (p[2] + q[2]);
    out[1] += (p[2] - q[2]) * (p[0] + q[0]);
    out[2] += (p[0] - q[0]) * (p[1] + q[1]);
  }
}

void MakeUnit(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero, infinite or NaN length leaves the vector as it was, so a degenerate normal stays zero.
  // For example, (3,4,0) has length 5 and becomes (0.6,0.8,0).
  if (length > 0.0 && std::isfinite(length)) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
}

QVGeometry* GeometryOf(QVObject* object) {
  if (!object || !object->geometry) return nullptr;
  QVGeometry* geometry = object->geometry;
  if (!geometry->points || !geometry->world_points || !geometry->polygons) return nullptr;
  return geometry;
}

}  // namespace

void QV_NormalSetPolygonAll(QVObject* object, int32_t world, int32_t unit) noexcept {
  QVGeometry* geometry = GeometryOf(object);
  if (!geometry) return;
  const double(*points)[3] = world ? geometry->world_points : geometry->points;
  for (int32_t i = 0; i < geometry->polygon_count; ++i) {
    QVPolygon& polygon = geometry->polygons[i];
    PolygonNormal(*geometry, polygon, points, polygon.normal);
    if (unit) MakeUnit(polygon.normal);
  }
}

void QV_NormalUpdateWork(QVObject* object, int32_t world) noexcept {
  QVGeometry* geometry = GeometryOf(object);
  if (!geometry || !geometry->point_normals) return;
  // Polygon normals are made unit first, so each polygon weighs the same whatever its area.
  QV_NormalSetPolygonAll(object, world, 1);
  for (int32_t i = 0; i < geometry->point_count; ++i) {
    geometry->point_normals[i][0] = geometry->point_normals[i][1] = geometry->point_normals[i][2] =
        0.0;
  }
  for (int32_t i = 0; i < geometry->polygon_count; ++i) {
    const QVPolygon& polygon = geometry->polygons[i];
    for (int32_t j = 0; j < polygon.point_count; ++j) {
      const int32_t p = polygon.points[j];
      // A point listed twice in one polygon receives that normal twice.
      if (p < 0 || p >= geometry->point_count) continue;
      for (int axis = 0; axis < 3; ++axis) geometry->point_normals[p][axis] += polygon.normal[axis];
    }
  }
  // A point that no polygon uses keeps a zero normal.
  for (int32_t i = 0; i < geometry->point_count; ++i) MakeUnit(geometry->point_normals[i]);
}
