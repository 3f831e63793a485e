// The edit tools: one drag step turned into channel values, by tool, hot-spot kind and view kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "anim/motion_edit.h"
#include "anim/scene_fixture.h"
#include "core/globals.h"

namespace {

// Rotation change per pixel of drag that the rotate rows expect. One pixel right gives one kStep
// on heading, and the key row with dx 2 and dy 3 expects −2·kStep on heading and −3·kStep on
// pitch.
constexpr double kStep = 0.004363323125;

// Builds a view of the given kind whose mouse delta is the drag step. The move and scale rows rely
// on the orthographic scale of 200 with a grid unit of 1: in Front a 20 pixel step expects 0.1 and
// a 40 pixel step expects 0.2, one two-hundredth of the pixels. flips goes into flip_mask, which
// only the Back, Bottom, Right and object-aligned rows set.
ViewRecord MakeView(int32_t kind, int32_t dx, int32_t dy, int32_t flips = 0) {
  ViewRecord view{};
  ViewWorldState& w = view.state.world;
  w.view_type = kind;
  w.flip_mask = flips;
  w.grid_unit = 1.0;
  w.ortho_scale = 200.0;
  w.persp_zoom = 4.0;
  w.object_zoom = 4.0;
  view.mouse.delta = {dx, dy};
  return view;
}

// One table row holds the tool, the hot-spot kind and active channel to edit, and the view kind
// with its flip mask. It also holds the drag step in pixels, the object type, the nine base values
// and the nine values expected back.
struct ToolCase {
  const char* what;
  int32_t tool;
  uint32_t hotspot_kind;
  int32_t channel;
  int32_t view_kind;
  int32_t flips;
  int32_t dx, dy;
  int32_t object_type;
  double reference[9];  // xpos ... zscale
  // A NaN entry (U) means the tool must leave that output slot as it was.
  double expected[9];
};

// Parameterised by ToolCase, so each table row becomes one run of WritesBasePlusChange.
class MotionEditTable : public ::testing::TestWithParam<ToolCase> {};

TEST_P(MotionEditTable, WritesBasePlusChange) {
  const ToolCase& c = GetParam();
  TestScene scene;
  QVObject* obj = scene.Add();
  // Rows differ in object type only in the Camera-view heading cases, where a camera and a null
  // get opposite signs.
  obj->type = c.object_type;
  obj->motion.active_channel = c.channel;
  // The row's nine base values become motion.reference; rows written as {} leave all nine at zero.
  std::memcpy(obj->motion.reference, c.reference, sizeof c.reference);
  // In the move rows the view kind and flip mask decide which axes the step reaches. Front sends
  // right to +x and up to +y, Top sends up to +z, and Left sends right to +z. The rows named Back,
  // Bottom and Right set a flip mask and negate the horizontal axis only, and the object-aligned
  // row also writes z as 0. A channel hot spot keeps one axis: x in Front gets 1 + 20/200 = 1.1.
  ViewRecord view = MakeView(c.view_kind, c.dx, c.dy, c.flips);
  QVHotSpot spot{};
  spot.kind = c.hotspot_kind;
  SetHotSpotAxes(&spot, 0, 1);
  // out has twelve slots but only the first nine are checked. Each starts at −99, a value no row
  // expects, so a slot the tool skipped still reads −99 afterwards.
  double out[12];
  for (double& v : out) v = -99;
  // The final 0 keeps the edit based on motion.reference; the recording test below passes 1 and
  // starts from the key's value instead.
  ApplyMotionEdit(obj, c.tool, &view, &spot, out, 0.0, 0, 0);
  for (int ch = 0; ch < 9; ++ch) {
    // NaN never compares equal, so an untouched slot is marked by NaN in the table and checked
    // against the −99 fill instead of with EXPECT_NEAR.
    if (std::isnan(c.expected[ch])) {
      EXPECT_EQ(out[ch], -99) << c.what << ": channel " << ch << " is not touched";
    } else {
      // 1e-12 covers rounding in expected values such as 1 − 2·kStep.
      EXPECT_NEAR(out[ch], c.expected[ch], 1e-12) << c.what << ": channel " << ch;
    }
  }
}

// quiet_NaN is constexpr, so U can appear inside the table's constant initialisers.
constexpr double U = std::numeric_limits<double>::quiet_NaN();  // untouched
constexpr double kZero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

// Heading takes the horizontal step and pitch the vertical one, and the Object view turns heading
// the other way from Persp. For uniform scale the value of largest magnitude gets the step added
// and the others keep their ratio to it. So 2,1,1 with dx 1 becomes 3,1.5,1.5, and 1,−4,2 with dx
// 2 becomes 0.5,−2,1, since −4+2 is −2, half of −4. All zeros become 1,1,1. Scale channel 7 in
// Front takes the vertical step: 1 + 20/200 = 1.1.
INSTANTIATE_TEST_SUITE_P(Tools, MotionEditTable,
                         ::testing::Values(ToolCase{"heading, one pixel right, Persp",
                                                    kRotateTool,
                                                    QV_HOTSPOT_CHANNEL,
                                                    3,
                                                    2,
                                                    0,
                                                    1,
                                                    0,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {U, U, U, -kStep, U, U, U, U, U}},
                                           ToolCase{"heading, Object view turns the other way",
                                                    kRotateTool,
                                                    QV_HOTSPOT_CHANNEL,
                                                    3,
                                                    1,
                                                    0,
                                                    1,
                                                    0,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {U, U, U, kStep, U, U, U, U, U}},
                                           ToolCase{"heading of a camera in the Camera view",
                                                    kRotateTool,
                                                    QV_HOTSPOT_CHANNEL,
                                                    3,
                                                    0,
                                                    0,
                                                    1,
                                                    0,
                                                    QV_TYPE_CAMERA,
                                                    {},
                                                    {U, U, U, kStep, U, U, U, U, U}},
                                           ToolCase{"heading of a null in the Camera view",
                                                    kRotateTool,
                                                    QV_HOTSPOT_CHANNEL,
                                                    3,
                                                    0,
                                                    0,
                                                    1,
                                                    0,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {U, U, U, -kStep, U, U, U, U, U}},
                                           ToolCase{"pitch follows the vertical step",
                                                    kRotateTool,
                                                    QV_HOTSPOT_CHANNEL,
                                                    4,
                                                    2,
                                                    0,
                                                    5,
                                                    1,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {U, U, U, U, -kStep, U, U, U, U}},
                                           ToolCase{"bank follows the horizontal step",
                                                    kRotateTool,
                                                    QV_HOTSPOT_CHANNEL,
                                                    5,
                                                    3,
                                                    0,
                                                    2,
                                                    7,
                                                    QV_TYPE_NULL,
                                                    {0, 0, 0, 0, 0, 1},
                                                    {U, U, U, U, U, 1 - 2 * kStep, U, U, U}},
                                           ToolCase{"key hot spot turns heading and pitch",
                                                    kRotateTool,
                                                    QV_HOTSPOT_KEY,
                                                    3,
                                                    2,
                                                    0,
                                                    2,
                                                    3,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {U, U, U, -2 * kStep, -3 * kStep, U, U, U, U}},
                                           ToolCase{"uniform scale of zero adds the step",
                                                    kScaleTool,
                                                    QV_HOTSPOT_KEY,
                                                    6,
                                                    6,
                                                    0,
                                                    1,
                                                    0,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {U, U, U, U, U, U, 1, 1, 1}},
                                           ToolCase{"uniform scale keeps proportions",
                                                    kScaleTool,
                                                    QV_HOTSPOT_KEY,
                                                    6,
                                                    6,
                                                    0,
                                                    1,
                                                    0,
                                                    QV_TYPE_NULL,
                                                    {0, 0, 0, 0, 0, 0, 2, 1, 1},
                                                    {U, U, U, U, U, U, 3, 1.5, 1.5}},
                                           ToolCase{"uniform scale of the largest magnitude",
                                                    kScaleTool,
                                                    QV_HOTSPOT_MOTION,
                                                    7,
                                                    6,
                                                    0,
                                                    2,
                                                    0,
                                                    QV_TYPE_NULL,
                                                    {0, 0, 0, 0, 0, 0, 1, -4, 2},
                                                    {U, U, U, U, U, U, 0.5, -2, 1}},
                                           ToolCase{"scale channel in Front",
                                                    kScaleTool,
                                                    QV_HOTSPOT_CHANNEL,
                                                    7,
                                                    3,
                                                    0,
                                                    0,
                                                    20,
                                                    QV_TYPE_NULL,
                                                    {0, 0, 0, 0, 0, 0, 1, 1, 1},
                                                    {U, U, U, U, U, U, U, 1.1, U}},
                                           ToolCase{"pivot tool changes nothing",
                                                    kPivotTool,
                                                    QV_HOTSPOT_CHANNEL,
                                                    9,
                                                    2,
                                                    0,
                                                    50,
                                                    50,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {U, U, U, U, U, U, U, U, U}},
                                           ToolCase{"Front: right is +x, up is +y",
                                                    kMoveTool,
                                                    QV_HOTSPOT_KEY,
                                                    0,
                                                    3,
                                                    0,
                                                    20,
                                                    40,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {0.1, 0.2, U, U, U, U, U, U, U}},
                                           ToolCase{"Back: right is -x",
                                                    kMoveTool,
                                                    QV_HOTSPOT_KEY,
                                                    0,
                                                    3,
                                                    0x8,
                                                    20,
                                                    40,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {-0.1, 0.2, U, U, U, U, U, U, U}},
                                           ToolCase{"Top: right is +x, up is +z",
                                                    kMoveTool,
                                                    QV_HOTSPOT_KEY,
                                                    0,
                                                    4,
                                                    0,
                                                    20,
                                                    40,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {0.1, U, 0.2, U, U, U, U, U, U}},
                                           ToolCase{"Bottom: right is -x, up is still +z",
                                                    kMoveTool,
                                                    QV_HOTSPOT_KEY,
                                                    0,
                                                    4,
                                                    0x10,
                                                    20,
                                                    40,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {-0.1, U, 0.2, U, U, U, U, U, U}},
                                           ToolCase{"Left: right is +z, up is +y",
                                                    kMoveTool,
                                                    QV_HOTSPOT_KEY,
                                                    0,
                                                    5,
                                                    0,
                                                    20,
                                                    40,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {U, 0.2, 0.1, U, U, U, U, U, U}},
                                           ToolCase{"Right: right is -z",
                                                    kMoveTool,
                                                    QV_HOTSPOT_KEY,
                                                    0,
                                                    5,
                                                    0x20,
                                                    20,
                                                    40,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {U, 0.2, -0.1, U, U, U, U, U, U}},
                                           ToolCase{
                                               "x channel in Front takes the horizontal step only",
                                               kMoveTool,
                                               QV_HOTSPOT_CHANNEL,
                                               0,
                                               3,
                                               0,
                                               20,
                                               40,
                                               QV_TYPE_NULL,
                                               {1},
                                               {1.1, U, U, U, U, U, U, U, U}},
                                           ToolCase{"object-aligned move writes the whole group",
                                                    kMoveTool,
                                                    QV_HOTSPOT_KEY,
                                                    0,
                                                    3,
                                                    0x60,
                                                    20,
                                                    40,
                                                    QV_TYPE_NULL,
                                                    {},
                                                    {0.1, 0.2, 0, U, U, U, U, U, U}}),
                         [](const ::testing::TestParamInfo<ToolCase>& info) {
                           // Instances are named by table index; the what string only shows in
                           // failure messages.
                           return "Case" + std::to_string(info.index);
                         });

TEST(FoldAngleChange, FoldsChangesBeyondAQuarterTurn) {
  struct {
    double d, expected;
  } cases[] = {
      {0.0, 0.0},
      {0.5, 0.5},
      {-0.5, -0.5},
      {3.5, -(6.2831853071796 - 3.5)},
      {-3.5, 6.2831853071796 - 3.5},
      {2.0, -(3.1415926535898 - 2.0)},
      {1.570796326795, -(3.1415926535898 - 1.570796326795)},
  };
  for (const auto& c : cases) EXPECT_NEAR(FoldAngleChange(c.d), c.expected, 1e-12) << c.d;
}

// With the last argument 1 the edit starts from the key's value, 0.25, not from reference[3] =
// 7.0. Four pixels right in Persp therefore gives 0.25 − 4·kStep, and the key's channel mask gets
// channel 3 back.
TEST(MotionEdit, RecordingStartsFromTheCurveAndMarksTheKey) {
  TestScene scene;
  QVObject* obj = scene.Add();
  QVMotion& m = obj->motion;
  m.keys[0].value[3] = 0.25;
  // Channel 3 is cleared from the first key's mask so the test can see the edit set it again.
  m.keys[0].channel_mask = QV_ALL_CHANNELS & ~(1u << 3);
  m.active_channel = 3;
  m.reference[3] = 7.0;  // not used while recording
  ViewRecord view = MakeView(QV_VIEW_PERSP, 4, 0);
  QVHotSpot spot{};
  double out[12] = {};
  ApplyMotionEdit(obj, kRotateTool, &view, &spot, out, 0.0, 0, 1);
  EXPECT_NEAR(out[3], 0.25 - 4 * kStep, 1e-12);
  EXPECT_EQ(m.keys[0].channel_mask, QV_ALL_CHANNELS);
}

// With the object-aligned flags as flip mask, a ten-pixel horizontal step in Persp lands wholly on
// heading as −10·kStep. Pitch and bank stay at zero.
TEST(MotionEdit, ObjectAlignedRotationFoldsTheChange) {
  TestScene scene;
  QVObject* obj = scene.Add();
  obj->motion.active_channel = 3;
  ViewRecord view = MakeView(QV_VIEW_PERSP, 10, 0, kObjectAlignedFlags);
  QVHotSpot spot{};
  spot.kind = QV_HOTSPOT_KEY;
  double out[12] = {};
  ApplyMotionEdit(obj, kRotateTool, &view, &spot, out, 0.0, 0, 0);
  EXPECT_NEAR(out[3], -10 * kStep, 1e-9);
  EXPECT_NEAR(out[4], 0.0, 1e-9);
  EXPECT_NEAR(out[5], 0.0, 1e-9);
}

// A step that would give no finite value leaves the base value; a huge one stays finite.
TEST(MotionEdit, BadViewValuesLeaveTheBase) {
  TestScene scene;
  QVObject* obj = scene.Add();
  obj->motion.reference[0] = 1.5;
  QVHotSpot spot{};
  spot.kind = QV_HOTSPOT_KEY;
  // Rows with a NaN or zero orthographic scale must leave x at its base 1.5. The row with scale
  // 200 and the largest int32 step must move x and still give a finite value. out starts at zero,
  // so comparing with 1.5 shows whether the base itself was written.
  struct {
    double ortho_scale;
    int32_t dx;
    bool changes;
  } cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), 5, false},
      {0.0, 5, false},
      {0.0, 0, false},
      {200.0, std::numeric_limits<int32_t>::max(), true},
  };
  // The same object and hot spot serve every row; only the view's scale and step change.
  for (const auto& c : cases) {
    ViewRecord view = MakeView(QV_VIEW_FRONT, c.dx, 0);
    view.state.world.ortho_scale = c.ortho_scale;
    double out[12] = {};
    ApplyMotionEdit(obj, kMoveTool, &view, &spot, out, 0.0, 0, 0);
    EXPECT_TRUE(std::isfinite(out[0])) << c.ortho_scale;
    EXPECT_EQ(out[0] != 1.5, c.changes) << c.ortho_scale;
  }
}

// The published tools act on the active object and do nothing without one.
TEST(MotionEdit, PublishedToolsNeedAnActiveObject) {
  ViewRecord view = MakeView(QV_VIEW_FRONT, 5, 5);
  QVHotSpot spot{};
  double out[12] = {};
  // No TestScene is made here, so the four entry points run with no active object, and out must
  // stay all zero.
  MoveMotionEdit(&view, &spot, out, 0, 0, 0);
  RotateMotionEdit(&view, &spot, out, 0, 0, 0);
  ScaleMotionEdit(&view, &spot, out, 0, 0, 0);
  PivotMotionEdit(&view, &spot, out, 0, 0, 0);
  for (double v : out) EXPECT_EQ(v, 0.0);
}

}  // namespace
