/*
 * Drives the qvtools library on files from the test-data folder: loading a cube OBJ into an object
 * whose geometry holds points, polygons, surfaces and boxes, computing polygon and point normals
 * in object and world space, refusing files that cannot be read, and adding, renaming and freeing
 * objects, null arguments included. LoadedCube loads cube.obj afresh in SetUp and frees it in
 * TearDown, so a test that changes the geometry, as the world-normal test does when it mirrors the
 * world points, leaves the others untouched. The remaining tests load or add their own objects and
 * free them themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tovarin/qvtools.h"

namespace {

// Joins the name to the data folder with a slash, so Data("") is the folder itself followed by a
// slash, which FilesThatCannotBeReadGiveNothing uses as a name that is no file.
std::string Data(const char* name) { return std::string(TOVARIN_TEST_DATA) + "/" + name; }

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The square root of the vector's dot product with itself, e.g. (1,1,1) gives sqrt(3).
double Length(const double v[3]) { return std::sqrt(Dot(v, v)); }

class LoadedCube : public ::testing::Test {
 protected:
  void SetUp() override {
    path = Data("cube.obj");
    // A fatal failure here skips the test body, and TearDown still frees whatever the slot holds.
    ASSERT_EQ(QV_ObjectLoad(&cube, path.c_str(), 0, 0), 1);
    ASSERT_NE(cube, nullptr);
    geometry = cube->geometry;
    ASSERT_NE(geometry, nullptr);
  }
  void TearDown() override { QV_FreeObject(&cube); }

  // Centre of a polygon's points (object space).
  void Centre(const QVPolygon& polygon, double out[3]) {
    // Each coordinate is divided by the point count before it is added, so a face with corners
    // (1,±1,±1) has its centre at (1,0,0).
    out[0] = out[1] = out[2] = 0;
    for (int i = 0; i < polygon.point_count; ++i) {
      for (int a = 0; a < 3; ++a) out[a] += geometry->points[polygon.points[i]][a] / polygon.point_count;
    }
  }

  std::string path;
  QVObject* cube = nullptr;
  QVGeometry* geometry = nullptr;
};

TEST_F(LoadedCube, HoldsThePointsPolygonsSurfacesAndBox) {
  EXPECT_EQ(cube->type, QV_TYPE_MESH);
  ASSERT_NE(cube->source_file, nullptr);
  EXPECT_STREQ(cube->source_file, path.c_str());
  EXPECT_NE(cube->source_file, path.c_str());  // the library's own copy
  EXPECT_EQ(cube->name, nullptr);
  EXPECT_EQ(geometry->point_count, 8);  // shared corners are joined
  ASSERT_EQ(geometry->polygon_count, 6);
  for (int i = 0; i < geometry->polygon_count; ++i) {
    const QVPolygon& polygon = geometry->polygons[i];
    EXPECT_EQ(polygon.point_count, 4);
    for (int j = 0; j < polygon.point_count; ++j) {
      EXPECT_GE(polygon.points[j], 0);
      EXPECT_LT(polygon.points[j], geometry->point_count);
    }
    ASSERT_GE(polygon.surface, 0);
    ASSERT_LT(polygon.surface, geometry->surface_count);
  }
  // The first polygon is red, the fourth blue; both smooth by default.
  const QVSurface& first = geometry->surfaces[geometry->polygons[0].surface];
  const QVSurface& fourth = geometry->surfaces[geometry->polygons[3].surface];
  EXPECT_EQ(first.colour[0], 1.0f);
  EXPECT_EQ(first.colour[2], 0.0f);
  EXPECT_EQ(fourth.colour[2], 1.0f);
  EXPECT_TRUE(first.flags & QV_SURFACE_SMOOTH);
  for (int i = 0; i < geometry->point_count; ++i) {
    // Before any transform, the world copy matches the object points bit for bit, not just within
    // a tolerance.
    EXPECT_EQ(std::memcmp(geometry->points[i], geometry->world_points[i], sizeof(double[3])), 0);
    EXPECT_EQ(std::fabs(geometry->points[i][0]), 1.0);
    EXPECT_EQ(geometry->point_values[i], 0.0f);
  }
  for (int corner = 0; corner < 8; ++corner) {
    for (int axis = 0; axis < 3; ++axis) {
      // Bit `axis` of the corner index picks the maximum (1) or the minimum (-1) on that axis,
      // e.g. corner 5 = 0b101 is (1,-1,1).
      EXPECT_EQ(geometry->box[corner][axis], (corner >> axis) & 1 ? 1.0 : -1.0);
      EXPECT_EQ(geometry->world_box[corner][axis], geometry->box[corner][axis]);
    }
  }
}

TEST_F(LoadedCube, PolygonAndPointNormalsPointOutwardWithUnitLength) {
  // As the world-normal test below shows, the second argument picks world points (1) or object
  // points (0), and the third scales the normals to unit length.
  QV_NormalSetPolygonAll(cube, 0, 1);
  for (int i = 0; i < geometry->polygon_count; ++i) {
    SCOPED_TRACE(i);
    const QVPolygon& polygon = geometry->polygons[i];
    double centre[3];
    Centre(polygon, centre);
    EXPECT_NEAR(Length(polygon.normal), 1.0, 1e-12);
    // A unit outward normal dotted with the face centre gives the centre's distance, which is 1
    // for every face of this cube.
    EXPECT_NEAR(Dot(polygon.normal, centre), 1.0, 1e-12);  // face centres lie at distance 1
  }
  // Point normals are built from the polygon normals computed just above.
  QV_NormalUpdateWork(cube, 0);
  for (int i = 0; i < geometry->point_count; ++i) {
    SCOPED_TRACE(i);
    const double* normal = geometry->point_normals[i];
    EXPECT_NEAR(Length(normal), 1.0, 1e-12);
    // A corner's normal is the diagonal through it.
    EXPECT_NEAR(Dot(normal, geometry->points[i]), std::sqrt(3.0), 1e-12);
  }
}

TEST_F(LoadedCube, WorldNormalsFollowTheWorldPoints) {
  // Mirror the world copy in x: world normals flip their x, object-space ones do not.
  for (int i = 0; i < geometry->point_count; ++i) geometry->world_points[i][0] *= -1;
  QV_NormalSetPolygonAll(cube, 0, 1);
  double object_normal[3];
  // Copied because the next call overwrites the same polygon's normal.
  std::memcpy(object_normal, geometry->polygons[5].normal, sizeof object_normal);
  // For an object normal (a,b,c), mirroring x gives (-a,b,c), and the reversed winding negates
  // that to (a,-b,-c), so the x share is unchanged.
  QV_NormalSetPolygonAll(cube, 1, 0);
  const double* world = geometry->polygons[5].normal;
  EXPECT_GT(Length(world), 1.0);  // not scaled to unit length
  EXPECT_NEAR(world[0] / Length(world), object_normal[0], 1e-12);  // mirrored and reversed
}

TEST(QVTools, FilesThatCannotBeReadGiveNothing) {
  const std::string names[] = {Data("missing.obj"), Data("malformed.obj"), Data("empty.obj"),
                               Data("truncated.glb"), Data(""), ""};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The slot points at a live local object beforehand, so the null check proves that a failed
    // load clears the slot and does not leave it as it was.
    QVObject sentinel{};
    QVObject* slot = &sentinel;
    EXPECT_EQ(QV_ObjectLoad(&slot, name.c_str(), 0, 0), 0);
    EXPECT_EQ(slot, nullptr);
  }
  QVObject* slot = nullptr;
  // A null path and a null slot each return 0.
  EXPECT_EQ(QV_ObjectLoad(&slot, nullptr, 0, 0), 0);
  EXPECT_EQ(QV_ObjectLoad(nullptr, Data("cube.obj").c_str(), 0, 0), 0);
}

TEST(QVTools, DegeneratePolygonsGetZeroNormals) {
  QVObject* obj = nullptr;
  ASSERT_EQ(QV_ObjectLoad(&obj, Data("degenerate.obj").c_str(), 0, 0), 1);
  QV_NormalUpdateWork(obj, 1);
  for (int i = 0; i < obj->geometry->polygon_count; ++i) {
    // Exact zeros, with no NaN from normalising a zero-length cross product.
    for (double v : obj->geometry->polygons[i].normal) EXPECT_EQ(v, 0.0);
  }
  for (int i = 0; i < obj->geometry->point_count; ++i) {
    for (double v : obj->geometry->point_normals[i]) EXPECT_EQ(v, 0.0);
  }
  QV_FreeObject(&obj);
}

TEST(QVTools, AddRenameAndFree) {
  QVObject* obj = nullptr;
  ASSERT_EQ(QV_ObjectAdd(&obj, QV_TYPE_CAMERA), 1);
  EXPECT_EQ(obj->type, QV_TYPE_CAMERA);
  EXPECT_EQ(obj->parent, nullptr);
  EXPECT_EQ(obj->geometry, nullptr);
  char buffer[16] = "Camera";
  ASSERT_EQ(QV_ObjectRename(obj, buffer), 1);
  // Overwriting the caller's buffer leaves the name alone, so the rename keeps its own copy.
  std::strcpy(buffer, "changed");
  EXPECT_STREQ(obj->name, "Camera");
  // Renaming to null clears the name and still reports success.
  ASSERT_EQ(QV_ObjectRename(obj, nullptr), 1);
  EXPECT_EQ(obj->name, nullptr);
  QV_FreeObject(&obj);
  EXPECT_EQ(obj, nullptr);
  QV_FreeObject(&obj);  // a null slot content is ignored
  // Both normal routines return without effect when given a null object.
  QV_NormalSetPolygonAll(nullptr, 1, 1);
  QV_NormalUpdateWork(nullptr, 1);
}

}  // namespace
