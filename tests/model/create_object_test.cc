// CreateQVObject: a module's one call for a complete new object.
#include <gtest/gtest.h>

#include <string>

#include "model/alloc.h"
#include "model/create_object.h"
#include "model/objects.h"
#include "model_fixture.h"
#include "core/globals.h"
#include "core/registry.h"

namespace {

using model_test::messages;
using model_test::WorkspaceTest;

class CreateObjectTest : public WorkspaceTest {};

TEST_F(CreateObjectTest, MakesACompleteCountedObjectWhereAsked) {
  // iAppearance_Flag is a global that new objects take as their appearance; it is set to 3 here to
  // see it copied, and set back to 5 at the end because the global outlives the test.
  iAppearance_Flag = 3;
  QVObject* arm = CreateQVObject("arm", QV_TYPE_NULL, nullptr);
  ASSERT_NE(arm, nullptr);
  // The name "arm" is already used, so the new object gets "arm_1".
  QVObject* hand = CreateQVObject("arm", QV_TYPE_NULL, arm);  // the name is taken
  ASSERT_NE(hand, nullptr);
  QVObject* cam = CreateQVObject("cam", QV_TYPE_CAMERA, nullptr);
  ASSERT_NE(cam, nullptr);

  EXPECT_EQ(qv->root, arm);
  EXPECT_EQ(arm->next_sibling, cam) << "top-level objects are appended";
  EXPECT_EQ(hand->parent, arm);
  EXPECT_EQ(arm->first_child, hand);
  EXPECT_STREQ(hand->name, "arm_1");
  for (QVObject* obj : {arm, hand, cam}) {
    ASSERT_NE(obj->list_item, nullptr);
    EXPECT_EQ(obj->list_item->object, obj);
    EXPECT_EQ(obj->motion.key_count, 1);
    EXPECT_EQ(obj->appearance, 3);
  }
  // The counts follow the types: three objects, of which two are nulls (arm and hand) and one is a
  // camera. The function is also exported by name through QVLookup.
  EXPECT_EQ(qv->object_count, 3);
  EXPECT_EQ(qv->null_count, 2);
  EXPECT_EQ(qv->camera_count, 1);
  EXPECT_EQ(QVLookup("CreateQVObject"), reinterpret_cast<void*>(&CreateQVObject));
  EXPECT_TRUE(messages.empty());
  iAppearance_Flag = 5;
}

TEST_F(CreateObjectTest, ItemsGoToTheItemListWhateverTheParent) {
  QVObject* parent = CreateQVObject("parent", QV_TYPE_NULL, nullptr);
  // QV_TYPE_ITEM objects go on the separate qv->items list with no parent, even when a parent is
  // given, so object_count stays 1.
  QVObject* a = CreateQVObject("a", QV_TYPE_ITEM, parent);
  QVObject* b = CreateQVObject("b", QV_TYPE_ITEM, nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(qv->items, a);
  EXPECT_EQ(a->next_sibling, b);
  EXPECT_EQ(b->previous_sibling, a);
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_EQ(parent->first_child, nullptr);
  EXPECT_EQ(qv->item_count, 2);
  EXPECT_EQ(qv->object_count, 1);
}

TEST_F(CreateObjectTest, RefusalsAreReportedAndLeaveNothingBehind) {
  QVObject* item = CreateQVObject("item", QV_TYPE_ITEM, nullptr);
  ASSERT_NE(item, nullptr);
  messages.clear();
  struct Case {
    std::string name;
    QVObject* parent;
    const char* line1;
  } cases[] = {
      {"child", item, "An object can't be put under an item."},
      {std::string(QV_OBJECT_NAME_SIZE, 'n'), nullptr, "The object name is too long."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line1);
    messages.clear();
    EXPECT_EQ(CreateQVObject(c.name.c_str(), QV_TYPE_NULL, c.parent), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, "error");
    EXPECT_EQ(messages[0].line1, c.line1);
  }
  // Both refusals left nothing linked or counted; the one item sits on the item list, so the root
  // stays null.
  EXPECT_EQ(qv->root, nullptr);
  EXPECT_EQ(qv->object_count, 0);
  EXPECT_EQ(qv->null_count, 0);
}

TEST_F(CreateObjectTest, OutOfMemoryGivesNullAfterTheWarning) {
  // FailAllocationAt(1) makes allocation fail inside the call, and FailAllocationAt(0) ends that
  // before the checks; the out-of-memory warning is the last message.
  FailAllocationAt(1);
  EXPECT_EQ(CreateQVObject("n", QV_TYPE_NULL, nullptr), nullptr);
  FailAllocationAt(0);
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(model_test::IsOutOfMemory(messages.back()));
  EXPECT_EQ(qv->root, nullptr);
  EXPECT_EQ(qv->object_count, 0);
}

// Objects loaded from a file take the user's default appearance.
TEST_F(CreateObjectTest, LoadedObjectsTakeTheDefaultAppearance) {
  iAppearance_Flag = 2;
  int32_t loaded = 0;
  const std::string cube = std::string(TOVARIN_TEST_DATA) + "/cube.obj";
  // loaded reports a successful load as 1; the mesh is freed before the global appearance is put
  // back to 5.
  QVObject* mesh = LoadSceneObject(cube.c_str(), "cube", &loaded);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(mesh->appearance, 2);
  FreeSceneObject(mesh);
  iAppearance_Flag = 5;
}

}  // namespace
