/*
 * Draws each object of the hierarchy in the world view by its appearance code, and in the same
 * walk records a screen-space element for each drawn object into view->elements for picking.
 * Drawers queue their asterisk markers in worldView.markers; FlushMarkers must run afterwards to
 * draw and clear that queue as one batch of textured quads. Projection reads the modelview,
 * projection and viewport captured in worldView, so those must be current before drawing. Motion
 * paths of selected objects are drawn separately, sampled at whole frames; the active object's
 * path also writes its key hot spots' window positions.
 */
#include "views/world_objects.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "anim/transform.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "model/hierarchy_walk.h"
#include "model/named_lists.h"
#include "modules/dispatch.h"
#include "tovarin/qvtools.h"
#include "views/world_view.h"

namespace {

constexpr GLubyte kMarker[8] = {0x92, 0x54, 0x38, 0xFE, 0x38, 0x54, 0x92, 0x00};
constexpr double kNoBoxHalfExtent = 6.0;

// An object without a list entry is never active, even when there is no active entry either.
bool IsActive(const QVObject* obj) {
  return qv && obj->list_item && obj->list_item == qv->object_list.active_item;
}

void WorldPosition(QVObject* obj, double out[3]) {
  GetWorldPos(obj, out);
}

bool Project(const double p[3], double out[3]);

// Queues the asterisk at the object's world position: drawn where a bitmap at that raster
// position would be, when the position lies inside the view volume. One glBitmap per object
// costs a separate draw in the software renderer; the queue is drawn as one batch of textured
// quads.
void DrawMarker(QVObject* obj) {
  double p[3], w[3];
  WorldPosition(obj, p);
  // The marker is dropped when the position does not project.
  if (!Project(p, w)) return;
  const int32_t* vp = worldView.viewport;
  // Rejects a point outside the viewport rectangle (its edges count as inside) or outside window
  // depth 0..1, that is before the near or beyond the far plane.
  if (w[0] < vp[0] || w[0] > vp[0] + vp[2] || w[1] < vp[1] || w[1] > vp[1] + vp[3] || w[2] < 0.0 ||
      w[2] > 1.0) {
    return;
  }
  // The active object's marker is queued in a distinct colour; every other object's is light grey.
  if (IsActive(obj)) {
    worldView.markers.push_back({w[0], w[1], w[2], 1.0f, 0.6f, 0.9f});
  } else {
    worldView.markers.push_back({w[0], w[1], w[2], 0.9f, 0.9f, 0.9f});
  }
}

void BoxColour(const QVObject* obj) {
  IsActive(obj) ? glColor3d(1, 1, 0.8) : glColor3d(0.8, 0.8, 0.8);
}

// The box's twelve edges; corner i takes the maximum x when i & 1, y when i & 2, z when i & 4.
void BoxEdges(const double (*c)[3]) {
  // Visiting corners 0, 1, 3, 2 walks around a face: (min x, min y), (max x, min y), (max x, max
  // y), (min x, max y). Adding 4 gives the same loop on the max-z face, and each pair i, i+4 is
  // one of the four edges joining the two faces.
  static constexpr int kLoop[4] = {0, 1, 3, 2};
  glBegin(GL_LINE_LOOP);
  for (int i : kLoop) glVertex3dv(c[i]);
  glEnd();
  glBegin(GL_LINE_LOOP);
  for (int i : kLoop) glVertex3dv(c[i + 4]);
  glEnd();
  glBegin(GL_LINES);
  for (int i : kLoop) {
    glVertex3dv(c[i]);
    glVertex3dv(c[i + 4]);
  }
  glEnd();
}

// The asterisk as an 8 x 8 texture, bottom row first, made once per context under a name far
// above those glGenTextures hands out.
void BindMarkerTexture() {
  constexpr GLuint kMarkerTexture = 0x7A100000u;
  // glIsTexture is asked before binding because binding an unused name creates it, after which the
  // test would always succeed; so the texels are uploaded only on the first call in a context.
  const bool made = glIsTexture(kMarkerTexture);
  glBindTexture(GL_TEXTURE_2D, kMarkerTexture);
  if (made) return;
  GLubyte texels[64];
  // Bit 0x80 of each row byte becomes column 0, so a row reads left to right from its high bit;
  // set bits give alpha 0xFF and clear bits 0.
  for (int row = 0; row < 8; ++row) {
    for (int bit = 0; bit < 8; ++bit)
      texels[row * 8 + bit] = kMarker[row] & (0x80 >> bit) ? 0xFF : 0;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, 8, 8, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels);
}

// Guards every index read from a polygon; indices that are negative or not below point_count are
// skipped by the drawers.
bool ValidPoint(const QVGeometry* g, int32_t index) {
  return index >= 0 && index < g->point_count;
}

// Null when the surface index is out of range or there is no surface array; the caller then keeps
// the colour it last set.
const QVSurface* SurfaceOf(const QVGeometry* g, const QVPolygon& poly) {
  if (poly.surface < 0 || poly.surface >= g->surface_count || !g->surfaces) return nullptr;
  return &g->surfaces[poly.surface];
}

// With no geometry or no world points, only the marker is queued.
void DrawPoints(QVObject* obj) {
  BoxColour(obj);
  const QVGeometry* g = obj->geometry;
  if (g && g->world_points) {
    glBegin(GL_POINTS);
    for (int32_t i = 0; i < g->point_count; ++i) glVertex3dv(g->world_points[i]);
    glEnd();
  }
  DrawMarker(obj);
}

void DrawEdges(QVObject* obj) {
  const QVGeometry* g = obj->geometry;
  if (g && g->world_points && g->polygons) {
    // Remembers the previous polygon's surface so the colour is set only when it changes; the -1
    // forces the first polygon through.
    int32_t surface = -1;
    BoxColour(obj);
    glBegin(GL_LINES);
    for (int32_t p = 0; p < g->polygon_count; ++p) {
      const QVPolygon& poly = g->polygons[p];
      if (poly.surface != surface) {
        surface = poly.surface;
        if (const QVSurface* s = SurfaceOf(g, poly)) glColor3fv(s->colour);
      }
      // Each edge runs from point v to the next, wrapping to the first: a triangle with points 4,
      // 7, 9 gives 4-7, 7-9 and 9-4. An edge shared by two polygons is drawn once for each.
      for (int32_t v = 0; v < poly.point_count && poly.points; ++v) {
        const int32_t a = poly.points[v];
        const int32_t b = poly.points[(v + 1) % poly.point_count];
        if (!ValidPoint(g, a) || !ValidPoint(g, b)) continue;
        glVertex3dv(g->world_points[a]);
        glVertex3dv(g->world_points[b]);
      }
    }
    glEnd();
  }
  DrawMarker(obj);
}

// Counts above 4 map to GL_POLYGON, which DrawShaded never shares between polygons.
GLenum PrimitiveFor(int32_t count) {
  switch (count) {
    case 0:
    case 1:
      return GL_POINTS;
    case 2:
      return GL_LINES;
    case 3:
      return GL_TRIANGLES;
    case 4:
      return GL_QUADS;
    default:
      return GL_POLYGON;
  }
}

enum class Shading { kFlat, kSmooth, kValue };

void DrawShaded(QVObject* obj, Shading shading) {
  QVGeometry* g = obj->geometry;
  if (!g || !g->world_points || !g->polygons) return;
  if (shading == Shading::kFlat) {
    QV_NormalSetPolygonAll(obj, 1, 1);
  } else {
    QV_NormalUpdateWork(obj, 1);
  }
  glEnable(GL_LIGHTING);
  int32_t open_count = -1;  // vertex count of the glBegin under way; -1 none
  for (int32_t p = 0; p < g->polygon_count; ++p) {
    const QVPolygon& poly = g->polygons[p];
    if (!poly.points) continue;
    const int32_t count = poly.point_count;
    // Consecutive polygons with the same count of at most 4 share one glBegin, since GL_TRIANGLES
    // and GL_QUADS accept any number of whole shapes; a polygon of 5 or more points always starts
    // its own GL_POLYGON. Counts 3, 3, 4, 6, 6 give one TRIANGLES batch of two, one QUADS, then
    // two POLYGONs.
    if (count != open_count || count > 4) {
      if (open_count >= 0) glEnd();
      glBegin(PrimitiveFor(count));
      open_count = count;
    }
    const QVSurface* s = SurfaceOf(g, poly);
    if (s) glColor3fv(s->colour);
    // Per-vertex normals apply only outside flat mode, on surfaces flagged QV_SURFACE_SMOOTH, and
    // when point normals exist; otherwise every vertex keeps the polygon normal set next.
    const bool smooth_here =
        shading != Shading::kFlat && s && (s->flags & QV_SURFACE_SMOOTH) && g->point_normals;
    glNormal3dv(poly.normal);
    for (int32_t v = 0; v < count; ++v) {
      const int32_t index = poly.points[v];
      if (!ValidPoint(g, index)) continue;
      if (smooth_here) glNormal3dv(g->point_normals[index]);
      // In value mode each vertex's grey level replaces the surface colour; without point values
      // the surface colour stays.
      if (shading == Shading::kValue && g->point_values) {
        const float grey = g->point_values[index];
        glColor3f(grey, grey, grey);
      }
      glVertex3dv(g->world_points[index]);
    }
  }
  if (open_count >= 0) glEnd();
  glDisable(GL_LIGHTING);
}

// Nothing for an object without a parent; the width goes back to 1 so later lines are thin.
void DrawParentLine(QVObject* obj) {
  if (!obj->parent) return;
  double a[3], b[3];
  WorldPosition(obj->parent, a);
  WorldPosition(obj, b);
  glLineWidth(3);
  glColor3d(0.9, 0.9, 0.6);
  glBegin(GL_LINES);
  glVertex3dv(a);
  glVertex3dv(b);
  glEnd();
  glLineWidth(1);
}

// worldView.elements and element_capacity shadow view->elements to know its room; a differing
// pointer means the view freed or swapped the array. Returns true once at least `needed` elements
// fit.
bool GrowElements(ViewRecord* view, int32_t needed) {
  if (view->elements != worldView.elements) {
    // The array was released (or replaced) by the view window; start over.
    worldView.elements = view->elements;
    worldView.element_capacity = view->elements ? view->element_count : 0;
  }
  if (needed <= worldView.element_capacity) return true;
  // On failure view->elements keeps the old block. The slots past the old capacity are zeroed, so
  // a slot never written holds zeros.
  void* grown = std::realloc(view->elements, sizeof(ViewElement) * static_cast<size_t>(needed));
  if (!grown) {
    ShowOutOfMemory();
    return false;
  }
  auto* elements = static_cast<ViewElement*>(grown);
  std::memset(elements + worldView.element_capacity, 0,
              sizeof(ViewElement) * static_cast<size_t>(needed - worldView.element_capacity));
  view->elements = worldView.elements = elements;
  worldView.element_capacity = needed;
  return true;
}

// Projects a world point with the captured matrices; false for a point that does not project.
bool Project(const double p[3], double out[3]) {
  return gluProject(p[0], p[1], p[2], worldView.modelview, worldView.projection, worldView.viewport,
                    &out[0], &out[1], &out[2]) == GL_TRUE &&
         std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

// The element of an object; false when the object has none this frame (off screen).
bool ComputeElement(QVObject* obj, ViewElement* e) {
  // When CallHandler(nullptr, obj, 5, 1) returns nonzero, this succeeds with e left as passed in,
  // which MakeElement zeroes.
  if (CallHandler(nullptr, obj, 5, 1)) return true;
  const int32_t* vp = worldView.viewport;
  if (!HasBoundingBox(obj)) {
    double p[3];
    WorldPosition(obj, p);
    if (!Project(p, e->centre)) return false;
    // An object without a box gets a fixed half extent of 6 on all three axes around its projected
    // position.
    for (double& h : e->half_extent) h = kNoBoxHalfExtent;
    return true;
  }
  // The element is the window-space box around the eight projected corners, and any corner that
  // fails to project gives no element. Corners at x 100..140 and y 50..70 give centre (120, 60)
  // and half extents (20, 10).
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const auto& corner : obj->geometry->world_box) {
    double w[3];
    if (!Project(corner, w)) return false;
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], w[a]);
      hi[a] = std::max(hi[a], w[a]);
    }
  }
  // No element when the box lies wholly outside the viewport on one side or wholly outside depth
  // 0..1; a partial overlap still counts.
  if (hi[0] < vp[0] || lo[0] > vp[0] + vp[2] || hi[1] < vp[1] || lo[1] > vp[1] + vp[3] ||
      hi[2] < 0.0 || lo[2] > 1.0) {
    return false;
  }
  for (int a = 0; a < 3; ++a) {
    e->centre[a] = (lo[a] + hi[a]) / 2;
    e->half_extent[a] = (hi[a] - lo[a]) / 2;
  }
  return true;
}

// Makes the object's element at view->elements[element_count]; false when it has none.
// `previous_eye` is the element the object the view looks through had last frame.
bool MakeElement(ViewRecord* view, QVObject* obj, const ViewElement& previous_eye, bool* failed) {
  // Objects of appearance 0 get an element only when HandlerAccess(obj, 5, 1) returns true.
  if (obj->appearance == 0 && !HandlerAccess(obj, 5, 1)) return false;
  // Asking for at least the workspace's object count lets the first growth reserve room for the
  // whole walk.
  if (!GrowElements(view, std::max(view->element_count + 1, qv->object_count))) {
    *failed = true;
    return false;
  }
  ViewElement* e = &view->elements[view->element_count];
  const bool object_view = view->state.world.view_type == QV_VIEW_OBJECT;
  if (object_view && IsActive(obj)) {
    // The view looks through this object: it keeps the element it had.
    *e = previous_eye;
    e->index = view->element_count;
  } else {
    // A rejected object's slot is not counted, so the next object overwrites it.
    ViewElement fresh{};
    if (!ComputeElement(obj, &fresh)) return false;
    *e = fresh;
    e->index = view->element_count;
  }
  // The entry links the element to its list item; DrawWorldHierarchy matches it against the active
  // entry on the next frame.
  e->entry = obj->list_item;
  ++view->element_count;
  return true;
}

}  // namespace

QVObject* ActiveWorldObject() {
  if (!qv || !qv->object_list.active_item) return nullptr;
  return qv->object_list.active_item->object;
}

// Code in this file reads world_box only for objects that pass this test.
bool HasBoundingBox(const QVObject* obj) {
  return obj->geometry && obj->geometry->point_count > 0;
}

void DrawObjectBox(QVObject* obj) {
  // A nonzero CallHandler(nullptr, obj, 4, 0x100) stops all drawing here, marker included.
  if (CallHandler(nullptr, obj, 4, 0x100)) return;
  BoxColour(obj);
  if (HasBoundingBox(obj)) BoxEdges(obj->geometry->world_box);
  DrawMarker(obj);
}

void DrawObjectByAppearance(QVObject* obj) {
  // Appearance 1 goes to DrawObjectBox, which asks the handler itself, so the handler is asked
  // once on each path; 0 and codes above 7 draw nothing.
  if (obj->appearance == 1) {
    DrawObjectBox(obj);
    return;
  }
  if (obj->appearance == 0 || CallHandler(nullptr, obj, 4, 0x100)) return;
  switch (obj->appearance) {
    case 2:
      DrawPoints(obj);
      break;
    case 3:
      DrawEdges(obj);
      break;
    case 4:
      DrawShaded(obj, Shading::kFlat);
      break;
    case 5:
      DrawShaded(obj, Shading::kSmooth);
      break;
    case 6:
      DrawShaded(obj, Shading::kValue);
      break;
    case 7:
      DrawParentLine(obj);
      break;
    default:
      break;
  }
}

bool DrawWorldHierarchy(ViewRecord* view) {
  ViewElement previous_eye{};
  const QVListItem* active_entry = qv->object_list.active_item;
  // The active entry's element must be saved before element_count is reset, because MakeElement
  // overwrites the array from slot 0; with no match, previous_eye stays zeroed.
  for (int32_t i = 0; i < view->element_count && view->elements; ++i) {
    if (view->elements[i].entry == active_entry) previous_eye = view->elements[i];
  }
  view->element_count = 0;
  bool failed = false;
  for (QVObject* obj = qv->root; obj;) {
    const bool made = MakeElement(view, obj, previous_eye, &failed);
    // An out-of-memory failure ends the walk at once; objects that got no element are not drawn.
    if (failed) return false;
    if (made) DrawObjectByAppearance(obj);
    obj = NextInHierarchy(obj, true);
  }
  return true;
}

void DrawWorldBoxesOnly() {
  // No elements are made, so picking keeps using those of the last full draw.
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true)) {
    if (obj->appearance != 0) DrawObjectBox(obj);
  }
}

void FlushMarkers() {
  if (worldView.markers.empty()) return;
  const int32_t* vp = worldView.viewport;
  // The push restores the enables, the texture binding and environment, and the alpha test
  // afterwards; both matrices are pushed and popped as well.
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT);
  for (GLenum cap : {GL_LIGHTING, GL_CULL_FACE, GL_COLOR_MATERIAL, GL_POLYGON_STIPPLE, GL_FOG}) {
    glDisable(cap);
  }
  BindMarkerTexture();
  glEnable(GL_TEXTURE_2D);
  // GL_MODULATE with an alpha-only texture keeps each quad's colour and only multiplies its alpha.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_NOTEQUAL, 0);  // the texture's alpha is 0 off the asterisk, 1 on it
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Window coordinates, with z the window depth itself.
  glOrtho(vp[0], vp[0] + vp[2], vp[1], vp[1] + vp[3], 0, -1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_QUADS);
  for (const PendingMarker& m : worldView.markers) {
    glColor3f(m.r, m.g, m.b);
    // The 8 x 8 quad lands on whole pixels: x 100.2 gives left = floor(96.7) = 96, covering 96 to
    // 104.
    const double left = std::floor(m.x - 3.5), bottom = std::floor(m.y - 3.5);
    glTexCoord2f(0, 0);
    glVertex3d(left, bottom, m.z);
    glTexCoord2f(0, 1);
    glVertex3d(left, bottom + 8, m.z);
    glTexCoord2f(1, 1);
    glVertex3d(left + 8, bottom + 8, m.z);
    glTexCoord2f(1, 0);
    glVertex3d(left + 8, bottom, m.z);
  }
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
  worldView.markers.clear();
}

void DrawActiveBoxDotted(QVObject* obj) {
  if (!HasBoundingBox(obj)) return;
  glEnable(GL_LINE_STIPPLE);
  // 0x8888 lights one pixel in four; the stipple is disabled again so later lines stay solid.
  glLineStipple(1, 0x8888);
  BoxColour(obj);
  BoxEdges(obj->geometry->world_box);
  glDisable(GL_LINE_STIPPLE);
}

namespace {

void PathColour(double t) {
  // Frames after iOut get one tint, frames before iIn another, and frames from iIn to iOut grey.
  if (t > iOut) {
    glColor3d(0.79, 0.55, 0.52);
  } else if (t < iIn) {
    glColor3d(0.44, 0.78, 0.44);
  } else {
    glColor3d(0.62, 0.62, 0.62);
  }
}

void DrawMotionPath(QVObject* obj, bool active) {
  // Nothing is drawn when CallHandler or NotifyModesEx with (4, 0x1000) returns nonzero.
  if (CallHandler(nullptr, obj, 4, 0x1000) || NotifyModesEx(nullptr, obj, 4, 0x1000)) return;
  const QVMotion& m = obj->motion;
  if (!m.keys || m.key_count < 1) return;
  const double first = m.keys[0].time;
  const double last = m.keys[m.key_count - 1].time;
  // Non-finite key times or a span over a million frames skip the path, which bounds the per-frame
  // loop.
  if (!std::isfinite(first) || !std::isfinite(last) || last - first > 1e6) return;
  glBegin(GL_LINE_STRIP);
  // Samples whole frames from the first at or after the first key up to the last key: keys at 2.5
  // and 6 give t = 3, 4, 5, 6.
  for (double t = std::ceil(first); t <= last; t += 1.0) {
    double p[3];
    GetWorldPosTime(obj, t, p);
    PathColour(t);
    glVertex3dv(p);
  }
  glEnd();
  if (!active) return;
  // Key points are drawn with depth testing off so they show through geometry.
  glDisable(GL_DEPTH_TEST);
  glBegin(GL_POINTS);
  for (int32_t k = 0; k < m.key_count; ++k) {
    double p[3];
    GetWorldPosTime(obj, m.keys[k].time, p);
    k == m.active_key ? glColor3d(1, 1, 0.35) : glColor3d(1, 1, 1);
    glVertex3dv(p);
    // The key's hot spot sits on its marker, where a press picks the key.
    double w[3];
    // Project gives window coordinates including the viewport origin, the space these hot spots
    // are kept in.
    if (m.keys[k].key_hotspot && Project(p, w)) {
      m.keys[k].key_hotspot->centre_x = w[0];
      m.keys[k].key_hotspot->centre_y = w[1];
      m.keys[k].key_hotspot->centre_z = w[2];
    }
  }
  glEnd();
  glEnable(GL_DEPTH_TEST);
}

}  // namespace

void DrawMotionPaths() {
  // The active object's path comes first with its keys; other selected objects get theirs without
  // keys, and the active one is not drawn twice.
  QVObject* active = ActiveWorldObject();
  if (active) DrawMotionPath(active, true);
  for (QVListItem* e = sSelected_Objects.next; e; e = e->next) {
    if (e->object && e->object != active) DrawMotionPath(e->object, false);
  }
}
