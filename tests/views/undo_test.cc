// Undo and redo: edits made through the panes' own input (graph keys and drags, item-list drops,
// object copy and delete) each become one step, and going back and forward gives the side file's
// text exactly as it was.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/session_state.h"
#include "host/handler_nodes.h"
#include "hostapi/services.h"
#include "model/create_object.h"
#include "model/dependents.h"
#include "model/hierarchy_walk.h"
#include "model/interactive_delete.h"
#include "model/motion.h"
#include "model/named_lists.h"
#include "model/object_copy.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "model/undo_history.h"
#include "model/workspace.h"
#include "panel/key_array.h"
#include "panel/key_clipboard.h"
#include "panel/key_commands.h"
#include "panel/key_selection.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "side_file_format.h"
#include "tovarin/events.h"
#include "tovarin/module.h"
#include "side_file_workspace.h"
#include "views/gl_fixture.h"
#include "views/glyphs.h"
#include "views/graph_state.h"
#include "views/graph_view.h"
#include "views/item_list_layout.h"
#include "views/item_list_view.h"
#include "views/pane_input.h"
#include "views/view_window.h"
#include "views/world_mouse.h"
#include "views/world_view.h"

namespace {

constexpr int kWidth = 480, kHeight = 220;
constexpr int32_t kLeftPress = 0xA0, kRightPress = 0xE0, kLeft = 0x20, kRight = 0x60;
constexpr int32_t kCtrl = 2, kShift = 1;
constexpr int32_t kEnter = 0x0D, kDelete = 0x2E;

uint32_t now = 0;
uint32_t Now() {
  return now;
}
int32_t AnswerYes(const char*, const char*, uint32_t) {
  return HOST_ID_YES;
}

// The side file's text of the workspace as it is now.
std::string SideText() {
  return standard_mode::FormatSideFile(standard_mode::CaptureScene(qv));
}

// The text without the current frame, which changes without an edit.
std::string EditedPart(const std::string& text) {
  const size_t time = text.find("\ntime ");
  const size_t end = text.find('\n', time + 1);
  return text.substr(0, time) + text.substr(end);
}

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl.ready());
    ASSERT_EQ(AllocateWorkspace(), 0);
    platform::SetMessageBoxBackend(AnswerYes);
    platform::SetTickSource(Now);
    now = 1000;
    BuildGlyphLists(kFixedFontBase, 12);
    iPanel_Size_H = 22 + 336 + 150;
    iInterface_Active = 1;
    iIn = 0, iOut = 60, iCurrent = 0, iPlay = 0, iNum_Selected_Keys = 0;
    iHide_Excluded_Keys = 0, iHide_Locked_Objects = 0, iIndependent_Channels = 0;
    iActive_View = 2;
    viewWindow.modifiers = 0;
    CreateItemListView();
    graph = qv->graph_area.first_view;
    SetupGraphView(graph);
    graph->viewport_width = kWidth;
    graph->viewport_height = kHeight;
    qv->world_area.width = 640;
    qv->world_area.height = 514;
    session.view_reset = 1;
    world = qv->world_area.first_view;
    ASSERT_EQ(SetupWorldView(world), 0);
    world->state.world.view_type = QV_VIEW_FRONT;
    world->state.world.ortho_scale = 100;
    // a(b(c)) d e, every one with keys at 0, 10 and 20.
    QVObject* a = Make("a", nullptr);
    QVObject* b = Make("b", a);
    Make("c", b);
    Make("d", nullptr);
    Make("e", nullptr);
    CreateList(nullptr);
    ChangeObject(a);
    undoHistory.Clear();
  }
  void TearDown() override {
    graphState.box_active = false;
    std::free(world->elements);
    world->elements = nullptr;
    world->element_count = 0;
    worldInput = WorldInputState{};
    worldManipulation = WorldManipulation{};
    ReleaseWorldViewBuffers();
    worldView = WorldViewRuntime{};
    undoHistory.Clear();
    undoHistory.SetLimits(UndoLimits{});
    undoHistory.SetAllocator(nullptr);
    FreeItemListView();
    FreeWorkspace();
    platform::SetTickSource(nullptr);
    platform::SetMessageBoxBackend(nullptr);
    iInterface_Active = 0;
  }

  QVObject* Make(const char* name, QVObject* parent) {
    QVObject* obj = CreateQVObject(name, QV_TYPE_NULL, parent);
    EXPECT_NE(obj, nullptr);
    obj->list_flags |= QV_LIST_CHANNELS_COLLAPSED;
    QVMotion& m = obj->motion;
    for (int k = 0; k < 3; ++k) {
      for (int c = 0; c < 6; ++c) m.current[c] = (k + 1) * (c + 1) * 0.5 + std::strlen(name);
      CreateKey(&m, k * 10.0, 1);
    }
    UpdateKeys(&m);
    return obj;
  }

  std::vector<QVObject*> Objects() {
    std::vector<QVObject*> all;
    for (QVObject* o = qv->root; o; o = NextInHierarchy(o, true)) all.push_back(o);
    return all;
  }
  QVObject* Active() {
    QVListItem* row = qv->object_list.active_item;
    return row ? row->object : nullptr;
  }

  // A drag of the active key in the graph: press on it, `moves` mouse moves, release.
  void DragActiveKey(int32_t button, int moves, std::mt19937& random) {
    graph->draw(graph);
    double kx = 0, ky = 0;
    if (!GraphActiveKeyPosition(&kx, &ky)) return;
    int32_t x = static_cast<int32_t>(std::lround(kx)), y = static_cast<int32_t>(std::lround(ky));
    GraphMouse(graph, button | 0x80, x, y);
    for (int i = 0; i < moves; ++i) {
      x += static_cast<int32_t>(random() % 7) - 3;
      y += static_cast<int32_t>(random() % 7) - 3;
      GraphDrag(graph, button, x, y);
    }
    GraphMouse(graph, button, x, y);
  }

  // A drag in the world view (front, 100 pixels a unit) of the key at the current frame.
  void DragInWorld(int moves, std::mt19937& random) {
    int32_t x = 300, y = 300;
    WorldMouse(world, kLeftPress, x, y);
    for (int i = 0; i < moves; ++i) {
      x += static_cast<int32_t>(random() % 9) - 4;
      y += static_cast<int32_t>(random() % 9) - 4;
      WorldDrag(world, kLeft, x, y);
    }
    WorldMouse(world, kLeft, x, y);
  }

  // Panel coordinates of column x' and row `row` of the item list.
  static int32_t ListX(int32_t column) { return qv->list_area.x + 14 + column; }
  static int32_t ListY(int32_t row) {
    return qv->list_area.y + 6 + 15 * (row - item_list::FirstRow(&qv->object_list)) + 7;
  }

  // Item list: a click with `button` (a press code) on column x' of the object's row.
  void ClickRow(QVObject* obj, int32_t column, int32_t button) {
    if (!obj->list_item) return;
    ItemListMouse(button, ListX(column), ListY(obj->list_item->row));
    ItemListMouse(button & 0x7F, ListX(column), ListY(obj->list_item->row));
  }

  // Item list: drags the row of `dragged` onto the row of `target` (past the hold time).
  void DropOnto(QVObject* dragged, QVObject* target) {
    auto px = ListX;
    auto py = ListY;
    if (!dragged->list_item || !target->list_item) return;
    ItemListMouse(kLeftPress, px(60), py(dragged->list_item->row));
    now += 600;
    ItemListDrag(kLeftPress, px(100), py(target->list_item->row));
    ItemListMouse(kLeft, px(100), py(target->list_item->row));
  }

  // One edit of a kind chosen by `random`, through the input a user would give, after choosing
  // the active object and the current frame (no edits); `before` is the side file just before.
  void RandomEdit(std::mt19937& random, std::string* before) {
    std::vector<QVObject*> all = Objects();
    ChangeObject(all[random() % all.size()]);
    iCurrent = static_cast<int32_t>(random() % 40);
    dAnim_Clock = iCurrent;
    QVObject* active = Active();
    *before = SideText();
    switch (random() % 12) {
      case 0:
        GraphKey(nullptr, qv, kEnter, 0);
        break;
      case 1:
        if (active->motion.key_count > 1) GraphKey(nullptr, qv, kDelete, 0);
        break;
      case 2:
        GraphKey(nullptr, qv, 'I', static_cast<int32_t>(random() % 2));
        break;
      case 3:
        DragActiveKey(kLeft, 1 + static_cast<int>(random() % 20), random);
        break;
      case 4:
        DragActiveKey(kRight, 1 + static_cast<int>(random() % 20), random);
        break;
      case 5:
        DropOnto(active, all[random() % all.size()]);
        break;
      case 6:
        if (all.size() < 12) PerformObjectCopy(random() % 2, random() % 2, 1);
        break;
      case 7:
        if (all.size() > 3) DeleteObjectsAsked(qv->object_list.active_item);
        break;
      case 8:
        iCurrent = 10 * static_cast<int32_t>(random() % 3);  // onto a key
        dAnim_Clock = iCurrent;
        *before = SideText();
        DragInWorld(1 + static_cast<int>(random() % 20), random);
        break;
      case 9:
        WorldKey(nullptr, qv, kEnter, 0);  // a key at the current frame, from the world view
        break;
      case 10:  // the panel's key commands: cut or paste the keys within the in/out range
        RunKeyCommand(random() % 2 ? kCutKeysCommand : kPasteKeysCommand, 2, kEditWholeKeys);
        break;
      case 11:  // the appearance column steps, the lock column toggles
        ClickRow(active, random() % 2 ? 20 : 37, random() % 2 ? kLeftPress : kRightPress);
        break;
    }
  }

  views_test::GLContext gl{kWidth, kHeight};
  ViewRecord* graph = nullptr;
  ViewRecord* world = nullptr;
};

TEST_F(UndoTest, UndoingEveryEditGivesBackEachSideFileAndRedoingGivesTheLast) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<std::string> before;  // the side file before each edit that made a step
    std::string last = SideText();
    for (int edit = 0; edit < 30; ++edit) {
      std::string text;
      RandomEdit(random, &text);
      const std::string after = SideText();
      if (EditedPart(after) != EditedPart(text)) before.push_back(text);
      ASSERT_EQ(undoHistory.undo_steps(), before.size()) << "edit " << edit;
      last = after;
    }
    ASSERT_GT(before.size(), 10u);
    for (size_t i = before.size(); i-- > 0;) {
      ASSERT_EQ(Undo(), 0);
      ASSERT_EQ(SideText(), before[i]) << "undoing step " << i;
    }
    EXPECT_EQ(Undo(), 1);
    for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(Redo(), 0);
    EXPECT_EQ(SideText(), last);
    EXPECT_EQ(Redo(), 1);
    undoHistory.Clear();
  }
}

// The snapshot is written straight from the workspace; read back, it must be the side file's
// records exactly, every kind of record included.
TEST_F(UndoTest, ASnapshotHoldsExactlyTheSideFileRecords) {
  std::vector<QVObject*> all = Objects();
  QVObject* item = CreateQVObject("marker", QV_TYPE_ITEM, nullptr);
  ASSERT_NE(item, nullptr);
  QVMotion& m = all[1]->motion;
  m.goal = all[4];
  m.ik_enabled = 1;
  m.limit_min[2] = -0.75f;
  m.end_behaviour[3] = 2;
  m.channel_offset[5] = 0.125;
  std::strcpy(m.channel_name[0], "reach");
  std::strcpy(m.keys[1].label, "up");
  m.keys[1].flags[4] = QV_KEY_LINEAR | 0x100;  // a mark of the moment is not a record
  m.keys[2].flags[5] = QV_KEY_STEPPED;
  m.keys[2].channel_mask = 0x5;
  all[2]->eval_flags |= QV_EVAL_LOCKED;
  all[2]->appearance = 3;
  all[3]->display[7] = 9;
  AddEffectLink(all[0], all[4], 7);
  AddDependent(all[4], all[2], 0, 0);
  all[0]->linked_object = all[3];
  UndoSnapshot snapshot;
  ASSERT_TRUE(TakeSnapshot([](size_t n) { return std::malloc(n); }, 0, &snapshot));
  standard_mode::SideScene decoded;
  ASSERT_TRUE(DecodeScene(snapshot, &decoded));
  const std::string text = SideText();
  for (const char* part : {"\"up\"", "\"reach\"", "link ", "dependent ", "linked "}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(standard_mode::FormatSideFile(decoded), text);
}

TEST_F(UndoTest, ADragOfTwoHundredMouseMovesIsOneStep) {
  for (bool in_world : {false, true}) {
    SCOPED_TRACE(in_world ? "world view" : "graph");
    std::mt19937 random(7);
    const std::string before = SideText();
    if (in_world) {
      DragInWorld(200, random);
    } else {
      DragActiveKey(kLeft, 200, random);
    }
    ASSERT_NE(SideText(), before);
    EXPECT_EQ(undoHistory.undo_steps(), 1u);
    ASSERT_EQ(Undo(), 0);
    EXPECT_EQ(SideText(), before);
    undoHistory.Clear();
  }
}

// A world drag leaves the panes pointing at the dragged key's hot spot; when the object goes
// (deleted, or replaced by an undo) a later drag or repaint must not reach the freed record.
TEST_F(UndoTest, ThePanesForgetTheHotSpotsOfObjectsThatAreGone) {
  for (bool by_undo : {false, true}) {
    SCOPED_TRACE(by_undo ? "undone" : "deleted");
    std::mt19937 random(5);
    ChangeObject(Objects()[0]);
    iCurrent = 10;
    dAnim_Clock = 10;
    DragInWorld(5, random);
    ASSERT_NE(worldManipulation.last_hotspot, nullptr);
    ASSERT_NE(worldView.current_hotspot, nullptr);
    if (by_undo) {
      ASSERT_EQ(Undo(), 0);
    } else {
      DeleteObjectsAsked(qv->object_list.active_item);
    }
    EXPECT_EQ(worldManipulation.last_hotspot, nullptr);
    EXPECT_EQ(worldInput.current_hotspot, nullptr);
    EXPECT_EQ(worldView.current_hotspot, nullptr);
    DragInWorld(5, random);  // under the address checker, a stale hot spot fails here
    undoHistory.Clear();
  }
}

TEST_F(UndoTest, APressWithoutAMoveOrANavigationKeyMakesNoStep) {
  std::mt19937 random(3);
  DragActiveKey(kLeft, 0, random);
  GraphKey(nullptr, qv, 'A', 0);  // fits the graph to the values: the view only
  EXPECT_EQ(undoHistory.undo_steps(), 0u);
}

TEST_F(UndoTest, TheKeysUndoAndRedoAndSayWhenThereIsNothingLeft) {
  GraphKey(nullptr, qv, 'Z', kCtrl);
  EXPECT_STREQ(cInfo_Text, "Nothing to undo");
  iCurrent = 33;
  const std::string before = SideText();
  GraphKey(nullptr, qv, kEnter, 0);
  const std::string after = SideText();
  ItemListKey('Z', kCtrl);
  EXPECT_EQ(SideText(), before);
  GraphKey(nullptr, qv, 'Z', kCtrl | kShift);
  EXPECT_EQ(SideText(), after);
  GraphKey(nullptr, qv, 'Y', kCtrl);
  EXPECT_STREQ(cInfo_Text, "Nothing to redo");
  EXPECT_EQ(SideText(), after);
}

TEST_F(UndoTest, UndoPutsBackTheSelectionAndTheActiveObject) {
  QVObject* d = Objects()[3];
  ChangeObject(d);
  d->list_item->selected = 1;
  SelectKey(&d->motion, 1, 0);
  SelectKey(&d->motion, 2, 4);
  CreateSelectionLists();
  PerformObjectCopy(0, 0, 0);
  ASSERT_EQ(undoHistory.undo_steps(), 1u);
  ASSERT_EQ(Undo(), 0);
  QVObject* again = Objects()[3];
  ASSERT_EQ(Active(), again);
  EXPECT_STREQ(again->name, "d");
  EXPECT_EQ(again->list_item->selected, 1);
  EXPECT_EQ(CheckKeySelection(&again->motion, 1, 0), 1);
  EXPECT_EQ(CheckKeySelection(&again->motion, 2, 4), 1);
  EXPECT_EQ(CheckKeySelection(&again->motion, 0, 0), 0);
  EXPECT_EQ(iNum_Selected_Keys, 2);
  ASSERT_NE(sSelected_Objects.next, nullptr);
  EXPECT_EQ(sSelected_Objects.next->object, again);
}

std::vector<uint32_t> heard;
int32_t Hear(void*, QVObject*, int32_t category, uint32_t flag) {
  if (category == QV_CATEGORY_SESSION) heard.push_back(flag);
  return 0;
}

// Whether the objects are taken over in place (a key edit) or made again (a copy), modules hear
// the scene's objects freed and made, and host items keep following their objects.
TEST_F(UndoTest, ModulesHearAnUndoAsALoadAndHostItemsFollowTheirObjects) {
  QVMode mode{};
  mode.notify = Hear;
  mode.event_masks[QV_CATEGORY_SESSION] = 0xFFFFFFFFu;
  qv->mode_list.next = &mode;
  QVObjectNode node{};
  node.object = Objects()[3];  // d
  AppendNode(&node);
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy" : "key edit");
    ChangeObject(Objects()[1]);
    if (copy) {
      PerformObjectCopy(0, 0, 0);
    } else {
      iCurrent = 35;
      GraphKey(nullptr, qv, kEnter, 0);
    }
    heard.clear();
    ASSERT_EQ(Undo(), 0);
    const std::vector<uint32_t> load{QV_SESSION_OBJECTS_FREEING, QV_SESSION_OBJECTS_FREED};
    EXPECT_EQ(heard, load);
    ASSERT_NE(node.object, nullptr);
    EXPECT_EQ(node.object, Objects()[3]);
    EXPECT_STREQ(node.object->name, "d");
  }
  UnlinkNode(&node);
  qv->mode_list.next = nullptr;
}

TEST_F(UndoTest, AModuleEditJoinsTheHistoryThroughPushUndoStep) {
  const std::string before = SideText();
  ASSERT_EQ(PushUndoStep(), 0);
  QVObject* a = Objects()[0];
  a->motion.keys[1].value[2] = 99.5;  // as a module edits the records itself
  UpdateKeys(&a->motion);
  ASSERT_EQ(Undo(), 0);
  EXPECT_EQ(SideText(), before);
}

TEST_F(UndoTest, TheHistoryKeepsWithinItsStepsAndBytesDroppingTheOldest) {
  std::vector<std::string> before;
  auto edit = [&](int frame) {
    iCurrent = frame;
    before.push_back(SideText());
    GraphKey(nullptr, qv, kEnter, 0);
  };
  edit(31);
  const size_t one = undoHistory.bytes();
  ASSERT_GT(one, 0u);
  undoHistory.SetLimits(UndoLimits{100, one * 5 / 2 + 400});
  for (int frame = 32; frame < 36; ++frame) edit(frame);
  EXPECT_EQ(undoHistory.undo_steps(), 2u);
  EXPECT_LE(undoHistory.bytes(), one * 5 / 2 + 400);
  ASSERT_EQ(Undo(), 0);
  ASSERT_EQ(Undo(), 0);
  EXPECT_EQ(SideText(), before[3]);
  EXPECT_EQ(Undo(), 1);

  undoHistory.Clear();
  undoHistory.SetLimits(UndoLimits{3, size_t{1} << 30});
  for (int frame = 40; frame < 45; ++frame) edit(frame);
  EXPECT_EQ(undoHistory.undo_steps(), 3u);
}

// Fails the next `failures` snapshot allocations.
int failures = 0;
void* FailingAllocate(size_t size) {
  if (failures > 0) {
    --failures;
    return nullptr;
  }
  return std::malloc(size);
}

TEST_F(UndoTest, RunningOutOfMemoryDropsTheOldestStepsAndNeverTheWorkspace) {
  std::vector<std::string> before;
  for (int frame = 31; frame < 35; ++frame) {
    iCurrent = frame;
    before.push_back(SideText());
    GraphKey(nullptr, qv, kEnter, 0);
  }
  ASSERT_EQ(undoHistory.undo_steps(), 4u);
  undoHistory.SetAllocator(FailingAllocate);
  failures = 2;  // the snapshot before the next edit fails twice: two oldest steps go
  iCurrent = 40;
  before.push_back(SideText());
  GraphKey(nullptr, qv, kEnter, 0);
  EXPECT_EQ(undoHistory.undo_steps(), 3u);
  ASSERT_EQ(Undo(), 0);
  EXPECT_EQ(SideText(), before[4]);

  // With no memory at all the edit still happens; only its step is missing.
  failures = 1000;
  iCurrent = 50;
  GraphKey(nullptr, qv, kEnter, 0);
  EXPECT_EQ(undoHistory.undo_steps(), 0u);
  EXPECT_EQ(undoHistory.redo_steps(), 0u);
  EXPECT_NE(std::string(cInfo_Text).find("memory"), std::string::npos) << cInfo_Text;
  EXPECT_NE(Active()->motion.key_count, 0);
  EXPECT_NE(SideText().find("key 50 "), std::string::npos);
  failures = 0;
}

}  // namespace
