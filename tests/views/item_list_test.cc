// The item list view: rows picked, folded and dragged through the list's mouse handlers in
// panel coordinates, scroll offsets kept in range, and the repaint checked at pixels the layout
// dictates in an off-screen context.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "anim/transform.h"
#include "core/globals.h"
#include "model/hierarchy.h"
#include "model/motion.h"
#include "model/object_list.h"
#include "model/objects.h"
#include "model/selection.h"
#include "model/workspace.h"
#include "platform/clock.h"
#include "views/gl_fixture.h"
#include "views/item_list_layout.h"
#include "views/item_list_view.h"
#include "tovarin/events.h"
#include "tovarin/module.h"

namespace {

using views_test::ColourNear;
using views_test::GLContext;
using views_test::Near;
using views_test::PixelAt;

constexpr int32_t kListHeight = 150;  // 8 rows between the header band and the bottom strip
constexpr int32_t kLeft = 0xA0;       // left press; release is 0x20
constexpr double kPi = 3.14159265358979323846;

uint32_t now = 0;
uint32_t Now() {
  return now;
}

class ItemListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AllocateWorkspace(), 0);
    iPanel_Size_H = 22 + 336 + kListHeight;
    iInterface_Active = 1;
    iHide_Locked_Objects = 0;
    platform::SetTickSource(Now);
    now = 1000;
    CreateItemListView();
    view = qv->list_area.first_view;
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->viewport_height, kListHeight);
  }
  void TearDown() override {
    platform::SetTickSource(nullptr);
    FreeItemListView();
    FreeWorkspace();
    iInterface_Active = 0;
  }

  // A null without channel rows, at the top level or under `parent`.
  QVObject* Add(const char* name, QVObject* parent = nullptr, double x = 0, double y = 0) {
    QVObject* obj = CreateSceneObject(QV_TYPE_NULL, name);
    EXPECT_NE(obj, nullptr);
    if (parent) {
      AddObject(parent, obj);
    } else {
      InsertObject(nullptr, obj);
    }
    ++qv->object_count;
    obj->list_flags |= QV_LIST_CHANNELS_COLLAPSED;
    const double pos[3] = {x, y, 0};
    SetPosition(obj, pos, 1, 0);
    named[name] = obj;
    Keep(obj);
    return obj;
  }
  // The current placement becomes key 0, so that evaluating the scene keeps it.
  static void Keep(QVObject* obj) {
    QVMotion& m = obj->motion;
    ASSERT_GE(m.key_count, 1);
    for (int c = 0; c < 6; ++c) m.keys[0].value[c] = m.current[c];
    UpdateKeys(&m);
  }
  void List() { CreateList(qv->root); }
  QVList& list() { return qv->object_list; }

  // Panel coordinates of row `row` at column x' (y' a few pixels into the row unless given).
  int32_t PanelX(int32_t column) { return qv->list_area.x + 14 + column; }
  int32_t PanelY(int32_t row, int32_t within = 7) {
    return qv->list_area.y + 6 + 15 * (row - item_list::FirstRow(&list())) + within;
  }
  void Click(int32_t row, int32_t column, int32_t code = kLeft) {
    ItemListMouse(code, PanelX(column), PanelY(row));
    ItemListMouse(code & 0x7F, PanelX(column), PanelY(row));
  }
  // Presses row `from`, waits past the hold time, moves to (x', y') and releases there.
  void DragRow(int32_t from, int32_t x, int32_t y) {
    ItemListMouse(kLeft, PanelX(60), PanelY(from));
    now += 600;
    ItemListDrag(kLeft, PanelX(x), y);
    ItemListMouse(0x20, PanelX(x), y);
  }
  int32_t Row(const QVObject* obj) { return obj->list_item ? obj->list_item->row : 0; }

  ViewRecord* view = nullptr;
  std::map<std::string, QVObject*> named;
};

TEST_F(ItemListTest, ClickOnANameMakesItsObjectActive) {
  Add("a");
  QVObject* b = Add("b");
  Add("c");
  List();
  ItemListMouse(kLeft, PanelX(100), PanelY(Row(b)));
  EXPECT_EQ(list().active_item, b->list_item);
  EXPECT_EQ(qv->list_area.flag, item_list::kDragArmed);  // a press on a row arms a drag
  ItemListMouse(0x20, PanelX(100), PanelY(Row(b)));
  EXPECT_EQ(qv->list_area.flag, 0);
  // Rows out of range and the header band pick nothing.
  Click(99, 100);
  Click(0, 100);
  ItemListMouse(kLeft, PanelX(100), PanelY(1) - 10);
  EXPECT_EQ(list().active_item, b->list_item);
}

TEST_F(ItemListTest, TheExpandBoxFoldsASubtreeAndTheRowsFollow) {
  QVObject* a = Add("a");
  QVObject* child = Add("child", a);
  Add("grandchild", child);
  Add("b");
  List();
  ASSERT_EQ(list().row_count, 4);
  Click(Row(a), 45 + 7);  // the first cell of a depth-0 row
  EXPECT_TRUE(a->list_flags & QV_LIST_CHILDREN_COLLAPSED);
  EXPECT_EQ(list().row_count, 2);
  Click(Row(a), 45 + 7);
  EXPECT_EQ(list().row_count, 4);
  // The second cell shows and hides the object's channel rows (six shown at first).
  Click(Row(a), 45 + 22);
  EXPECT_EQ(list().row_count, 10);
}

TEST_F(ItemListTest, AppearanceAndLockColumnsStepAndToggle) {
  QVObject* a = Add("a");
  List();
  a->appearance = 7;
  Click(Row(a), 20);
  EXPECT_EQ(a->appearance, 0);
  Click(Row(a), 20, 0xE0);  // right button steps back
  EXPECT_EQ(a->appearance, 7);
  Click(Row(a), 37, 0xE0);  // right button locks
  EXPECT_TRUE(a->eval_flags & QV_EVAL_LOCKED);
  list().active_item = nullptr;
  Click(Row(a), 100);  // a locked object's name takes no click
  EXPECT_EQ(list().active_item, nullptr);
  Click(Row(a), 37, 0xE0);
  EXPECT_FALSE(a->eval_flags & QV_EVAL_LOCKED);
}

struct DropCase {
  const char* name;
  const char* dragged;
  const char* target;  // null: released past the last row
  int32_t within;      // y' inside the target row
  const char* parent;  // expected parent ("" for the top level); null: nothing moves
  const char* before;  // expected next sibling ("" for none)
};

class ItemListDropTest : public ItemListTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(ItemListDropTest, DroppingARowReParentsItKeepingItsWorldPosition) {
  const DropCase& c = GetParam();
  // p is turned a quarter round and moved, so that a child's local and world values differ.
  QVObject* p = Add("p", nullptr, 5, 1);
  const double turn[3] = {kPi / 2, 0, 0};
  SetRotation(p, turn, 1, 0);
  Keep(p);
  Add("k", p, 2, 0);
  Add("q", nullptr, -3, 4);
  Add("r", nullptr, 0, -2);
  QVObject* item = CreateSceneObject(QV_TYPE_ITEM, "item");
  InsertObject(nullptr, item);
  item->list_flags |= QV_LIST_CHANNELS_COLLAPSED;
  named["item"] = item;
  List();
  auto find = [this](const char* name) { return name && *name ? named[name] : nullptr; };
  QVObject* dragged = find(c.dragged);
  QVObject* old_parent = dragged->parent;
  QVObject* old_next = dragged->next_sibling;
  double before[3], after[3];
  GetWorldPos(dragged, before);
  list().active_item = dragged->list_item;
  const int32_t y = c.target ? PanelY(Row(find(c.target)), c.within) : PanelY(list().row_count + 2);
  DragRow(Row(dragged), 100, y);
  if (!c.parent) {
    EXPECT_EQ(dragged->parent, old_parent);
    EXPECT_EQ(dragged->next_sibling, old_next);
  } else {
    EXPECT_EQ(dragged->parent, find(c.parent));
    EXPECT_EQ(dragged->next_sibling, find(c.before));
  }
  GetWorldPos(dragged, after);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], before[i], 1e-9) << "axis " << i;
  EXPECT_EQ(qv->list_area.flag, 0);
  EXPECT_EQ(Row(dragged), dragged->list_item->row);  // the list was rebuilt
}

INSTANTIATE_TEST_SUITE_P(Modes, ItemListDropTest,
                         ::testing::Values(DropCase{"Onto", "q", "p", 7, "p", ""},
                                           DropCase{"Before", "r", "q", 1, "", "q"},
                                           DropCase{"BeforeAChild", "q", "k", 2, "p", "k"},
                                           DropCase{"PastTheLastRow", "k", nullptr, 7, "", ""},
                                           DropCase{"OntoItself", "q", "q", 7, nullptr, nullptr},
                                           DropCase{"OntoAnItem", "q", "item", 7, nullptr, nullptr},
                                           DropCase{"AboveTheList", "q", "q", -40, nullptr,
                                                    nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemListTest, ARowDragWaitsForTheHoldTime) {
  QVObject* a = Add("a");
  QVObject* b = Add("b");
  List();
  ItemListMouse(kLeft, PanelX(60), PanelY(Row(b)));
  now += 100;
  ItemListDrag(kLeft, PanelX(60), PanelY(Row(a), 1));
  EXPECT_EQ(qv->list_area.flag, item_list::kDragArmed);
  ItemListMouse(0x20, PanelX(60), PanelY(Row(a), 1));
  EXPECT_EQ(a->next_sibling, b);  // nothing moved
  EXPECT_EQ(qv->list_area.flag, 0);
}

TEST_F(ItemListTest, ScrollOffsetsStayWithinTheRows) {
  for (int i = 0; i < 30; ++i) Add(("n" + std::to_string(i)).c_str());
  List();
  const int32_t width = view->viewport_width;
  QVList& l = list();
  const int32_t last_first = 30 - item_list::VisibleRows(kListHeight);
  for (double offset : {1e12, -50.0, std::nan(""), 100.0}) {
    l.scroll_y = offset;
    item_list::ClampAndMeasure(&l, width, kListHeight);
    EXPECT_GE(l.scroll_y, 0) << offset;
    EXPECT_LE(l.scroll_y, 15.0 * last_first) << offset;
    EXPECT_EQ(std::fmod(l.scroll_y, 15.0), 0) << offset;
  }
  // The down arrow stops at the last rows; the up arrow at the first.
  for (int i = 0; i < 40; ++i) Click(0, 7);  // row 0 is irrelevant: the bar is at x' < 15
  l.scroll_y = 0;
  const int32_t down_arrow = qv->list_area.y + 6 + kListHeight - 22;
  for (int i = 0; i < 40; ++i) {
    ItemListMouse(kLeft, PanelX(7), down_arrow);
    ItemListMouse(0x20, PanelX(7), down_arrow);
  }
  EXPECT_EQ(l.scroll_y, 15.0 * last_first);
  // A thumb is never shorter than 10 pixels; with every row shown the offsets reset.
  l.row_count = 100000;
  EXPECT_GE(item_list::ClampAndMeasure(&l, width, kListHeight).v_thumb, 10);
  l.row_count = 3;
  l.scroll_y = 45;
  EXPECT_EQ(item_list::ClampAndMeasure(&l, width, kListHeight).v_thumb, kListHeight - 45);
  EXPECT_EQ(l.scroll_y, 0);
}

TEST_F(ItemListTest, TheHKeyFoldsEveryChannelRowAway) {
  QVObject* a = Add("a");
  QVObject* b = Add("b", a);
  a->list_flags &= ~QV_LIST_CHANNELS_COLLAPSED;
  b->list_flags &= ~QV_LIST_CHANNELS_COLLAPSED;
  List();
  ASSERT_EQ(list().row_count, 14);
  list().active_item = b->motion.channel_record[0].row;
  ItemListKey('H', 0);
  EXPECT_EQ(list().row_count, 2);
  EXPECT_EQ(list().active_item, b->list_item);
}

// What a mode heard of the list's key-downs, as (key, qualifiers); it answers `listKeyAnswer`.
std::vector<std::pair<int32_t, int32_t>> listKeys;
int32_t listKeyAnswer = 0;
int32_t HearListKeys(void* data, QVObject*, int32_t category, uint32_t flag) {
  if (category != QV_CATEGORY_LIST || flag != QV_LIST_KEY_DOWN || !data) return 0;
  const auto* key = static_cast<const QVKeyRecord*>(data);
  listKeys.emplace_back(key->Key, key->Modifier);
  return listKeyAnswer;
}

TEST_F(ItemListTest, TheCopyKeysCopyTheActiveSubtreePlainOrMirrored) {
  QVObject* a = Add("a", nullptr, 2, 0);
  Add("b", a, 1, 0);
  List();
  ChangeObject(a);
  QVMode mode{};
  mode.notify = HearListKeys;
  for (uint32_t& m : mode.event_masks) m = 0xFFFFFFFFu;
  qv->mode_list.next = &mode;
  mode.prev = &qv->mode_list;
  listKeys.clear();

  ItemListKey(0x1053, 0);  // a copy of a with its child, next to it
  QVObject* copy = a->next_sibling;
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->first_child, nullptr);
  EXPECT_EQ(copy->motion.keys[0].value[0], 2);
  ChangeObject(a);
  ItemListKey(0x1052, 0);  // mirrored across x: xpos changes sign
  QVObject* mirrored = a->next_sibling;
  ASSERT_NE(mirrored, copy);
  EXPECT_EQ(mirrored->motion.keys[0].value[0], -2);
  EXPECT_EQ(qv->object_count, 6);

  // A module that takes the key leaves the scene as it is.
  listKeyAnswer = 1;
  ItemListKey(0x1053, 4);
  listKeyAnswer = 0;
  EXPECT_EQ(qv->object_count, 6);
  const std::vector<std::pair<int32_t, int32_t>> heard = {{0x1053, 0}, {0x1052, 0}, {0x1053, 4}};
  EXPECT_EQ(listKeys, heard);
  qv->mode_list.next = nullptr;
}

class ItemListDrawTest : public ItemListTest {
 protected:
  void Draw() {
    view->draw(view);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    if (const char* dir = std::getenv("TOVARIN_VIEW_PNG_DIR")) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      views_test::WritePng(std::string(dir) + "/" + info->name() + ".png", gl.width(), gl.height());
    }
  }
  // GL y of the middle of row `row`.
  int RowMiddle(int32_t row) { return kListHeight - 15 * row - 8; }
  GLContext gl{240, kListHeight};
};

TEST_F(ItemListDrawTest, TheActiveRowIsBarredAndChildrenHangOnConnectorLines) {
  ASSERT_TRUE(gl.ready()) << "no EGL surfaceless context";
  QVObject* a = Add("a");
  QVObject* child = Add("child", a);
  QVObject* b = Add(std::string(200, 'x').c_str());  // longer than the row's label slot
  b->eval_flags |= QV_EVAL_LOCKED;
  List();
  list().active_item = child->list_item;
  Draw();
  // The active row's inner bar, right of its name; a plain row keeps the background.
  EXPECT_TRUE(Near(PixelAt(230, RowMiddle(Row(child))), 1, 1, 0.8));
  EXPECT_TRUE(Near(PixelAt(230, RowMiddle(Row(a))), 0.83, 0.83, 0.83));
  // The locked row's greyed bar.
  EXPECT_TRUE(Near(PixelAt(230, RowMiddle(Row(b))), 0.77, 0.77, 0.77));
  // The connector from child up to a, through the middle of a's first cell (45 + 7.5).
  EXPECT_TRUE(ColourNear(52, RowMiddle(Row(child)) + 5, 1, 0.1, 0.1, 0.1));
  // The header rule under the top band, in grey 0.74.
  EXPECT_TRUE(Near(PixelAt(120, kListHeight - 15), 0.74, 0.74, 0.74));
}

TEST_F(ItemListDrawTest, ConnectorsReachRowsBelowTheView) {
  ASSERT_TRUE(gl.ready()) << "no EGL surfaceless context";
  QVObject* a = Add("a");
  for (int i = 0; i < 20; ++i) Add(("leaf" + std::to_string(i)).c_str(), Add("mid", a));
  a->first_child->list_flags |= QV_LIST_CHILDREN_COLLAPSED;
  List();
  ASSERT_GT(list().row_count, 10);
  Draw();
  // a's line runs past the last visible row to children below the view.
  EXPECT_TRUE(ColourNear(52, 17, 1, 0.1, 0.1, 0.1));
}

}  // namespace
