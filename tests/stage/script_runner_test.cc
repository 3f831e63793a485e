/*
 * Drives the Stage's script runner from a plug-in's side. A script queued with QueueScript runs
 * inside the panel's handle call: set and press change controls and fire their events, setting and
 * play write the plug-in's published variables, view writes the world view, and pointer and key
 * actions reach a view window. pass, wait and frames yield, so handle returns 0 while the script
 * still has work and -1 once it ends or fails. A failure is recorded as one problem that names the
 * script line, and the panel is closed. The variables, the workspace and the recorders are globals
 * because the runner reaches them only through plain function pointers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "core/registry.h"
#include "core/setting_rules.h"
#include "hostapi/window.h"
#include "stage.h"
#include "tovarin/object.h"
#include "tovarin/workspace.h"

namespace stage {
namespace {

// The settings a plug-in would publish through its look-up, and what its registry says of them.
int32_t iPlay, iPlay_Mode, iOut, iCurrent;
double dFPS, dAnim_Clock;
int64_t iWide;  // named as an int32 but wider
void* dPointer;
// Only its address is used: it is published as the function inverse_align, so that name is
// described as a function.
void PublishedFunction() {}  // stands in for a published function such as inverse_align
// The workspace with its world view, and the repaints asked for.
QVWorkspace workspace;
ViewRecord worldView;
// Each UpdateQVInterface call the runner makes lands here with its flags.
std::vector<uint32_t> refreshes;
void RecordRefresh(uint32_t flags) {
  refreshes.push_back(flags);
}

// One name the look-up answers: address is what TestLookup returns, and kind and size are what
// TestDescribe reports.
struct Published {
  const char* name;
  void* address;
  int32_t kind;
  uint32_t size;
};
// iModule maps to iOut's address but is marked unknown, so the look-up finds it while describe
// does not. The runner reports a name like that as a module's name.
const Published kPublished[] = {
    {"iPlay", &iPlay, HOST_NAME_VARIABLE, 4},
    {"iPlay_Mode", &iPlay_Mode, HOST_NAME_VARIABLE, 4},
    {"iOut", &iOut, HOST_NAME_VARIABLE, 4},
    {"iCurrent", &iCurrent, HOST_NAME_VARIABLE, 4},
    {"dFPS", &dFPS, HOST_NAME_VARIABLE, 8},
    {"dAnim_Clock", &dAnim_Clock, HOST_NAME_VARIABLE, 8},
    {"iWide", &iWide, HOST_NAME_VARIABLE, 8},
    {"dPointer", dPointer, HOST_NAME_VALUE, 8},
    {"inverse_align", reinterpret_cast<void*>(&PublishedFunction), HOST_NAME_FUNCTION, 0},
    {"iModule", &iOut, HOST_NAME_UNKNOWN, 0},  // answered by a module's look-up
    {"CheckSetting", reinterpret_cast<void*>(&CheckSetting), HOST_NAME_FUNCTION, 0},
    {"qv", &workspace, HOST_NAME_VALUE, 8},
    {"UpdateQVInterface", reinterpret_cast<void*>(&RecordRefresh), HOST_NAME_FUNCTION, 0},
};

// Searches the table by exact name. Every listed entry is found whatever its kind, and an unlisted
// name gives null.
void* TestLookup(const char* name) {
  for (const Published& p : kPublished) {
    if (std::strcmp(p.name, name) == 0) return p.address;
  }
  return nullptr;
}

// Starts from unknown, size 0 and no name, and fills in only entries of a known kind. For iModule
// the answer therefore stays unknown.
void TestDescribe(const char* name, HostNameInfo* info) {
  *info = {HOST_NAME_UNKNOWN, 0, nullptr};
  for (const Published& p : kPublished) {
    if (std::strcmp(p.name, name) == 0 && p.kind != HOST_NAME_UNKNOWN) {
      *info = {p.kind, p.size, p.name};
    }
  }
}

// Hands both functions to the stage services, as a plug-in would. Without this call the runner has
// no look-up, which the last failure case relies on.
void Bind(HostStageServices* ss) {
  ss->bind_lookup(TestLookup);
  ss->bind_describe(TestDescribe);
}

struct Fired {
  std::string label;
  void* user_data;
  HostValue value;
};
// RecordEvent is a plain callback that cannot reach a fixture, so it appends through this pointer,
// which each fixture aims at its own vector.
std::vector<Fired>* fired = nullptr;

// Reads the control's label into a 32-byte buffer. It reads the value with the type left null, so
// the recorded value keeps the control's own type. user_data is the pointer set through
// HOST_CTL_USERDATA.
void RecordEvent(HostControl* control, void* user_data) {
  char label[32];
  HostValue l{};
  l.type = HOST_VALUE_STRING;
  l.text = label;
  l.text_size = sizeof label;
  control->get(control, HOST_CTL_LABEL, &l);
  HostValue v{};  // type NULL: answered in the type held
  control->get(control, HOST_CTL_VALUE, &v);
  fired->push_back({label, user_data, v});
}

// A plug-in's view of a Stage: its panel services, one open panel, and a few controls.
class ScriptRunnerTest : public ::testing::Test {
 protected:
  // out_ is declared before stage_, so it already exists when With passes its address into the
  // options. The published settings are reset because earlier tests leave them changed. Controls
  // are added in the order Speed, Direction, Loop, Go, which is the order #N counts from 1.
  // Speed's value is set as a float, so its events report floats.
  explicit ScriptRunnerTest(StageOptions options = {}) : stage_(With(options)) {
    fired = &fired_;
    iPlay = iPlay_Mode = iOut = iCurrent = 0;
    dFPS = dAnim_Clock = 0.0;
    pan_ = static_cast<HostPanelServices*>(Stage::global_function()(HOST_SERVICE_PANELS, 0));
    ss_ = static_cast<HostStageServices*>(Stage::global_function()(HOST_SERVICE_STAGE, 0));
    panel_ = pan_->create("Main", pan_);
    static const char* directions[] = {"Back", "Stop", "Fwd", nullptr};
    HostControlDesc choice{};
    choice.items = directions;
    speed_ = Add("EditControl", "Speed", nullptr);
    HostValue v{};
    v.type = HOST_VALUE_FLOAT;
    speed_->set(speed_, HOST_CTL_VALUE, &v);
    Add("ChoiceControl", "Direction", &choice);
    Add("BoolButtonControl", "Loop", nullptr);
    Add("ButtonControl", "Go", nullptr);
    pan_->open(panel_, 0x1c);
  }
  StageOptions With(StageOptions o) {
    o.out = &out_;
    return o;
  }
  // Every control fires RecordEvent with the address of user_data_, so a test can check that each
  // event carries it.
  HostControl* Add(const char* kind, const char* label, HostControlDesc* desc) {
    HostControl* c = pan_->addControl(panel_, kind, desc, label);
    HostValue v{};
    v.type = HOST_VALUE_CALLBACK;
    v.callback = reinterpret_cast<HostCallback>(RecordEvent);
    c->set(c, HOST_CTL_EVENT, &v);
    v.type = HOST_VALUE_POINTER;
    v.pointer = &user_data_;
    c->set(c, HOST_CTL_USERDATA, &v);
    return c;
  }
  // One pass of the panel's event handling, where queued actions run. It returns 0 while the
  // script has more to do and -1 once it has ended or failed and closed the panel.
  int32_t Handle() { return pan_->handle(panel_, 0); }
  void Queue(const char* script) { ASSERT_TRUE(stage_.QueueScript(script, nullptr)); }

  std::ostringstream out_;
  Stage stage_;
  HostPanelServices* pan_;
  HostStageServices* ss_;
  HostPanelID panel_;
  HostControl* speed_;
  int user_data_ = 0;
  std::vector<Fired> fired_;
};

// All six actions run in one Handle call because none of them yields. set Direction Fwd stores the
// item's index, 2, and set #2 0 reaches Direction by its number. The first press of Loop turns it
// on and the second turns it off.
TEST_F(ScriptRunnerTest, SetAndPressChangeValuesAndFireEventsWithUserData) {
  Queue("set Speed 2.5\nset Direction Fwd\nset #2 0\npress Loop\npress Go\npress Loop\n");
  EXPECT_EQ(Handle(), -1);  // the script ran out
  ASSERT_EQ(fired_.size(), 6u);
  EXPECT_EQ(fired_[0].label, "Speed");
  EXPECT_EQ(fired_[0].user_data, &user_data_);
  EXPECT_EQ(fired_[0].value.type, HOST_VALUE_FLOAT);
  EXPECT_EQ(fired_[0].value.float_value, 2.5);
  EXPECT_EQ(fired_[1].value.int_value, 2);  // "Fwd" is the third item
  EXPECT_EQ(fired_[2].label, "Direction");
  EXPECT_EQ(fired_[2].value.int_value, 0);
  EXPECT_EQ(fired_[3].value.int_value, 1);  // a bool button toggles
  EXPECT_EQ(fired_[4].label, "Go");
  EXPECT_EQ(fired_[5].value.int_value, 0);
  EXPECT_TRUE(stage_.problems().empty());
}

// pass yields, so the first call returns 0 with play, mode and both settings already written. The
// second call runs play stop and ends the script.
TEST_F(ScriptRunnerTest, SettingsAreWrittenThroughTheBoundLookup) {
  Bind(ss_);
  Queue("play forward\nmode everyframe\nsetting iOut 30\nsetting dFPS 12.5\npass\nplay stop\n");
  EXPECT_EQ(Handle(), 0);
  EXPECT_EQ(iPlay, 1);
  EXPECT_EQ(iPlay_Mode, 1);
  EXPECT_EQ(iOut, 30);
  EXPECT_EQ(dFPS, 12.5);
  EXPECT_EQ(Handle(), -1);
  EXPECT_EQ(iPlay, 0);
}

// Each case gets its own Stage and a rebuilt panel, so the single problem found belongs to that
// case. Two pass lines follow every script: if the failing action did not end the script, a pass
// would make handle return 0 instead of -1. Refused settings must leave dFPS and iPlay_Mode
// unchanged, and control bytes in a name are echoed as escapes.
TEST_F(ScriptRunnerTest, AFailingActionNamesItsLineAndClosesThePanel) {
  struct Case {
    const char* script;
    bool bind_lookup;
    const char* problem;
  } cases[] = {
      {"pass\nset Nobody 1", true,
       "script line 2: set Nobody 1: no control \"Nobody\" on the panel \"Main\""},
      {"set #9 1", true, "script line 1: set #9 1: no control \"#9\" on the panel \"Main\""},
      {"set Speed fast", true, "script line 1: set Speed fast: 'fast' is not a number"},
      {"set Direction 3", true,
       "script line 1: set Direction 3: no item 3 in the choice \"Direction\""},
      {"press Speed", true,
       "script line 1: press Speed: the control \"Speed\" is a EditControl, not a button"},
      {"setting iNothing 1", true,
       "script line 1: setting iNothing 1: the plug-in publishes no setting \"iNothing\""},
      // The workspace's rule refuses what its settings cannot hold; the old value stays.
      {"setting dFPS -24", true,
       "script line 1: setting dFPS -24: the setting dFPS holds a frame rate from 0.001 to 1000, "
       "not -24"},
      {"setting iPlay_Mode 2", true,
       "script line 1: setting iPlay_Mode 2: the setting iPlay_Mode holds 0 (real time) or 1 "
       "(every frame), not 2"},
      {"setting inverse_align 5", true,
       "script line 1: setting inverse_align 5: \"inverse_align\" is a published function; only "
       "the workspace's int32 (i...) and double (d...) variables can be set"},
      {"setting dPointer 1", true,
       "script line 1: setting dPointer 1: \"dPointer\" is a published pointer; only the "
       "workspace's int32 (i...) and double (d...) variables can be set"},
      {"setting iWide 1", true,
       "script line 1: setting iWide 1: \"iWide\" is a variable of another type; only the "
       "workspace's int32 (i...) and double (d...) variables can be set"},
      {"setting iModule 1", true,
       "script line 1: setting iModule 1: \"iModule\" is a module's name; only the "
       "workspace's int32 (i...) and double (d...) variables can be set"},
      {"set \"Sp\\0e\\x01d\\x7f\" 1", true,
       "script line 1: set \"Sp\\0e\\x01d\\x7f\" 1: no control \"Sp\\0e\\x01d\\x7f\" on the "
       "panel \"Main\""},
      {"play forward", false,
       "script line 1: play forward: the plug-in has not handed over its look-up (through "
       "\"Stage Services\")"},
  };
  // Taken before the loop because every case must leave these two settings at these values.
  const double fps = dFPS;
  const int32_t play_mode = iPlay_Mode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Stage stage;  // a fresh stand-in per case, with the fixture's panel rebuilt on it
    auto* pan = static_cast<HostPanelServices*>(Stage::global_function()(HOST_SERVICE_PANELS, 0));
    auto* ss = static_cast<HostStageServices*>(Stage::global_function()(HOST_SERVICE_STAGE, 0));
    if (c.bind_lookup) Bind(ss);
    HostPanelID panel = pan->create("Main", pan);
    static const char* items[] = {"Back", "Stop", "Fwd", nullptr};
    HostControlDesc choice{};
    choice.items = items;
    HostControl* speed = pan->addControl(panel, "EditControl", nullptr, "Speed");
    HostValue v{};
    v.type = HOST_VALUE_FLOAT;
    speed->set(speed, HOST_CTL_VALUE, &v);
    pan->addControl(panel, "ChoiceControl", &choice, "Direction");
    pan->open(panel, 0x1c);
    ASSERT_TRUE(stage.QueueScript(std::string(c.script) + "\npass\npass\n", nullptr));
    int32_t result = 0;
    // At most three calls are made, and the loop stops at the first non-zero result.
    for (int i = 0; i < 3 && result == 0; ++i) result = pan->handle(panel, 0);
    EXPECT_EQ(result, -1);
    ASSERT_EQ(stage.problems().size(), 1u);
    EXPECT_EQ(stage.problems()[0], c.problem);
    EXPECT_EQ(dFPS, fps);
    EXPECT_EQ(iPlay_Mode, play_mode);
  }
}

// An invisible control refuses set before any event fires.
TEST_F(ScriptRunnerTest, InvisibleControlsCannotBeUsed) {
  HostValue flags{};
  flags.type = HOST_VALUE_INT;
  flags.int_value = HOST_CTL_FLAG_INVISIBLE;
  speed_->set(speed_, HOST_CTL_FLAGS, &flags);
  Queue("set Speed 1\n");
  EXPECT_EQ(Handle(), -1);
  EXPECT_TRUE(fired_.empty());
  ASSERT_EQ(stage_.problems().size(), 1u);
  EXPECT_EQ(stage_.problems()[0], "script line 1: set Speed 1: the control \"Speed\" is invisible");
}

// The clock is virtual: each wait adds its milliseconds and yields once, and pass yields without
// moving it. When the script ends the clock stays at 750.
TEST_F(ScriptRunnerTest, WaitAdvancesTheVirtualClockAndYields) {
  Queue("wait 500\nwait 250\npass\n");
  EXPECT_EQ(ss_->tick_ms(), 0u);
  EXPECT_EQ(Handle(), 0);
  EXPECT_EQ(ss_->tick_ms(), 500u);
  EXPECT_EQ(Handle(), 0);
  EXPECT_EQ(ss_->tick_ms(), 750u);
  EXPECT_EQ(Handle(), 0);  // pass
  EXPECT_EQ(Handle(), -1);
  EXPECT_EQ(ss_->tick_ms(), 750u);
}

// frames 2 yields until two frames have been shown, so the second call still returns 0 because no
// frame has come yet. Each shown frame prints the frame and the animation clock, read through the
// bound look-up from iCurrent and dAnim_Clock, with the clock to three decimals. After the second
// frame the runner goes on to close, and the handle returns -1.
TEST_F(ScriptRunnerTest, FramesWaitsForThatManyShownFramesAndPrintsEach) {
  Bind(ss_);
  Queue("frames 2\nclose\n");
  EXPECT_EQ(Handle(), 0);
  EXPECT_EQ(Handle(), 0);  // no frame yet
  iCurrent = 12;
  dAnim_Clock = 12.0;
  ss_->frame_shown();
  EXPECT_EQ(Handle(), 0);
  iCurrent = 13;
  dAnim_Clock = 13.25;
  ss_->frame_shown();
  EXPECT_EQ(Handle(), -1);
  EXPECT_EQ(out_.str(), "frame 12  clock 12.000\nframe 13  clock 13.250\n");
  ASSERT_EQ(stage_.services().frames().size(), 2u);
  EXPECT_EQ(stage_.services().frames()[1].frame, 13);
}

class StalledRunnerTest : public ScriptRunnerTest {
 protected:
  // With stall_passes at 5, a frames wait gives up after five handle calls in which no frame is
  // shown.
  static StageOptions Stall() {
    StageOptions o;
    o.stall_passes = 5;
    return o;
  }
  StalledRunnerTest() : ScriptRunnerTest(Stall()) {}
};

TEST_F(StalledRunnerTest, AWaitForFramesThatNeverComeEnds) {
  Queue("frames 1\n");
  int passes = 0;
  while (Handle() == 0) ASSERT_LT(++passes, 100);
  EXPECT_EQ(passes, 5);  // the call that started the wait, then four more
  ASSERT_EQ(stage_.problems().size(), 1u);
  EXPECT_EQ(stage_.problems()[0],
            "script line 1: frames 1: no frame shown in 5 passes (is playback running?); closing "
            "the panel");
}

// What the script sends to the plug-in's view window, as the window record receives it.
struct Sent {
  uint32_t message;
  int32_t x, y;
  uint32_t buttons_or_key;
  // The defaulted equality compares all four fields, so whole vectors of messages can be compared.
  bool operator==(const Sent&) const = default;
};
std::vector<Sent> sent;
void SentMouse(void*, uint32_t message, int32_t x, int32_t y, uint32_t buttons) {
  sent.push_back({message, x, y, buttons});
}
void SentKey(void*, uint32_t message, int32_t key) {
  sent.push_back({message, 0, 0, static_cast<uint32_t>(key)});
}

// The headless window comes from the panel's HOST_PAN_WINDOW value. A child record with mouse and
// key callbacks is attached to it so the messages sent can be recorded. A click sends a
// button-down carrying the button's flag and a button-up carrying none. key a sends a down and an
// up with the code 'A', while key shift down sends only the down.
TEST_F(ScriptRunnerTest, PointerAndKeyActionsReachTheViewWindow) {
  HostValue v{};
  v.type = HOST_VALUE_POINTER;
  pan_->get(panel_, HOST_PAN_WINDOW, &v);
  ASSERT_EQ(v.type, HOST_VALUE_POINTER);
  auto* native = static_cast<HostNativeWindow*>(v.pointer);
  EXPECT_EQ(native->kind, HOST_WINDOW_HEADLESS);
  HostChildWindow child{};
  child.mouse = SentMouse;
  child.key = SentKey;
  native->child = &child;
  sent.clear();
  Queue("click 5 6 right\ndrag 10 10 19 10\nkey a\nkey shift down\n");
  EXPECT_EQ(Handle(), -1);
  const std::vector<Sent> want = {{HOST_MSG_RBUTTONDOWN, 5, 6, HOST_MK_RBUTTON},
                                  {HOST_MSG_RBUTTONUP, 5, 6, 0},
                                  {HOST_MSG_LBUTTONDOWN, 10, 10, HOST_MK_LBUTTON},
                                  // At most 4 pixels a step: 9 pixels take 3 steps.
                                  {HOST_MSG_MOUSEMOVE, 13, 10, HOST_MK_LBUTTON},
                                  {HOST_MSG_MOUSEMOVE, 16, 10, HOST_MK_LBUTTON},
                                  {HOST_MSG_MOUSEMOVE, 19, 10, HOST_MK_LBUTTON},
                                  {HOST_MSG_LBUTTONUP, 19, 10, 0},
                                  {HOST_MSG_KEYDOWN, 0, 0, 'A'},
                                  {HOST_MSG_KEYUP, 0, 0, 'A'},
                                  {HOST_MSG_KEYDOWN, 0, 0, HOST_VK_SHIFT}};
  EXPECT_EQ(sent, want);
  EXPECT_TRUE(stage_.problems().empty());
  // child is a local, so the window's pointer to it is cleared before the test returns.
  native->child = nullptr;
}

// With no child window on the panel, a pointer action fails. The problem shows the line with its
// default button, left, filled in.
TEST_F(ScriptRunnerTest, PointerActionsWithoutAViewWindowFail) {
  Queue("click 5 6\n");
  EXPECT_EQ(Handle(), -1);
  ASSERT_EQ(stage_.problems().size(), 1u);
  EXPECT_EQ(stage_.problems()[0],
            "script line 1: click 5 6 left: the panel \"Main\" holds no view window");
}

// A fixed client size of 996 by 870, so rows can be worked out: a height counted from the window's
// bottom becomes row 870 minus that height.
void WindowSize(void*, int32_t* width, int32_t* height) {
  *width = 996;
  *height = 870;
}

// graph-drag presses where the graph pane draws the active object's key on its active channel:
// x = 60 + (t + time offset) x time scale, y up from the pane's bottom by half its height plus
// (value + value offset) x value scale.
TEST_F(ScriptRunnerTest, GraphDragStartsOnTheKeyWhereThePaneDrawsIt) {
  Bind(ss_);
  HostValue v{};
  v.type = HOST_VALUE_POINTER;
  pan_->get(panel_, HOST_PAN_WINDOW, &v);
  auto* native = static_cast<HostNativeWindow*>(v.pointer);
  HostChildWindow child{};
  child.mouse = SentMouse;
  child.size = WindowSize;
  native->child = &child;
  // The key at frame 10 holds only channel 1 while the active channel is 2, so the second
  // graph-drag finds no key there. The key at 12 holds channel 2 with value 1.5.
  QVKey keys[2] = {};
  keys[0].channel_mask = 1u << 1;  // frame 10 holds only another channel
  keys[0].time = 10;
  keys[1].channel_mask = 1u << 1 | 1u << 2;
  keys[1].time = 12;
  keys[1].value[2] = 1.5;
  QVObject object{};
  object.motion.keys = keys;
  object.motion.key_count = 2;
  object.motion.active_channel = 2;
  QVListItem row{};
  row.object = &object;
  // The runner finds the active object through the object list's active row and the graph pane
  // through the graph area's first view, both on the shared workspace.
  workspace.object_list.active_item = &row;
  ViewRecord graph{};
  graph.viewport_y = 10;
  graph.viewport_width = 996;
  graph.viewport_height = 200;
  graph.state.graph.time_offset = -2;
  graph.state.graph.time_scale = 6;
  graph.state.graph.value_offset = -0.5;
  graph.state.graph.value_scale = 40;
  workspace.graph_area.first_view = &graph;
  sent.clear();
  Queue("graph-drag 12 0 -8 right\ngraph-drag 10 0 1\n");
  EXPECT_EQ(Handle(), -1);
  // x = 60 + 10 x 6 = 120; up = 10 + 100 + 1 x 40 = 150, row 870 - 150 = 720.
  const std::vector<Sent> want = {{HOST_MSG_RBUTTONDOWN, 120, 720, HOST_MK_RBUTTON},
                                  {HOST_MSG_MOUSEMOVE, 120, 716, HOST_MK_RBUTTON},
                                  {HOST_MSG_MOUSEMOVE, 120, 712, HOST_MK_RBUTTON},
                                  {HOST_MSG_RBUTTONUP, 120, 712, 0}};
  EXPECT_EQ(sent, want);
  ASSERT_EQ(stage_.problems().size(), 1u);
  EXPECT_EQ(stage_.problems()[0],
            "script line 2: graph-drag 10 0 1 left: the active channel has no key at frame 10");
  // These globals are shared with later tests and point at locals here, so they are reset.
  native->child = nullptr;
  workspace.graph_area.first_view = nullptr;
  workspace.object_list.active_item = nullptr;
}

// Bind is needed because the runner reaches the workspace and UpdateQVInterface through the
// look-up. Each view statement writes one field of the world area's first view and asks once for a
// repaint, so three statements give three calls with the same flags. ortho_pan_y writes only index
// 1 of ortho_pan.
TEST_F(ScriptRunnerTest, ViewStatementsWriteTheWorldViewAndAskForARepaint) {
  Bind(ss_);
  workspace.world_area.first_view = &worldView;
  worldView = ViewRecord{};
  refreshes.clear();
  Queue("view persp_zoom 2.5\nview view_type 4\nview ortho_pan_y -3\n");
  EXPECT_EQ(Handle(), -1);
  EXPECT_EQ(worldView.state.world.persp_zoom, 2.5);
  EXPECT_EQ(worldView.state.world.view_type, 4);
  EXPECT_EQ(worldView.state.world.ortho_pan[1], -3.0);
  EXPECT_EQ(worldView.state.world.ortho_pan[0], 0.0);
  EXPECT_EQ(refreshes, (std::vector<uint32_t>{0xC000, 0xC000, 0xC000}));
  EXPECT_TRUE(stage_.problems().empty());
  workspace.world_area.first_view = nullptr;
}

}  // namespace
}  // namespace stage
