#include <algorithm>
#include <array>
#include <vector>

#include "core/session_state.h"
#include "core/globals.h"
#include "panel/main_panel.h"
#include "tovarin/events.h"
#include "tovarin/module.h"
#include "tovarin/motion.h"
#include "tovarin/object.h"
#include "view_window_fixture.h"

namespace view_test {
namespace {

using ViewInputTest = ViewWindowFixture;

TEST_F(ViewInputTest, PointInViewIsStrict) {
  ViewRecord view{};
  view.viewport_x = 10;
  view.viewport_y = 20;
  view.viewport_width = 100;
  view.viewport_height = 50;
  struct Case {
    int32_t x, y, inside;
  } cases[] = {{11, 21, 1}, {109, 69, 1}, {10, 30, 0}, {50, 20, 0}, {110, 30, 0}, {50, 70, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(PointInView(&view, c.x, c.y), c.inside) << c.x << "," << c.y;
}

// A press exactly on a view's edge is outside every view: it takes the separator bar.
TEST_F(ViewInputTest, APressOnAViewEdgeStartsASeparatorDrag) {
  CreateViewWindow();
  const ViewRecord& w = *world();
  const ViewRecord& g = *graph();
  struct Case {
    const char* edge;
    int32_t x, y;
  } cases[] = {
      {"world bottom", 100, w.viewport_y},
      {"world left", w.viewport_x, w.viewport_y + 40},
      {"world top", 100, w.viewport_y + w.viewport_height},
      {"graph top", 100, g.viewport_y + g.viewport_height},
      {"inside the bar", 100, g.viewport_height + 2},
  };
  for (const Case& c : cases) {
    iActive_View = 1;
    Mouse(HOST_MSG_LBUTTONDOWN, c.x, ClientY(c.y), HOST_MK_LBUTTON);
    EXPECT_EQ(qv->world_area.flag, 1) << c.edge;
    EXPECT_EQ(iActive_View, 1) << c.edge;
    Mouse(HOST_MSG_LBUTTONUP, c.x, ClientY(c.y), 0);
    EXPECT_EQ(qv->world_area.flag, 0) << c.edge;
  }
  // One pixel inside each view selects it instead.
  Mouse(HOST_MSG_LBUTTONDOWN, 100, ClientY(w.viewport_y + 1), HOST_MK_LBUTTON);
  EXPECT_EQ(qv->world_area.flag, 0);
  EXPECT_EQ(iActive_View, 3);
  Mouse(HOST_MSG_LBUTTONUP, 100, ClientY(w.viewport_y + 1), 0);
  Mouse(HOST_MSG_LBUTTONDOWN, 100, ClientY(g.viewport_height - 1), HOST_MK_LBUTTON);
  EXPECT_EQ(iActive_View, 2);
  Mouse(HOST_MSG_LBUTTONUP, 100, ClientY(g.viewport_height - 1), 0);
}

// Dragging the bar far beyond either end: the world view stays between 20 pixels and the area
// height - 34, and the graph is always 5 pixels below the world view's y.
TEST_F(ViewInputTest, TheSeparatorDragNeverLeavesTheClamps) {
  CreateViewWindow();
  const int32_t area_height = qv->world_area.height;
  const int32_t start_y = graph()->viewport_height + 2;
  Mouse(HOST_MSG_LBUTTONDOWN, 200, ClientY(start_y), HOST_MK_LBUTTON);
  ASSERT_EQ(qv->world_area.flag, 1);
  // Virtual positions to drag to: far above the window and far below it.
  const int32_t targets[] = {start_y + 50,     start_y + 900, start_y - 10, -700, start_y + 120, 3,
                             area_height + 400};
  for (int32_t target : targets) {
    // The cursor moves in steps as a hand would; at the window's edges it wraps.
    for (int step = 0; step < 100 && viewWindow.virtual_position.y != target; ++step) {
      int32_t now = step == 0 && target == targets[0] ? start_y : viewWindow.virtual_position.y;
      int32_t delta = std::clamp(target - now, -37, 37);
      platform::Point client = viewWindow.window->ScreenToClient(viewWindow.window->CursorPos());
      Mouse(HOST_MSG_MOUSEMOVE, 200, client.y - delta, HOST_MK_LBUTTON);
      const ViewRecord& w = *world();
      ASSERT_GE(w.viewport_height, 20) << "towards " << target;
      ASSERT_LE(w.viewport_height, area_height - 34) << "towards " << target;
      ASSERT_EQ(w.viewport_y, area_height - w.viewport_height);
      ASSERT_EQ(graph()->viewport_height, w.viewport_y - 5);
      ASSERT_DOUBLE_EQ(w.height_ratio, static_cast<double>(w.viewport_height) / area_height);
    }
  }
  EXPECT_EQ(world()->viewport_height, 20)
      << "the last drag went far up: the world view is at its least";
  EXPECT_NE(viewWindow.wraps_y, 0) << "the drag went past the window's edges";
  Mouse(HOST_MSG_LBUTTONUP, 200, 10, 0);
  EXPECT_EQ(qv->world_area.flag, 0);
  EXPECT_EQ(viewWindow.splitter_moved, 0);
}

TEST_F(ViewInputTest, DraggingTheBarUpShrinksTheWorldViewByTheDistance) {
  CreateViewWindow();
  const int32_t before = world()->viewport_height;
  const int32_t y = graph()->viewport_height + 2;
  Mouse(HOST_MSG_LBUTTONDOWN, 200, ClientY(y), HOST_MK_LBUTTON);
  Mouse(HOST_MSG_MOUSEMOVE, 200, ClientY(y + 30), HOST_MK_LBUTTON);
  EXPECT_EQ(world()->viewport_height, before - 30);
  EXPECT_EQ(graph()->viewport_height, 29 + 30);
  Mouse(HOST_MSG_LBUTTONUP, 200, ClientY(y + 30), 0);
}

// The hidden cursor moved ever further left wraps to the right edge; the virtual x goes on
// decreasing, one window width plus one per wrap.
TEST_F(ViewInputTest, TheHiddenCursorWrapsAndTheVirtualXKeepsDecreasing) {
  CreateViewWindow();
  const int32_t pane_y = world()->viewport_y + 50;
  Mouse(HOST_MSG_LBUTTONDOWN, 20, ClientY(pane_y), HOST_MK_LBUTTON);
  EXPECT_LT(viewWindow.window->ShowCursor(true), 1) << "hidden during the drag";
  viewWindow.window->ShowCursor(false);
  const int32_t w1 = viewWindow.w1;
  int32_t previous = 20;
  int32_t wraps_seen = 0;
  for (int step = 0; step < 3 * (w1 + 1); ++step) {
    platform::Point client = viewWindow.window->ScreenToClient(viewWindow.window->CursorPos());
    Mouse(HOST_MSG_MOUSEMOVE, client.x - 1, client.y, HOST_MK_LBUTTON);
    const int32_t x = viewWindow.virtual_position.x;
    ASSERT_LT(x, previous) << "step " << step;
    ASSERT_LE(previous - x, 2) << "step " << step;  // smooth: no jump of a window width
    ASSERT_EQ(x, (w1 + 1) * viewWindow.wraps_x + viewWindow.last_client.x);
    if (viewWindow.wraps_x < -wraps_seen) {
      ++wraps_seen;
      // Just wrapped: the cursor went to the window's right edge.
      EXPECT_EQ(viewWindow.window->CursorPos().x, viewWindow.window->WindowRect().right);
    }
    previous = x;
  }
  EXPECT_GE(wraps_seen, 3);
  EXPECT_LT(viewWindow.virtual_position.x, -2 * (w1 + 1));
  Mouse(HOST_MSG_LBUTTONUP, 5, ClientY(pane_y), 0);
  EXPECT_EQ(viewWindow.window->ShowCursor(true), 1) << "shown again after the release";
}

TEST_F(ViewInputTest, ModifierKeysAreTrackedAndClearedOnFocusLoss) {
  CreateViewWindow();
  child()->key(child()->self, HOST_MSG_KEYDOWN, HOST_VK_SHIFT);
  child()->key(child()->self, HOST_MSG_KEYDOWN, HOST_VK_MENU);
  EXPECT_EQ(viewWindow.modifiers, 1 | 4);
  child()->key(child()->self, HOST_MSG_KEYUP, HOST_VK_SHIFT);
  EXPECT_EQ(viewWindow.modifiers, 4);
  child()->key(child()->self, HOST_MSG_KEYDOWN, HOST_VK_CONTROL);
  EXPECT_EQ(viewWindow.modifiers, 4 | 2);
  child()->message(child()->self, HOST_MSG_KILLFOCUS);
  EXPECT_EQ(viewWindow.modifiers, 0);
}

// What a mode heard of the graph's key events: (flag, key, modifier).
std::vector<std::array<int64_t, 3>>* keyEvents = nullptr;
int32_t HearGraphKeys(void* data, QVObject*, int32_t category, uint32_t flag) {
  if (category != QV_CATEGORY_GRAPH || !data) return 0;
  const auto* key = static_cast<const QVKeyRecord*>(data);
  keyEvents->push_back({flag, key->Key, key->Modifier});
  return 0;
}

TEST_F(ViewInputTest, KeyUpsReachTheGraphPaneWhileItIsActive) {
  CreateViewWindow();
  std::vector<std::array<int64_t, 3>> heard;
  keyEvents = &heard;
  QVMode mode{};
  mode.notify = HearGraphKeys;
  for (uint32_t& m : mode.event_masks) m = 0xFFFFFFFFu;
  qv->mode_list.next = &mode;
  mode.prev = &qv->mode_list;
  iActive_View = 2;
  child()->key(child()->self, HOST_MSG_KEYDOWN, HOST_VK_SHIFT);
  child()->key(child()->self, HOST_MSG_KEYUP, 'Q');
  child()->key(child()->self, HOST_MSG_KEYUP, HOST_VK_SHIFT);  // a modifier alone: not a key
  child()->key(child()->self, HOST_MSG_KEYUP, 0x02);           // a mouse button: not a key
  iActive_View = 3;
  child()->key(child()->self, HOST_MSG_KEYUP, 'R');  // the world pane's
  const std::vector<std::array<int64_t, 3>> want = {{0x20000000, 'Q', 1}};
  EXPECT_EQ(heard, want);
  qv->mode_list.next = nullptr;
  iActive_View = 0;
}

// The keyboard follows the presses: the view window takes it when it is made and at a press in
// it; a press on the panel outside the view window gives it back to the panel's window.
TEST_F(ViewInputTest, APressOnThePanelTakesTheKeyboardFromTheViewWindow) {
  CreateViewWindow();
  EXPECT_TRUE(viewWindow.window->HasFocus());
  MainPanelMouse(QV_PANID, nullptr, HOST_MOUSE_LEFT | HOST_MOUSE_DOWN, 2, 300);
  MainPanelMouse(QV_PANID, nullptr, HOST_MOUSE_LEFT, 2, 300);
  EXPECT_FALSE(viewWindow.window->HasFocus());
  Mouse(HOST_MSG_LBUTTONDOWN, 100, 100, HOST_MK_LBUTTON);
  Mouse(HOST_MSG_LBUTTONUP, 100, 100, 0);
  EXPECT_TRUE(viewWindow.window->HasFocus());
}

TEST_F(ViewInputTest, GetViewportInfoReadsTheListAndWorldAreas) {
  auto place = [](ViewRegion& area, int32_t w, int32_t h, int32_t x, int32_t y) {
    area.width = w;
    area.height = h;
    area.x = x;
    area.y = y;
  };
  place(qv->list_area, 240, 300, 4, 22);
  place(qv->world_area, 600, 340, 258, 46);
  struct Case {
    int32_t area, item, value;
  } cases[] = {{2, 0, 240}, {2, 1, 300}, {2, 2, 4},  {2, 3, 22},  {2, 4, 244},
               {2, 5, 322}, {4, 0, 600}, {4, 3, 46}, {4, 4, 858}, {4, 5, 386},
               {4, 6, 0},   {3, 0, 0},   {2, -1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetViewportInfo(c.area, c.item), c.value) << c.area << " " << c.item;
  }
}

// After a key drag (edit-drag level 2) the cursor comes back where the key is when that is in
// sight, else where the press was; after any other drag it stays where it is.
TEST_F(ViewInputTest, TheCursorIsPlacedAfterADragByWhatWasDragged) {
  CreateViewWindow();
  QVKey keys[1] = {};
  QVObject object{};
  QVListItem item{};
  item.object = &object;
  object.motion.keys = keys;
  object.motion.key_count = 1;
  object.motion.active_channel = 1;
  qv->object_list.active_item = &item;
  graph()->state.graph.time_scale = 6.0;
  graph()->state.graph.value_scale = 10.0;
  graph()->viewport_height = 200;
  world()->viewport_y = 205;
  const platform::Rect r = viewWindow.window->WindowRect();
  const platform::Point press{r.left + 7, r.top + 9};
  const platform::Point elsewhere{r.left + 300, r.top + 40};
  struct Case {
    const char* what;
    int32_t drag_level, active_view;
    double key_time, key_value;
    platform::Point want;
  } cases[] = {
      {"no key drag: stays", 1, 2, 10, 0, elsewhere},
      // Key at x = 60 + 10 * 6 = 120, y = 200 / 2 + 5 * 10 = 150: in sight.
      {"graph key in sight", 2, 2, 10, 5, {r.left + 120, r.bottom - 150}},
      // y = 100 + 9 * 10 = 190 > world y - 18 = 187: out of sight.
      {"graph key above the graph", 2, 2, 10, 9, press},
      {"graph key left of the window", 2, 2, -20, 0, press},
      {"world pane without a hot-spot drag", 2, 3, 10, 5, press},
  };
  for (const Case& c : cases) {
    session.edit_drag = c.drag_level;
    iActive_View = c.active_view;
    keys[0].time = c.key_time;
    keys[0].value[1] = c.key_value;
    viewWindow.window->SetCursorPos(elsewhere.x, elsewhere.y);
    PlaceCursorAfterDrag(r, viewWindow.w1, viewWindow.h1, press.x, press.y);
    platform::Point at = viewWindow.window->CursorPos();
    EXPECT_EQ(at.x, c.want.x) << c.what;
    EXPECT_EQ(at.y, c.want.y) << c.what;
  }
  session.edit_drag = 0;
  qv->object_list.active_item = nullptr;
}

TEST_F(ViewInputTest, ClosingTheWindowStopsPlaybackAndRepaintsWithDrawingSuppressed) {
  CreateViewWindow();
  static int32_t suppressed_seen = -1;
  world()->draw = [](ViewRecord*) { suppressed_seen = viewWindow.drawing_suppressed; };
  iPlay = 1;
  iDraw_All_Viewports = 1;
  child()->message(child()->self, HOST_MSG_CLOSE);
  EXPECT_EQ(iPlay, 0);
  EXPECT_EQ(suppressed_seen, 1);
  EXPECT_EQ(viewWindow.drawing_suppressed, 0);
  EXPECT_EQ(iGL_Render, 3);
}

}  // namespace
}  // namespace view_test
