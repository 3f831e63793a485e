/*
 * Sets up the projection and viewing matrices for each world-view kind on the current OpenGL
 * matrix stack, then draws that kind's grid. ApplyWorldProjection picks a helper by view_type. The
 * camera view looks through the scene camera and the object view through the active object; both
 * end in ApplyCameraTransform, which flips z, applies the eye's rotation, the view's offset and
 * the negated eye position. The perspective view orbits a centre point. The front, top and left
 * views share one orthographic set-up. ApplyCameraView may store the scene's active camera in the
 * global objCamera.
 */
#include "views/world_projection.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>

#include "anim/transform.h"
#include "core/globals.h"
#include "views/world_grid.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNear = 0.25;
constexpr double kCameraNear = 0.35;
constexpr double kFar = 900000.0;

// Width over height of the viewport, e.g. 800x600 gives 1.333; a zero or negative height gives
// 1.0, so gluPerspective never gets a division by zero.
double Aspect(const ViewRecord* view) {
  return view->viewport_height > 0
             ? static_cast<double>(view->viewport_width) / view->viewport_height
             : 1.0;
}

// Fills all sixteen entries of a 4x4 matrix, with 1.0 on the diagonal and 0.0 elsewhere.
void SetIdentity3(QVMatrix m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

void ApplyCameraView(ViewRecord* view) {
  // A missing objCamera is taken from the scene's active camera and kept in the global, so later
  // frames reuse it; with neither, no matrix is set and ApplyWorldProjection reports false.
  if (!objCamera && qv) objCamera = qv->active_camera;
  if (!objCamera) return;
  const double zoom = CameraZoom(objCamera);
  gluPerspective(ZoomAngle(zoom), Aspect(view), kCameraNear, kFar);
  ApplyCameraTransform(view, objCamera, nullptr, view->state.world.camera_rotation);
}

QVObject* ActiveObject() {
  if (!qv || !qv->object_list.active_item) return nullptr;
  return qv->object_list.active_item->object;
}

// Looks from the active object, or from the origin when none is active, with the view's own zoom
// and rotation offset; object_eye receives the eye's position.
void ApplyObjectView(ViewRecord* view) {
  ViewWorldState& w = view->state.world;
  gluPerspective(ZoomAngle(w.object_zoom), Aspect(view), kNear, kFar);
  ApplyCameraTransform(view, ActiveObject(), w.object_eye, w.object_rotation);
}

void ApplyPerspView(ViewRecord* view) {
  ViewWorldState& w = view->state.world;
  gluPerspective(ZoomAngle(w.persp_zoom), Aspect(view), kNear, kFar);
  // Flips to the world's z-forward convention, then pulls the eye back ten grid units: for
  // grid_unit 1.0 the orbit centre sits 10 units in front of the eye.
  glScalef(1, 1, -1);
  glTranslated(0, 0, w.grid_unit * 10);
  // Bank, pitch and heading are undone in reverse order so the scene turns against the viewer's
  // orientation; the final move by persp_centre, which CentreViewOn sets to an object's negated
  // position, puts that point at the orbit centre.
  glRotated(-w.persp_bank, 0, 0, 1);
  glRotated(-w.persp_pitch, 1, 0, 0);
  glRotated(-w.persp_heading, 0, 1, 0);
  glTranslated(w.persp_centre[0], w.persp_centre[1], w.persp_centre[2]);
  DrawPerspectiveGrid(view);
}

void ApplyOrthoView(ViewRecord* view) {
  ViewWorldState& w = view->state.world;
  const double width = view->viewport_width;
  const double height = view->viewport_height;
  // flip_mask keeps one bit per view type, 1 << view_type; a set bit shows the view from the
  // opposite side.
  const bool flipped = (w.flip_mask & (1 << w.view_type)) != 0;
  // Units are viewport pixels with the origin at the lower left; the translation then puts the
  // world origin at the viewport centre, halfway into the depth range.
  glOrtho(0, width, 0, height, 0.35, dWorld_Depth);
  glTranslated(width / 2, height / 2, -dWorld_Depth / 2);
  glScalef(1, 1, -1);
  switch (w.view_type) {
    case QV_VIEW_FRONT:
      if (flipped) glRotated(-180, 0, 1, 0);
      break;
    case QV_VIEW_TOP:
      if (flipped) glRotated(180, 0, 1, 0);
      glRotated(-90, 1, 0, 0);
      break;
    default:
      // The remaining kind, the left view, turns the world 90 degrees about y, or -90 when
      // flipped.
      glRotated(flipped ? -90 : 90, 0, 1, 0);
      break;
  }
  // ortho_scale is pixels per world unit, so the default 200 draws one unit as 200 pixels;
  // ortho_pan comes after the scaling and so is in world units.
  const double s = w.ortho_scale;
  glScaled(s, s, s);
  glTranslated(w.ortho_pan[0], w.ortho_pan[1], w.ortho_pan[2]);
  DrawOrthoGrid(view);
}

}  // namespace

// 2·atan(1/zoom) in degrees: zoom 4 gives about 28.1 degrees and zoom 1 gives 90.
double ZoomAngle(double zoom) {
  return (360.0 / kPi) * std::atan(1.0 / zoom);
}

double AdaptOrthoSpacing(double spacing, double scale) {
  // p is the spacing in pixels; a zero, negative, infinite or NaN p, or a non-positive scale,
  // leaves the spacing unchanged.
  double p = spacing * scale;
  if (!(p > 0.0) || !std::isfinite(p) || !(scale > 0.0)) return spacing;
  // Above 150 pixels, whole multiples of 150 are taken off and 150 added back: p = 400 gives n = 2
  // and 250. Below 100, p is multiplied by floor(100/p) and 100 is added: p = 30 gives 3·30 + 100
  // = 190. Dividing by scale turns the result back into world units.
  if (p > 150.0) {
    const double n = std::floor(p / 150.0);
    p = p - n * 150.0 + 150.0;
  } else if (p < 100.0) {
    const double n = std::floor(100.0 / p);
    p = n * p + 100.0;
  }
  return p / scale;
}

double CameraZoom(QVObject* camera) {
  // The lens is the camera's three motion channels from index 6. A zero in any of them is replaced
  // by 1.0 in place, and then both world matrices are set to identity.
  double* lens = &camera->motion.current[6];
  bool reset = false;
  for (int i = 0; i < 3; ++i) {
    if (lens[i] == 0.0) {
      lens[i] = 1.0;
      reset = true;
    }
  }
  if (reset) {
    SetIdentity3(camera->motion.world_matrix);
    SetIdentity3(camera->motion.filtered_world_matrix);
  }
  return lens[0];
}

void ApplyCameraTransform(ViewRecord* view, QVObject* eye, double* position, const double* offset) {
  // The world is left-handed (z forward); OpenGL looks along -z.
  glScalef(1, 1, -1);
  double pos[3] = {0, 0, 0};
  if (eye) {
    QVMatrix m;
    GetFilteredWorldMatrix(eye, m);
    // The inverse of a rotation is its transpose; rows of `m` are the eye's axes.
    double gl[16] = {};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) gl[c * 4 + r] = m[r][c];
    gl[15] = 1.0;
    glMultMatrixd(gl);
    GetWorldPos(eye, pos);
    if (position) std::memcpy(position, pos, sizeof pos);
  }
  // The rotation offset is skipped only for the camera view outside iLayout_Scene, so there the
  // scene camera's own orientation is shown unaltered.
  if (view->state.world.view_type != QV_VIEW_CAMERA || iLayout_Scene) {
    glRotated(-offset[2], 0, 0, 1);
    glRotated(-offset[1], 1, 0, 0);
    glRotated(-offset[0], 0, 1, 0);
  }
  // Moving the world by the negated eye position puts the eye at the origin; with no eye, pos
  // stays zero and only the rotations apply.
  glTranslated(-pos[0], -pos[1], -pos[2]);
  DrawPerspectiveGrid(view);
}

bool ApplyWorldProjection(ViewRecord* view) {
  switch (view->state.world.view_type) {
    case QV_VIEW_CAMERA:
      ApplyCameraView(view);
      // True only when a camera was found; DrawWorldView then shows just the cleared view for a
      // camera view with no camera.
      return objCamera != nullptr;
    case QV_VIEW_OBJECT:
      ApplyObjectView(view);
      return true;
    case QV_VIEW_PERSP:
      ApplyPerspView(view);
      return true;
    case QV_VIEW_FRONT:
    case QV_VIEW_TOP:
    case QV_VIEW_LEFT:
      ApplyOrthoView(view);
      return true;
    default:
      return false;
  }
}
