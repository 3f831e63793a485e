/*
 * Tests deleting scene objects on top of the SceneEditTest fixture: a deleted object's children
 * take its place, counters never drop below zero, and every list, link, dependent, goal, camera
 * and node pointing at the object is cleared. Tests also check the events modules receive and
 * their order, FreeObjectMem's partial freeing, bottom-up tree deletion that spares the active
 * camera, the item list, and ClearScene, which deletes object by object. The last test checks that
 * wide and deep trees are deleted on a small stack.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "host/handler_nodes.h"
#include "host/scene_clear.h"
#include "model/dependents.h"
#include "model/item_list.h"
#include "model/named_lists.h"
#include "model/object_delete.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "scene_edit_fixture.h"
#include "tovarin/instance.h"
#include "tovarin/qvtools.h"

namespace {

using scene_edit_test::LinksHold;
using scene_edit_test::SceneEditTest;
using scene_edit_test::Shape;

using ObjectDelete = SceneEditTest;

TEST_F(ObjectDelete, ChildrenMoveUpRightAfterTheDeletedObject) {
  QVObject* a = Make("a");
  QVObject* b = Make("b", a);
  Make("c", b);
  Make("d", b);
  Make("e", a);
  ASSERT_EQ(qv->object_count, 5);

  DeleteQVObject(b, 0, 0);
  // c and d take b's place under a, ahead of b's following sibling e.
  EXPECT_EQ(Shape(qv->root), "a(c d e)");
  EXPECT_TRUE(LinksHold(nullptr, qv->root));
  EXPECT_EQ(qv->object_count, 4);
  // All four remaining objects are nulls, so the null counter went down by exactly one.
  EXPECT_EQ(qv->null_count, 4);

  DeleteQVObject(a, 0, 0);  // top level: the children become top-level objects
  EXPECT_EQ(Shape(qv->root), "c d e");
  EXPECT_TRUE(LinksHold(nullptr, qv->root));
}

TEST_F(ObjectDelete, CountersNeverGoBelowZero) {
  struct Case {
    int32_t type;
    // A pointer to the workspace counter that matches the case's type.
    int32_t QVWorkspace::*counter;
  };
  for (const Case& c : {Case{QV_TYPE_CAMERA, &QVWorkspace::camera_count},
                        Case{QV_TYPE_NULL, &QVWorkspace::null_count},
                        Case{QV_TYPE_OBJECT, &QVWorkspace::type4_count}}) {
    QVObject* obj = Make("x", nullptr, c.type);
    // Deleting would take these counters to -1; the test expects 0 instead.
    qv->*c.counter = 0;  // made behind the counters' back, as a module may
    qv->object_count = 0;
    DeleteQVObject(obj, 0, 0);
    EXPECT_EQ(qv->*c.counter, 0) << "type " << c.type;
    EXPECT_EQ(qv->object_count, 0);
    EXPECT_EQ(qv->root, nullptr);
  }
}

TEST_F(ObjectDelete, NothingKeepsAPointerAtTheDeletedObject) {
  QVObject* gone = Make("gone");
  QVObject* owner = Make("owner");
  QVObject* effector = Make("effector");
  QVObject* keeper = Make("keeper");
  // Each line from here to the ChangeObject call stores gone in a different place: linked object,
  // goal, link, dependent, active and global camera, node list, selection and active list row.
  owner->linked_object = gone;
  effector->motion.goal = gone;
  RebuildEndEffectorList();
  AddLink(keeper, gone);
  AddDependent(keeper, gone, 0, 0);
  qv->active_camera = gone;
  objCamera = gone;
  QVObjectNode node{};
  node.object = gone;
  AppendNode(&node);
  CreateList(nullptr);
  gone->list_item->selected = 1;
  // Expanding owner's channels gives it a linked-object row naming gone once the list is rebuilt.
  owner->list_flags &= ~QV_LIST_CHANNELS_COLLAPSED;
  CreateList(nullptr);  // with owner's linked-object row, which names gone
  CreateSelectionLists();
  ChangeObject(gone);
  ASSERT_NE(sSelected_Objects.next, nullptr);
  ASSERT_NE(sEnd_Effector_List.next, nullptr);

  DeleteQVObject(gone, 0, 0);
  EXPECT_EQ(owner->linked_object, nullptr);
  EXPECT_EQ(effector->motion.goal, nullptr);
  EXPECT_EQ(sEnd_Effector_List.next, nullptr);
  EXPECT_EQ(keeper->links, nullptr);
  EXPECT_EQ(keeper->link_count, 0);
  EXPECT_EQ(keeper->dependents, nullptr);
  EXPECT_EQ(keeper->dependent_count, 0);
  EXPECT_EQ(sSelected_Objects.next, nullptr);
  EXPECT_EQ(qv->active_camera, nullptr);
  EXPECT_EQ(objCamera, nullptr);
  EXPECT_EQ(node.object, nullptr);
  EXPECT_EQ(qv->object_list.active_item, nullptr);
  int rows = 0;
  for (QVListItem* row = qv->object_list.header.next; row; row = row->next) {
    EXPECT_NE(row->object, gone);
    EXPECT_NE(row->ref_object, gone);
    ++rows;
  }
  // The list's row count stays equal to the number of rows still linked.
  EXPECT_EQ(rows, qv->object_list.row_count);
  CreateList(nullptr);  // the rows left are sound to rebuild from
  // The node lives on this test's stack, so it is unlinked before the test returns.
  UnlinkNode(&node);
}

TEST_F(ObjectDelete, ModulesHearBeforeAndAfterWithTheFlags) {
  QVObject* a = Make("a");
  Make("b");
  // At the deleting event the record carries both flags passed to DeleteQVObject, and the object
  // is already detached from its parent but still has its list row.
  mode_.notify = [](void* data, QVObject* subject, int32_t category, uint32_t flag) -> int32_t {
    if (category == QV_CATEGORY_OBJECT && flag == QV_OBJECT_DELETING) {
      auto* record = static_cast<QVDeleteRecord*>(data);
      EXPECT_EQ(record->object, subject);
      EXPECT_EQ(record->flag1, 3);
      EXPECT_EQ(record->flag2, 5);
      EXPECT_EQ(subject->parent, nullptr);
      EXPECT_NE(subject->list_item, nullptr) << "still whole when modules hear of it";
    }
    return scene_edit_test::RecordEvent(data, subject, category, flag);
  };
  Heard();
  DeleteQVObject(a, 3, 5);
  // Two events: one naming a, then one with no subject.
  EXPECT_EQ(Heard(), (std::vector<std::string>{"11/4/a", "11/100/-"}));
}

TEST_F(ObjectDelete, FreeObjectMemLeavesTheRecordAndItsListItem) {
  QVObject* a = Make("a");
  QVObject* b = Make("b");
  AddDependent(a, b, 0, 0);
  AddLink(a, b);
  // Frees the object's motion, links and dependents but leaves the record in the hierarchy with
  // its list item.
  FreeObjectMem(a);
  EXPECT_EQ(a->motion.keys, nullptr);
  EXPECT_EQ(a->motion.key_count, 0);
  EXPECT_EQ(a->motion.motion_hotspot, nullptr);
  EXPECT_EQ(a->links, nullptr);
  EXPECT_EQ(a->dependents, nullptr);
  // Freeing a also removes it from b's dependents, so b keeps no stale entry.
  EXPECT_EQ(b->dependents, nullptr) << "a is no longer b's dependent";
  EXPECT_EQ(b->dependent_count, 0);
  EXPECT_NE(a->list_item, nullptr);
  EXPECT_EQ(qv->root, a);
}

TEST_F(ObjectDelete, ATreeGoesBottomUpAndSparesTheActiveCamera) {
  QVObject* top = Make("top");
  QVObject* mid = Make("mid", top);
  Make("leaf", mid);
  QVObject* camera = Make("cam", mid, QV_TYPE_CAMERA);
  Make("side", top);
  Make("next");
  qv->active_camera = camera;
  Heard();

  // The second argument true deletes top as well as its subtree; compare the deep case in the last
  // test, where false keeps the root.
  DeleteObjectTree(top, true, true);
  // The camera inside mid survives and moves to top level ahead of next.
  EXPECT_EQ(Shape(qv->root), "cam next");
  EXPECT_TRUE(LinksHold(nullptr, qv->root));
  EXPECT_EQ(qv->object_count, 2);
  EXPECT_EQ(qv->camera_count, 1);
  std::vector<std::string> deleting;
  for (const std::string& e : Heard()) {
    if (e.rfind("11/4/", 0) == 0) deleting.push_back(e.substr(5));
  }
  // Children go before their parent (leaf before mid), siblings in order, and the root last; the
  // camera is not deleted.
  EXPECT_EQ(deleting, (std::vector<std::string>{"leaf", "mid", "side", "top"}));
}

TEST_F(ObjectDelete, ItemsGoLastFirstAndTheirListStaysLinked) {
  std::vector<QVObject*> items;
  for (const char* name : {"i1", "i2", "i3"}) {
    QVObject* item = CreateSceneObject(QV_TYPE_ITEM, name, false);
    // Builds a doubly linked item list by hand, with item_count kept in step.
    item->previous_sibling = items.empty() ? nullptr : items.back();
    if (items.empty()) {
      qv->items = item;
    } else {
      items.back()->next_sibling = item;
    }
    items.push_back(item);
    ++qv->item_count;
  }
  DeleteQVObject(items[1], 0, 0);
  EXPECT_EQ(Shape(qv->items), "i1 i3");
  // Deleting the middle item relinks its neighbours in both directions.
  EXPECT_EQ(items[2]->previous_sibling, items[0]);
  EXPECT_EQ(qv->item_count, 2);

  Heard();
  DeleteItemList();
  EXPECT_EQ(qv->items, nullptr);
  EXPECT_EQ(qv->item_count, 0);
  // DeleteItemList deletes from the last item to the first, and each deletion sends its own pair
  // of events.
  EXPECT_EQ(Heard(), (std::vector<std::string>{"11/4/i3", "11/100/-", "11/4/i1", "11/100/-"}));
}

// Clearing the scene deletes object by object, so that modules hear of each: the top-level trees
// bottom-up in order, then the item list last first. The kept camera hears nothing and stays as
// the only object; an item a module put into the hierarchy goes as a hierarchy object.
TEST_F(ObjectDelete, ClearingTheSceneDeletesEveryObjectWithItsEvents) {
  QVObject* top = Make("top");
  QVObject* mid = Make("mid", top);
  Make("leaf", mid);
  QVObject* camera = Make("cam", mid, QV_TYPE_CAMERA);
  Make("next");
  QVObject* stray = CreateSceneObject(QV_TYPE_ITEM, "stray", false);
  // A module-made item placed in the hierarchy rather than in the item list.
  AddObject(nullptr, stray);
  for (const char* name : {"i1", "i2"}) {
    QVObject* item = CreateSceneObject(QV_TYPE_ITEM, name, false);
    QVObject* last = qv->items;
    while (last && last->next_sibling) last = last->next_sibling;
    (last ? last->next_sibling : qv->items) = item;
    item->previous_sibling = last;
    ++qv->item_count;
  }
  qv->active_camera = camera;
  // Deleting an item that sits in the hierarchy leaves the item list and its count alone.
  const std::string before = Shape(qv->root);
  QVObject* stray2 = CreateSceneObject(QV_TYPE_ITEM, "stray2", false);
  AddObject(nullptr, stray2);
  DeleteQVObject(stray2, 0, 0);
  EXPECT_EQ(Shape(qv->root), before);
  EXPECT_TRUE(LinksHold(nullptr, qv->root));
  EXPECT_EQ(qv->item_count, 2);
  EXPECT_EQ(Shape(qv->items), "i1 i2");
  Heard();

  // With 0 the active camera is kept, as the checks below show.
  ClearScene(0);
  std::vector<std::string> deleting;
  for (const std::string& e : Heard()) {
    if (e.rfind("11/4/", 0) == 0) deleting.push_back(e.substr(5));
  }
  EXPECT_EQ(deleting,
            (std::vector<std::string>{"leaf", "mid", "top", "next", "stray", "i2", "i1"}));
  // The kept camera is back under the name Camera.
  EXPECT_EQ(Shape(qv->root), "Camera");
  EXPECT_EQ(qv->root, camera);
  EXPECT_EQ(qv->items, nullptr);
  EXPECT_EQ(qv->object_count, 1);
  EXPECT_EQ(qv->item_count, 0);
}

// Neither a long sibling list nor a deep chain may make the stack grow.
TEST_F(ObjectDelete, WideAndDeepTreesGoWithoutRecursion) {
  auto light = [](QVObject* parent) {  // light records: the links are what matters
    QVObject* obj = nullptr;
    // Created through QV_ObjectAdd without a name; the lambda then links it and raises
    // object_count itself.
    EXPECT_EQ(QV_ObjectAdd(&obj, QV_TYPE_NULL), 1);
    AddObject(parent, obj);
    ++qv->object_count;
    return obj;
  };
  QVObject* wide = Make("wide");
  for (int i = 0; i < 20000; ++i) light(wide);
  QVObject* deep = Make("deep");
  // Adds at least one child and then keeps chaining until 22002 objects: wide plus 20000 children
  // plus deep is 20002, so the chain under deep holds 2000 objects.
  for (QVObject* at = deep; at == deep || qv->object_count < 22002;) at = light(at);
  mode_.event_masks[QV_CATEGORY_OBJECT] = 0;

  ASSERT_TRUE(scene_edit_test::RunOnSmallStack(
      [](void* roots) {
        auto* r = static_cast<QVObject**>(roots);
        DeleteObjectTree(r[0], true, false);
        // false keeps deep itself and deletes only its descendants.
        DeleteObjectTree(r[1], false, false);
      },
      std::array<QVObject*, 2>{wide, deep}.data()));
  EXPECT_EQ(Shape(qv->root), "deep");
  EXPECT_EQ(qv->object_count, 1);
}

}  // namespace
