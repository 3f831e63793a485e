/*
 * Tests copying and mirroring of scene objects on top of the SceneEditTest fixture: single copies,
 * whole sibling runs with their subtrees, mirrored copies, and the batch copy driven by the object
 * list's active and selected rows. Each test builds a small tree with Make, runs one copy call,
 * then compares the tree's Shape string, LinksHold, the workspace counters and the events recorded
 * by the fixture. Calling Heard() before the action drops earlier events, so a later Heard()
 * returns only what the copy caused. Other cases check that a copy owns its key array, that failed
 * allocations leave nothing behind, and that deep or wide trees copy on a small stack.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/frame.h"
#include "anim/interpolation.h"
#include "anim/transform.h"
#include "anim/key_index.h"
#include "model/dependents.h"
#include "model/motion.h"
#include "model/named_lists.h"
#include "model/object_copy.h"
#include "model/object_delete.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "modules/binding.h"
#include "panel/key_array.h"
#include "scene_edit_fixture.h"
#include "tovarin/qvtools.h"

namespace {

using scene_edit_test::LinksHold;
using scene_edit_test::SceneEditTest;
using scene_edit_test::Shape;

class ObjectCopy : public SceneEditTest {
 protected:
  // Two keys, at frames 0 and 10, with distinct values on every channel.
  static void KeyTwice(QVObject* obj) {
    // Objects from Make already hold one key, so after CreateKey adds frame 10 the loop below can
    // write keys[0] and keys[1].
    QVMotion& m = obj->motion;
    ASSERT_EQ(CreateKey(&m, 10.0, 0), 0);
    for (int k = 0; k < 2; ++k) {
      // Channel c of key k gets 0.5 + c + 3k - 2(c%2): key 0 reads 0.5, -0.5, 2.5, 1.5, ... and
      // key 1 adds 3 to each, so no two values repeat within or across keys.
      for (int c = 0; c < QV_CHANNELS; ++c) m.keys[k].value[c] = 0.5 + c + 3.0 * k - 2.0 * (c % 2);
    }
    // Nonzero reference values (0.25, 0.5, ...) make a sign flip by a mirror visible.
    for (int c = 0; c < QV_CHANNELS; ++c) m.reference[c] = 0.25 * (c + 1);
    // The values were written straight into the array, so UpdateKeys runs last to bring whatever
    // it derives from the keys in line with them.
    UpdateKeys(&m);
  }
  // Needs the object's list row, so CreateList must have run first.
  static void Select(QVObject* obj) { obj->list_item->selected = 1; }
};

TEST_F(ObjectCopy, TheCopyIsNamedAfterTheFirstFreeNumber) {
  struct Case {
    std::vector<const char*> taken;  // the first one is copied
    const char* copy;
  };
  // arm_3 alone gives arm_1 because numbering starts at 1; with arm_1 and arm_2 taken it gives
  // arm_4; box_007 keeps its three-digit width; a_ has no numeric suffix, so _1 is appended.
  const Case cases[] = {
      {{"arm_3"}, "arm_1"},     {{"arm_3", "arm_1", "arm_2"}, "arm_4"},
      {{"box_007"}, "box_001"}, {{"leg"}, "leg_1"},
      {{"a_"}, "a__1"},
  };
  for (const Case& c : cases) {
    std::vector<QVObject*> made;
    for (const char* name : c.taken) made.push_back(Make(name));
    // With a null parent and the source as `after`, the copy goes at top level right behind its
    // source.
    QVObject* copy = CopyQVObject(nullptr, made[0], made[0], 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, c.copy) << c.taken[0];
    while (qv->root) DeleteQVObject(qv->root, 0, 0);
  }
}

// Numbers known to be taken are skipped only while no name has left the hierarchy.
TEST_F(ObjectCopy, ANumberFreedAgainIsTheNextOneGiven) {
  QVObject* w = Make("w");
  std::vector<QVObject*> copies;
  // The three copies are named w_1, w_2 and w_3.
  for (int i = 0; i < 3; ++i) copies.push_back(CopyQVObject(nullptr, w, w, 0));
  EXPECT_STREQ(copies[2]->name, "w_3");
  DeleteQVObject(copies[1], 0, 0);  // w_2
  // The number freed by the delete is given out again before any higher one.
  EXPECT_STREQ(CopyQVObject(nullptr, w, w, 0)->name, "w_2");
  ASSERT_TRUE(QV_ObjectRename(copies[2], "other"));  // w_1's number stays taken, w_3's is free
  // After the rename w_3 is free again, so it is reused; the next copy finds w_1 to w_3 taken and
  // gets w_4.
  EXPECT_STREQ(CopyQVObject(nullptr, w, w, 0)->name, "w_3");
  EXPECT_STREQ(CopyQVObject(nullptr, w, w, 0)->name, "w_4");
}

TEST_F(ObjectCopy, ACopyTakesTheSourcesFieldsAndAKeyArrayOfItsOwn) {
  QVObject* parent = Make("parent");
  QVObject* first = Make("first", parent);
  QVObject* camera = Make("cam", parent, QV_TYPE_CAMERA);
  KeyTwice(camera);
  camera->subtype = 7;
  camera->appearance = 3;
  camera->eval_flags = QV_EVAL_LOCKED;
  camera->display[30] = 9;
  // Drops the events from building the tree, so only the copy's event is compared below.
  Heard();

  // The copy goes under parent right after `first`, which puts it ahead of its own source.
  QVObject* copy = CopyQVObject(parent, first, camera, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Shape(qv->root), "parent(first cam_1 cam)");
  EXPECT_TRUE(LinksHold(nullptr, qv->root));
  EXPECT_EQ(copy->type, QV_TYPE_CAMERA);
  EXPECT_EQ(copy->subtype, 7);
  EXPECT_EQ(copy->appearance, 3);
  EXPECT_EQ(copy->eval_flags, QV_EVAL_LOCKED);
  EXPECT_EQ(copy->display[30], 9);
  // Four objects: parent, first, cam and cam_1, two of them cameras.
  EXPECT_EQ(qv->object_count, 4);
  EXPECT_EQ(qv->camera_count, 2);
  ASSERT_EQ(copy->motion.key_count, 2);
  // The copy has a key array of its own with equal contents, not a pointer to the source's array.
  EXPECT_NE(copy->motion.keys, camera->motion.keys);
  EXPECT_EQ(std::memcmp(copy->motion.keys[1].value, camera->motion.keys[1].value,
                        sizeof(double) * QV_CHANNELS),
            0);
  EXPECT_NE(copy->motion.motion_hotspot, camera->motion.motion_hotspot);
  EXPECT_EQ(copy->list_item->object, copy);
  // The copy produces exactly one recorded event, and that event names cam_1.
  EXPECT_EQ(Heard(), (std::vector<std::string>{"11/8/cam_1"}));

  QVObject* head = CopyQVObject(parent, nullptr, first, 0);  // no `after`: the head
  EXPECT_EQ(Shape(qv->root), "parent(first_1 first cam_1 cam)");
  EXPECT_EQ(parent->first_child, head);
}

// Memory that runs out at any allocation of a copy leaves no copy, the message, and the scene as
// it was.
TEST_F(ObjectCopy, OutOfMemoryAtAnyStepLeavesNoCopy) {
  QVObject* src = Make("src");
  KeyTwice(src);
  // Allocation n fails on pass n; the loop stops on the first pass that makes fewer than n
  // allocations.
  for (long n = 1;; ++n) {
    model_test::messages.clear();
    FailAllocationAt(n);
    QVObject* copy = CopyQVObject(nullptr, src, src, 0);
    const long calls = AllocationCalls();
    // Allocation failure is switched off again before the checks, so the fixture's own allocations
    // succeed.
    FailAllocationAt(0);
    // Example: a copy that makes four allocations fails on passes 1 to 4, and pass 5 is the first
    // with calls < n.
    if (calls < n) {  // nothing failed: every step has been tried
      ASSERT_NE(copy, nullptr);
      // A copy of a keyed object has to make at least three allocations.
      EXPECT_GT(n, 3);
      break;
    }
    EXPECT_EQ(copy, nullptr) << n;
    ASSERT_EQ(model_test::messages.size(), 1u) << n;
    EXPECT_TRUE(model_test::IsOutOfMemory(model_test::messages[0]));
    EXPECT_EQ(Shape(qv->root), "src");
    EXPECT_EQ(qv->object_count, 1);
  }
}

TEST_F(ObjectCopy, AnObjectFileThatNoLongerLoadsGivesANull) {
  QVObject* obj = Make("mesh", nullptr, QV_TYPE_OBJECT);
  // This path cannot be loaded, so the copy cannot reload the file behind the source.
  obj->source_file = const_cast<char*>("/nonexistent/mesh.obj");
  QVObject* copy = CopyQVObject(nullptr, obj, obj, 0);
  // Cleared straight after the copy because it points at a string literal.
  obj->source_file = nullptr;  // not the library's to free
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->type, QV_TYPE_NULL);
  // The copy is counted as a null, and no load is counted.
  EXPECT_EQ(qv->null_count, 1);
  EXPECT_EQ(qv->loaded_count, 0);
  EXPECT_TRUE(model_test::messages.empty()) << "silently";
}

TEST_F(ObjectCopy, HierarchiesAreCopiedWithoutCopyingTheCopies) {
  QVObject* p = Make("p");
  QVObject* a = Make("a", p);
  Make("a1", a);
  QVObject* b = Make("b", p);
  QVObject* empty = Make("q");

  // Copies a and the siblings after it (here b) with their subtrees as the head of q's children,
  // and returns the last top-level copy, b_1.
  EXPECT_EQ(CopyQVObjectHierarchy(empty, nullptr, a, 0)->name, std::string("b_1"));
  EXPECT_EQ(Shape(qv->root), "p(a(a1) b) q(a_1(a1_1) b_1)");
  // Into the very list being copied.
  CopyQVObjectHierarchy(p, b, a, 0);
  // The copies land after b in the same list being copied, yet b_2 is not copied again.
  EXPECT_EQ(Shape(qv->root), "p(a(a1) b a_2(a1_2) b_2) q(a_1(a1_1) b_1)");
  EXPECT_TRUE(LinksHold(nullptr, qv->root));
  // Eleven: five originals, three copies under q and three under p.
  EXPECT_EQ(qv->object_count, 11);
}

TEST_F(ObjectCopy, AMirrorNegatesTheMaskChannelsInEveryKeyAndTheReferenceOnly) {
  QVObject* src = Make("src");
  KeyTwice(src);
  // Mask 0x1 selects channel 0 only.
  QVObject* mirror = MirrorQVObject(nullptr, src, src, 0, 0x1);
  ASSERT_NE(mirror, nullptr);
  const QVMotion& m = mirror->motion;
  for (int k = 0; k < 2; ++k) {
    for (int c = 0; c < QV_CHANNELS; ++c) {
      const double sign = c == 0 ? -1.0 : 1.0;
      EXPECT_EQ(m.keys[k].value[c], sign * src->motion.keys[k].value[c]) << k << " " << c;
    }
  }
  for (int c = 0; c < QV_CHANNELS; ++c) {
    EXPECT_EQ(m.reference[c], (c == 0 ? -1.0 : 1.0) * src->motion.reference[c]);
  }
  // Playback reads the key index, scrubbing the keys: both see the mirrored curve.
  EXPECT_TRUE(KeyIndexIsCurrent(&mirror->motion));
  for (double t : {2.5, 7.0}) {
    double scrub[QV_CHANNELS], play[QV_CHANNELS], source[QV_CHANNELS];
    // Passed by pointer to CalculateMotion, so a copy is used and the loop value t stays
    // unchanged.
    double time = t;
    CalculateMotion(&mirror->motion, &time, QV_ALL_CHANNELS, 0, scrub);
    // Evaluated from the key index rather than from the keys.
    CalculateMotionFromTables(&mirror->motion, t, QV_ALL_CHANNELS, 0, play);
    CalculateMotion(&src->motion, &time, QV_ALL_CHANNELS, 0, source);
    EXPECT_DOUBLE_EQ(scrub[0], -source[0]);
    EXPECT_DOUBLE_EQ(scrub[1], source[1]);
    for (int c = 0; c < QV_CHANNELS; ++c) EXPECT_DOUBLE_EQ(play[c], scrub[c]) << c;
  }
}

TEST_F(ObjectCopy, ABatchKeepsTheHierarchyOfWhatItCopies) {
  struct Case {
    const char* selected;  // besides the active object "a"
    int hierarchy;
    const char* shape;
  };
  // Selecting a's child c copies it under a_1; with no selection only a is copied unless the
  // hierarchy flag is set; selecting d alone makes d_1 a_1's first child; a selected top-level x
  // is copied next to x.
  const Case cases[] = {
      {"c", 0, "p(a(c d) a_1(c_1)) x"},     // a parent with its child
      {"", 0, "p(a(c d) a_1) x"},           // the parent alone
      {"", 1, "p(a(c d) a_1(c_1 d_1)) x"},  // with the hierarchy
      {"d", 0, "p(a(c d) a_1(d_1)) x"},     // a later child becomes the first
      {"x", 0, "p(a(c d) a_1) x x_1"},
  };
  for (const Case& c : cases) {
    QVObject* p = Make("p");
    QVObject* a = Make("a", p);
    Make("c", a);
    Make("d", a);
    Make("x");
    // Builds the object list rows that ChangeObject and the selection loop below rely on.
    CreateList(nullptr);
    ChangeObject(a);
    for (QVListItem* row = qv->object_list.header.next; row; row = row->next) {
      if (row->object && *c.selected && std::strcmp(row->object->name, c.selected) == 0) {
        row->selected = 1;
      }
    }
    // The first argument is the case's hierarchy flag.
    PerformObjectCopy(c.hierarchy, 0, 0);
    EXPECT_EQ(Shape(qv->root), c.shape) << c.selected << c.hierarchy;
    EXPECT_TRUE(LinksHold(nullptr, qv->root));
    EXPECT_STREQ(qv->object_list.active_item->object->name, "a_1") << "the copy is active";
    // Every row is left unselected after the batch.
    for (QVListItem* row = qv->object_list.header.next; row; row = row->next) {
      EXPECT_EQ(row->selected, 0);
    }
    while (qv->root) DeleteObjectTree(qv->root, true, false);
  }
}

TEST_F(ObjectCopy, AGoalAndALinkedObjectComeAlongAndTheCopyReachesForTheGoalsCopy) {
  QVObject* arm = Make("arm");
  QVObject* hand = Make("hand", arm);
  QVObject* target = Make("target");
  QVObject* partner = Make("partner");
  hand->motion.goal = target;
  hand->linked_object = partner;
  // The goal was assigned directly, so the end-effector list is rebuilt so that it holds hand.
  RebuildEndEffectorList();
  CreateList(nullptr);
  ChangeObject(hand);

  PerformObjectCopy(0, 0, 0);
  // Copying hand also copies its goal target and its linked partner, each placed after its
  // original.
  EXPECT_EQ(Shape(qv->root), "arm(hand hand_1) target target_1 partner partner_1");
  QVObject* hand_copy = hand->next_sibling;
  QVObject* target_copy = target->next_sibling;
  // The copy's goal points at target's copy, while the original keeps its goal.
  EXPECT_EQ(hand_copy->motion.goal, target_copy);
  EXPECT_EQ(hand->motion.goal, target);
  std::vector<QVObject*> effectors;
  for (QVListItem* n = sEnd_Effector_List.next; n; n = n->next) effectors.push_back(n->object);
  // The copy joins the end-effector list after the original.
  EXPECT_EQ(effectors, (std::vector<QVObject*>{hand, hand_copy}));
}

// Order of the batch's events; a handler bound to two copied objects hears the batch's
// session events once each.
int32_t handler_calls = 0;
// Counts only session-category calls; any other category is ignored.
int32_t CountHandler(void*, QVObject*, int32_t category, uint32_t) {
  if (category == QV_CATEGORY_SESSION) ++handler_calls;
  return 0;
}

TEST_F(ObjectCopy, TheBatchIsAnnouncedToModesAndToTheModulesThatAskForIt) {
  QVHandler handler{};
  std::strcpy(handler.name, "H");
  handler.attach = [](QVObject*) {};
  handler.notify = CountHandler;
  handler.event_masks[QV_CATEGORY_SESSION] = QV_SESSION_BATCH_COPYING | QV_SESSION_BATCH_COPIED;
  // The stack handler is made the only entry of the handler list; it is unlinked at the end of the
  // test.
  qv->handler_list.next = &handler;
  handler_calls = 0;
  QVObject* a = Make("a");
  QVObject* b = Make("b");
  // Both originals are bound to the handler, so any per-object delivery of session events would
  // raise the count above two.
  SetObjectHandler(a, "H");
  SetObjectHandler(b, "H");
  CreateList(nullptr);
  ChangeObject(a);
  // b is selected beside the active a, so the batch copies both.
  Select(b);
  Heard();

  PerformObjectCopy(0, 0, 0);
  std::vector<std::string> heard;
  for (const std::string& e : Heard()) {
    // Drops events that start with "11/" unless they contain "/40/", "/8/" or "/200/".
    if (e.rfind("11/", 0) == 0 && e.find("/40/") == std::string::npos &&
        e.find("/8/") == std::string::npos && e.find("/200/") == std::string::npos) {
      continue;  // the active object's change
    }
    heard.push_back(e);
  }
  // Each original's event comes before the first session event, and each copy has two events
  // between the two session events.
  EXPECT_EQ(heard,
            (std::vector<std::string>{"11/40/a", "11/40/b", "31/8000000/-", "11/8/a_1", "11/8/b_1",
                                      "11/200/a_1", "11/200/b_1", "31/10000000/-"}));
  EXPECT_EQ(handler_calls, 2) << "once before and once after, not once per object";
  // The copy a_1 is bound to the same handler as a.
  EXPECT_TRUE(CheckObjectModule(a->next_sibling, &handler, nullptr));
  while (qv->root) DeleteQVObject(qv->root, 0, 0);
  // Unlinked because the handler lives on this test's stack.
  qv->handler_list.next = nullptr;
}

TEST_F(ObjectCopy, DeepChainsAndLongSiblingListsAreCopiedWithoutRecursion) {
  QVObject* deep = Make("deep");
  QVObject* at = deep;
  // The chain has 2001 objects, deep included; wide gets 3000 children, 3001 objects in all.
  for (int i = 0; i < 2000; ++i) at = Make("d", at);
  QVObject* wide = Make("wide");
  for (int i = 0; i < 3000; ++i) Make("w", wide);
  // Turns off object events for the fixture's mode so that thousands of copies are not recorded.
  mode_.event_masks[QV_CATEGORY_OBJECT] = 0;
  // Static because the lambda passed to RunOnSmallStack captures nothing and reaches the result
  // only through globals.
  static QVObject* copied;
  copied = nullptr;
  ASSERT_TRUE(scene_edit_test::RunOnSmallStack(
      [](void* first) {
        QVObject* deep = static_cast<QVObject*>(first);
        // Copies deep and its following sibling wide with their subtrees, placing them after wide.
        copied = CopyQVObjectHierarchy(nullptr, deep->next_sibling, deep, 0);
      },
      deep));
  ASSERT_NE(copied, nullptr);
  // Every object is copied once: 2 × (2001 + 3001) = 10004.
  EXPECT_EQ(qv->object_count, 2 * (2001 + 3001));
  EXPECT_TRUE(LinksHold(nullptr, qv->root));
}

// The frame evaluated while playing reads the key indexes, the frame scrubbed to reads the keys:
// after copies, mirrors and deletions both show the same scene.
TEST_F(ObjectCopy, PlaybackAndScrubbingAgreeAfterCopiesAndDeletions) {
  QVObject* p = Make("p");
  QVObject* c = Make("c", p);
  KeyTwice(p);
  KeyTwice(c);
  // Evaluates one frame before the edits, so the checks below run on a scene that has already been
  // evaluated.
  Perform_Frame(qv->root, 3.0);
  // Mask 0x7 mirrors channels 0, 1 and 2 over the whole hierarchy.
  QVObject* mirror = MirrorQVObjectHierarchy(nullptr, p, p, 0, 0x7);
  ASSERT_NE(mirror, nullptr);
  QVObject* mirrored_child = mirror->first_child;
  DeleteQVObject(c, 0, 0);
  // The mirrored child is copied in after itself under mirror.
  CopyQVObject(mirror, mirrored_child, mirrored_child, 0);
  for (double t : {2.5, 6.0}) {
    double scrubbed[3], played[3];
    iPlay = 0;
    // Forgets the last frame time so that this Perform_Frame evaluates time t again instead of
    // treating it as already done.
    ForgetLastFrameTime();
    Perform_Frame(qv->root, t);
    GetWorldPos(mirrored_child, scrubbed);
    // With iInterface_Active and iPlay set, Perform_Frame takes the playback path, which reads the
    // key indexes.
    iInterface_Active = 1;
    iPlay = 1;
    ForgetLastFrameTime();
    Perform_Frame(qv->root, t);
    GetWorldPos(mirrored_child, played);
    iPlay = 0;
    iInterface_Active = 0;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(played[i], scrubbed[i], 1e-12) << t;
    double source[3];
    GetWorldPos(p, source);
    double copied[3];
    GetWorldPos(mirror, copied);
    EXPECT_NEAR(copied[0], -source[0], 1e-12) << "a mirror without parents mirrors its place";
  }
}

}  // namespace
