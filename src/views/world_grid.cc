/*
 * Draws the reference grids of the world view: a ground grid for the perspective view and a grid
 * that fills the screen for the orthographic views. The perspective grid is compiled once into
 * display list kPerspectiveGridList and replayed until worldView.grid_list_valid is cleared; its
 * axis labels are drawn on every call. The ortho grid is rebuilt every frame from the world range
 * found by unprojecting two viewport corners. Both grids colour their lines through SetGridColour.
 */
#include "views/world_grid.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "views/glyphs.h"
#include "views/world_projection.h"
#include "views/world_view.h"

namespace {

// Line colours shared by both grids. `negative`: the line lies on the negative side.
void SetGridColour(bool centre, bool major, bool negative, bool second_family) {
  // The centre line takes precedence over the major and negative cases, so the zero line is always
  // black.
  if (centre) {
    glColor3d(0, 0, 0);
  } else if (major) {
    if (negative) {
      second_family ? glColor3d(0.45, 0.2, 0.25) : glColor3d(0.45, 0.25, 0.3);
    } else {
      const double g = second_family ? 0.3 : 0.35;
      glColor3d(g, g, g);
    }
  } else if (negative) {
    glColor3d(0.55, 0.4, 0.45);
  } else {
    glColor3d(0.45, 0.45, 0.45);
  }
}

void CompilePerspectiveGrid(const ViewWorldState& w) {
  const int extent = std::max(w.grid_extent, 1);
  const int subdivisions = std::max(w.grid_subdivisions, 1);
  // Example: extent 2, subdivisions 4 and unit 1 give n 16, d 0.25, half 2 and c 8. Lines run from
  // -2 to 2 in steps of 0.25, every fourth line is major, and index 8 is the centre.
  const long n = 2L * extent * subdivisions;
  const double d = w.grid_unit / subdivisions;
  const double half = n * d / 2;
  const long c = n / 2;
  // Compiling and executing together draws the grid on the frame that builds the list, so no
  // separate glCallList is needed then.
  glNewList(kPerspectiveGridList, GL_COMPILE_AND_EXECUTE);
  glBegin(GL_LINES);
  for (int family = 0; family < 2; ++family) {
    for (long i = 0; i <= n; ++i) {
      SetGridColour(i == c, i % subdivisions == 0, i < c, family == 1);
      const double offset = i * d - half;
      if (family == 0) {
        glVertex3d(-half, offset, 0);
        glVertex3d(half, offset, 0);
      } else {
        glVertex3d(offset, -half, 0);
        glVertex3d(offset, half, 0);
      }
    }
  }
  // The vertical axis: world +Y is -z in the rotated ground plane.
  const double up = 3 * w.grid_unit;
  glColor3d(0.45, 0.45, 0.45);
  glVertex3d(0, 0, 0);
  glVertex3d(0, 0, -up);
  glColor3d(0.55, 0.4, 0.45);
  glVertex3d(0, 0, 0);
  glVertex3d(0, 0, up);
  glEnd();
  glEndList();
}

}  // namespace

void DrawPerspectiveGrid(ViewRecord* view) {
  const ViewWorldState& w = view->state.world;
  glPushMatrix();
  // The 90-degree turn about x maps list y to world z and list z to world -y, which is why the -Y
  // label sits at list z +up.
  glRotated(90, 1, 0, 0);
  if (worldView.grid_list_valid && glIsList(kPerspectiveGridList)) {
    glCallList(kPerspectiveGridList);
  } else {
    CompilePerspectiveGrid(w);
    worldView.grid_list_valid = true;
  }
  // This equals the compiled half-width n * d / 2, so the labels sit at the grid's ends.
  const double half = std::max(w.grid_extent, 1) * w.grid_unit;
  const double up = 3 * w.grid_unit;
  glColor3d(0.6, 0.2, 0.3);
  DrawViewText("-X", -half, 0, 0);
  DrawViewText("-Z", 0, -half, 0);
  DrawViewText("-Y", 0, 0, up);
  glColor3d(0.2, 0.2, 0.2);
  DrawViewText("+X", half, 0, 0);
  DrawViewText("+Z", 0, half, 0);
  DrawViewText("+Y", 0, 0, -up);
  glPopMatrix();
}

void DrawOrthoGrid(ViewRecord* view) {
  ViewWorldState& w = view->state.world;
  // The adapted spacing is stored back into the view; a spacing that is not positive or not finite
  // draws nothing.
  w.ortho_spacing = AdaptOrthoSpacing(w.ortho_spacing, w.ortho_scale);
  const double spacing = w.ortho_spacing;
  if (!(spacing > 0.0) || !std::isfinite(spacing)) return;
  // In-plane axes (a, b) of each kind.
  int a = 0, b = 1;
  // Front uses axes x and y, top uses x and z, and left uses z and y.
  if (w.view_type == QV_VIEW_TOP) b = 2;
  if (w.view_type == QV_VIEW_LEFT) a = 2;
  double mv[16], pr[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  double c0[3], c1[3];
  const double area_height = qv ? qv->world_area.height : view->viewport_height + 34;
  // Unprojecting the window corners at depth 0 gives the world range that is visible; when no
  // workspace record exists, the area height is taken as the viewport height plus 34.
  if (!gluUnProject(0, area_height, 0, mv, pr, vp, &c0[0], &c0[1], &c0[2]) ||
      !gluUnProject(view->viewport_width, view->viewport_y, 0, mv, pr, vp, &c1[0], &c1[1],
                    &c1[2])) {
    return;
  }
  const int subdivisions = std::max(w.grid_subdivisions, 1);
  const double minor = spacing / subdivisions;
  double start[3], end[3];
  long count[3];
  for (int axis : {a, b}) {
    const double lo = std::min(c0[axis], c1[axis]);
    const double hi = std::max(c0[axis], c1[axis]);
    // One extra spacing below and two extra in the count make the lines overrun both edges.
    // Example: spacing 10, range 23 to 57 and subdivisions 5 give k0 1 and k1 5, so start is 10
    // and there are 30 minor steps of 2 ending at 70.
    const double k0 = std::floor(lo / spacing) - 1;
    const double k1 = std::floor(hi / spacing);
    // More than 100000 major steps, as when the view is zoomed far out, draws nothing.
    if (!std::isfinite(k0) || !std::isfinite(k1) || k1 - k0 > 100000) return;
    start[axis] = k0 * spacing;
    count[axis] = (static_cast<long>(k1 - k0) + 2) * subdivisions;
    end[axis] = start[axis] + count[axis] * minor;
  }
  // The grid never hides objects: it is drawn without depth writes.
  glDepthMask(GL_FALSE);
  glBegin(GL_LINES);
  for (int family = 0; family < 2; ++family) {
    const int along = family == 0 ? a : b;  // lines run along this axis
    const int across = family == 0 ? b : a;
    // Working in absolute minor indexes makes the major test hold for negative coordinates too,
    // since -10 % 5 is 0 in C++.
    const long first = std::lround(start[across] / minor);
    for (long i = 0; i <= count[across]; ++i) {
      const long index = first + i;
      const double coord = index * minor;
      const bool major = index % subdivisions == 0;
      // The 1e-7 tolerance lets a coordinate that rounds to nearly zero still be drawn as the
      // centre line.
      SetGridColour(std::fabs(coord) < 1e-7, major, coord < 0, false);
      double p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
      p[across] = q[across] = coord;
      p[along] = start[along];
      q[along] = end[along];
      glVertex3dv(p);
      glVertex3dv(q);
    }
  }
  glEnd();
  glDepthMask(GL_TRUE);
}
