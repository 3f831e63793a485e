// Dragging an object in the world view moves it along the screen: its world position, projected
// through the matrices the view was drawn with, follows the mouse in every kind of view.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "anim/frame.h"
#include "anim/transform.h"
#include "core/globals.h"
#include "core/session_state.h"
#include "model/default_camera.h"
#include "model/hierarchy.h"
#include "model/objects.h"
#include "model/workspace.h"
#include "views/gl_fixture.h"
#include "views/pane_input.h"
#include "views/world_mouse.h"
#include "views/world_view.h"

namespace {

// One view to check: a name for test names and failure messages, the view type, and the flip bits
// that turn Front, Top or Left into Back, Bottom or Right.
struct ViewCase {
  const char* name;
  int32_t type;
  int32_t flips;
};

// Each instance builds a workspace with a default camera and sets up the first view of a 640 by
// 514 world area. SetUp stops the test at once if the GL context is not ready.
class MoveOnScreen : public ::testing::TestWithParam<ViewCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl.ready()) << "no EGL surfaceless context";
    ASSERT_EQ(AllocateWorkspace(), 0);
    ASSERT_EQ(CreateDefaultCamera(), 0);
    // The area is given the same 640 by 514 size as the GL context made below.
    qv->world_area.width = 640;
    qv->world_area.height = 514;
    session.view_reset = 1;
    view = qv->world_area.first_view;
    ASSERT_EQ(SetupWorldView(view), 0);
    iDraw_Curve = iDraw_Controller = 0;
  }
  // The world view's globals are reset to default-constructed values, so the next parameter's
  // SetUp does not start from this view's runtime or drag state.
  void TearDown() override {
    qv->object_list.active_item = nullptr;
    std::free(view->elements);
    view->elements = nullptr;
    FreeWorkspace();
    objCamera = nullptr;
    ReleaseWorldViewBuffers();
    worldView = WorldViewRuntime{};
    worldInput = WorldInputState{};
    worldManipulation = WorldManipulation{};
  }
  // The object's window position through the matrices of the last repaint.
  void Project(QVObject* obj, double out[2]) {
    // z is the window depth gluProject also returns; only x and y are compared.
    double p[3], z;
    GetWorldPos(obj, p);
    const ViewWorldState& w = view->state.world;
    // gluProject returns GL_FALSE when the point cannot be mapped, and the assertion then fails
    // the step.
    ASSERT_TRUE(
        gluProject(p[0], p[1], p[2], w.modelview, w.projection, w.viewport, &out[0], &out[1], &z));
  }

  views_test::GLContext gl{640, 514};
  ViewRecord* view = nullptr;
};

TEST_P(MoveOnScreen, TheObjectFollowsTheMouse) {
  const ViewCase& c = GetParam();
  // The child hangs under a parent inserted at the top level. object_count is raised by hand for
  // both objects.
  QVObject* parent = CreateSceneObject(QV_TYPE_NULL, "parent");
  QVObject* obj = CreateSceneObject(QV_TYPE_NULL, "hand");
  InsertObject(nullptr, parent);
  AddObject(parent, obj);
  qv->object_count += 2;
  // A turned and scaled parent: the step must reach the child's channels through it.
  parent->motion.keys[0].value[3] = 0.7;
  parent->motion.keys[0].value[4] = -0.3;
  parent->motion.keys[0].value[6] = 2.0;
  // The child sits one unit along its third channel, so it is not at the parent's origin.
  obj->motion.keys[0].value[2] = 1.0;
  objCamera->motion.keys[0].value[3] = 0.4;  // the camera looks a little to the side
  qv->object_list.active_item = obj->list_item;
  view->state.world.view_type = c.type;
  view->state.world.flip_mask = c.flips;
  // Each step moves along one screen axis only, and each axis is tried in both directions, so the
  // change can be split into along and across parts.
  const struct { int32_t dx, dy; } steps[] = {{12, 0}, {0, 12}, {-9, 0}, {0, -9}};
  for (const auto& s : steps) {
    // The scene is evaluated and repainted before every step. No repaint follows the drag, so both
    // projections use the same matrices.
    Perform_Frame(qv->root, 0.0);
    view->draw(view);
    double before[2], after[2];
    Project(obj, before);
    WorldMouse(view, 0xA0, 300, 300);
    WorldDrag(view, 0x20, 300 + s.dx, 300 + s.dy);
    WorldMouse(view, 0x20, 300 + s.dx, 300 + s.dy);
    Project(obj, after);
    // mx and my are the object's projected move in window coordinates.
    const double mx = after[0] - before[0], my = after[1] - before[1];
    // along is positive only when the move has the sign of the mouse step on that axis. For
    // example, dx = -9 with mx = -4 gives along = 36.
    const double along = s.dx ? mx * s.dx : my * s.dy;
    const double across = s.dx ? my : mx;
    EXPECT_GT(along, 0) << c.name << " step " << s.dx << "," << s.dy;
    // The sideways move must stay under a millionth of the move along the axis, so even a slight
    // leak onto the other axis fails.
    EXPECT_LT(std::fabs(across), 1e-6 * std::fabs(s.dx ? mx : my))
        << c.name << " step " << s.dx << "," << s.dy;
  }
}

// Back, Bottom and Right reuse the Front, Top and Left types with one flip bit each. The lambda
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Views, MoveOnScreen,
    ::testing::Values(ViewCase{"Camera", QV_VIEW_CAMERA, 0}, ViewCase{"Persp", QV_VIEW_PERSP, 0},
                      ViewCase{"Front", QV_VIEW_FRONT, 0}, ViewCase{"Back", QV_VIEW_FRONT, 0x8},
                      ViewCase{"Top", QV_VIEW_TOP, 0}, ViewCase{"Bottom", QV_VIEW_TOP, 0x10},
                      ViewCase{"Left", QV_VIEW_LEFT, 0}, ViewCase{"Right", QV_VIEW_LEFT, 0x20}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

}  // namespace
