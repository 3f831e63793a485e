/*
 * Runs the world view's set-up, its GL initialisation and its repaint, with worldView as the state
 * shared between them. SetupWorldView applies the session's view-reset choice, sizes the pixel
 * buffers and clears view->initialised, so the next DrawWorldView first calls InitWorldView to
 * rebuild lights, GL state and display lists. DrawWorldView sets viewport and scissor, clears,
 * applies the projection and captures the matrices. It then draws the objects and motion paths,
 * and in window coordinates the controllers and overlay text. At several steps the modules are
 * notified, and a nonzero answer skips that step or ends the frame; every path after the
 * projection ends through EndFrame.
 */
#include "views/world_view.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "anim/transform.h"
#include "core/globals.h"
#include "core/host_services.h"
#include "core/session_state.h"
#include "modules/dispatch.h"
#include "views/glyphs.h"
#include "views/view_clear.h"
#include "views/view_window.h"
#include "views/world_grid.h"
#include "views/world_objects.h"
#include "views/world_overlay.h"
#include "views/world_projection.h"

WorldViewRuntime worldView;

namespace {

// Every notification from this file goes to category 3 with one event bit, and DrawWorldView
// treats a nonzero result as a module taking over that step.
constexpr int32_t kViewCategory = 3;
constexpr int kHostFontPixels = 13;
constexpr int kFixedFontPixels = 12;

// Events of the view category heard while the world view initialises and draws.
enum : uint32_t {
  kEventInit = 0x2,
  kEventSuppressed = 0x4,
  kEventViewport = 0x10000,
  kEventProjection = 0x20000,
  kEventDrawView = 0x40000,
  kEventOverlay = 0x200000,
  kEventObjectsDrawn = 0x400000,
};

int32_t Notify(uint32_t event) {
  return NotifyModes(nullptr, nullptr, kViewCategory, event);
}

// Checks first so a capability that is already on is not enabled a second time.
void EnableOnce(GLenum cap) {
  if (!glIsEnabled(cap)) glEnable(cap);
}

void SetLights() {
  const GLfloat ambient0[] = {0.15f, 0.15f, 0.15f, 1};
  const GLfloat white[] = {1, 1, 1, 1};
  const GLfloat specular[] = {0.75f, 0.75f, 0.75f, 1};
  // With w = 0 both positions are directions, not points: light 0 comes from the upper left in
  // front, and light 1 gives a bluish fill from the opposite side.
  const GLfloat position0[] = {-5000, 10000, 15000, 0};
  const GLfloat diffuse1[] = {0.3f, 0.35f, 0.65f, 1};
  const GLfloat position1[] = {5000, -5000, -15000, 0};
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient0);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glLightfv(GL_LIGHT0, GL_POSITION, position0);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse1);
  glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
  glLightfv(GL_LIGHT1, GL_POSITION, position1);
  const GLfloat mat_specular[] = {0.15f, 0.15f, 0.15f, 1};
  const GLfloat mat_ambient[] = {0.35f, 0.35f, 0.35f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, mat_specular);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, mat_ambient);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1.0f);
  // The diffuse material then follows the current colour, so per-object colours keep the ambient
  // and specular settings above.
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
}

void SetViewportDefaults(ViewRecord* view) {
  view->width_ratio = 1.0;
  view->height_ratio = 0.75;
  const ViewRegion& area = qv->world_area;
  view->viewport_width = static_cast<int32_t>(area.width * view->width_ratio);
  // The bottom 34 pixels of the world area are left out of the viewport: an 800x600 area gives an
  // 800x566 viewport starting at y = 34.
  view->viewport_height = area.height - 34;
  view->viewport_x = 0;
  view->viewport_y = 34;
  // Installs the callbacks that the view window calls through the ViewRecord.
  view->init = InitWorldView;
  view->draw = DrawWorldView;
}

// Sizes the pixel buffers to the viewport; false after the out-of-memory message.
bool SizePixelBuffers(const ViewRecord* view) {
  // Negative sizes count as zero, and an unchanged size with existing buffers needs no allocation.
  const int32_t w = view->viewport_width > 0 ? view->viewport_width : 0;
  const int32_t h = view->viewport_height > 0 ? view->viewport_height : 0;
  if (w == worldView.pixel_width && h == worldView.pixel_height && worldView.pixel_words) {
    return true;
  }
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  // At least one pixel is allocated, so the pointers are non-null even after a zero-area viewport;
  // 800x566 needs 452800 words and 1358400 floats.
  const size_t count = pixels ? pixels : 1;
  auto* words = static_cast<uint32_t*>(std::realloc(worldView.pixel_words, count * 4));
  // Each pointer is replaced only when its realloc succeeded, so a failure keeps the old block
  // owned. pixel_width and pixel_height then stay as they were, so the next call tries again.
  if (words) worldView.pixel_words = words;
  auto* colours =
      static_cast<float*>(std::realloc(worldView.pixel_colours, count * 3 * sizeof(float)));
  if (colours) worldView.pixel_colours = colours;
  if (!words || !colours) {
    ShowOutOfMemory();
    return false;
  }
  worldView.pixel_width = w;
  worldView.pixel_height = h;
  return true;
}

void CaptureMatrices(ViewRecord* view) {
  ViewWorldState& w = view->state.world;
  // Called with the projection just set and the model-view reset to identity; copies go both to
  // the view's own state and to worldView.
  glGetDoublev(GL_MODELVIEW_MATRIX, w.modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, w.projection);
  glGetIntegerv(GL_VIEWPORT, w.viewport);
  std::memcpy(worldView.modelview, w.modelview, sizeof w.modelview);
  std::memcpy(worldView.projection, w.projection, sizeof w.projection);
  std::memcpy(worldView.viewport, w.viewport, sizeof w.viewport);
}

// The Center toggle: the pan of the current kind follows the active object.
void CentreOnActive(ViewRecord* view) {
  QVObject* active = ActiveWorldObject();
  if (!worldView.centre_on_active || !active) return;
  CentreViewOn(view->state.world, active);
}

// Step 9: the objects, or their boxes alone while the separator bar or a drag asks for speed.
bool DrawObjects(ViewRecord* view) {
  if (!qv) return true;
  // A nonzero world-area flag or a pending fast_redraw draws boxes only; fast_redraw is cleared so
  // the repaint after it is a full one.
  const bool fast = qv->world_area.flag != 0 || worldView.fast_redraw;
  // Markers gathered while drawing are flushed after either kind of draw, so the list starts empty
  // each frame.
  worldView.markers.clear();
  if (fast) {
    DrawWorldBoxesOnly();
    FlushMarkers();
    worldView.fast_redraw = false;
    return true;
  }
  QVObject* active = ActiveWorldObject();
  if (qv->root && active) {
    const bool drawn = DrawWorldHierarchy(view);
    FlushMarkers();
    // A failed hierarchy draw ends the frame without the dotted box or anything drawn after the
    // objects.
    if (!drawn) return false;
    // The active object gets a dotted box when its appearance is not 1 and HandlerAccess returns
    // false for it.
    if (active->appearance != 1 && !HandlerAccess(active, 4, 0x100)) DrawActiveBoxDotted(active);
  } else {
    view->element_count = 0;  // nothing drawn: nothing to pick
  }
  return true;
}

void WindowCoordinates(const ViewRecord* view) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit per pixel with z from 1 to 1000, and the -500 shift places depth 0 mid-range. Turning
  // depth writes off and using GL_ALWAYS lets overlays draw over the scene regardless of depth.
  glOrtho(0, view->viewport_width, 0, view->viewport_height, 1, 1000);
  glTranslated(0, 0, -500);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_ALWAYS);
}

void EndFrame() {
  // Restores the depth state that WindowCoordinates changed, so the next repaint starts with
  // normal depth testing; glFinish waits until GL has finished drawing.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glFinish();
}

}  // namespace

void CentreViewOn(ViewWorldState& w, QVObject* object) {
  double p[3];
  GetWorldPos(object, p);
  // Each orthographic view pans only the two axes it shows: front x and y, top x and z, left y and
  // z.
  switch (w.view_type) {
    case QV_VIEW_PERSP:
      for (int i = 0; i < 3; ++i) w.persp_centre[i] = -p[i];
      break;
    case QV_VIEW_FRONT:
      w.ortho_pan[0] = -p[0], w.ortho_pan[1] = -p[1];
      break;
    case QV_VIEW_TOP:
      w.ortho_pan[0] = -p[0], w.ortho_pan[2] = -p[2];
      break;
    case QV_VIEW_LEFT:
      w.ortho_pan[1] = -p[1], w.ortho_pan[2] = -p[2];
      break;
    default:
      break;
  }
}

void ResetWorldViewValues(ViewRecord* view) {
  ViewWorldState& w = view->state.world;
  // Zeroing first means every field not set below defaults to zero.
  std::memset(&w, 0, sizeof w);
  w.view_type = QV_VIEW_PERSP;
  w.setup_values[0] = 1;
  w.setup_values[1] = 2;
  w.setup_values[2] = 0;
  w.grid_unit = 1.0;
  w.ortho_spacing = 1.0;
  w.grid_extent = 5;
  w.grid_subdivisions = 6;
  w.ortho_scale = 200.0;
  w.second_scale = 1.0;
  w.object_zoom = 4.0;
  w.persp_heading = -18.0;
  w.persp_pitch = 18.0;
  w.persp_bank = 0.0;
  w.persp_zoom = 4.0;
  w.controller_size = 100.0;
}

int SetupWorldView(ViewRecord* view) {
  if (!qv || !view) return 0;
  // A keep-navigation reset (2) applies only with iLayout_Scene; otherwise it is stored back into
  // the session as a full reset (1), which later set-ups also see.
  if (session.view_reset == 2 && !iLayout_Scene) session.view_reset = 1;
  if (session.view_reset == 2) {
    SetViewportDefaults(view);
  } else if (session.view_reset == 1) {
    SetViewportDefaults(view);
    ResetWorldViewValues(view);
  }
  // A new set-up may come with a new rendering context: init runs again before the next draw.
  view->initialised = 0;
  worldView.grid_list_valid = false;
  // Returns 1 after the out-of-memory message when the buffers cannot be sized, otherwise 0.
  return SizePixelBuffers(view) ? 0 : 1;
}

void InitWorldView(ViewRecord* view) noexcept {
  if (!view) return;
  glMatrixMode(GL_MODELVIEW);  // the lights are placed in the view's own space
  glLoadIdentity();
  SetLights();
  // Clockwise faces count as front faces, and back faces are culled.
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glDepthFunc(GL_LEQUAL);
  glShadeModel(GL_SMOOTH);
  glClearStencil(0);
  glPointSize(1.0f);
  // Pixel rows are read with no padding between them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (GLenum cap :
       {GL_LIGHT0, GL_LIGHT1, GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_COLOR_MATERIAL}) {
    EnableOnce(cap);
  }
  // lwCamera is set only when the host item service and its first function both exist.
  if (hostItemInfo && hostItemInfo->first)
    lwCamera = hostItemInfo->first(HOST_ITEM_CAMERA, nullptr);
  BuildGlyphLists(kFixedFontBase, kFixedFontPixels);
  BuildGlyphLists(kHostFontBase, kHostFontPixels);
  // Text drawn with glCallLists uses the fixed-size glyphs unless a later call changes the base.
  glListBase(kFixedFontBase);
  BuildControllerLists();
  // The perspective grid's display list is rebuilt on its next draw.
  worldView.grid_list_valid = false;
  Notify(kEventInit);
  view->initialised = 1;
  glFlush();
}

void DrawWorldView(ViewRecord* view) noexcept {
  if (!view) return;
  if (!view->initialised) InitWorldView(view);
  // While drawing is suppressed, the modules hear event 0x4 and nothing is drawn.
  if (viewWindow.drawing_suppressed) {
    Notify(kEventSuppressed);
    glFinish();
    return;
  }
  // A nonzero answer lets a module take over the whole repaint before any GL state is touched.
  if (Notify(kEventDrawView)) return;
  // A viewport without area shows nothing (and has no projection).
  if (view->viewport_width <= 0 || view->viewport_height <= 0) return;
  if (!SizePixelBuffers(view)) return;
  // The perspective grid is drawn while the projection is set up, through whatever model-view
  // matrix is current: the previous repaint leaves its window-coordinate one there.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A nonzero answer leaves setting the viewport and scissor to the module.
  if (!Notify(kEventViewport)) {
    glViewport(view->viewport_x, view->viewport_y, view->viewport_width, view->viewport_height);
    glScissor(view->viewport_x, view->viewport_y, view->viewport_width, view->viewport_height);
  }
  glListBase(kFixedFontBase);
  ClearViewArea(0.5f, 0.5f, 0.5f, 0.1f);
  bool projected = true;
  // Skipping the projection leaves identity matrices yet counts as projected, so the objects are
  // still drawn.
  if (!Notify(kEventProjection)) {
    CentreOnActive(view);
    projected = ApplyWorldProjection(view);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  CaptureMatrices(view);
  if (!projected) {  // the camera view without a camera shows the cleared view only
    EndFrame();
    return;
  }
  if (!DrawObjects(view)) {
    EndFrame();
    return;
  }
  if (Notify(kEventObjectsDrawn)) {
    EndFrame();
    return;
  }
  // Motion paths are drawn while the world matrices are still current, before WindowCoordinates
  // replaces them.
  if (iDraw_Curve && qv) DrawMotionPaths();
  WindowCoordinates(view);
  if (iDraw_Controller && qv) DrawControllers(view);
  glViewport(view->viewport_x, view->viewport_y, view->viewport_width, view->viewport_height);
  // The overlay event also passes the active object; a nonzero answer drops the status line, the
  // channel label and the view frame.
  if (NotifyModesEx(nullptr, ActiveWorldObject(), kViewCategory, kEventOverlay)) {
    EndFrame();
    return;
  }
  DrawStatusLine(view);
  DrawChannelModeLabel(view);
  DrawActiveViewFrame(view);
  EndFrame();
}

void ReleaseWorldViewBuffers() {
  std::free(worldView.pixel_words);
  std::free(worldView.pixel_colours);
  worldView.pixel_words = nullptr;
  worldView.pixel_colours = nullptr;
  worldView.pixel_width = worldView.pixel_height = 0;
  // The element storage is forgotten here, not freed.
  worldView.elements = nullptr;
  worldView.element_capacity = 0;
}

double EffectiveFrameRate(double fps, int32_t previous, int32_t current, int32_t in, int32_t out,
                          int32_t play) {
  // 64-bit arithmetic keeps the difference from overflowing, and forward play past the out frame
  // wraps once. For example, fps 30, previous 95, current 5, in 0, out 99 and play 1 give -90 +
  // 100 = 10 frames, so 3 fps; no advance returns fps unchanged.
  int64_t advanced = static_cast<int64_t>(current) - previous;
  const int64_t range = static_cast<int64_t>(out) - in + 1;
  if (play > 0 && advanced < 0) advanced += range;
  if (play < 0 && advanced > 0) advanced -= range;
  if (advanced < 0) advanced = -advanced;
  return advanced == 0 ? fps : fps / static_cast<double>(advanced);
}
