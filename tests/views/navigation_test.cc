// Steering the world view from the panel's controls and keys, presets, picking and dragging.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "anim/frame.h"
#include "anim/interpolation.h"
#include "anim/motion_edit.h"
#include "anim/transform.h"
#include "core/globals.h"
#include "core/session_state.h"
#include "model/hierarchy.h"
#include "model/selection.h"
#include "model/model_fixture.h"
#include "model/named_lists.h"
#include "model/object_list.h"
#include "model/objects.h"
#include "model/undo_history.h"
#include "panel/key_array.h"
#include "panel/key_clipboard.h"
#include "platform/message_box.h"
#include "tovarin/events.h"
#include "tovarin/module.h"
#include "views/graph_view.h"
#include "views/navigation.h"
#include "views/navigation_state.h"
#include "views/pane_input.h"
#include "views/view_presets.h"
#include "views/view_window.h"
#include "views/world_keys.h"
#include "views/world_mouse.h"
#include "views/world_view.h"

namespace {

using model_test::messages;

// A control that answers get and set of its value: three integers (drag buttons), an integer
// (toggles, choices) or text (fields).
struct FakeControl {
  // priv points back at this object so the captureless lambdas can reach it. A copy of a
  // FakeControl would still point at the original.
  HostControl host{};
  int32_t xyt[3] = {};
  int32_t value = 0;
  std::string text;
  std::string label;
  // Holds the mode of the last draw request, and -1 until the first one.
  int32_t last_draw = -1;

  FakeControl() {
    host.priv = this;
    // get answers only value requests and fills the kind the caller asked for: three integers, one
    // integer, or text cut to text_size. A string request with no buffer is ignored.
    host.get = [](HostControl* c, uint32_t tag, HostValue* v) {
      auto* self = static_cast<FakeControl*>(c->priv);
      if (tag != HOST_CTL_VALUE) return;
      if (v->type == HOST_VALUE_IVEC) {
        std::copy_n(self->xyt, 3, v->ivec);
      } else if (v->type == HOST_VALUE_INT) {
        v->int_value = self->value;
      } else if (v->type == HOST_VALUE_STRING && v->text) {
        std::snprintf(v->text, static_cast<size_t>(v->text_size), "%s", self->text.c_str());
      }
    };
    // set ignores the tag for integers. For strings, a label tag writes label and any other tag
    // writes text.
    host.set = [](HostControl* c, uint32_t tag, HostValue* v) {
      auto* self = static_cast<FakeControl*>(c->priv);
      if (v->type == HOST_VALUE_INT) self->value = v->int_value;
      if (v->type == HOST_VALUE_STRING)
        (tag == HOST_CTL_LABEL ? self->label : self->text) = v->text;
    };
    host.draw = [](HostControl* c, int32_t mode) {
      static_cast<FakeControl*>(c->priv)->last_draw = mode;
    };
  }
  // The three integers are stored first, then the event is called with the workspace as its data,
  // as the host would call it.
  void Drag(int32_t x, int32_t y, int32_t t, void (*event)(HostControl*, void*)) {
    xyt[0] = x, xyt[1] = y, xyt[2] = t;
    event(&host, qv);
  }
  // Type only stores the text; the test then calls the field's event itself.
  void Type(const char* s) { text = s; }
};

class NavigationTest : public model_test::WorkspaceTest {
 protected:
  // Builds on the workspace fixture, sets up the first world view and hands the view choice, move
  // button and three value fields to the navigation code, so tests can read the labels and draw
  // modes it sets.
  void SetUp() override {
    WorkspaceTest::SetUp();
    qv->world_area.width = 640;
    qv->world_area.height = 514;
    session.view_reset = 1;
    view = qv->world_area.first_view;
    ASSERT_EQ(SetupWorldView(view), 0);
    navigation = NavigationState{};
    NavigationControls c;
    c.view_choice = &choice.host;
    c.move_button = &move.host;
    for (int i = 0; i < 3; ++i) c.fields[i] = &fields[i].host;
    SetNavigationControls(c);
    // The frame range is 0 to 60. ChannelKeysAndKeyEditing relies on these limits when the arrow
    // keys stop at 60 and at 0.
    iCurrent = 0, iIn = 0, iOut = 60;
    dAnim_Clock = 0;
    cInfo_Text[0] = '\0';
  }
  // Elements from SetElements are freed here and the count zeroed. The controls are detached
  // before the workspace goes, so nothing points at the fixture's FakeControls afterwards.
  void TearDown() override {
    std::free(view->elements);
    view->elements = nullptr;
    view->element_count = 0;
    SetNavigationControls(NavigationControls{});
    qv->object_list.active_item = nullptr;
    worldInput = WorldInputState{};
    worldManipulation = WorldManipulation{};
    ReleaseWorldViewBuffers();
    worldView = WorldViewRuntime{};
    WorkspaceTest::TearDown();
  }
  ViewWorldState& W() { return view->state.world; }
  // The position is written through SetPosition and also copied into key 0's first three values.
  // Later tests read key 0's value[0] back as the object's x.
  QVObject* AddNull(const char* name, double x, double y, double z) {
    QVObject* obj = CreateSceneObject(QV_TYPE_NULL, name);
    EXPECT_NE(obj, nullptr);
    InsertObject(nullptr, obj);
    ++qv->object_count;
    const double pos[3] = {x, y, z};
    SetPosition(obj, pos, 1, 0);
    std::memcpy(obj->motion.keys[0].value, pos, sizeof pos);
    return obj;
  }
  // Key sends a key to the world key table through the panel services in QV_PAN.
  void Key(int32_t key, int32_t modifiers = 0) { WorldKey(QV_PAN, qv, key, modifiers); }

  ViewRecord* view = nullptr;
  FakeControl choice, move, fields[3];
};

// --- drag buttons ---------------------------------------------------------------------------

TEST_F(NavigationTest, RotatingThePerspViewWrapsTheAngles) {
  // The heading gains dx/10 degrees and wraps into one turn: 355+15 gives 10, 5-10 gives 355, and
  // 100+5 gives 105.
  struct {
    double heading;
    int32_t dx;
    double expected;
  } cases[] = {{355, 150, 10}, {5, -100, 355}, {100, 50, 105}};
  for (const auto& c : cases) {
    W().persp_heading = c.heading;
    FakeControl rotate;
    rotate.Drag(0, 0, 0, RotateDragEvent);  // a new drag starts at (0, 0)
    // A third value of 10 continues the drag begun by the previous call.
    rotate.Drag(c.dx, 0, 10, RotateDragEvent);
    EXPECT_NEAR(W().persp_heading, c.expected, 1e-9) << c.heading << " + " << c.dx / 10.0;
  }
  // A rotate drag also labels the first field "Rotate".
  EXPECT_EQ(fields[0].label, "Rotate");
}

TEST_F(NavigationTest, ZoomNeverFallsBelowTheFloor) {
  FakeControl zoom;
  zoom.Drag(0, 0, 0, ZoomDragEvent);
  zoom.Drag(0, 2000, 10, ZoomDragEvent);  // factor 1 - 2: below zero
  // The result is held at the 0.05 floor instead of going to zero or below.
  EXPECT_EQ(W().persp_zoom, 0.05);
  zoom.Drag(0, 1900, 10, ZoomDragEvent);  // d = -100, taken 1.5 times
  // Zooming in is scaled: 100 pixels count as 150, giving a factor of 1.15, so 0.05 becomes
  // 0.0575.
  EXPECT_NEAR(W().persp_zoom, 0.05 * 1.15, 1e-12);
  // Zoom mode labels the first field, ghosts the second and leaves the first drawn normally.
  EXPECT_EQ(fields[0].label, "   Zoom");
  EXPECT_EQ(fields[1].last_draw, kDrawGhosted);
  EXPECT_EQ(fields[0].last_draw, HOST_DRAW_NORMAL);
}

// With ortho_scale 200, a 200 pixel drag pans exactly one unit. Each view's flip bit reverses the
// sign, and the Left view pans its third axis instead of the first.
TEST_F(NavigationTest, OrthographicMoveFollowsTheFlip) {
  struct {
    int32_t type, flips;
    int pan_axis;
    double expected;
  } cases[] = {{QV_VIEW_FRONT, 0, 0, 1.0}, {QV_VIEW_FRONT, 0x8, 0, -1.0},
               {QV_VIEW_TOP, 0, 0, 1.0},   {QV_VIEW_TOP, 0x10, 0, -1.0},
               {QV_VIEW_LEFT, 0, 2, 1.0},  {QV_VIEW_LEFT, 0x20, 2, -1.0}};
  for (const auto& c : cases) {
    W().view_type = c.type;
    W().flip_mask = c.flips;
    W().ortho_scale = 200;
    std::memset(W().ortho_pan, 0, sizeof W().ortho_pan);
    FakeControl button;
    button.Drag(0, 0, 0, MoveDragEvent);
    button.Drag(200, 0, 10, MoveDragEvent);
    EXPECT_NEAR(W().ortho_pan[c.pan_axis], c.expected, 1e-12) << c.type << "/" << c.flips;
  }
}

TEST_F(NavigationTest, TheCameraViewIgnoresMoveZoomAndTheFields) {
  W().view_type = QV_VIEW_CAMERA;
  // The whole ViewWorldState is saved, and memcmp below checks that no byte changed after the
  // move, zoom and field events.
  const ViewWorldState before = W();
  std::strcpy(cInfo_Text, "status");
  FakeControl button;
  button.Drag(0, 0, 0, MoveDragEvent);
  button.Drag(50, 50, 10, MoveDragEvent);
  EXPECT_STREQ(cInfo_Text, "");
  FakeControl zoom;
  zoom.Drag(0, 0, 0, ZoomDragEvent);
  zoom.Drag(0, -300, 10, ZoomDragEvent);
  fields[0].Type("12.5");
  ValueFieldEvent(&fields[0].host, qv, 1);
  EXPECT_EQ(std::memcmp(&before, &W(), sizeof before), 0);
}

// A first drag of 40 pixels moves the centre by after_first. A third value under 4 takes 45 as a
// fresh step, so the centre moves 45/40 of that amount again.
TEST_F(NavigationTest, AThirdValueBelowFourRestartsTheDelta) {
  FakeControl button;
  button.Drag(0, 0, 0, MoveDragEvent);
  button.Drag(40, 0, 10, MoveDragEvent);
  const double after_first = W().persp_centre[0];
  button.Drag(45, 0, 2, MoveDragEvent);  // restarts: a step of 45, not 5
  EXPECT_NEAR(W().persp_centre[0] - after_first, 45.0 / 40.0 * after_first, 1e-9);
}

// Each bad value is mended or leads to no move. A NaN heading starts again from 0, so 30 pixels
// give 3 degrees. Zero zoom leaves the centre alone, a NaN zoom falls to the 0.05 floor, and zero
// ortho scale leaves the pan at 0.
TEST_F(NavigationTest, ViewValuesThatAreNoNumbersAreMended) {
  const double nan = std::nan("");
  W().persp_heading = nan;
  W().persp_zoom = 0;
  FakeControl rotate, button, zoom;
  rotate.Drag(0, 0, 0, RotateDragEvent);
  rotate.Drag(30, 0, 10, RotateDragEvent);
  EXPECT_EQ(W().persp_heading, 3) << "an angle that is no number starts again from 0";
  button.Drag(0, 0, 0, MoveDragEvent);
  button.Drag(30, 30, 10, MoveDragEvent);
  for (double c : W().persp_centre) EXPECT_EQ(c, 0) << "zero zoom moves nothing";
  W().persp_zoom = nan;
  zoom.Drag(0, 0, 0, ZoomDragEvent);
  zoom.Drag(0, 5, 10, ZoomDragEvent);
  EXPECT_EQ(W().persp_zoom, 0.05);
  W().view_type = QV_VIEW_TOP;
  W().ortho_scale = 0;
  // No fresh start is sent here, so the drag continues from (30, 30).
  button.Drag(60, 60, 10, MoveDragEvent);
  for (double p : W().ortho_pan) EXPECT_EQ(p, 0);
}

// Fields are numbered from 1. A null member means the field writes a coordinate picked by view
// type: field 2 in a Persp move writes persp_centre[1], and field 3 in a Top move writes
// ortho_pan[2].
TEST_F(NavigationTest, ValueFieldsWriteTheValueOfTheirModeAndType) {
  struct {
    int32_t type, mode, field;
    double ViewWorldState::*value;
    int index;
  } cases[] = {
      {QV_VIEW_PERSP, kNavigateMove, 2, nullptr, 1},
      {QV_VIEW_TOP, kNavigateMove, 3, nullptr, 2},
      {QV_VIEW_PERSP, kNavigateRotate, 3, &ViewWorldState::persp_bank, 0},
      {QV_VIEW_OBJECT, kNavigateZoom, 1, &ViewWorldState::object_zoom, 0},
  };
  for (const auto& c : cases) {
    W().view_type = c.type;
    navigation.mode = c.mode;
    fields[c.field - 1].Type("7.25");
    ValueFieldEvent(&fields[c.field - 1].host, qv, c.field);
    const double got = c.value                   ? W().*c.value
                       : c.type == QV_VIEW_PERSP ? W().persp_centre[c.index]
                                                 : W().ortho_pan[c.index];
    EXPECT_EQ(got, 7.25) << c.type << "/" << c.mode << "/" << c.field;
  }
  fields[0].Type("1");
  // Fields 4 and 0 do not exist. The calls are only made to show they return; nothing is checked
  // after them.
  ValueFieldEvent(&fields[0].host, qv, 4);  // no such field
  ValueFieldEvent(&fields[0].host, qv, 0);
}

// Panel keys reach the world table only for some values of iActive_View. With 0, = leaves the grid
// at 5; with 3 it raises it to 6; with 7 even the right arrow is dropped.
TEST_F(NavigationTest, MainPanelKeysReachTheWorldTable) {
  QVObject* obj = AddNull("n", 0, 0, 0);
  qv->object_list.active_item = obj->list_item;
  iActive_View = 0;
  iCurrent = 5;
  MainPanelKey(nullptr, qv, 0x1011);  // the host's right arrow
  EXPECT_EQ(iCurrent, 6);
  MainPanelKey(nullptr, qv, '3');
  EXPECT_EQ(obj->motion.active_channel, 2);
  MainPanelKey(nullptr, qv, kVkEquals);  // not a panel key: the active view (none) takes it
  EXPECT_EQ(W().grid_extent, 5);
  iActive_View = 3;
  MainPanelKey(nullptr, qv, kVkEquals);
  EXPECT_EQ(W().grid_extent, 6);
  iActive_View = 7;
  MainPanelKey(nullptr, qv, 0x1011);
  EXPECT_EQ(iCurrent, 6);
  iActive_View = 0;
}

// The one pixel zoom drag puts the panel in zoom mode, so field 1 edits persp_zoom.
TEST_F(NavigationTest, ValueFieldsClampAndRefuseWhatIsNoNumber) {
  FakeControl zoom;
  zoom.Drag(0, 0, 0, ZoomDragEvent);
  zoom.Drag(0, 1, 10, ZoomDragEvent);  // zoom mode
  fields[0].Type("0.001");
  ValueFieldEvent(&fields[0].host, qv, 1);
  EXPECT_EQ(W().persp_zoom, 0.05);
  // The clamped value is written back into the field as text.
  EXPECT_EQ(fields[0].text, "0.05");
  fields[0].Type("nan");
  ValueFieldEvent(&fields[0].host, qv, 1);
  EXPECT_EQ(W().persp_zoom, 0.05);
  FakeControl unit;
  unit.Type("0.001");
  UnitSizeEvent(&unit.host, qv);
  // The grid unit field is raised to its 0.01 floor.
  EXPECT_EQ(W().grid_unit, 0.01);
}

// Turning the toggle on sets centre_on_active and ghosts the move button. Turning it off clears
// both.
TEST_F(NavigationTest, TheFirstCenterToggleGhostsMove) {
  FakeControl center;
  center.value = 1;
  FirstCenterEvent(&center.host, qv);
  EXPECT_TRUE(worldView.centre_on_active);
  EXPECT_EQ(move.last_draw, kDrawGhosted);
  center.value = 0;
  FirstCenterEvent(&center.host, qv);
  EXPECT_FALSE(worldView.centre_on_active);
  EXPECT_EQ(move.last_draw, HOST_DRAW_NORMAL);
}

// The flag sets or clears Top's 0x10 flip bit and renames choice entry 4 to "Bottom", while entry
// 3 keeps "Front". The choice control follows the type, and type 9 is refused.
TEST_F(NavigationTest, SetViewTypeFlipsTheNames) {
  SetViewType(QV_VIEW_TOP, 1);
  EXPECT_EQ(W().view_type, QV_VIEW_TOP);
  EXPECT_EQ(W().flip_mask, 0x10);
  EXPECT_STREQ(navigationControls.view_names[4], "Bottom");
  EXPECT_STREQ(navigationControls.view_names[3], "Front");
  EXPECT_EQ(choice.value, QV_VIEW_TOP);
  SetViewType(QV_VIEW_TOP, 0);
  EXPECT_EQ(W().flip_mask, 0);
  SetViewType(9, 1);  // no such type
  EXPECT_EQ(W().view_type, QV_VIEW_TOP);
}

// --- presets --------------------------------------------------------------------------------

TEST_F(NavigationTest, PresetsRefuseCameraAndObjectAndKeepEmptySlots) {
  // A number-pad key with modifier 2 stores a preset, and the same key alone recalls one. Camera
  // and Object views are refused with a message, and the slot stays unused.
  for (int32_t type : {QV_VIEW_CAMERA, QV_VIEW_OBJECT}) {
    W().view_type = type;
    messages.clear();
    Key(kVkNumpad0 + 3, 2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].line1, "Sorry, you can't create a preset for the");
    EXPECT_EQ(messages[0].line2, "Camera or Object view setting at this time.");
    EXPECT_EQ(qv->view_presets[3].used, 0);
  }
  W().view_type = QV_VIEW_PERSP;
  const ViewWorldState before = W();
  messages.clear();
  Key(kVkNumpad0 + 4);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].line1, "Sorry, this preset is empty!");
  EXPECT_EQ(messages[0].line2, "The current view remains unchanged.");
  EXPECT_EQ(std::memcmp(&before, &W(), sizeof before), 0);
  // Slots -1 and 10 are outside the presets, so these calls store and recall nothing.
  StoreViewPreset(-1, view);
  StoreViewPreset(10, view);
  RecallViewPreset(10, view);
  for (const QVViewPreset& p : qv->view_presets) EXPECT_EQ(p.used, 0);
}

// Recall restores the type, flip and orthographic values stored from a Front view. persp_zoom
// keeps its later value, because only the stored type's values come back.
TEST_F(NavigationTest, RecallRestoresTheValuesOfTheStoredType) {
  W().view_type = QV_VIEW_FRONT;
  W().flip_mask = 0x8;  // Back
  W().ortho_pan[0] = 3, W().ortho_scale = 55, W().second_scale = 2;
  W().persp_zoom = 7;
  Key(kVkNumpad0 + 7, 2);
  EXPECT_EQ(qv->view_presets[7].used, 1);
  SetViewType(QV_VIEW_PERSP, 0);
  W().flip_mask = 0;
  W().ortho_pan[0] = -1, W().ortho_scale = 9, W().second_scale = 1, W().persp_zoom = 8;
  Key(kVkNumpad0 + 7);
  EXPECT_EQ(W().view_type, QV_VIEW_FRONT);
  EXPECT_EQ(W().flip_mask, 0x8);
  EXPECT_EQ(W().ortho_pan[0], 3);
  EXPECT_EQ(W().ortho_scale, 55);
  EXPECT_EQ(W().second_scale, 2);
  EXPECT_EQ(W().persp_zoom, 8) << "a Persp value is not the Front view's";
  EXPECT_STREQ(cInfo_Text, " ");
}

// --- world keys -----------------------------------------------------------------------------

TEST_F(NavigationTest, GridKeysClampAndReport) {
  struct {
    int32_t key, modifiers;
    double unit;
    int32_t extent, subdivisions;
    double expected_unit;
    int32_t expected_extent, expected_subdivisions;
    const char* text;
  } cases[] = {
      {kVkEquals, 0, 1, 5, 6, 1, 6, 6, " Grid: 12 X 12"},
      {kVkEquals, 1, 1, 5, 6, 1, 5, 7, " Grid Subdivisions: 7"},
      {kVkMinus, 0, 1, 1, 6, 1, 1, 6, " Grid: 2 X 2"},
      {kVkMinus, 1, 1, 5, 1, 1, 5, 1, " Grid Subdivisions: 1"},
      {kVkOpenBracket, 0, 0.015, 5, 6, 0.1, 5, 6, ""},
      {kVkOpenBracket, 0, 4, 5, 6, 2, 5, 6, ""},
      {kVkCloseBracket, 0, 6000, 5, 6, 9000, 5, 6, ""},
  };
  for (const auto& c : cases) {
    W().grid_unit = c.unit, W().grid_extent = c.extent, W().grid_subdivisions = c.subdivisions;
    // The status text is cleared before each key, so an empty expectation means the key wrote
    // nothing.
    cInfo_Text[0] = '\0';
    Key(c.key, c.modifiers);
    EXPECT_EQ(W().grid_unit, c.expected_unit) << c.key;
    EXPECT_EQ(W().grid_extent, c.expected_extent) << c.key;
    EXPECT_EQ(W().grid_subdivisions, c.expected_subdivisions) << c.key;
    EXPECT_STREQ(cInfo_Text, c.text) << c.key;
  }
}

// Comma from 0.2 ends on the 0.05 floor, and Shift with period then adds exactly 1.
TEST_F(NavigationTest, ZoomKeysStepAndClamp) {
  W().persp_zoom = 0.2;
  Key(kVkComma);
  EXPECT_EQ(W().persp_zoom, 0.05);
  Key(kVkPeriod, 1);
  EXPECT_NEAR(W().persp_zoom, 1.05, 1e-12);
  EXPECT_STREQ(cInfo_Text, " Zoom: 1.050000");
}

TEST_F(NavigationTest, ChannelKeysAndKeyEditing) {
  QVObject* obj = AddNull("n", 1, 2, 3);
  qv->object_list.active_item = obj->list_item;
  QVMotion& m = obj->motion;
  // '5' makes channel 4 active. Each '0' then moves through 6, 0 and 3, the sequence the loop
  // checks.
  Key('5');
  EXPECT_EQ(m.active_channel, 4);
  for (int32_t expected : {6, 0, 3}) {
    Key('0');
    EXPECT_EQ(m.active_channel, expected);
  }
  Key('1');
  iCurrent = 12;
  m.current[0] = 4.5;
  // Return adds a key at iCurrent that holds the current value of the active channel, here channel
  // 0 after '1'.
  Key(kVkReturn);
  ASSERT_EQ(m.key_count, 2);
  EXPECT_EQ(m.keys[1].time, 12);
  EXPECT_EQ(m.keys[1].value[0], 4.5);
  EXPECT_TRUE(m.keys[1].channel_mask & 1u);
  dAnim_Clock = 12;
  // With the clock on the key's frame, 'I' clears the active channel's bit in that key.
  Key('I');
  EXPECT_FALSE(m.keys[1].channel_mask & 1u);
  Key(kVkDelete);
  EXPECT_EQ(m.key_count, 1);
  // The arrows do not step past the frame range of 0 to 60 set in SetUp.
  iCurrent = 60;
  Key(kVkRight);
  EXPECT_EQ(iCurrent, 60);
  iCurrent = 0;
  Key(kVkLeft);
  EXPECT_EQ(iCurrent, 0);
}

// b is locked, so Down from a lands on c and Up goes back to a. Backslash returns to the object
// that was active before.
TEST_F(NavigationTest, UpDownAndBackslashWalkTheListPastLockedObjects) {
  QVObject* a = AddNull("a", 0, 0, 0);
  QVObject* b = AddNull("b", 0, 0, 0);
  QVObject* c = AddNull("c", 0, 0, 0);
  b->eval_flags = QV_EVAL_LOCKED;
  CreateList(qv->root);
  ChangeObject(a);
  Key(kVkDown);
  EXPECT_EQ(qv->object_list.active_item->object, c);
  Key(kVkDown);  // the last row stays
  EXPECT_EQ(qv->object_list.active_item->object, c);
  Key(kVkUp);
  EXPECT_EQ(qv->object_list.active_item->object, a);
  Key(kVkBackslash);  // back to the one selected before
  EXPECT_EQ(qv->object_list.active_item->object, c);
}

// skip_next_key swallows exactly one key and is then cleared. Unknown codes, even with three
// modifier bits, change no world value and write no status.
TEST_F(NavigationTest, SkippedAndUnknownKeysChangeNothing) {
  navigation.skip_next_key = 1;
  Key(kVkEquals);
  EXPECT_EQ(W().grid_extent, 5);
  EXPECT_EQ(navigation.skip_next_key, 0);
  const ViewWorldState before = W();
  for (int32_t key : {0x07, 0xFF, -1, 0x7FFFFFFF}) Key(key, 0x7);
  EXPECT_EQ(std::memcmp(&before, &W(), sizeof before), 0);
  EXPECT_STREQ(cInfo_Text, "");
}

// AnswerBox counts each box shown and answers from the queue. It returns Cancel once the queue is
// empty.
std::deque<int32_t> answers;
int32_t boxes_shown = 0;
int32_t AnswerBox(const char*, const char*, uint32_t) {
  ++boxes_shown;
  if (answers.empty()) return HOST_ID_CANCEL;
  const int32_t answer = answers.front();
  answers.pop_front();
  return answer;
}

// The keys that copy and delete objects, from the view window and from the panel: the top-level
// x positions afterwards (the active object "a" stands at x 2, with "b" at 7 beside it).
TEST_F(NavigationTest, CopyAndDeleteKeysWorkOnTheActiveObject) {
  // xs are the top-level objects' key 0 x values after the key, and boxes is how many message
  // boxes were asked for.
  struct Case {
    const char* what;
    int32_t key;
    bool panel;  // through the main panel's key handler (host codes)
    std::vector<int32_t> answers;
    bool list_shows_objects;
    std::vector<double> xs;
    int32_t boxes;
  };
  const Case cases[] = {
      {"keypad * copies", kVkMultiply, false, {}, true, {2, 2, 7}, 0},
      {"keypad / copies mirrored across x", kVkDivide, false, {}, true, {2, -2, 7}, 0},
      {"keypad - deletes when confirmed", kVkSubtract, false, {HOST_ID_YES}, true, {7}, 1},
      {"keypad - keeps it when refused", kVkSubtract, false, {HOST_ID_NO}, true, {2, 7}, 1},
      {"keypad - only in the object list", kVkSubtract, false, {HOST_ID_YES}, false, {2, 7}, 0},
      {"panel code 0x1020 deletes", 0x1020, true, {HOST_ID_YES}, true, {7}, 1},
      {"panel code 0x1054 deletes", 0x1054, true, {HOST_ID_YES}, true, {7}, 1},
      {"panel code 0x1053 copies while the list has the input",
       0x1053,
       true,
       {},
       true,
       {2, 2, 7},
       0},
  };
  // Every message box in the loop goes to AnswerBox until the backend is reset to null at the end.
  platform::SetMessageBoxBackend(AnswerBox);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case restarts the fixture, so objects, list and controls start fresh. The fixture's own
    // TearDown still runs after the test.
    TearDown();
    SetUp();
    QVObject* a = AddNull("a", 2, 0, 0);
    AddNull("b", 7, 0, 0);
    CreateList(qv->root);
    ChangeObject(a);
    QVList other{};
    // When another list is current, the keypad delete does nothing and shows no box.
    qv->current_list = c.list_shows_objects ? &qv->object_list : &other;
    answers.assign(c.answers.begin(), c.answers.end());
    boxes_shown = 0;
    // For 0x1053, iActive_View is 1; every other case uses 3.
    iActive_View = c.key == 0x1053 ? 1 : 3;
    if (c.panel) {
      MainPanelKey(nullptr, qv, c.key);
    } else {
      Key(c.key);
    }
    std::vector<double> xs;
    // The top-level objects are walked from the root in sibling order. A copy of a lands after a:
    // at x 2, or at -2 when mirrored.
    for (QVObject* o = qv->root; o; o = o->next_sibling) xs.push_back(o->motion.keys[0].value[0]);
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(boxes_shown, c.boxes);
    qv->current_list = &qv->object_list;
  }
  iActive_View = 0;
  platform::SetMessageBoxBackend(nullptr);
}

// --- picking and dragging -------------------------------------------------------------------

// Elements as the world view makes them: window centre with depth, and half extents.
void SetElements(ViewRecord* view, const std::vector<std::pair<QVObject*, double>>& depths) {
  // calloc'd, so the fixture's TearDown can free it. Every element sits at window point (100, 100)
  // with half extents of 6, so only depth and object differ.
  view->elements = static_cast<ViewElement*>(std::calloc(depths.size(), sizeof(ViewElement)));
  view->element_count = static_cast<int32_t>(depths.size());
  for (size_t i = 0; i < depths.size(); ++i) {
    ViewElement& e = view->elements[i];
    e.centre[0] = 100, e.centre[1] = 100, e.centre[2] = depths[i].second;
    e.half_extent[0] = e.half_extent[1] = e.half_extent[2] = 6;
    e.index = static_cast<int32_t>(i);
    e.entry = depths[i].first->list_item;
  }
}

// locked and hidden are nearer, but they are skipped. Of the rest, the smaller depth wins: near at
// 0.4 over far at 0.9.
TEST_F(NavigationTest, PickingTakesTheNearestUnlockedVisibleObject) {
  QVObject* far = AddNull("far", 0, 0, 0);
  QVObject* near = AddNull("near", 0, 0, 0);
  QVObject* locked = AddNull("locked", 0, 0, 0);
  QVObject* hidden = AddNull("hidden", 0, 0, 0);
  locked->eval_flags = QV_EVAL_LOCKED;
  hidden->eval_flags = 0x01;
  SetElements(view, {{far, 0.9}, {near, 0.4}, {locked, 0.1}, {hidden, 0.05}});
  ViewElement* picked = PickElement(view, 103, 97);
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->entry->object, near);
  // A point exactly 6 pixels from the centre lies on the box's edge and picks nothing.
  EXPECT_EQ(PickElement(view, 106, 100), nullptr) << "the box's edge is outside";
  qv->object_list.active_item = far->list_item;
  WorldMouse(view, 0x80 | 0x40, 103, 97);  // the middle button picks
  EXPECT_EQ(qv->object_list.active_item->object, near);
}

// Plays the scene frame by frame as the playback passes do and compares every channel with the
// motion evaluated directly from its keys; on a key's frame the channels it holds show its values.
void ExpectPlaybackMatchesEvaluation(QVObject* obj, int32_t first, int32_t last) {
  // Both globals are set for the loop and cleared after it.
  iInterface_Active = 1;
  iPlay = 1;
  const QVMotion& m = obj->motion;
  for (int32_t frame = first; frame <= last; ++frame) {
    Perform_Frame(qv->root, frame);
    double t = frame, direct[QV_CHANNELS];
    CalculateMotion(&obj->motion, &t, m.enabled_channels, 0, direct);
    // IsKeyTime gives the key's index plus one, or 0 when no key lies on the frame, so key is -1
    // on frames without a key.
    const int32_t key = IsKeyTime(&m, frame) - 1;
    for (int c = 0; c < QV_CHANNELS; ++c) {
      EXPECT_NEAR(m.current[c], direct[c], 1e-9) << "frame " << frame << " ch " << c;
      if (key >= 0 && (m.keys[key].channel_mask >> c) & 1u) {
        EXPECT_NEAR(m.current[c], m.keys[key].value[c], 1e-9) << "key at " << frame << " ch " << c;
      }
    }
  }
  iPlay = 0;
  iInterface_Active = 0;
}

TEST_F(NavigationTest, DragsRecordKeysThatPlaybackShows) {
  QVObject* obj = AddNull("hand", 0, 0, 0);
  SetElements(view, {{obj, 0.5}});
  iAllow_Modification_On_Select = 1;
  W().view_type = QV_VIEW_FRONT;
  W().ortho_scale = 200;
  // Modifier 1 is held only for this click. The next lines require it to pick obj and capture the
  // view.
  viewWindow.modifiers = 1;  // Shift picks
  WorldMouse(view, 0xA0, 100, 100);
  viewWindow.modifiers = 0;
  ASSERT_EQ(qv->object_list.active_item->object, obj);
  ASSERT_TRUE(view->captured);
  QVMotion& m = obj->motion;
  // Key 0 lacks channels 0 and 1, so the first drag must add them to the key.
  m.keys[0].channel_mask = ~0x3u & QV_ALL_CHANNELS;
  struct {
    int32_t frame, dx, dy, tool_channel;
  } steps[] = {{0, 40, 20, 0}, {10, -20, 60, 0}, {20, 30, 0, 3}};
  for (const auto& s : steps) {
    iCurrent = s.frame;
    dAnim_Clock = s.frame;
    m.active_channel = s.tool_channel;
    if (s.frame != 0) Key(kVkReturn);
    Perform_Frame(qv->root, dAnim_Clock);
    double before[QV_CHANNELS];
    std::memcpy(before, m.current, sizeof before);
    WorldMouse(view, 0xA0, 300, 300);  // arms a drag of the active object
    WorldDrag(view, 0x20, 300 + s.dx, 300 + s.dy);
    WorldMouse(view, 0x20, 300 + s.dx, 300 + s.dy);
    if (s.tool_channel == 0) {
      // At ortho scale 200, a 40 pixel drag moves 0.2 units.
      EXPECT_NEAR(m.current[0] - before[0], s.dx / 200.0, 1e-9) << s.frame;
      EXPECT_NEAR(m.current[1] - before[1], s.dy / 200.0, 1e-9) << s.frame;
      EXPECT_EQ(m.keys[IsKeyTime(&m, s.frame) - 1].channel_mask & 0x3u, 0x3u);
    } else {
      // On channel 3 the horizontal move becomes an angle: each pixel is kAngleStep, with the sign
      // reversed.
      EXPECT_NEAR(m.current[3] - before[3], -s.dx * kAngleStep, 1e-9) << s.frame;
    }
  }
  // Three keys exist: 0, 10 and 20. Playback over frames 0 to 25 must then agree with direct
  // evaluation.
  ASSERT_EQ(m.key_count, 3);
  ExpectPlaybackMatchesEvaluation(obj, 0, 25);
}

TEST_F(NavigationTest, WholeMotionDragsMoveEveryKey) {
  QVObject* obj = AddNull("body", 0, 0, 0);
  qv->object_list.active_item = obj->list_item;
  QVMotion& m = obj->motion;
  iCurrent = 10;
  Key(kVkReturn);
  ASSERT_EQ(m.key_count, 2);
  // With these option bits, one drag of 100 pixels at scale 100 moves the reference and both keys
  // by one unit. The options are cleared again before playback.
  m.motion_options = 0x4 | 0x80;
  W().view_type = QV_VIEW_TOP;
  W().ortho_scale = 100;
  WorldMouse(view, 0xA0, 50, 50);
  WorldDrag(view, 0x20, 50, 150);  // one unit up the screen: +z
  EXPECT_NEAR(m.reference[2], 1.0, 1e-12);
  EXPECT_NEAR(m.keys[0].value[2], 1.0, 1e-12);
  EXPECT_NEAR(m.keys[1].value[2], 1.0, 1e-12);
  m.motion_options = 0;
  ExpectPlaybackMatchesEvaluation(obj, 0, 12);
}

TEST_F(NavigationTest, MultiKeyEditingStepsEverySelectedKey) {
  QVObject* obj = AddNull("n", 0, 0, 0);
  qv->object_list.active_item = obj->list_item;
  QVMotion& m = obj->motion;
  for (int32_t frame : {10, 20}) {
    iCurrent = frame;
    Key(kVkReturn);
  }
  ASSERT_EQ(m.key_count, 3);
  // Hot spot 5 of key 20 is marked as selected. Key 10's hot spots stay unselected.
  m.keys[2].channel_hotspots[5].selected = 1;  // key 20 is selected; key 10 is not
  W().view_type = QV_VIEW_FRONT;
  W().ortho_scale = 100;
  dAnim_Clock = 0;
  // The same drag runs twice, first with multi-key editing off and then on. Key 0, at the current
  // time, moves both times, and key 20 moves only on the second.
  for (int32_t on : {0, 1}) {
    iSet_Value_On_Selected = on;
    WorldMouse(view, 0xA0, 50, 50);
    WorldDrag(view, 0x20, 150, 50);  // one unit right
    WorldMouse(view, 0x20, 150, 50);
  }
  iSet_Value_On_Selected = 0;
  EXPECT_NEAR(m.keys[0].value[0], 2.0, 1e-12) << "the key at the current time, twice";
  EXPECT_NEAR(m.keys[1].value[0], 0.0, 1e-12) << "not selected";
  EXPECT_NEAR(m.keys[2].value[0], 1.0, 1e-12) << "selected, while multi-key editing is on";
}

TEST_F(NavigationTest, ChannelHotSpotsWithShiftSwapPositionAndScale) {
  QVObject* obj = AddNull("n", 0, 0, 0);
  qv->object_list.active_item = obj->list_item;
  QVMotion& m = obj->motion;
  m.hidden_channels = 0;
  iDraw_Controller = 1;
  struct {
    int32_t hit, modifiers, active, armed;
  } cases[] = {{1, 0, 1, 1}, {1, 1, 7, 0}, {7, 1, 1, 0}, {10, 1, 1, 0}, {4, 1, 4, 0}};
  for (const auto& c : cases) {
    // All other hot spots are moved far off screen, so (42, 38) can fall only on the one placed at
    // (40, 40).
    for (int32_t ch = 0; ch < QV_CHANNELS; ++ch) m.channel_hotspots[ch].centre_x = -100;
    m.channel_hotspots[c.hit].centre_x = 40;
    m.channel_hotspots[c.hit].centre_y = 40;
    viewWindow.modifiers = c.modifiers;
    WorldMouse(view, 0xA0, 42, 38);
    viewWindow.modifiers = 0;
    EXPECT_EQ(m.active_channel, c.active) << c.hit << "/" << c.modifiers;
    EXPECT_EQ(worldManipulation.armed, c.armed) << c.hit << "/" << c.modifiers;
    EXPECT_EQ(worldInput.current_hotspot, &m.channel_hotspots[c.hit]);
    EXPECT_TRUE(view->captured);
  }
}

TEST_F(NavigationTest, AHotSpotOfAnotherSelectedObjectMakesItActive) {
  QVObject* active = AddNull("active", 0, 0, 0);
  QVObject* other = AddNull("other", 0, 0, 0);
  qv->object_list.active_item = active->list_item;
  iDraw_Controller = 1;
  for (QVObject* o : {active, other}) {
    o->motion.hidden_channels = 0;
    for (int32_t ch = 0; ch < QV_CHANNELS; ++ch) o->motion.channel_hotspots[ch].centre_x = -100;
  }
  other->motion.channel_hotspots[2].centre_x = 80;
  other->motion.channel_hotspots[2].centre_y = 80;
  QVListItem entry{};
  entry.object = other;
  // The selected list is pointed at a stack entry only for this click and unlinked right after,
  // before the entry goes out of scope.
  sSelected_Objects.next = &entry;
  WorldMouse(view, 0xA0, 81, 79);
  sSelected_Objects.next = nullptr;
  EXPECT_EQ(qv->object_list.active_item->object, other);
  EXPECT_EQ(other->motion.active_channel, 2);
  EXPECT_EQ(worldInput.current_hotspot, &other->motion.channel_hotspots[2]);
}

TEST_F(NavigationTest, HugeDragsStayFinite) {
  QVObject* obj = AddNull("n", 0, 0, 0);
  qv->object_list.active_item = obj->list_item;
  W().view_type = QV_VIEW_FRONT;
  WorldMouse(view, 0xA0, 0, 0);
  // The drag runs to both int32 extremes in turn. Every key 0 value must still be finite
  // afterwards.
  WorldDrag(view, 0x20, INT32_MAX, INT32_MIN);
  WorldDrag(view, 0x20, INT32_MIN, INT32_MAX);
  for (double v : obj->motion.keys[0].value) EXPECT_TRUE(std::isfinite(v));
}

// --- the panel's keys and the keys added to the world table ---------------------------------

// Stands in for the host panel: answers the qualifier bits of the last key (tag 22).
int32_t panelQualifiers = 0;
// While one lives, it is the host panel in QV_PAN, so the fixture's Key also goes through it. The
// destructor unhooks it and clears the qualifiers; only one can be in use at a time.
struct QualifierPanel {
  HostPanelServices services{};
  QualifierPanel() {
    services.get = [](HostPanelID, uint32_t tag, HostValue* v) {
      if (tag != HOST_PAN_QUALIFIERS) return;
      v->type = HOST_VALUE_INT;
      v->int_value = panelQualifiers;
    };
    QV_PAN = &services;
  }
  ~QualifierPanel() {
    QV_PAN = nullptr;
    panelQualifiers = 0;
  }
  // Sets the qualifiers the panel reports, then sends the key through the main panel's key
  // handler.
  void Key(int32_t key, int32_t qualifiers) {
    panelQualifiers = qualifiers;
    MainPanelKey(nullptr, qv, key);
  }
  void KeyUp(int32_t key, int32_t qualifiers) {
    panelQualifiers = qualifiers;
    MainPanelKeyUp(nullptr, qv, key);
  }
};

std::vector<std::pair<uint32_t, int32_t>> frameFieldSets;
// Logs the tag and integer of each set made on the graph's frame field.
void RecordFrameFieldSet(HostControl*, uint32_t tag, HostValue* value) {
  frameFieldSets.emplace_back(tag, value->int_value);
}

TEST_F(NavigationTest, SpaceGivesTheTypingToTheFrameField) {
  HostControl field{};
  field.set = RecordFrameFieldSet;
  SetGraphFrameField(&field);
  frameFieldSets.clear();
  Key(kVkSpace);
  iActive_View = 4;  // a panel control was used last
  MainPanelKey(nullptr, qv, ' ');
  iActive_View = 0;
  SetGraphFrameField(nullptr);
  // Space in the world view and ' ' on the panel after a panel control each make one set of tag 21
  // to 1.
  const std::vector<std::pair<uint32_t, int32_t>> activated_twice = {{21, 1}, {21, 1}};
  EXPECT_EQ(frameFieldSets, activated_twice);
}

TEST_F(NavigationTest, CCopiesTheCurrentValuesAndAPasteMakesThatKey) {
  QVObject* obj = AddNull("n", 0, 0, 0);
  qv->object_list.active_item = obj->list_item;
  QVMotion& m = obj->motion;
  for (int c = 0; c < QV_CHANNELS; ++c) m.current[c] = 0.5 * (c + 1);
  iCurrent = 7;
  // 'C' puts one key in the paste buffer, at the current frame, holding all the current values
  // with mask 0x1FF.
  Key('C');
  ASSERT_EQ(pasteBuffer.count, 1);
  EXPECT_EQ(pasteBuffer.keys[0].time, 7);
  EXPECT_EQ(pasteBuffer.keys[0].channel_mask, 0x1FFu);
  for (int c = 0; c < QV_CHANNELS; ++c) m.current[c] = -9;  // the values move on
  iCurrent = 15;
  Key('V');
  const int32_t k = IsKeyTime(&m, 15) - 1;
  ASSERT_GE(k, 0) << "the paste makes a key at the current frame";
  EXPECT_EQ(m.keys[k].channel_mask, 0x1FFu);
  // The pasted key holds the values copied at frame 7, not the later -9.
  for (int c = 0; c < 9; ++c) EXPECT_EQ(m.keys[k].value[c], 0.5 * (c + 1)) << c;
  ReleasePasteBuffer();
}

TEST_F(NavigationTest, MainPanelKeysCarryThePanelsQualifiers) {
  QVObject* obj = AddNull("n", 0, 0, 0);
  qv->object_list.active_item = obj->list_item;
  iCurrent = 10;
  // After this Return, keys lie at 0 and 10. Every case then starts from frame 15 with grid extent
  // 5 and subdivisions 6.
  Key(kVkReturn);  // keys at 0 and 10 on the active channel
  QualifierPanel panel;
  struct {
    const char* what;
    int32_t view, key, qualifiers;
    int32_t current, extent, subdivisions;
  } cases[] = {
      {"Shift+left steps to the previous key", 0, 0x1010, 1, 10, 5, 6},
      {"Ctrl+left steps one frame", 0, 0x1010, 2, 14, 5, 6},
      {"Shift+right steps one frame past the last key", 0, 0x1011, 1, 15, 5, 6},
      {"the world takes Shift+= as subdivisions", 3, kVkEquals, 1, 15, 5, 7},
      {"and = as the grid", 3, kVkEquals, 0, 15, 6, 6},
      {"no view: nobody takes it", 0, kVkEquals, 1, 15, 5, 6},
  };
  // Both the frame and the grid are reset before each case, so no case depends on the one before
  // it.
  for (const auto& c : cases) {
    iCurrent = 15, dAnim_Clock = 15;
    W().grid_extent = 5, W().grid_subdivisions = 6;
    iActive_View = c.view;
    panel.Key(c.key, c.qualifiers);
    EXPECT_EQ(iCurrent, c.current) << c.what;
    EXPECT_EQ(W().grid_extent, c.extent) << c.what;
    EXPECT_EQ(W().grid_subdivisions, c.subdivisions) << c.what;
  }
  iActive_View = 0;
}

TEST_F(NavigationTest, CtrlZAndCtrlYOnThePanelUndoAndRedo) {
  undoHistory.Clear();
  QVObject* obj = AddNull("n", 0, 0, 0);
  qv->object_list.active_item = obj->list_item;
  iCurrent = 12;
  Key(kVkReturn);
  ASSERT_EQ(obj->motion.key_count, 2);
  QualifierPanel panel;
  iActive_View = 4;  // whichever view had the input last
  struct {
    int32_t key, qualifiers, keys;
  } cases[] = {
      {'z', 2, 1},     // undo
      {0x19, 2, 2},    // Ctrl+Y as its control character: redo
      {'Z', 0, 2},     // no Ctrl: no undo
      {0x1A, 2, 1},    // Ctrl+Z as its control character
      {'Z', 2 | 1, 2}  // Ctrl+Shift+Z: redo
  };
  // The cases run in a chain on the same history: undo to 1 key, redo to 2, plain 'Z' leaves 2,
  // Ctrl+Z as a control character undoes to 1, and Ctrl+Shift+Z redoes to 2. The count is read
  // through qv->root rather than obj.
  for (const auto& c : cases) {
    panel.Key(c.key, c.qualifiers);
    ASSERT_NE(qv->root, nullptr);
    EXPECT_EQ(qv->root->motion.key_count, c.keys) << c.key << "/" << c.qualifiers;
  }
  iActive_View = 0;
  undoHistory.Clear();
}

TEST_F(NavigationTest, XCutsTheCurrentKeyAndWithAltMovesIt) {
  struct {
    const char* what;
    int32_t qualifiers;
    bool graph;  // X typed in the graph pane, else in the world view
    std::vector<double> times;
    int32_t buffered;
  } cases[] = {
      {"cut into the buffer on the active channel", 0, false, {0}, 1},
      {"moved to the current frame with Alt", 4, false, {0, 20}, 0},
      {"graph: cut into the buffer on the active channel", 0, true, {0}, 1},
      {"graph: moved to the current frame with Alt", 4, true, {0, 20}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ReleasePasteBuffer();
    QVObject* obj = AddNull("n", 0, 0, 0);
    qv->object_list.active_item = obj->list_item;
    QVMotion& m = obj->motion;
    // '2' makes channel 1 active, so a cut key has mask 0x2. Return then adds a key at 12.
    Key('2');
    iCurrent = 12;
    Key(kVkReturn);
    ASSERT_EQ(m.key_count, 2);
    QualifierPanel panel;
    panelQualifiers = c.qualifiers;
    // The clock at 12 makes that key the current one, and iCurrent 20 is where Alt (qualifier 4)
    // moves it.
    iCurrent = 20, dAnim_Clock = 12;  // the key at 12 is the current one
    if (c.graph) {
      // In the graph pane the current key is picked by active_key; index 1 is the key at 12.
      m.active_key = 1;
      GraphKey(QV_PAN, qv, 'X', 0);
    } else {
      Key('X');
    }
    std::vector<double> times;
    for (int32_t k = 0; k < m.key_count; ++k) times.push_back(m.keys[k].time);
    EXPECT_EQ(times, c.times);
    ASSERT_EQ(pasteBuffer.count, c.buffered);
    if (c.buffered) {
      EXPECT_EQ(pasteBuffer.keys[0].channel_mask, 0x2u) << "the active channel alone";
    }
  }
  ReleasePasteBuffer();
}

// A mode that hears every event and writes down the key records it is handed.
struct KeyHeard {
  // One heard event: the category and flag passed to the mode, and the key and modifier from its
  // record.
  int32_t category;
  uint32_t flag;
  int32_t key, modifier;
  bool operator==(const KeyHeard&) const = default;
};
std::vector<KeyHeard> heard;
int32_t modeAnswer = 0;
// Logs each call, with -1 for key and modifier when the record is null. It returns modeAnswer as
// the mode's reply.
int32_t HearKey(void* record, QVObject*, int32_t category, uint32_t flag) {
  const auto* r = static_cast<const QVKeyRecord*>(record);
  heard.push_back({category, flag, r ? r->Key : -1, r ? r->Modifier : -1});
  return modeAnswer;
}

TEST_F(NavigationTest, PanelKeyUpsGoToTheActiveViewsKeyUp) {
  QVMode listener{};
  listener.notify = HearKey;
  // Every event mask bit is set, so the mode hears every category.
  for (uint32_t& mask : listener.event_masks) mask = 0xFFFFFFFFu;
  qv->mode_list.next = &listener;
  QualifierPanel panel;
  // Every key-up is first offered to the modes with category 31.
  const KeyHeard offered{31, 0x40000, 'A', 1};
  // With view 2 or 3, a second event follows with that view's own category and flag. Views 0, 1
  // and 4 add none, and a mode answer of 1 stops the second event.
  struct {
    int32_t view, answer;
    std::vector<KeyHeard> expected;
  } cases[] = {
      {0, 0, {offered}},
      {1, 0, {offered}},
      {2, 0, {offered, {6, 0x20000000, 'A', 1}}},
      {3, 0, {offered, {3, 0x1000000, 'A', 1}}},
      {4, 0, {offered}},
      {3, 1, {offered}},  // the mode took it
  };
  for (const auto& c : cases) {
    iActive_View = c.view;
    modeAnswer = c.answer;
    heard.clear();
    // Key 'A' arrives with the extra bits 0x70000 and modifier 1. The heard records show 'A' only.
    panel.KeyUp(0x70000 | 'A', 1);  // only the low 16 bits are the key
    EXPECT_EQ(heard, c.expected) << "view " << c.view << ", answer " << c.answer;
  }
  modeAnswer = 0;
  iActive_View = 0;
  qv->mode_list.next = nullptr;
}

// A pick with modifier 1 leaves a's marked channel row selected. Adding modifier 2 clears it.
TEST_F(NavigationTest, ACtrlPickSetsTheActiveChannelAgain) {
  struct {
    int32_t modifiers;
    uint8_t channel_row_selected;
  } cases[] = {{1, 1}, {1 | 2, 0}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    QVObject* a = AddNull("a", 0, 0, 0);
    QVObject* b = AddNull("b", 0, 0, 0);
    // a's channels are expanded, so CreateList puts a channel row right after a's own row.
    a->list_flags &= static_cast<uint8_t>(~QV_LIST_CHANNELS_COLLAPSED);
    CreateList(qv->root);
    ChangeObject(a);
    QVListItem* row = a->list_item->next;
    ASSERT_TRUE(row && row->kind == 1 && row->object == a);
    row->selected = 1;  // one of a's channel rows is marked
    // Only b is placed under the mouse, so the click picks b.
    SetElements(view, {{b, 0.5}});
    viewWindow.modifiers = c.modifiers;
    WorldMouse(view, 0xA0, 100, 100);
    viewWindow.modifiers = 0;
    ASSERT_EQ(qv->object_list.active_item->object, b);
    EXPECT_EQ(row->selected, c.channel_row_selected) << c.modifiers;
  }
}

}  // namespace
