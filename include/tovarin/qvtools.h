/* The companion object library (libqvtools.so): creates, loads, renames and frees object records
 * and keeps the normals of their geometry. The workspace and modules both call it. C99.
 *
 * Everything the library allocates it also frees (QV_FreeObject); memory comes from calloc and
 * free. The workspace fills in everything else about an object (motion, links, list item). */
#ifndef TOVARIN_QVTOOLS_H
#define TOVARIN_QVTOOLS_H

#include "tovarin/types.h"
#include "tovarin/object.h"

#if defined(__GNUC__)
#define QVTOOLS_API __attribute__((visibility("default")))
#else
#define QVTOOLS_API
#endif
#ifdef __cplusplus
#define QVTOOLS_NOEXCEPT noexcept
extern "C" {
#else
#define QVTOOLS_NOEXCEPT
#endif

/* Type given to objects loaded from a file with polygons. */
#define QV_TYPE_MESH 1

/* Surface flags. */
#define QV_SURFACE_SMOOTH 0x10u /* bit 4: vertices get their own normals in smooth shading */

typedef struct QVSurface {
  char* name;        /* may be null */
  float colour[3];   /* red, green, blue in 0..1 */
  uint32_t flags;    /* QV_SURFACE_... */
} QVSurface;

typedef struct QVPolygon {
  int32_t point_count;
  int32_t* points;   /* indices into the geometry's points, in drawing order */
  int32_t surface;   /* index into the geometry's surfaces */
  double normal[3];  /* valid after QV_NormalSetPolygonAll */
} QVPolygon;

/* Mesh data of an object. Points are in object space; world_points are their world-space copies,
 * equal to the object-space points after loading and moved by frame evaluation. Coordinates are
 * left-handed (y up, z forward); polygons are wound clockwise seen from their front. */
typedef struct QVGeometry {
  int32_t point_count;
  double (*points)[3];
  double (*world_points)[3];
  double (*point_normals)[3]; /* valid after QV_NormalUpdateWork */
  float* point_values;        /* one value per point; 0 after loading */
  int32_t polygon_count;
  QVPolygon* polygons;
  int32_t surface_count;      /* at least 1 */
  QVSurface* surfaces;
  double box[8][3];           /* bounding-box corners: corner i takes max x when i & 1, max y
                                 when i & 2, max z when i & 4 */
  double world_box[8][3];
} QVGeometry;

/* *slot receives a new zero-filled record of the given type (8 camera, 16 null, 128 item, ...).
 * Returns 1; 0 when memory ran out (*slot is then null). */
QVTOOLS_API int32_t QV_ObjectAdd(QVObject** slot, int32_t type) QVTOOLS_NOEXCEPT;

/* Loads an object file (any format the reader knows: OBJ, LWO, glTF/GLB, FBX, ...). On success
 * returns 1 and *slot receives a new record of type QV_TYPE_MESH with the file's geometry and
 * source_file holding a copy of path. A missing, unreadable, malformed or empty file returns 0
 * with *slot null. The last two arguments are reserved (0). */
QVTOOLS_API int32_t QV_ObjectLoad(QVObject** slot, const char* path, int32_t reserved_a,
                                  int32_t reserved_b) QVTOOLS_NOEXCEPT;

/* Points the object's name at the library's own copy of name (callers may pass temporary
 * buffers); a null name clears it. Returns 1; 0 when memory ran out (the old name stays). */
QVTOOLS_API int32_t QV_ObjectRename(QVObject* object, const char* name) QVTOOLS_NOEXCEPT;

/* Frees the record with its name, source path and geometry, and sets *slot to null. The caller
 * has released everything else the object owns first. */
QVTOOLS_API void QV_FreeObject(QVObject** slot) QVTOOLS_NOEXCEPT;

/* Recomputes every polygon normal, from the world-space points when world is non-zero (else the
 * object-space points), scaled to unit length when unit is non-zero. A degenerate polygon gets a
 * zero normal. */
QVTOOLS_API void QV_NormalSetPolygonAll(QVObject* object, int32_t world,
                                        int32_t unit) QVTOOLS_NOEXCEPT;

/* Brings the per-point normals up to date: the unit average of the unit normals of the polygons
 * that use the point (polygon normals are recomputed first, in the same space); a point that no
 * polygon uses gets a zero normal. */
QVTOOLS_API void QV_NormalUpdateWork(QVObject* object, int32_t world) QVTOOLS_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
