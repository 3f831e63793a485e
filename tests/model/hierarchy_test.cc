#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/hierarchy.h"
#include "core/globals.h"
#include "model/scene_index.h"

namespace {

// Plain records in a workspace of their own: the hierarchy operations touch only links.
class HierarchyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These records bypass the companion library, which would tell the scene index of records
    // freed between tests.
    ForgetSceneIndex();
    workspace = std::make_unique<QVWorkspace>();
    qv = workspace.get();
    objects.resize(kObjects);
    for (auto& obj : objects) obj = std::make_unique<QVObject>();
  }
  void TearDown() override {
    qv = nullptr;
    ForgetSceneIndex();
  }

  // The objects of a sibling list in order.
  static std::vector<const QVObject*> List(const QVObject* head) {
    std::vector<const QVObject*> list;
    for (const QVObject* obj = head; obj; obj = obj->next_sibling) list.push_back(obj);
    return list;
  }

  QVObject* O(int i) { return objects[i].get(); }

  // Walks the forest and checks every invariant; returns how many objects it holds.
  int CheckForest() {
    std::set<const QVObject*> seen;
    CheckList(qv->root, nullptr, seen);
    return static_cast<int>(seen.size());
  }

  void CheckList(const QVObject* head, const QVObject* parent, std::set<const QVObject*>& seen) {
    if (head) {
      EXPECT_EQ(head->previous_sibling, nullptr);
    }
    int count = 0;
    for (const QVObject* obj = head; obj; obj = obj->next_sibling) {
      ASSERT_TRUE(seen.insert(obj).second) << "object reached twice: a cycle or a shared link";
      EXPECT_EQ(obj->parent, parent);
      if (obj->next_sibling) {
        EXPECT_EQ(obj->next_sibling->previous_sibling, obj);
      }
      ++count;
      CheckList(obj->first_child, obj, seen);
    }
    if (parent) {
      EXPECT_EQ(parent->child_count, count);
    }
  }

  // A few levels built with AddObject: 0..3 top level, then each further object under a
  // random earlier one.
  void BuildRandom(std::mt19937& random) {
    for (int i = 0; i < kObjects; ++i) {
      QVObject* parent = i < 4 ? nullptr : O(std::uniform_int_distribution<int>(0, i - 1)(random));
      AddObject(parent, O(i));
    }
  }

  static constexpr int kObjects = 24;
  std::unique_ptr<QVWorkspace> workspace;
  std::vector<std::unique_ptr<QVObject>> objects;
};

TEST_F(HierarchyTest, AddObjectAppendsAndReturnsTheFormerLastChild) {
  AddObject(nullptr, O(0));
  EXPECT_EQ(AddObject(O(0), O(1)), nullptr);
  EXPECT_EQ(AddObject(O(0), O(2)), O(1));
  EXPECT_EQ(O(0)->first_child, O(1));
  EXPECT_EQ(O(1)->next_sibling, O(2));
  EXPECT_EQ(O(0)->child_count, 2);
  EXPECT_EQ(CheckForest(), 3);
}

TEST_F(HierarchyTest, AddingUnderOwnDescendantMovesTheDescendantIntoItsPlace) {
  // 0 (top) > 1 > 2, and 3 after 0 at top level; make 0 a child of 2.
  AddObject(nullptr, O(0));
  AddObject(nullptr, O(3));
  AddObject(O(0), O(1));
  AddObject(O(1), O(2));
  RemoveObject(O(0), 0);
  AddObject(O(2), O(0));
  EXPECT_EQ(qv->root, O(2));  // 2 took 0's former place, ahead of 3
  EXPECT_EQ(O(2)->next_sibling, O(3));
  EXPECT_EQ(O(2)->first_child, O(0));
  EXPECT_EQ(O(0)->first_child, O(1));
  EXPECT_EQ(O(1)->first_child, nullptr);
  EXPECT_EQ(CheckForest(), 4);
}

TEST_F(HierarchyTest, RemoveObjectFixesHeadsAndNeverRemovesTwice) {
  AddObject(nullptr, O(0));
  AddObject(O(0), O(1));
  AddObject(O(0), O(2));
  RemoveObject(O(1), 1);
  EXPECT_EQ(O(0)->first_child, O(2));
  EXPECT_EQ(O(2)->previous_sibling, nullptr);
  EXPECT_EQ(O(0)->child_count, 1);
  EXPECT_EQ(O(1)->parent, nullptr);

  RemoveObject(O(2), 0);
  RemoveObject(O(2), 0);  // already out: the count stays and nothing else is cut
  EXPECT_EQ(O(0)->child_count, 0);
  EXPECT_EQ(O(0)->first_child, nullptr);

  RemoveObject(O(0), 1);  // the only top-level object
  EXPECT_EQ(qv->root, nullptr);
}

TEST_F(HierarchyTest, InsertObjectAheadOfItsOwnDescendantLiftsItsChildrenFirst) {
  // 0 > (1 > 2), insert 0 ahead of 2.
  AddObject(nullptr, O(0));
  AddObject(O(0), O(1));
  AddObject(O(1), O(2));
  InsertObject(O(2), O(0));
  EXPECT_EQ(qv->root, O(1));
  EXPECT_EQ(O(1)->first_child, O(0));
  EXPECT_EQ(O(0)->next_sibling, O(2));
  EXPECT_EQ(O(0)->first_child, nullptr);
  EXPECT_EQ(CheckForest(), 3);
}

TEST_F(HierarchyTest, LiftingChildrenAndSiblingTests) {
  // Top level: 0, 1, 4; 1 > (2, 3).
  AddObject(nullptr, O(0));
  AddObject(nullptr, O(1));
  AddObject(nullptr, O(4));
  AddObject(O(1), O(2));
  AddObject(O(1), O(3));
  EXPECT_EQ(IsSibling(O(4), O(0)), 1);
  EXPECT_EQ(IsSibling(O(0), O(4)), 1);
  EXPECT_EQ(IsSibling(O(2), O(0)), 0);
  EXPECT_EQ(IsSibling(O(0), O(0)), 0);

  LiftChildrenAfter(O(1));  // 0, 1, 2, 3, 4
  const QVObject* order[] = {O(0), O(1), O(2), O(3), O(4)};
  const QVObject* obj = qv->root;
  for (const QVObject* expected : order) {
    ASSERT_EQ(obj, expected);
    obj = obj->next_sibling;
  }
  EXPECT_EQ(CheckForest(), 5);

  AddObject(O(2), O(3));
  LiftChildrenInPlace(O(2));  // 0, 1, 3, 4 and 2 out of the hierarchy
  EXPECT_EQ(O(1)->next_sibling, O(3));
  EXPECT_EQ(O(3)->next_sibling, O(4));
  EXPECT_EQ(IsLinked(O(2)), 0);
  EXPECT_EQ(CheckForest(), 4);
}

TEST_F(HierarchyTest, SubtreeSearchAndReplaceInPlace) {
  // 0 > (1 > 2), 3 at top level.
  AddObject(nullptr, O(0));
  AddObject(nullptr, O(3));
  AddObject(O(0), O(1));
  AddObject(O(1), O(2));
  EXPECT_EQ(FindInSubtree(O(0), O(2), nullptr, 0), 1);
  EXPECT_EQ(FindInSubtree(O(1), O(0), nullptr, 0), 0);
  // Moving 2 into 3's place.
  EXPECT_EQ(FindInSubtree(O(0), O(2), O(3), 1), 1);
  EXPECT_EQ(O(0)->next_sibling, O(2));
  EXPECT_EQ(O(2)->next_sibling, nullptr);
  EXPECT_EQ(O(1)->child_count, 0);
  EXPECT_EQ(CheckForest(), 3);  // 3 was replaced and is out
}

TEST_F(HierarchyTest, RearrangeSiblingMovesWithinTheList) {
  for (int i = 0; i < 3; ++i) AddObject(nullptr, O(i));
  RearrangeSibling(O(0), O(2));  // 2, 0, 1
  EXPECT_EQ(qv->root, O(2));
  RearrangeSibling(nullptr, O(2));  // 0, 1, 2
  EXPECT_EQ(qv->root, O(0));
  EXPECT_EQ(O(1)->next_sibling, O(2));
  RearrangeSibling(O(2), O(1));  // already there
  EXPECT_EQ(O(1)->next_sibling, O(2));
  EXPECT_EQ(CheckForest(), 3);
}

// Any sequence of operations keeps every object in the forest exactly once, with consistent
// links and counts, including moves under an object's own descendants.
TEST_F(HierarchyTest, RandomOperationsKeepEveryInvariant) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    *workspace = QVWorkspace{};
    for (auto& obj : objects) *obj = QVObject{};
    std::mt19937 random(seed);
    BuildRandom(random);
    ASSERT_EQ(CheckForest(), kObjects);
    auto pick = [&] { return O(std::uniform_int_distribution<int>(0, kObjects - 1)(random)); };
    for (int step = 0; step < 300; ++step) {
      QVObject* a = pick();
      QVObject* b = pick();
      const int op = std::uniform_int_distribution<int>(0, 6)(random);
      SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
      switch (op) {
        case 0:  // the documented way: out of the list, then added
          if (a == b) break;
          RemoveObject(a, step % 2);
          AddObject(b, a);
          break;
        case 1:  // added while still in its list
          if (a != b) AddObject(b, a);
          break;
        case 2:
          if (a != b) InsertObject(b, a);
          break;
        case 3:
          InsertObject(nullptr, a);
          break;
        case 4:
          RearrangeSibling(step % 3 ? a->next_sibling : nullptr, b);
          break;
        case 5:
          LiftChildrenAfter(a);
          break;
        case 6:  // children take a's place; a goes somewhere else
          LiftChildrenInPlace(a);
          AddObject(a == b ? nullptr : b, a);
          break;
      }
      ASSERT_EQ(CheckForest(), kObjects);
    }
  }
}

// Appending finds the last object of a list from what it remembers of the list; every way of
// changing the list (removing the last, lifting children, replacing, moving, a new head) must
// leave that right, or a new object lands in the middle or in another list.
TEST_F(HierarchyTest, AppendingPutsTheObjectLastAfterEveryKindOfChange) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    *workspace = QVWorkspace{};
    for (auto& obj : objects) *obj = QVObject{};
    std::mt19937 random(seed);
    BuildRandom(random);
    auto pick = [&] { return O(std::uniform_int_distribution<int>(0, kObjects - 1)(random)); };
    for (int step = 0; step < 300; ++step) {
      QVObject* a = pick();
      QVObject* b = pick();
      const int op = std::uniform_int_distribution<int>(0, 6)(random);
      SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
      switch (op) {
        case 0:
          RemoveObject(a, 1);
          break;
        case 1:
          LiftChildrenAfter(a);
          break;
        case 2:
          LiftChildrenInPlace(a);
          break;
        case 3:
          if (a != b && IsLinked(b) && !IsDescendant(a, b) && !IsLinked(a)) ReplaceObject(b, a);
          break;
        case 4:  // only an object in a list can be put ahead of
          if (step % 3 == 0) {
            RearrangeSibling(nullptr, b);
          } else if (IsLinked(a)) {
            RearrangeSibling(a, b);
          }
          break;
        default:
          break;
      }
      // Now append an object that is out of every list and has no children, and check that it
      // came last under its parent (or at top level).
      QVObject* fresh = pick();
      if (IsLinked(fresh) || fresh->first_child) continue;
      QVObject* parent = step % 2 && IsLinked(b) && b != fresh ? b : nullptr;
      const std::vector<const QVObject*> before = List(parent ? parent->first_child : qv->root);
      if (parent) {
        AddObject(parent, fresh);
      } else {
        InsertObject(nullptr, fresh);
      }
      std::vector<const QVObject*> expected = before;
      expected.push_back(fresh);
      ASSERT_EQ(List(parent ? parent->first_child : qv->root), expected);
    }
  }
}

}  // namespace
