// Importing the host's objects into the workspace and clearing the workspace scene, through
// tovarin.p loaded by the stand-in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hostapi/handler.h"
#include "stage.h"
#include "tovarin/sdk.h"

namespace {

using GetLWObjectsFunc = int32_t (*)(QVObject*);
using FreeLWObjectsFunc = void (*)(QVObject*, int32_t);

// Names follows next_sibling from first and returns the names in link order; a null first gives an
// empty list.
std::vector<std::string> Names(const QVObject* first) {
  std::vector<std::string> names;
  for (const QVObject* o = first; o; o = o->next_sibling) names.push_back(o->name);
  return names;
}

class SceneImport : public ::testing::Test {
 protected:
  // SetUp loads the plugin into the stage host and activates its "tovarin_mover" motion handler.
  // It creates an instance for host item 0, which is bound to the workspace camera, as the
  // clearing test checks. It then finds the workspace "qv" and the two exported functions by name.
  void SetUp() override {
    host = std::make_unique<stage::Stage>();
    std::string error;
    ASSERT_TRUE(host->Load(TOVARIN_PLUGIN_PATH, &error)) << error;
    auto r =
        host->Activate(HOST_CLASS_ITEM_MOTION_HANDLER, "tovarin_mover", 2, &mover, nullptr, &error);
    // value_or(-1) turns an absent result into a failure, so only a returned 0 passes.
    ASSERT_EQ(r.value_or(-1), 0) << error;
    HostError fault = nullptr;
    camera_node = static_cast<QVObjectNode*>(mover.create(&fault, Item(0)));
    ASSERT_NE(camera_node, nullptr);
    w = static_cast<QVWorkspace*>(Lookup("qv"));
    ASSERT_NE(w, nullptr);
    get = reinterpret_cast<GetLWObjectsFunc>(Lookup("GetLWObjects"));
    free_objects = reinterpret_cast<FreeLWObjectsFunc>(Lookup("FreeLWObjects"));
    ASSERT_TRUE(get && free_objects);
  }
  void TearDown() override {
    // The instance is destroyed only if SetUp got as far as creating it; resetting the host
    // afterwards unloads the plugin.
    if (camera_node) mover.destroy(camera_node);
    host.reset();
  }
  void* Lookup(const char* name) { return host->services().lookup()(name); }
  // Items are indexed in creation order: index 0 already exists before any test adds items, and
  // index 1 is the first one added.
  HostItemID Item(size_t i) { return host->services().items()[i].get(); }
  HostItemID Add(const char* name, HostItemID parent = nullptr, const char* file = kCube) {
    return host->services().AddItem(HOST_ITEM_OBJECT, name, parent, file);
  }
  static const char* HandlerName(const QVObject* o) {
    // An empty string stands in when there is no module or no handler, so EXPECT_STREQ is never
    // given a null.
    return o->modules && o->modules->handler ? o->modules->handler->name : "";
  }

  static constexpr const char* kCube = TOVARIN_TEST_DATA "/cube.obj";
  std::unique_ptr<stage::Stage> host;
  HostMotionHandler mover{};
  QVObjectNode* camera_node = nullptr;
  QVWorkspace* w = nullptr;
  GetLWObjectsFunc get = nullptr;
  FreeLWObjectsFunc free_objects = nullptr;
};

// The host's first object is a child: the import starts from its topmost ancestor, imports it
// once, keeps the host's child order and takes in the other top-level objects in host order.
TEST_F(SceneImport, ImportsWholeTreesInHostOrderFromAChildFirst) {
  HostItemID arm = nullptr;
  HostItemID hand = host->services().AddItem(HOST_ITEM_OBJECT, "Hand", nullptr, kCube);
  HostItemID lone = Add("Lone");
  arm = Add("Arm");
  // Hand was added first and is reparented under Arm, which was added later, so the host's first
  // object is a child.
  host->services().FindItem(hand)->parent = static_cast<stage::HostItem*>(arm);
  Add("Finger", hand);
  Add("Elbow", arm);
  (void)lone;
  // get(nullptr) returns 0 on success and appends the imported objects after the existing Camera.
  ASSERT_EQ(get(nullptr), 0);
  EXPECT_EQ(Names(w->root), (std::vector<std::string>{"Camera", "Arm", "Lone"}));
  const QVObject* arm_obj = w->root->next_sibling;
  EXPECT_EQ(Names(arm_obj->first_child), (std::vector<std::string>{"Hand", "Elbow"}));
  EXPECT_EQ(arm_obj->child_count, 2);
  EXPECT_EQ(Names(arm_obj->first_child->first_child), (std::vector<std::string>{"Finger"}));
  EXPECT_EQ(arm_obj->first_child->first_child->parent, arm_obj->first_child);
  // Six objects are counted: Camera, Arm, Hand, Finger, Elbow and Lone. The loaded count of 5
  // covers only the imported ones.
  EXPECT_EQ(w->object_count, 6);
  EXPECT_EQ(w->loaded_count, 5);
}

TEST_F(SceneImport, AnObjectFileThatCannotBeLoadedGivesANullAtAnyDepth) {
  // Top's file does not exist, Mid loads the cube, and Deep's file cannot be parsed. Both failures
  // become Null objects, at the top and two levels down, which gives a null_count of 2.
  HostItemID top = Add("Top", nullptr, "/nonexistent/top.obj");
  HostItemID mid = Add("Mid", top);
  Add("Deep", mid, TOVARIN_TEST_DATA "/malformed.obj");
  ASSERT_EQ(get(nullptr), 0);
  const QVObject* t = w->root->next_sibling;
  ASSERT_TRUE(t && t->first_child && t->first_child->first_child);
  for (const QVObject* o : std::vector<const QVObject*>{t, t->first_child->first_child}) {
    EXPECT_EQ(o->type, QV_TYPE_NULL) << o->name;
    EXPECT_STREQ(HandlerName(o), "Null") << o->name;
  }
  EXPECT_STREQ(t->name, "Top");
  EXPECT_NE(t->first_child->type, QV_TYPE_NULL);  // the cube loaded
  EXPECT_EQ(w->null_count, 2);
  // Each failed file was named to the user.
  EXPECT_EQ(host->services().messages().size(), 2u);
}

TEST_F(SceneImport, ImportsAfterTheGivenObject) {
  Add("A");
  ASSERT_EQ(get(nullptr), 0);
  Add("B");
  host->services().FindItem(Item(1))->type = 9;  // A is no object now; only B is imported
  // Importing after w->root puts B directly after the Camera, ahead of the A imported earlier.
  ASSERT_EQ(get(w->root), 0);
  EXPECT_EQ(Names(w->root), (std::vector<std::string>{"Camera", "B", "A"}));
}

TEST_F(SceneImport, AHostSceneWithoutObjectsChangesNothing) {
  // With no host objects the import returns 2 and leaves the single Camera untouched.
  EXPECT_EQ(get(nullptr), 2);
  EXPECT_EQ(Names(w->root), (std::vector<std::string>{"Camera"}));
  EXPECT_EQ(w->object_count, 1);
}

// FreeLWObjects, and ClearLWObjects (which a side-file load uses; it keeps the freed memory for
// the scene that follows), clear alike.
class SceneClearing : public SceneImport, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    SceneImport::SetUp();
    // free_objects is rebound to the export named by the parameter, so the same test runs against
    // FreeLWObjects and ClearLWObjects.
    free_objects = reinterpret_cast<FreeLWObjectsFunc>(Lookup(GetParam()));
    ASSERT_NE(free_objects, nullptr);
  }
};

TEST_P(SceneClearing, KeepsOnlyTheCameraOrNothingAndUnbindsInstances) {
  HostItemID arm = Add("Arm");
  Add("Hand", arm);
  HostError fault = nullptr;
  // A second mover instance bound to Arm lets the test check that clearing unbinds instances whose
  // objects it frees.
  auto* arm_node = static_cast<QVObjectNode*>(mover.create(&fault, arm));
  ASSERT_NE(arm_node->object, nullptr);
  ASSERT_EQ(get(nullptr), 0);
  // The camera's first key is changed so the check below can tell that clearing gives the camera
  // new default motion instead of keeping the old one.
  w->active_camera->motion.keys[0].value[0] = 7.0;

  // A second argument of 0 keeps only a camera; the call with 1 below removes the camera too,
  // which empties the workspace and unbinds camera_node.
  free_objects(nullptr, 0);
  EXPECT_EQ(Names(w->root), (std::vector<std::string>{"Camera"}));
  EXPECT_EQ(w->root, w->active_camera);
  EXPECT_EQ(w->root->first_child, nullptr);
  EXPECT_EQ(w->object_count, 1);
  EXPECT_EQ(w->camera_count, 1);
  EXPECT_EQ(w->null_count + w->type4_count + w->loaded_count, 0);
  EXPECT_EQ(w->active_camera->motion.keys[0].value[0], 0.0) << "a fresh default camera motion";
  EXPECT_EQ(arm_node->object, nullptr) << "the instance's object was freed";
  EXPECT_EQ(camera_node->object, w->active_camera);

  free_objects(nullptr, 1);
  EXPECT_EQ(w->root, nullptr);
  EXPECT_EQ(w->active_camera, nullptr);
  EXPECT_EQ(camera_node->object, nullptr);
  // arm_node is destroyed here because TearDown destroys only camera_node.
  mover.destroy(arm_node);
}
INSTANTIATE_TEST_SUITE_P(Both, SceneClearing, ::testing::Values("FreeLWObjects", "ClearLWObjects"));

}  // namespace
