/*
 * Tests the list machinery of the scene model: the bare item chain, dependents and links between
 * objects, and the object list that CreateList builds from the hierarchy. It also covers the
 * selection and end-effector lists, ChangeObject's notifications and scrolling, behaviour under
 * failed allocations, and very large scenes. Most tests use WorkspaceTest, which records host
 * messages and disarms allocation failures after each test. Lists adds helpers that create null
 * objects with collapsed channels and hang them in the hierarchy, or push item objects onto
 * qv->items. LargeScene builds its objects by hand with calloc and frees them itself, after
 * releasing the lists that point to them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "model/dependents.h"
#include "model/hierarchy.h"
#include "model/item_list.h"
#include "model/named_lists.h"
#include "model/object_list.h"
#include "model/objects.h"
#include "model/selection.h"
#include "model_fixture.h"

namespace {

using model_test::IsOutOfMemory;
using model_test::messages;

// A bare object without motion keys, for scenes too large to build with real objects.
QVObject* Bare(const char* name) {
  // calloc zeroes every field, so the links, the motion and list_item all start null; only the
  // name and the list flags are set.
  auto* obj = static_cast<QVObject*>(std::calloc(1, sizeof(QVObject)));
  obj->name = strdup(name);
  obj->list_flags = QV_LIST_CHANNELS_COLLAPSED;
  return obj;
}

void FreeBare(QVObject* obj) {
  std::free(obj->list_item);
  std::free(obj->name);
  std::free(obj);
}

// Follows next pointers from first until null, so a null first gives an empty vector.
std::vector<std::string> Labels(QVListItem* first) {
  std::vector<std::string> labels;
  for (QVListItem* item = first; item; item = item->next) labels.push_back(item->label);
  return labels;
}

TEST(ItemChain, RemovingTheHeadMakesTheNextItemTheHead) {
  QVListItem* head = nullptr;
  QVListItem* a = NewItem(&head);
  QVListItem* b = NewItem(&head);
  QVListItem* c = NewItem(&head);
  // NewItem appends at the tail, so the first item made stays the head.
  ASSERT_EQ(head, a);
  int32_t count = 3;
  RemoveItem(&head, a, &count);
  EXPECT_EQ(head, b);
  EXPECT_EQ(b->previous, nullptr);
  EXPECT_EQ(count, 2);
  RemoveItem(&head, c, &count);
  EXPECT_EQ(b->next, nullptr);
  // Removing with a count already at 0 checks that RemoveItem keeps the count from going negative.
  int32_t zero = 0;
  RemoveItem(&head, b, &zero);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(zero, 0) << "the count never drops below 0";
}

class Lists : public model_test::WorkspaceTest {
 protected:
  // Channel rows start collapsed, so each object gives a single row unless a test clears the flag.
  QVObject* Make(const char* name, QVObject* parent = nullptr) {
    QVObject* obj = CreateSceneObject(QV_TYPE_NULL, name, false);
    EXPECT_NE(obj, nullptr);
    obj->list_flags = QV_LIST_CHANNELS_COLLAPSED;
    AddObject(parent, obj);
    return obj;
  }
  // Pushes onto the front of qv->items and fixes the old head's back link.
  QVObject* MakeItem(const char* name) {
    QVObject* item = CreateSceneObject(QV_TYPE_ITEM, name, false);
    item->next_sibling = qv->items;
    if (qv->items) qv->items->previous_sibling = item;
    qv->items = item;
    return item;
  }
};

TEST_F(Lists, DependentsArePairedOnceAndClearedInPlace) {
  QVObject* a = Make("a");
  QVObject* b = Make("b");
  // The second AddDependent for the same pair adds nothing: each side ends with one entry naming
  // the other.
  AddDependent(a, b, 0, 0);
  AddDependent(a, b, 0, 0);
  ASSERT_EQ(a->dependent_count, 1);
  ASSERT_EQ(b->dependent_count, 1);
  EXPECT_STREQ(a->dependents->label, "b");
  EXPECT_EQ(DependentExists(b->dependents, a), b->dependents);

  // RemoveDependent blanks ref_object in place instead of unlinking the entry, so the list is not
  // empty but DependentExists finds no pair.
  RemoveDependent(a, b, 0);
  ASSERT_NE(a->dependents, nullptr) << "the entry stays";
  EXPECT_EQ(a->dependents->ref_object, nullptr);
  EXPECT_EQ(DependentExists(a->dependents, b), nullptr);
  EXPECT_EQ(DependentExists(b->dependents, a), nullptr);
}

TEST_F(Lists, LinksAreAddedOnceAndRemoved) {
  QVObject* a = Make("a");
  QVObject* b = Make("b");
  AddLink(a, b);
  // AddEffectLink for an already linked pair neither adds a link nor changes the value, which
  // stays 0.
  AddEffectLink(a, b, 9);
  ASSERT_EQ(a->link_count, 1);
  EXPECT_EQ(LinkExists(a->links, b)->value, 0);
  RemoveLink(a, b);
  EXPECT_EQ(a->links, nullptr);
  EXPECT_EQ(a->link_count, 0);
}

using Row = std::tuple<int32_t, int32_t, std::string, int32_t>;  // row, depth, label, kind

std::vector<Row> Rows() {
  std::vector<Row> rows;
  // header is a sentinel rather than a row, so the rows begin at header.next.
  for (QVListItem* r = qv->object_list.header.next; r; r = r->next) {
    rows.emplace_back(r->row, r->depth, r->label, r->kind);
  }
  return rows;
}

// A(B(D) C(E)), with A linked to the item L, lists L as A's first child row and B's two visible
// channel rows (kind 1) ahead of B's child D.
TEST_F(Lists, CreateListShowsTheHierarchyWithItsFlags) {
  QVObject* a = Make("A");
  QVObject* b = Make("B", a);
  QVObject* d = Make("D", b);
  QVObject* c = Make("C", a);
  QVObject* e = Make("E", c);
  a->linked_object = MakeItem("L");
  b->list_flags = 0;
  // 0xffc sets bits 2 to 11, leaving channels 0 and 1 unhidden.
  b->motion.hidden_channels = 0xffc;  // only xpos and ypos rows

  CreateList(nullptr);
  EXPECT_EQ(qv->current_list, &qv->object_list);
  EXPECT_EQ(Rows(), (std::vector<Row>{{1, 0, "A", 0},
                                      {2, 1, "L", 0},
                                      {3, 1, "B", 0},
                                      {4, 2, "xpos", 1},
                                      {5, 2, "ypos", 1},
                                      {6, 2, "D", 0},
                                      {7, 1, "C", 0},
                                      {8, 2, "E", 0}}));
  EXPECT_EQ(d->list_item->parent_entry, b->list_item);
  // D's row_offset is 3, its row 6 minus B's row 3.
  EXPECT_EQ(d->list_item->row_offset, 3);

  SCOPED_TRACE("collapsed children, hidden channel and linked rows, a hidden locked object");
  // Collapsing B's children drops D, a hidden link folds L into A's label as "A:L", and the locked
  // C loses its row while E keeps depth 2.
  b->list_flags = QV_LIST_CHILDREN_COLLAPSED | QV_LIST_CHANNELS_COLLAPSED;
  a->list_flags |= QV_LIST_LINK_HIDDEN;
  c->eval_flags |= QV_EVAL_LOCKED;
  // This global is reset at the end of the test so that later tests see it off.
  iHide_Locked_Objects = 1;
  CreateList(nullptr);
  EXPECT_EQ(Rows(), (std::vector<Row>{{1, 0, "A:L", 0}, {2, 1, "B", 0}, {3, 2, "E", 0}}));
  EXPECT_EQ(e->list_item->parent_entry, nullptr) << "its parent has no row";

  SCOPED_TRACE("the active locked object keeps its row");
  // Making C's row active before rebuilding keeps C listed even though it is locked and hidden.
  qv->object_list.active_item = c->list_item;
  CreateList(nullptr);
  EXPECT_EQ(Rows(), (std::vector<Row>{{1, 0, "A:L", 0}, {2, 1, "B", 0}, {3, 1, "C", 0},
                                      {4, 2, "E", 0}}));
  iHide_Locked_Objects = 0;
}

TEST_F(Lists, SelectionListsPutTheActiveChannelFirst) {
  QVObject* a = Make("a");
  QVObject* b = Make("b");
  b->list_flags = 0;  // channel rows xpos ... bank
  CreateList(nullptr);
  ChangeObject(b);
  b->motion.active_channel = 4;  // pitch
  a->list_item->selected = 1;
  b->motion.channel_record[1].row->selected = 1;  // ypos
  // The active channel row (pitch) is listed first and marked selected, then the other selected
  // channel rows; b, active but not selected, is absent from the object list.
  CreateSelectionLists();

  ASSERT_NE(sSelected_Objects.next, nullptr);
  EXPECT_EQ(sSelected_Objects.next->object, a);
  EXPECT_EQ(sSelected_Objects.next->next, nullptr);
  EXPECT_EQ(Labels(sSelected_Items.next), (std::vector<std::string>{"pitch", "ypos"}));
  EXPECT_EQ(b->motion.channel_record[4].row->selected, 1);

  SCOPED_TRACE("entries are reused and the surplus freed");
  a->list_item->selected = 0;
  b->motion.channel_record[1].row->selected = 0;
  b->motion.channel_record[4].row->selected = 0;
  // Rebuilding with nothing selected empties both lists and frees the surplus entries.
  CreateSelectionLists();
  EXPECT_EQ(sSelected_Objects.next, nullptr);
  EXPECT_EQ(sSelected_Items.next, nullptr);
}

// Records the object events that ChangeObject sends to the modes.
std::vector<std::pair<std::string, uint32_t>> object_events;
int32_t RecordObjectEvent(void*, QVObject* subject, int32_t category, uint32_t flag) {
  // Only category 11 is recorded; a null subject is stored as an empty name.
  if (category == 11) object_events.emplace_back(subject ? subject->name : "", flag);
  return 0;
}

TEST_F(Lists, ChangeObjectNotifiesInOrderAndTellsWhetherTheKindChanged) {
  QVMode mode{};
  mode.notify = RecordObjectEvent;
  // Setting every bit of the category-11 mask lets each object event reach notify; the mode is
  // unlinked at the end, before it goes out of scope.
  mode.event_masks[11] = 0xFFFFFFFFu;
  qv->mode_list.next = &mode;
  QVObject* a = Make("a");
  QVObject* b = Make("b");
  QVObject* cam = CreateSceneObject(QV_TYPE_CAMERA, "cam", false);
  AddObject(b, cam);  // b is collapsed: making cam active expands it
  b->list_flags |= QV_LIST_CHILDREN_COLLAPSED;
  CreateList(nullptr);

  object_events.clear();
  // With no previous active object the result is 256; a second null object gives 1024, the same
  // object again gives 0, and the camera after null b gives 256.
  EXPECT_EQ(ChangeObject(a), 256) << "no previous active object";
  EXPECT_EQ(ChangeObject(b), 1024);
  // Order traced from the two calls: a receives 0x80000 then 0x100000. Switching to b then sends
  // 0x200000 for a, 0x80000 for b, 0x400000 for a and 0x100000 for b.
  EXPECT_EQ(object_events, (std::vector<std::pair<std::string, uint32_t>>{
                               {"a", 0x80000}, {"a", 0x100000},
                               {"a", 0x200000}, {"b", 0x80000},
                               {"a", 0x400000}, {"b", 0x100000}}));
  // The cursor stays on the row of the previous active object.
  EXPECT_EQ(qv->object_list.cursor_item, a->list_item);
  EXPECT_EQ(qv->object_list.active_item, b->list_item);

  object_events.clear();
  EXPECT_EQ(ChangeObject(b), 0);
  EXPECT_TRUE(object_events.empty());
  EXPECT_EQ(ChangeObject(cam), 256);
  // Activating cam clears the collapse flag of its parent b so that cam has a row.
  EXPECT_EQ(b->list_flags & QV_LIST_CHILDREN_COLLAPSED, 0);
  qv->mode_list.next = nullptr;
}

TEST_F(Lists, ChangeObjectScrollsTheActiveRowIntoView) {
  // Row n sits at y = 15 × (n − 1). Row 7 at 90 lies below the 30-unit view, so the list scrolls
  // to 90; row 8 at 105 is still under 120, so nothing moves; row 1 scrolls back to 0.
  qv->list_area.height = 60;  // two rows visible (60 - 30)
  std::vector<QVObject*> objects;
  for (int i = 0; i < 10; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "o%d", i);
    objects.push_back(Make(name));
  }
  CreateList(nullptr);
  ChangeObject(objects[6]);  // row 7: y = 90
  EXPECT_EQ(qv->object_list.scroll_y, 90.0);
  ChangeObject(objects[7]);  // y = 105 < 90 + 30: in view
  EXPECT_EQ(qv->object_list.scroll_y, 90.0);
  ChangeObject(objects[0]);
  EXPECT_EQ(qv->object_list.scroll_y, 0.0);
}

TEST_F(Lists, EndEffectorListFollowsTheGoalsReusingItsNodes) {
  QVObject* goal = Make("goal");
  QVObject* a = Make("a");
  QVObject* b = Make("b", a);
  QVObject* c = Make("c");
  a->motion.goal = b->motion.goal = c->motion.goal = goal;
  // Objects whose goal is set are listed in hierarchy order: a, its child b, then c.
  RebuildEndEffectorList();
  std::vector<QVObject*> listed;
  for (QVListItem* n = sEnd_Effector_List.next; n; n = n->next) listed.push_back(n->object);
  EXPECT_EQ(listed, (std::vector<QVObject*>{a, b, c}));
  QVListItem* first_node = sEnd_Effector_List.next;

  a->motion.goal = nullptr;
  c->motion.goal = nullptr;
  RebuildEndEffectorList();
  ASSERT_EQ(sEnd_Effector_List.next, first_node) << "nodes are reused";
  EXPECT_EQ(first_node->object, b);
  EXPECT_EQ(first_node->next, nullptr);

  c->motion.goal = goal;
  RebuildEndEffectorList();
  // ReleaseEffector drops b's entry only; ReleaseGoal then clears the goal of every object aiming
  // at it and empties the list.
  ReleaseEffector(b);
  ASSERT_NE(sEnd_Effector_List.next, nullptr);
  EXPECT_EQ(sEnd_Effector_List.next->object, c);
  EXPECT_EQ(b->motion.goal, goal) << "only the list entry goes";

  ReleaseGoal(goal);
  EXPECT_EQ(b->motion.goal, nullptr);
  EXPECT_EQ(c->motion.goal, nullptr);
  EXPECT_EQ(sEnd_Effector_List.next, nullptr);
}

TEST_F(Lists, FailedAllocationsLeaveTheListsConsistent) {
  QVObject* a = Make("a");
  a->list_flags = 0;
  QVObject* b = Make("b");
  b->motion.goal = a;
  QVObject* c = Make("c");
  c->motion.goal = a;
  // CreateList: the object rows exist; the first channel row of a cannot be made.
  messages.clear();
  // Failing the first allocation after arming stops CreateList at a's row: one out-of-memory
  // warning, and no rows for a's channels, b or c.
  FailAllocationAt(1);
  CreateList(nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(IsOutOfMemory(messages[0]));
  EXPECT_EQ(Rows(), (std::vector<Row>{{1, 0, "a", 0}}));
  EXPECT_EQ(qv->object_list.header.next->next, nullptr);

  // The end-effector rebuild keeps b, whose node was made before the failure, and drops c.
  FailAllocationAt(2);  // the second end-effector node
  RebuildEndEffectorList();
  ASSERT_NE(sEnd_Effector_List.next, nullptr);
  EXPECT_EQ(sEnd_Effector_List.next->object, b);
  EXPECT_EQ(sEnd_Effector_List.next->next, nullptr);
  // Disarms the failure so the rest of teardown allocates normally.
  FailAllocationAt(0);
}

class LargeScene : public model_test::WorkspaceTest {
 protected:
  // The object list and named lists are released before the objects they reference are freed; root
  // is cleared so the workspace teardown finds no hierarchy.
  void TearDown() override {
    ReleaseObjectList();
    ClearNamedLists();
    for (QVObject* obj : objects) FreeBare(obj);
    qv->root = nullptr;
    model_test::WorkspaceTest::TearDown();
  }
  std::vector<QVObject*> objects;
};

// 100000 root siblings linked by hand, then a 10000-deep chain hung under the last one with
// AddObject. This gives 110000 rows, with the deepest row at depth 10000 and all of them
// selectable.
TEST_F(LargeScene, HundredThousandSiblingsAndATenThousandDeepChain) {
  constexpr int kSiblings = 100000;
  QVObject* previous = nullptr;
  for (int i = 0; i < kSiblings; ++i) {
    QVObject* obj = Bare("s");
    obj->previous_sibling = previous;
    if (previous) {
      previous->next_sibling = obj;
    } else {
      qv->root = obj;
    }
    previous = obj;
    objects.push_back(obj);
  }
  QVObject* parent = previous;
  for (int i = 0; i < 10000; ++i) {
    QVObject* obj = Bare("d");
    AddObject(parent, obj);
    parent = obj;
    objects.push_back(obj);
  }
  // Every object enters CreateList without a row.
  for (QVObject* obj : objects) obj->list_item = nullptr;
  CreateList(nullptr);
  EXPECT_EQ(qv->object_list.row_count, kSiblings + 10000);
  EXPECT_EQ(parent->list_item->depth, 10000);
  for (QVObject* obj : objects) obj->list_item->selected = 1;
  CreateSelectionLists();
  int selected = 0;
  for (QVListItem* n = sSelected_Objects.next; n; n = n->next) ++selected;
  EXPECT_EQ(selected, kSiblings + 10000);
}

}  // namespace
