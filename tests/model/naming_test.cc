#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/naming.h"
#include "model/objects.h"
#include "model/hierarchy.h"
#include "model/hierarchy_walk.h"
#include "tovarin/qvtools.h"
#include "model_fixture.h"

namespace {

using model_test::WorkspaceTest;

class NamingTest : public WorkspaceTest {
 protected:
  // Adds top-level objects with these names (the default camera is there already).
  void Take(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      QVObject* obj = CreateSceneObject(QV_TYPE_NULL, name.c_str(), false);
      ASSERT_NE(obj, nullptr);
      AddObject(nullptr, obj);
    }
  }
};

struct NamingCase {
  const char* name;
  int32_t flags;
  std::vector<std::string> taken;
  const char* expected_name;
  int32_t expected_counter;
};

TEST_F(NamingTest, CreateObjectNameCases) {
  const NamingCase cases[] = {
      // A numeric suffix is replaced, counting from 1 and keeping its width.
      {"box_007", 3, {"box_007"}, "box_001", 1},
      {"arm_07", 3, {"arm_07", "arm_01"}, "arm_02", 2},
      // A wider number is not cut to the old width.
      {"x_5", 3, {"x_1", "x_2", "x_3", "x_4", "x_5", "x_6", "x_7", "x_8", "x_9"}, "x_10", 10},
      // No suffix: one is appended.
      {"leg", 3, {"leg"}, "leg_1", 1},
      // A trailing '_' with nothing after it is not a numeric suffix.
      {"a_", 3, {"a_"}, "a__1", 1},
      // A free name is kept whole, suffix and all.
      {"box_007", 3, {"box_001"}, "box_007", 0},
      // Without the cut flag digits are just text.
      {"box_007", 2, {"box_007"}, "box_007_1", 1},
      // Without write-back the caller's text only loses its numeric suffix.
      {"box_007", 1, {"box_007"}, "box", 1},
      {"leg", 0, {"leg"}, "leg", 1},
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.name + std::string(" flags ") + std::to_string(c.flags));
    FreeWorkspace();
    ASSERT_EQ(AllocateWorkspace(), 0);
    Take(c.taken);
    char name[QV_OBJECT_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", c.name);
    EXPECT_EQ(CreateObjectName(name, c.flags), c.expected_counter);
    EXPECT_STREQ(name, c.expected_name);
  }
}

TEST_F(NamingTest, NamesDeepInTheHierarchyAndOfLinkedObjectsAndNamedListsAreTaken) {
  QVObject* parent = CreateSceneObject(QV_TYPE_NULL, "parent");
  QVObject* child = CreateSceneObject(QV_TYPE_NULL, "child");
  QVObject* linked = CreateSceneObject(QV_TYPE_NULL, "linked");  // outside the hierarchy
  AddObject(nullptr, parent);
  AddObject(parent, child);
  child->linked_object = linked;
  QVNamedList list{"Selected", nullptr, nullptr, nullptr};
  qv->named_lists = &list;

  EXPECT_EQ(CheckObjectName(qv->root, "child"), 1);
  EXPECT_EQ(CheckObjectName(qv->root, "linked"), 1);
  EXPECT_EQ(CheckObjectName(qv->root, "Child"), 0);  // case counts
  EXPECT_EQ(CheckObjectName(nullptr, "child"), 0);
  // Checked from the child, the parent (not a following sibling) is not covered.
  EXPECT_EQ(CheckObjectName(child, "parent"), 0);

  char name[QV_OBJECT_NAME_SIZE] = "linked";
  EXPECT_EQ(CreateObjectName(name, 3), 1);
  EXPECT_STREQ(name, "linked_1");
  std::strcpy(name, "Selected");
  EXPECT_EQ(CreateObjectName(name, 3), 1);
  EXPECT_STREQ(name, "Selected_1");

  qv->named_lists = nullptr;
  child->linked_object = nullptr;
  FreeSceneObject(linked);
}

TEST_F(NamingTest, ANameThatWouldNotFitItsBufferIsRefusedAndLeftAlone) {
  std::string full(10, 'n');
  Take({full});
  char buffer[12];
  std::snprintf(buffer, sizeof buffer, "%s", full.c_str());
  // "nnnnnnnnnn_1" needs 13 bytes.
  EXPECT_EQ(CreateObjectNameIn(buffer, sizeof buffer, 3), -1);
  EXPECT_EQ(full, buffer);
  // Not terminated within the buffer at all.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(CreateObjectNameIn(unterminated, sizeof unterminated, 3), -1);
}

// The unique name as the hierarchy walk gives it (the counter from 1, "%s_%d").
std::string NameByWalk(const std::string& name) {
  auto taken = [](const std::string& n) {
    return CheckObjectName(qv->root, n.c_str()) || CheckNamedListName(qv->named_lists, n.c_str());
  };
  std::string candidate = name;
  for (int counter = 1; taken(candidate); ++counter)
    candidate = name + "_" + std::to_string(counter);
  return candidate;
}

// CreateObjectName answers from an index kept beside the hierarchy; whatever is added, moved,
// removed, renamed by a module through the companion library or freed, it must give the name
// the walk over the hierarchy gives.
TEST_F(NamingTest, UniqueNamesFollowEveryChangeOfTheScene) {
  const char* pool[] = {"a", "a_1", "a_2", "b", "b_1", "Camera"};
  std::mt19937 random(7);
  auto any = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  std::vector<QVObject*> objects;  // every live object, in the hierarchy or not
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    QVObject* a = objects.empty() ? nullptr : objects[any(static_cast<int>(objects.size()))];
    QVObject* b = objects.empty() ? nullptr : objects[any(static_cast<int>(objects.size()))];
    switch (any(6)) {
      case 0:
      case 1: {  // a new object, in the hierarchy or not yet
        QVObject* obj = CreateSceneObject(QV_TYPE_NULL, pool[any(6)], false);
        ASSERT_NE(obj, nullptr);
        objects.push_back(obj);
        if (any(4)) AddObject(any(2) && b && IsLinked(b) ? b : nullptr, obj);
        break;
      }
      case 2:  // moved, with its subtree
        if (a && b && a != b) {
          RemoveObject(a, 1);
          AddObject(IsLinked(b) ? b : nullptr, a);
        }
        break;
      case 3:  // taken out of the hierarchy with its subtree
        if (a) RemoveObject(a, 1);
        break;
      case 4:  // renamed by a module
        if (a) {
          ASSERT_EQ(QV_ObjectRename(a, pool[any(6)]), 1);
        }
        break;
      case 5:  // freed, when it is out of the hierarchy and has no children
        if (a && !IsLinked(a) && !a->first_child && a != qv->root) {
          std::erase(objects, a);
          for (QVObject* o : objects) {
            if (o->parent == a) o->parent = nullptr;
          }
          FreeSceneObject(a);
        }
        break;
    }
    for (const char* name : pool) {
      char buffer[QV_OBJECT_NAME_SIZE];
      std::snprintf(buffer, sizeof buffer, "%s", name);
      CreateObjectName(buffer, kNameWriteBack);
      ASSERT_EQ(buffer, NameByWalk(name)) << name;
    }
  }
  // What is out of the hierarchy is freed here; the rest goes with the workspace.
  std::set<const QVObject*> reachable;
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true)) reachable.insert(obj);
  for (QVObject* obj : objects) {
    if (!reachable.count(obj)) FreeSceneObject(obj);
  }
}

// A module that writes a name field directly instead of renaming frees the old name all the same.
TEST_F(NamingTest, ANameWrittenOverDirectlyIsFree) {
  Take({"door"});
  char name[QV_OBJECT_NAME_SIZE] = "door";
  EXPECT_EQ(CreateObjectName(name, kNameWriteBack), 1);  // the index knows "door" now
  QVObject* door = qv->root;
  while (std::strcmp(door->name, "door") != 0) door = door->next_sibling;
  door->name[0] = 'm';  // "moor"
  std::snprintf(name, sizeof name, "door");
  EXPECT_EQ(CreateObjectName(name, kNameWriteBack), 0);
  EXPECT_STREQ(name, "door");
}

}  // namespace
