/*
 * Tests creating, loading, counting and clearing scene objects on a WorkspaceTest workspace, with
 * out-of-memory handling and user messages checked through the fixture's captured messages. The
 * default camera tests cover its fields and run one pass per allocation, failing each in turn. The
 * clearing tests build chains, sibling runs, item lists and lists that name objects, then check
 * that ClearScene(1) frees everything. They also check that ClearScene(0) leaves one fresh default
 * camera, and that a long sibling list clears on a 64 KiB thread stack. The last test checks that
 * the registry returns each published function's address under its name.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/interpolation.h"
#include "host/scene_clear.h"
#include "model/default_camera.h"
#include "model/dependents.h"
#include "model/item_list.h"
#include "model/named_lists.h"
#include "model/hierarchy.h"
#include "model/hotspot.h"
#include "model/motion.h"
#include "model/naming.h"
#include "model/objects.h"
#include "model/path_length.h"
#include "model_fixture.h"
#include "panel/key_array.h"
#include "core/registry.h"
#include "tovarin/qvtools.h"

namespace {

using model_test::messages;
using model_test::WorkspaceTest;

class ObjectsTest : public WorkspaceTest {
 protected:
  // Links the new null and raises object_count and its type counter itself, so the clearing tests
  // can check that both return to zero.
  QVObject* AddNull(QVObject* parent, const char* name = "Null") {
    QVObject* obj = CreateSceneObject(QV_TYPE_NULL, name);
    EXPECT_NE(obj, nullptr);
    AddObject(parent, obj);
    ++qv->object_count;
    CountObjectType(obj, 1);
    return obj;
  }
};

TEST_F(ObjectsTest, TheDefaultCamera) {
  ASSERT_EQ(CreateDefaultCamera(), 0);
  QVObject* camera = qv->root;
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(qv->active_camera, camera);
  EXPECT_EQ(objCamera, camera);
  EXPECT_EQ(camera->next_sibling, nullptr);
  EXPECT_EQ(camera->type, QV_TYPE_CAMERA);
  EXPECT_STREQ(camera->name, "Camera");
  EXPECT_EQ(camera->appearance, 5);
  EXPECT_EQ(camera->list_flags & QV_LIST_CHANNELS_COLLAPSED, QV_LIST_CHANNELS_COLLAPSED);
  ASSERT_NE(camera->list_item, nullptr);
  EXPECT_EQ(camera->list_item->object, camera);
  ASSERT_EQ(camera->motion.key_count, 1);
  // The default camera's single key has -4 in channel 2 and 4 in channel 6.
  EXPECT_EQ(camera->motion.keys[0].value[2], -4.0);
  EXPECT_EQ(camera->motion.keys[0].value[6], 4.0);
  EXPECT_EQ(camera->motion.channel_toggles, 0u);
  EXPECT_EQ(qv->object_count, 1);
  EXPECT_EQ(qv->camera_count, 1);
  EXPECT_EQ(qv->items, nullptr);
}

// Each allocation of the camera fails in turn: one message, no camera, nothing left behind.
TEST_F(ObjectsTest, TheDefaultCameraOutOfMemory) {
  // With failures off, this first creation only measures how many allocations a camera takes.
  FailAllocationAt(0);
  ASSERT_EQ(CreateDefaultCamera(), 0);
  const long allocations = AllocationCalls();
  // ClearScene(1) removes the measured camera, so each pass starts from an empty scene.
  ClearScene(1);
  for (long n = 1; n <= allocations; ++n) {
    SCOPED_TRACE(n);
    messages.clear();
    FailAllocationAt(n);
    // A failed creation returns nonzero and leaves no root, count or active camera.
    EXPECT_NE(CreateDefaultCamera(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(model_test::IsOutOfMemory(messages[0]));
    EXPECT_EQ(qv->root, nullptr);
    EXPECT_EQ(qv->object_count, 0);
    EXPECT_EQ(qv->active_camera, nullptr);
  }
}

TEST_F(ObjectsTest, LoadingFallsBackToANull) {
  int32_t loaded = -1;
  const std::string cube = std::string(TOVARIN_TEST_DATA) + "/cube.obj";
  // loaded is set to 1 here and to 0 on the fallback below.
  QVObject* mesh = LoadSceneObject(cube.c_str(), "cube", &loaded);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(mesh->type, QV_TYPE_MESH);
  EXPECT_NE(mesh->geometry, nullptr);
  EXPECT_EQ(mesh->motion.key_count, 1);
  AddObject(nullptr, mesh);
  CountObjectType(mesh, 1);
  EXPECT_EQ(qv->loaded_count, 1);

  QVObject* null = LoadSceneObject("/no/such/file.obj", "cube", &loaded);
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(null->type, QV_TYPE_NULL);
  EXPECT_EQ(null->source_file, nullptr);
  // The loaded mesh already holds "cube" in the hierarchy, so the fallback null is named cube_1.
  EXPECT_STREQ(null->name, "cube_1");  // the first one has the name
  // The null was never linked into the hierarchy, so it is freed directly.
  FreeSceneObject(null);
  // The user hears which file failed and why.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, "warning");
  EXPECT_EQ(messages[0].line1, "Can't load the object file /no/such/file.obj:");
  // Only the start of line2 is fixed; the rest of the text may vary.
  EXPECT_EQ(messages[0].line2.rfind("it cannot be opened: No such file or directory. ", 0), 0u)
      << messages[0].line2;
}

TEST_F(ObjectsTest, ANameTooLongForANameBufferIsRefused) {
  // QV_OBJECT_NAME_SIZE characters plus the terminator need one byte more than a name buffer
  // holds.
  const std::string name(QV_OBJECT_NAME_SIZE, 'n');
  EXPECT_EQ(CreateSceneObject(QV_TYPE_NULL, name.c_str()), nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, "error");
}

TEST_F(ObjectsTest, TypeCountersNeverGoBelowZero) {
  QVObject* camera = CreateSceneObject(QV_TYPE_CAMERA, "cam");
  CountObjectType(camera, 1);
  CountObjectType(camera, -1);
  // Decrements one step more than it counted; the counter stays at 0 instead of -1.
  CountObjectType(camera, -1);
  EXPECT_EQ(qv->camera_count, 0);
  FreeSceneObject(camera);
}

TEST_F(ObjectsTest, ClearingTheWholeSceneFreesEveryObject) {
  ASSERT_EQ(CreateDefaultCamera(), 0);
  QVObject* parent = AddNull(nullptr);
  QVObject* below = parent;
  // 50 nulls chained below parent, then 50 more as parent's children, plus the camera and parent:
  // 102 objects.
  for (int i = 0; i < 50; ++i) below = AddNull(below);  // a chain
  for (int i = 0; i < 50; ++i) AddNull(parent);          // and siblings under its top
  QVObject* item = CreateSceneObject(QV_TYPE_ITEM, "item");
  // A single item as the item list, outside the hierarchy.
  qv->items = item;
  qv->object_list.active_item = qv->root->list_item;
  // Lists that name objects: a link, a selection and a named list's entry.
  AddLink(parent, qv->root);
  // The selection list and the named list each get an entry naming parent, which clearing must
  // remove.
  ASSERT_NE(NewItem(&sSelected_Objects.next), nullptr);
  sSelected_Objects.next->object = parent;
  QVNamedList named{"Group", nullptr, nullptr, nullptr};
  ASSERT_NE(NewItem(&named.items), nullptr);
  named.items->object = parent;
  qv->named_lists = &named;
  // With 1 the camera goes too, and the lists that named objects are emptied.
  ClearScene(1);
  EXPECT_EQ(sSelected_Objects.next, nullptr);
  EXPECT_EQ(named.items, nullptr);
  // The named list lives on this test's stack, so it is unhooked before the test ends.
  qv->named_lists = nullptr;
  EXPECT_EQ(qv->root, nullptr);
  EXPECT_EQ(qv->items, nullptr);
  EXPECT_EQ(qv->active_camera, nullptr);
  EXPECT_EQ(objCamera, nullptr);
  EXPECT_EQ(qv->object_list.active_item, nullptr);
  EXPECT_EQ(qv->object_count, 0);
  EXPECT_EQ(qv->camera_count, 0);
  EXPECT_EQ(qv->null_count, 0);
}

TEST_F(ObjectsTest, ClearingAndKeepingTheCameraLeavesAFreshDefaultCamera) {
  ASSERT_EQ(CreateDefaultCamera(), 0);
  QVObject* camera = qv->root;
  // A child, a sibling, a changed key value, a new name and a second key; ClearScene(0) must undo
  // all of them.
  AddNull(camera, "child");  // the camera's own children go too
  AddNull(nullptr, "other");
  camera->motion.keys[0].value[2] = 12.0;
  QV_ObjectRename(camera, "Renamed");
  ASSERT_EQ(CreateKey(&camera->motion, 10.0, 0), 0);
  ClearScene(0);
  ASSERT_EQ(qv->root, camera);
  EXPECT_EQ(camera->next_sibling, nullptr);
  EXPECT_EQ(camera->first_child, nullptr);
  EXPECT_EQ(camera->child_count, 0);
  EXPECT_STREQ(camera->name, "Camera");
  EXPECT_EQ(qv->active_camera, camera);
  EXPECT_EQ(objCamera, camera);
  EXPECT_EQ(qv->object_count, 1);
  EXPECT_EQ(qv->camera_count, 1);
  EXPECT_EQ(qv->null_count, 0);
  ASSERT_EQ(camera->motion.key_count, 1);
  // The camera's single key is back at the default value -4.
  EXPECT_EQ(camera->motion.keys[0].value[2], -4.0);
}

// Clearing walks sibling chains in a loop: 5,000 siblings are freed on a 64 KiB stack.
TEST_F(ObjectsTest, ClearingALongSiblingChainNeedsNoStack) {
  std::vector<QVObject*> all;
  for (int i = 0; i < 5000; ++i) {
    QVObject* obj = nullptr;
    // Created through QV_ObjectAdd without names or counting; only the sibling links matter.
    ASSERT_EQ(QV_ObjectAdd(&obj, QV_TYPE_NULL), 1);  // light records: links are what matters
    AddObject(nullptr, obj);
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void*) -> void* {
                  ClearScene(1);
                  return nullptr;
                },
                nullptr),
            0);
  // Joined before the check, so the clearing has finished when qv->root is read.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(qv->root, nullptr);
}

TEST_F(ObjectsTest, PublishedUnderTheirNames) {
  struct Row {
    const char* name;
    const void* function;
  };
  const Row rows[] = {
      {"CheckObjectName", reinterpret_cast<const void*>(&CheckObjectName)},
      {"CreateObjectName", reinterpret_cast<const void*>(&CreateObjectName)},
      {"CollapseChannels", reinterpret_cast<const void*>(&CollapseChannels)},
      {"InitObjectInfo", reinterpret_cast<const void*>(&InitObjectInfo)},
      {"RemoveObject", reinterpret_cast<const void*>(&RemoveObject)},
      {"AddObject", reinterpret_cast<const void*>(&AddObject)},
      {"InsertObject", reinterpret_cast<const void*>(&InsertObject)},
      {"RearrangeSibling", reinterpret_cast<const void*>(&RearrangeSibling)},
      {"UpdateKeys", reinterpret_cast<const void*>(&UpdateKeys)},
      {"InitMotionHotspots", reinterpret_cast<const void*>(&InitMotionHotspots)},
      {"InitQVMotion", reinterpret_cast<const void*>(&InitQVMotion)},
      {"InitQVMotionDefaults", reinterpret_cast<const void*>(&InitQVMotionDefaults)},
      {"MotionLength", reinterpret_cast<const void*>(&MotionLength)},
      {"MotionPosition", reinterpret_cast<const void*>(&MotionPosition)},
      {"MotionLengthToFrame", reinterpret_cast<const void*>(&MotionLengthToFrame)},
      {"CopyMotion", reinterpret_cast<const void*>(&CopyMotion)},
      {"RecordKey", reinterpret_cast<const void*>(&RecordKey)},
      {"RecordChannel", reinterpret_cast<const void*>(&RecordChannel)},
      {"ClickHotSpot", reinterpret_cast<const void*>(&ClickHotSpot)},
      {"CalculateMotion", reinterpret_cast<const void*>(&CalculateMotion)},
      {"VerifyActiveKey", reinterpret_cast<const void*>(&VerifyActiveKey)},
      {"IsKeyTime", reinterpret_cast<const void*>(&IsKeyTime)},
      {"CreateKey", reinterpret_cast<const void*>(&CreateKey)},
      {"InsertKey", reinterpret_cast<const void*>(&InsertKey)},
      {"DeleteKey", reinterpret_cast<const void*>(&DeleteKey)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The registry returns, under each name, the same address the function has here.
    EXPECT_EQ(QVLookup(row.name), row.function);
  }
}

}  // namespace
