// The world view drawn into an off-screen context: pixels are checked at positions computed
// from the scene (projected points, grid lines), never as whole-image hashes.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "anim/transform.h"
#include "core/globals.h"
#include "core/session_state.h"
#include "model/hierarchy.h"
#include "model/motion.h"
#include "model/objects.h"
#include "model/workspace.h"
#include "tovarin/qvtools.h"
#include "views/gl_fixture.h"
#include "views/glyphs.h"
#include "views/view_window.h"
#include "views/world_grid.h"
#include "views/world_overlay.h"
#include "views/world_projection.h"
#include "views/world_view.h"

namespace {

using views_test::ColourNear;
using views_test::GLContext;
using views_test::Near;
using views_test::PixelAt;

constexpr int kWidth = 640;
constexpr int kHeight = 514;  // the world area; the view is 480 high above the 34-pixel foot
constexpr double kPi = 3.14159265358979323846;

// Events of category 3 heard by the test mode, and the one it answers.
std::vector<uint32_t>* heard = nullptr;
// The one flag ViewNotify answers with 1; SetUp resets it to 0.
uint32_t answered = 0;

// Ignores every category but 3 and records each flag in order into the vector heard points to. It
// returns 1 only for the flag equal to answered; in AModeDrawingTheViewReplacesTheBuiltInDrawing
// that answer makes Draw skip its own drawing.
int32_t ViewNotify(void*, QVObject*, int32_t category, uint32_t flag) {
  if (category != 3) return 0;
  heard->push_back(flag);
  return flag == answered ? 1 : 0;
}

class WorldViewTest : public ::testing::Test {
 protected:
  // Needs a surfaceless EGL context. The world area covers the whole test surface, and view_reset
  // 1 makes SetupWorldView start from its defaults, a perspective view 514 - 34 = 480 high, as
  // SetUpFollowsTheViewResetState checks. Curves and controllers start off, and heard points at
  // this fixture's events.
  void SetUp() override {
    ASSERT_TRUE(gl.ready()) << "no EGL surfaceless context";
    ASSERT_EQ(AllocateWorkspace(), 0);
    qv->world_area.width = kWidth;
    qv->world_area.height = kHeight;
    session.view_reset = 1;
    view = qv->world_area.first_view;
    ASSERT_EQ(SetupWorldView(view), 0);
    iDraw_Curve = 0;
    iDraw_Controller = 0;
    heard = &events;
    answered = 0;
  }
  // Detaches the fixture-owned mode and the active item, frees the view's elements array, then
  // frees the workspace. Releasing the buffers and resetting worldView keeps the grid list's
  // validity from carrying into the next test.
  void TearDown() override {
    if (qv) {
      qv->mode_list.next = nullptr;
      qv->object_list.active_item = nullptr;
      std::free(view->elements);
      view->elements = nullptr;
      FreeWorkspace();
    }
    ReleaseWorldViewBuffers();
    worldView = WorldViewRuntime{};
  }

  QVObject* AddNull(double x, double y, double z, uint8_t appearance) {
    QVObject* obj = CreateSceneObject(QV_TYPE_NULL, "null");
    EXPECT_NE(obj, nullptr);
    return Place(obj, x, y, z, appearance);
  }
  // Shifts the loaded cube's world box and world points by dx along x, to match the position Place
  // gives it.
  QVObject* AddCube(double dx, uint8_t appearance) {
    int32_t loaded = 0;
    QVObject* obj = LoadSceneObject(TOVARIN_TEST_DATA "/cube.obj", "cube", &loaded);
    EXPECT_EQ(loaded, 1);
    for (auto& corner : obj->geometry->world_box) corner[0] += dx;
    for (int32_t i = 0; i < obj->geometry->point_count; ++i)
      obj->geometry->world_points[i][0] += dx;
    return Place(obj, dx, 0, 0, appearance);
  }
  // Inserts the object at top level and raises the workspace count by hand. Drawing differs by
  // appearance: 0 gives no element, 4 and 5 are shaded, and 6 uses per-point values.
  QVObject* Place(QVObject* obj, double x, double y, double z, uint8_t appearance) {
    InsertObject(nullptr, obj);
    ++qv->object_count;
    const double pos[3] = {x, y, z};
    SetPosition(obj, pos, 1, 0);
    obj->appearance = appearance;
    return obj;
  }
  void Activate(QVObject* obj) { qv->object_list.active_item = obj->list_item; }
  // Links the fixture's mode as the only entry after the list head and opens every event mask, so
  // every hook reaches ViewNotify, which filters by category itself.
  void UseMode() {
    mode.notify = ViewNotify;
    for (uint32_t& m : mode.event_masks) m = 0xFFFFFFFFu;
    qv->mode_list.next = &mode;
    mode.prev = &qv->mode_list;
  }
  // Calls the hook SetupWorldView installed and checks for GL errors after each frame.
  void Draw() {
    view->draw(view);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  // A world point in window pixels through the matrices the view captured.
  std::pair<int, int> Projected(const double p[3]) {
    const ViewWorldState& w = view->state.world;
    double x, y, z;
    EXPECT_TRUE(gluProject(p[0], p[1], p[2], w.modelview, w.projection, w.viewport, &x, &y, &z));
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
  }
  // Writes the framebuffer as a PNG named after the test, only when TOVARIN_VIEW_PNG_DIR is set;
  // results do not depend on it.
  void Look() {
    if (const char* dir = std::getenv("TOVARIN_VIEW_PNG_DIR")) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      views_test::WritePng(std::string(dir) + "/" + info->name() + ".png", kWidth, kHeight);
    }
  }

  GLContext gl{kWidth, kHeight};
  ViewRecord* view = nullptr;
  QVMode mode{};
  std::vector<uint32_t> events;
};

// One feedback line segment: window x and y of both ends and the colour of the first vertex.
struct FeedbackLine {
  float x0, y0, x1, y1;
  float r, g, b;
};

// The lines of display list 799 as OpenGL hands them back in feedback mode, in a projection
// that shows the whole grid (the list holds the grid in its own xy plane).
std::vector<FeedbackLine> GridListLines() {
  // Feedback reports window coordinates: -10..10 across 400 pixels maps world 0 to pixel 200 and
  // each unit to 20 pixels.
  glViewport(0, 0, 400, 400);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-10, 10, -10, 10, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  std::vector<GLfloat> buffer(1 << 16);
  // GL_3D_COLOR in RGBA mode gives each vertex 7 floats, x, y, z and r, g, b, a, hence b = a + 7
  // and 1 + 14 floats per line token.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  glCallList(kPerspectiveGridList);
  // Returning to render mode yields the number of floats written.
  const GLint size = glRenderMode(GL_RENDER);
  std::vector<FeedbackLine> lines;
  for (GLint i = 0; i < size;) {
    const auto token = static_cast<GLint>(buffer[i]);
    if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      const GLfloat* a = &buffer[i + 1];
      const GLfloat* b = a + 7;
      lines.push_back({a[0], a[1], b[0], b[1], a[3], a[4], a[5]});
      i += 1 + 14;
    } else {
      // Any other token has a different length, so parsing cannot continue past it.
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
  }
  return lines;
}

// A line counts as horizontal or vertical when its ends agree within 0.01 pixels on one axis and
// differ by over a pixel on the other. Exactly two lines are pure black, both at 200, where the
// origin lands.
TEST_F(WorldViewTest, PerspectiveGridHas61LinesEachWayAndTheOriginLinesAreBlack) {
  Draw();
  Look();
  const double origin[3] = {0, 0, 0};
  const auto [ox, oy] = Projected(origin);
  EXPECT_TRUE(ColourNear(ox, oy, 1, 0, 0, 0)) << "origin at " << ox << "," << oy;

  int first = 0, second = 0, black = 0;
  for (const FeedbackLine& l : GridListLines()) {
    const bool horizontal = std::fabs(l.y0 - l.y1) < 0.01f && std::fabs(l.x0 - l.x1) > 1;
    const bool vertical = std::fabs(l.x0 - l.x1) < 0.01f && std::fabs(l.y0 - l.y1) > 1;
    first += horizontal;
    second += vertical;
    if ((horizontal || vertical) && l.r == 0 && l.g == 0 && l.b == 0) {
      ++black;
      // Through the centre of the 400-pixel feedback viewport.
      EXPECT_NEAR(horizontal ? l.y0 : l.x0, 200.0f, 0.01f);
    }
  }
  EXPECT_EQ(first, 61);
  EXPECT_EQ(second, 61);
  EXPECT_EQ(black, 2);
}

// A repaint sets every matrix it relies on: whatever the drawing before it left current (the
// view window's other pane, its separator bar) must not move the grid.
TEST_F(WorldViewTest, TheGridStaysInPlaceWhateverMatricesWereLeftCurrent) {
  // Leaves a translated modelview and each matrix mode current in turn. The origin must still land
  // on black, so Draw has to select and load its own matrices.
  for (int matrix_mode : {GL_MODELVIEW, GL_PROJECTION}) {
    SCOPED_TRACE(matrix_mode);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0.3, 0.2, 0.0);
    glMatrixMode(matrix_mode);
    Draw();
    const double origin[3] = {0, 0, 0};
    const auto [ox, oy] = Projected(origin);
    EXPECT_TRUE(ColourNear(ox, oy, 1, 0, 0, 0)) << "origin at " << ox << "," << oy;
  }
}

TEST_F(WorldViewTest, GridListIsCompiledOnceAndRebuiltWhenInvalidated) {
  Draw();
  ASSERT_TRUE(glIsList(kPerspectiveGridList));
  // grid_extent is read only when the list is compiled: 61 lines each way plus 2 remain until
  // grid_list_valid is cleared, then extent 1 gives 13 each way plus 2.
  view->state.world.grid_extent = 1;  // not seen until the grid is invalidated
  Draw();
  EXPECT_EQ(GridListLines().size(), 61u * 2 + 2);
  worldView.grid_list_valid = false;
  Draw();
  EXPECT_EQ(GridListLines().size(), 13u * 2 + 2);
}

TEST_F(WorldViewTest, ZoomGivesTheFieldOfView) {
  ViewWorldState& w = view->state.world;
  w.persp_heading = w.persp_pitch = w.persp_bank = 0;
  const std::pair<double, double> cases[] = {{1.0, 90.0}, {4.0, 28.0725}};
  for (const auto& [zoom, degrees] : cases) {
    w.persp_zoom = zoom;
    Draw();
    // projection[5] is cot(fov / 2), so fov = 2 atan(1 / p5). Zoom 1 gives 90 degrees, and zoom 4
    // gives 2 atan(1/4) = 28.0725, so p5 equals the zoom.
    const double fov = 2 * std::atan(1 / w.projection[5]) * 180 / kPi;
    EXPECT_NEAR(fov, degrees, 0.001) << "zoom " << zoom;
    // projection[0] times 640 / 480 equals p5, so the aspect uses the viewport height without the
    // 34-pixel foot.
    EXPECT_NEAR(w.projection[0] * kWidth / (kHeight - 34.0), w.projection[5], 1e-9);
  }
}

TEST(OrthoSpacing, AdaptsToBetween100And170Pixels) {
  const struct {
    double pixels, expected;
  } cases[] = {{320, 170}, {30, 190},  {120, 120}, {150, 150},
               {100, 100}, {151, 151}, {99, 199},  {49, 198}};
  for (const auto& c : cases) {
    // The table is in pixels: each value becomes a spacing at scale 200 and the result is scaled
    // back. 100 to 170 stays, 320 becomes 170, and smaller values come out as listed.
    EXPECT_DOUBLE_EQ(AdaptOrthoSpacing(c.pixels / 200.0, 200.0) * 200.0, c.expected) << c.pixels;
  }
  // Scale 0 leaves the spacing unchanged, and spacing 0 stays 0.
  EXPECT_EQ(AdaptOrthoSpacing(1.0, 0.0), 1.0);
  EXPECT_EQ(AdaptOrthoSpacing(0.0, 200.0), 0.0);
}

TEST_F(WorldViewTest, OrthographicGridAdaptsAndCrossesBlackAtTheOrigin) {
  ViewWorldState& w = view->state.world;
  for (int type : {QV_VIEW_FRONT, QV_VIEW_TOP, QV_VIEW_LEFT}) {
    w.view_type = type;
    // Spacing 1.6 at scale 200 is 320 pixels and must be adapted to 170.
    w.ortho_spacing = 1.6;  // 320 pixels at the default scale 200
    Draw();
    EXPECT_NEAR(w.ortho_spacing * w.ortho_scale, 170.0, 1e-9);
    const double origin[3] = {0, 0, 0};
    const auto [ox, oy] = Projected(origin);
    EXPECT_EQ(ox, kWidth / 2);
    EXPECT_TRUE(ColourNear(ox, oy, 1, 0, 0, 0)) << "view type " << type;
    // A major line one spacing to the right of the origin (positive side: grey 0.35).
    EXPECT_TRUE(ColourNear(ox + 170, oy + 40, 1, 0.35, 0.35, 0.35)) << "view type " << type;
    // Checked 40 pixels above the origin row to stay off the horizontal axis line; the negative
    // side is a reddish grey.
    EXPECT_TRUE(ColourNear(ox - 170, oy + 40, 1, 0.45, 0.25, 0.3)) << "view type " << type;
  }
}

TEST_F(WorldViewTest, BoundingBoxInActiveAndInactiveColourAtProjectedCorners) {
  // Front view at 100 pixels per unit; the active cube's box is pale yellow and the other's light
  // grey.
  QVObject* active = AddCube(-1.5, 1);
  QVObject* other = AddCube(1.5, 1);
  Activate(active);
  view->state.world.view_type = QV_VIEW_FRONT;
  view->state.world.ortho_scale = 100;
  Draw();
  Look();
  struct Case {
    QVObject* obj;
    double r, g, b;
  };
  for (const Case& c : {Case{active, 1, 1, 0.8}, Case{other, 0.8, 0.8, 0.8}}) {
    // Corners 1 and 3 (max x; min y and max y) on the near face.
    const double* lo = c.obj->geometry->world_box[1];
    const double* hi = c.obj->geometry->world_box[3];
    for (const double* corner : {lo, hi}) {
      const auto [x, y] = Projected(corner);
      EXPECT_TRUE(ColourNear(x, y, 1, c.r, c.g, c.b)) << x << "," << y;
    }
    // The midpoint of corners 1 and 3 lies on the box's vertical edge.
    const double mid[3] = {lo[0], (lo[1] + hi[1]) / 2, lo[2]};
    const auto [mx, my] = Projected(mid);
    EXPECT_TRUE(ColourNear(mx, my, 1, c.r, c.g, c.b));
  }
  // The asterisk marker at each object's position: its middle row is 7 pixels wide.
  const ViewWorldState& w = view->state.world;
  for (const Case& c : {Case{active, 1, 0.6, 0.9}, Case{other, 0.9, 0.9, 0.9}}) {
    double p[3], s[3];
    GetWorldPos(c.obj, p);
    ASSERT_TRUE(
        gluProject(p[0], p[1], p[2], w.modelview, w.projection, w.viewport, &s[0], &s[1], &s[2]));
    // The marker is 7 pixels centred on the projection, so floor(s - 3.5) is its first column and
    // row, and bottom + 3 is its middle row. The pixel at left + 7 must differ, so the middle row
    // is exactly 7 long.
    const int left = static_cast<int>(std::floor(s[0] - 3.5));
    const int bottom = static_cast<int>(std::floor(s[1] - 3.5));
    for (int x = left; x < left + 7; ++x) {
      EXPECT_TRUE(Near(PixelAt(x, bottom + 3), c.r, c.g, c.b)) << x;
    }
    EXPECT_FALSE(Near(PixelAt(left + 7, bottom + 3), c.r, c.g, c.b));
  }
  ASSERT_EQ(view->element_count, 2);
  EXPECT_EQ(view->elements[0].entry, active->list_item);
  EXPECT_EQ(view->elements[1].entry, other->list_item);
  EXPECT_NEAR(view->elements[0].half_extent[0], 100.0, 1e-6);  // 2 units at 100 pixels each
}

// The cube at x = 1000 projects off screen, so only the two visible nulls get elements, indexed 0
// and 1 in insertion order. Each is centred on its exact projected point, window depth included,
// with a half extent of 6 pixels.
TEST_F(WorldViewTest, ElementsFollowProjectionAndOffScreenObjectsGetNone) {
  QVObject* near = AddNull(0.5, 0.25, -0.5, 1);
  QVObject* far_box = AddCube(1000.0, 1);
  QVObject* hidden = AddNull(1, 1, 1, 0);  // appearance 0 without a handler: no element
  QVObject* second = AddNull(-1, 0.5, 1, 2);
  Activate(near);
  Draw();
  ASSERT_EQ(view->element_count, 2);
  const QVObject* expected[] = {near, second};
  const ViewWorldState& w = view->state.world;
  for (int i = 0; i < 2; ++i) {
    const ViewElement& e = view->elements[i];
    EXPECT_EQ(e.entry, expected[i]->list_item);
    EXPECT_EQ(e.index, i);
    double p[3], s[3];
    GetWorldPos(const_cast<QVObject*>(expected[i]), p);
    ASSERT_TRUE(
        gluProject(p[0], p[1], p[2], w.modelview, w.projection, w.viewport, &s[0], &s[1], &s[2]));
    for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(e.centre[a], s[a]);
    EXPECT_EQ(e.half_extent[0], 6.0);
  }
  (void)far_box;
  (void)hidden;
}

TEST_F(WorldViewTest, TextLeftOfTheViewportShowsItsLongestVisibleTail) {
  Draw();
  // A window-pixel ortho over the whole surface, cleared to black with white text, so only the
  // text is lit.
  auto window = [] {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3d(1, 1, 1);
  };
  auto row = [] {
    std::vector<unsigned char> px(200 * 20 * 3);
    // A 200 by 20 strip from row 5, around the text drawn at y = 10.
    glReadPixels(0, 5, 200, 20, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
  };
  const int advance = TextWidth("M");
  ASSERT_GT(advance, 0);
  // "ABCDEFGH" from x = -2.5 advances: the first tail that starts inside is "DEFGH".
  const double x = -2.5 * advance - 0.5;
  window();
  DrawViewText("ABCDEFGH", x, 10, 0);
  const auto tail = row();
  window();
  DrawViewText("DEFGH", x + TextWidth("ABCDEFGH") - TextWidth("DEFGH"), 10, 0);
  const auto direct = row();
  EXPECT_EQ(tail, direct);
  int lit = 0;
  for (unsigned char v : tail) lit += v > 0;
  EXPECT_GT(lit, 0);

  const std::vector<unsigned char> blank(200 * 20 * 3, 0);
  window();
  DrawViewText("AB", -advance * 0.5, 10, 0);  // too short for a tail
  EXPECT_EQ(row(), blank);
  window();
  DrawViewText("ABC", -advance * 3.5, 10, 0);  // even the last character starts outside
  EXPECT_EQ(row(), blank);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WorldViewTest, AModeDrawingTheViewReplacesTheBuiltInDrawing) {
  AddNull(0, 0, 0, 1);
  Activate(qv->root);
  Draw();  // initialised, one element
  ASSERT_EQ(view->element_count, 1);
  UseMode();
  // 0x40000 is the second flag heard in HooksAreHeardInOrder. Answering it leaves the red clear at
  // the centre and no elements, and no later category-3 flag is sent.
  answered = 0x40000;
  view->element_count = 0;
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw();
  EXPECT_TRUE(Near(PixelAt(kWidth / 2, kHeight / 2), 1, 0, 0)) << "the view was cleared";
  EXPECT_EQ(view->element_count, 0);
  EXPECT_EQ(events, std::vector<uint32_t>{0x40000});
}

TEST_F(WorldViewTest, SuppressedDrawingOnlyNotifiesEvent4) {
  Draw();
  UseMode();
  // With drawing suppressed, only 0x4 is heard and the red clear stays.
  viewWindow.drawing_suppressed = 1;
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw();
  EXPECT_EQ(events, std::vector<uint32_t>{0x4});
  EXPECT_TRUE(Near(PixelAt(kWidth / 2, kHeight / 2), 1, 0, 0));
}

TEST_F(WorldViewTest, HooksAreHeardInOrder) {
  UseMode();
  AddNull(0, 0, 0, 1);
  Activate(qv->root);
  Draw();
  const std::vector<uint32_t> expected = {0x2, 0x40000, 0x10000, 0x20000, 0x400000, 0x200000};
  EXPECT_EQ(events, expected);
}

TEST_F(WorldViewTest, BadInputDrawsWithoutGLErrors) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (uint8_t appearance = 0; appearance < 8; ++appearance) {
    // Appearances 0 to 7 at x = appearance; the last is also added under the root and made active
    // by the comma expression.
    QVObject* obj = AddNull(appearance, 0, 0, appearance);
    if (appearance == 7) AddObject(qv->root, obj), Activate(obj);
  }
  AddNull(nan, nan, nan, 1);
  QVObject* camera = CreateSceneObject(QV_TYPE_CAMERA, "camera");
  Place(camera, 0, 0, -4, 5);
  // Channels 6 to 8 hold the camera lens values; zeroing them checks the view against zero lens
  // values.
  for (int lens = 6; lens < 9; ++lens) camera->motion.current[lens] = 0;
  qv->active_camera = camera;
  iDraw_Curve = 1;
  iDraw_Controller = 1;
  for (int type = 0; type < 6; ++type) {
    view->state.world.view_type = type;
    view->state.world.flip_mask = type % 2 ? 0x3f : 0;
    Draw();
  }
  // Channels 6 and 8, set to zero above, read 1.0 after drawing.
  EXPECT_EQ(camera->motion.current[6], 1.0);
  EXPECT_EQ(camera->motion.current[8], 1.0);
  // Boxes only while the separator bar is dragged, and for a fast redraw (asked once).
  qv->world_area.flag = 1;
  Draw();
  qv->world_area.flag = 0;
  worldView.fast_redraw = true;
  Draw();
  // One Draw consumes the fast redraw request.
  EXPECT_FALSE(worldView.fast_redraw);
  // Zero-sized viewport and zero scale.
  view->viewport_width = view->viewport_height = 0;
  view->state.world.ortho_scale = 0;
  for (int type = 0; type < 6; ++type) {
    view->state.world.view_type = type;
    Draw();
  }
  // Cleared so no later test sees a pointer into the workspace TearDown frees.
  objCamera = nullptr;
}

TEST(EffectiveFrameRate, DividesByTheFramesAdvancedInThePlayDirection) {
  const struct {
    int previous, current, play;
    double expected;
  } cases[] = {
      {10, 10, 1, 24.0},  // no frame advanced
      {10, 11, 1, 24.0}, {10, 12, 1, 12.0},
      {10, 13, 0, 8.0},  {60, 0, 1, 24.0},  // from iOut around to iIn is one frame forward
      {0, 60, -1, 24.0},                    // and one frame backward the other way
      {58, 1, 1, 6.0},   {12, 10, -1, 12.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(EffectiveFrameRate(24.0, c.previous, c.current, 0, 60, c.play), c.expected)
        << c.previous << " -> " << c.current;
  }
}

}  // namespace

namespace {

TEST_F(WorldViewTest, ShadedObjectsShowTheirSurfaceColour) {
  QVObject* cube = AddCube(0, 4);
  Activate(cube);
  iDraw_Controller = 1;
  for (uint8_t appearance : {4, 5, 6}) {
    cube->appearance = appearance;
    for (int32_t i = 0; i < cube->geometry->point_count; ++i) cube->geometry->point_values[i] = 1;
    Draw();
    Look();
    const double centre[3] = {0, 0, 0};
    const auto [x, y] = Projected(centre);
    const auto c = PixelAt(x + 20, y - 20);
    // Per-point values are set to 1 for every point. Appearances 4 and 5 must be clearly red, and
    // 6 a grey near r = g, yet none may be the mid grey.
    EXPECT_FALSE(Near(c, 0.5, 0.5, 0.5, 6)) << "appearance " << int(appearance);
    if (appearance != 6) {
      EXPECT_GT(c.r, c.g + 40) << "appearance " << int(appearance);
    } else {
      EXPECT_NEAR(c.r, c.g, 30);  // grey from the per-point values
    }
  }
  // Seen from above, the face that looks up (blue) hides the one that looks down (red); from
  // the front, the red face at z = -1.
  cube->appearance = 4;
  iDraw_Controller = 0;
  const std::pair<int, bool> sides[] = {{QV_VIEW_TOP, true}, {QV_VIEW_FRONT, false}};
  for (const auto& [type, blue] : sides) {
    view->state.world.view_type = type;
    Draw();
    Look();
    // 30 pixels up and right of the view centre: x = 320 + 30, and y = the 34-pixel foot plus half
    // of 480, plus 30.
    const auto c = PixelAt(kWidth / 2 + 30, 34 + 240 + 30);
    EXPECT_EQ(c.b > c.r, blue) << "view " << type << ": " << c.r << "," << c.g << "," << c.b;
  }
}

}  // namespace

namespace {

TEST_F(WorldViewTest, CameraViewLooksThroughTheCamera) {
  QVObject* cube = AddCube(0, 5);
  Activate(cube);
  QVObject* camera = CreateSceneObject(QV_TYPE_CAMERA, "camera");
  Place(camera, 0, 1, -6, 5);
  // Channel 6 is zoom. The camera sits 1 unit above the cube's centre, so the centre projects into
  // the middle column but below the middle row.
  camera->motion.current[6] = 2.0;  // zoom
  camera->motion.current[7] = camera->motion.current[8] = 1.0;
  qv->active_camera = camera;
  view->state.world.view_type = QV_VIEW_CAMERA;
  Draw();
  Look();
  EXPECT_EQ(objCamera, camera);
  EXPECT_NEAR(2 * std::atan(1 / view->state.world.projection[5]) * 180 / kPi, ZoomAngle(2.0), 1e-9);
  // The cube straight ahead (a little below the eye) fills the middle of the view.
  const double centre[3] = {0, 0, 0};
  const auto [x, y] = Projected(centre);
  EXPECT_EQ(x, kWidth / 2);
  EXPECT_LT(y, 34 + (kHeight - 34) / 2);
  const auto c = PixelAt(x, y);
  EXPECT_GT(c.r, c.g + 25) << c.r << "," << c.g << "," << c.b;  // the red front face
  objCamera = nullptr;
}

TEST_F(WorldViewTest, ControllerPlacesChannelHotSpotsAndMarksTheActiveOne) {
  QVObject* obj = AddNull(0, 0, 0, 1);
  Activate(obj);
  const double colours[3][3] = {{0.9, 0.2, 0.2}, {0.2, 0.9, 0.2}, {0.2, 0.2, 0.9}};
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) dChannel_Colors[c][k] = colours[c][k];
  iDraw_Controller = 1;
  view->state.world.view_type = QV_VIEW_FRONT;
  Draw();
  Look();
  const double origin[3] = {0, 0, 0};
  const auto [ox, oy] = Projected(origin);
  const QVHotSpot* spots = obj->motion.channel_hotspots;
  ASSERT_NE(spots, nullptr);
  // Identity rotation: the x and y axes end 0.95 of the 100-pixel radius from the centre.
  EXPECT_NEAR(spots[0].centre_x, ox + 95, 0.51);
  EXPECT_NEAR(spots[0].centre_y, oy, 0.51);
  EXPECT_NEAR(spots[1].centre_x, ox, 0.51);
  EXPECT_NEAR(spots[1].centre_y, oy + 95, 0.51);
  // Channel 0 is active: a filled square in its colour at its hot spot.
  EXPECT_TRUE(Near(PixelAt(ox + 95 - 2, oy + 2), 0.9, 0.2, 0.2));
  EXPECT_EQ(iFrame_Key_Num, 0);
  EXPECT_EQ(iActive_Key_Time, 1);  // the one key lies at frame 0
  // dChannel_Colors is global; zeroing it keeps these colours out of later tests.
  for (auto& colour : dChannel_Colors)
    for (double& v : colour) v = 0;
}

}  // namespace

namespace {

TEST_F(WorldViewTest, SetUpFollowsTheViewResetState) {
  struct Case {
    int32_t reset, layout_scene;
    int32_t view_type, viewport_height;  // expected
    int32_t reset_after;
  };
  // Reset 1 always resets. Reset 2 keeps navigation only when iLayout_Scene is set, and otherwise
  // resets and drops to 1. Reset 0 leaves type and height alone. Every case clears initialised and
  // grid_list_valid.
  const Case cases[] = {
      {1, 0, QV_VIEW_PERSP, kHeight - 34, 1},
      {2, 1, QV_VIEW_TOP, kHeight - 34, 2},  // loaded with the host scene: navigation stays
      {2, 0, QV_VIEW_PERSP, kHeight - 34, 1},
      {0, 0, QV_VIEW_TOP, 7, 0},  // nothing set
  };
  for (const Case& c : cases) {
    view->state.world.view_type = QV_VIEW_TOP;
    view->viewport_height = 7;
    view->initialised = 1;
    worldView.grid_list_valid = true;
    session.view_reset = c.reset;
    iLayout_Scene = c.layout_scene;
    EXPECT_EQ(SetupWorldView(view), 0);
    EXPECT_EQ(view->state.world.view_type, c.view_type) << "state " << c.reset;
    EXPECT_EQ(view->viewport_height, c.viewport_height) << "state " << c.reset;
    EXPECT_EQ(session.view_reset, c.reset_after);
    EXPECT_EQ(view->initialised, 0);
    EXPECT_FALSE(worldView.grid_list_valid);
  }
  iLayout_Scene = 0;
  EXPECT_EQ(view->draw, DrawWorldView);
  EXPECT_EQ(view->state.world.grid_extent, 5);
  EXPECT_EQ(view->state.world.persp_heading, -18.0);
}

TEST_F(WorldViewTest, ObjectViewKeepsTheElementOfTheObjectItLooksThrough) {
  QVObject* eye = AddNull(0, 0, -5, 1);
  AddNull(0, 0, 0, 1);
  Activate(eye);
  Draw();  // Persp: the eye object is projected
  // Elements come in insertion order, so the eye is element 0.
  ASSERT_EQ(view->element_count, 2);
  const ViewElement before = view->elements[0];
  view->state.world.view_type = QV_VIEW_OBJECT;
  Draw();
  ASSERT_EQ(view->element_count, 2);
  EXPECT_EQ(view->elements[0].entry, eye->list_item);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(view->elements[0].centre[a], before.centre[a]);
  // The other object lies straight ahead: the middle of the view.
  EXPECT_NEAR(view->elements[1].centre[0], kWidth / 2.0, 1e-6);
  // Straight ahead is the viewport centre: (320, 34 + 240), with depth between 0 and 1 in front of
  // the eye.
  EXPECT_NEAR(view->elements[1].centre[1], 34 + (kHeight - 34) / 2.0, 1e-6);
  EXPECT_GT(view->elements[1].centre[2], 0.0);  // in front of the eye, not behind it
  EXPECT_LT(view->elements[1].centre[2], 1.0);
}

}  // namespace

namespace {

TEST_F(WorldViewTest, WithoutAnActiveObjectNothingIsLeftToPick) {
  QVObject* obj = AddNull(0, 0, 0, 1);
  Activate(obj);
  Draw();
  ASSERT_EQ(view->element_count, 1);
  // With no active item the next Draw leaves no elements.
  qv->object_list.active_item = nullptr;
  Draw();
  EXPECT_EQ(view->element_count, 0);
}

}  // namespace

namespace {

TEST(StatusLine, ShowsTheRateOutsidePlayMode1) {
  std::snprintf(cInfo_Text, kInfoTextSize, "%s", "Moved");
  iCurrent = 7;
  char text[400];
  iPlay_Mode = 1;
  // Play mode 1 shows the frame and the info text only; play mode 0 adds the FPS figures.
  FormatStatusLine(text, sizeof text, 12.0);
  EXPECT_STREQ(text, "Frame 7  Moved");
  iPlay_Mode = 0;
  FormatStatusLine(text, sizeof text, 12.0);
  EXPECT_STREQ(text, "Frame 7   FPS 12.0/24.0  Moved");
  // cInfo_Text and iCurrent are globals, restored for later tests.
  cInfo_Text[0] = 0;
  iCurrent = 0;
}

TEST_F(WorldViewTest, TheActiveViewIsFramedInCyanOrInRedForWholeMotionMode) {
  QVObject* obj = AddNull(0, 0, 0, 1);
  Activate(obj);
  // The vertical middle of the view, above the 34-pixel foot.
  const int mid = 34 + (kHeight - 34) / 2;
  Draw();
  EXPECT_FALSE(Near(PixelAt(0, mid), 0, 1, 1));
  iActive_View = 3;
  Draw();
  Look();
  EXPECT_TRUE(Near(PixelAt(0, mid), 0, 1, 1));
  EXPECT_TRUE(ColourNear(kWidth - 2, mid, 1, 0, 1, 1));
  EXPECT_TRUE(ColourNear(kWidth / 2 + 50, kHeight - 2, 1, 0, 1, 1));
  // Setting 0x4 in the active object's motion_options turns the frame red.
  obj->motion.motion_options |= 0x4;
  Draw();
  EXPECT_TRUE(Near(PixelAt(0, mid), 1, 0.05, 0.05));
  iActive_View = 0;
}

}  // namespace

namespace {

TEST_F(WorldViewTest, MotionPathIsColouredByTheRangeAndMarksTheKeys) {
  QVObject* obj = AddNull(0, 0, 0, 0);
  Activate(obj);
  QVMotion& m = obj->motion;
  auto* keys = static_cast<QVKey*>(std::realloc(m.keys, 2 * sizeof(QVKey)));
  ASSERT_NE(keys, nullptr);
  m.keys = keys;
  // Key 1 starts as a copy of key 0; its hotspot pointers are cleared so it does not share key
  // 0's.
  keys[1] = keys[0];
  keys[1].key_hotspot = nullptr;
  keys[1].channel_hotspots = nullptr;
  keys[0].value[0] = -2;
  keys[1].value[0] = 2;
  keys[0].value[1] = keys[1].value[1] = 1;
  keys[1].time = 40;
  keys[1].flags[0] = QV_KEY_LINEAR;
  m.key_count = 2;
  UpdateKeys(&m);
  iIn = 5;
  iOut = 20;
  iDraw_Curve = 1;
  view->state.world.view_type = QV_VIEW_FRONT;
  view->state.world.ortho_scale = 100;
  Draw();
  Look();
  struct Case {
    double time, r, g, b;
  };
  // Frames 2.2, 11.1 and 33.3 lie before, inside and after iIn 5 to iOut 20. The key at frame 0 is
  // the current key, and the key at 40 is white.
  const Case cases[] = {{2.2, 0.44, 0.78, 0.44},
                        {11.1, 0.62, 0.62, 0.62},
                        {33.3, 0.79, 0.55, 0.52},
                        {0, 1, 1, 0.35},  // the current key
                        {40, 1, 1, 1}};
  for (const Case& c : cases) {
    double p[3];
    GetWorldPosTime(obj, c.time, p);
    const auto [x, y] = Projected(p);
    EXPECT_TRUE(ColourNear(x, y, 1, c.r, c.g, c.b)) << "frame " << c.time;
  }
  // iIn and iOut are globals, restored to 0 and 60.
  iIn = 0;
  iOut = 60;
}

}  // namespace

namespace {

TEST_F(WorldViewTest, TheClearFillsTheViewAloneAndForgetsThePreviousDepth) {
  // Whatever lies outside the view (the foot below it) stays; depth left near the eye by
  // earlier drawing does not hide the new frame.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(1, 0, 0, 1);
  // Depth 0 everywhere would hide the grid under any depth test, unless Draw clears depth itself.
  glClearDepth(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearDepth(1);
  view->state.world.view_type = QV_VIEW_FRONT;  // the grid alone, lines through the centre
  Draw();
  for (int x : {0, kWidth / 2, kWidth - 1}) {
    // Row 33 is the top row of the foot, outside the view, so it keeps the red; the view's top row
    // is the grey background.
    EXPECT_TRUE(Near(PixelAt(x, 33), 1, 0, 0)) << x;
    EXPECT_TRUE(Near(PixelAt(x, kHeight - 1), 0.5, 0.5, 0.5)) << x;
  }
  const int mid = 34 + (kHeight - 34) / 2;
  EXPECT_TRUE(ColourNear(kWidth / 2, mid, 1, 0, 0, 0));  // the black axis line
}

}  // namespace
