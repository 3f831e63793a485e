// The motion and displacement handlers as the host drives them: tovarin.p loaded by the
// stand-in, the handler tables filled by the activations and called as a host calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/handler.h"
#include "stage.h"
#include "tovarin/qvtools.h"
#include "tovarin/sdk.h"

namespace {

using CreateKeyFunc = int32_t (*)(QVMotion*, double, int32_t);
using UpdateKeysFunc = void (*)(QVMotion*);

// Position and heading/pitch/bank as the host holds them for one item, three doubles each.
struct Pose {
  double position[3] = {0, 0, 0};
  double rotation[3] = {0, 0, 0};
};

// The host's item parameters for the motion evaluate: what the host holds, and what was set.
Pose host_pose;
// The params SetParam was called with, in call order. Tests compare it to check both which params
// were set and in what order.
std::vector<int32_t> set_params;

// Any param other than HOST_PARAM_POSITION reads the rotation, so the evaluate sees only these
// two.
void GetParam(HostItemID, int32_t param, double, double v[3]) {
  const double* from = param == HOST_PARAM_POSITION ? host_pose.position : host_pose.rotation;
  std::memcpy(v, from, sizeof(double) * 3);
}
// Records the param first, then overwrites the stored pose with the handler's values.
void SetParam(HostItemID, int32_t param, const double v[3]) {
  set_params.push_back(param);
  double* to = param == HOST_PARAM_POSITION ? host_pose.position : host_pose.rotation;
  std::memcpy(to, v, sizeof(double) * 3);
}

// Loads the plugin into a host for each test and activates both handler classes, so mover and
// displacer hold the plugin's callbacks. The live list tracks instances not yet destroyed.
class Handlers : public ::testing::Test {
 protected:
  void SetUp() override {
    // host_pose and set_params are file-scope, so they must be cleared before each test.
    host_pose = {};
    set_params.clear();
    host = std::make_unique<stage::Stage>();
    std::string error;
    ASSERT_TRUE(host->Load(TOVARIN_PLUGIN_PATH, &error)) << error;
    // The tables are member fields that Activate fills; a non-zero result ends the test before any
    // callback is used through an unfilled table.
    ASSERT_EQ(Activate(HOST_CLASS_ITEM_MOTION_HANDLER, "tovarin_mover", &mover), 0);
    ASSERT_EQ(Activate(HOST_CLASS_DISPLACEMENT_HANDLER, "tovarin_displacer", &displacer), 0);
  }
  void TearDown() override {
    // Destroys instances the test left alive before the host, and the plugin with it, goes away.
    // mover.destroy serves for every instance because both tables share it, as the first test
    // checks.
    for (HostInstance i : live) mover.destroy(i);
    host.reset();
  }

  int32_t Activate(const char* class_name, const char* name, void* table) {
    std::string error;
    // Version 2 of the class is requested. A missing result is reported and turned into -1, so the
    // ASSERT_EQ in SetUp fails.
    auto result = host->Activate(class_name, name, 2, table, nullptr, &error);
    EXPECT_TRUE(result.has_value()) << error;
    return result.value_or(-1);
  }
  HostInstance Create(HostItemID item) {
    HostError error = nullptr;
    HostInstance i = mover.create(&error, item);
    EXPECT_NE(i, nullptr);
    EXPECT_EQ(error, nullptr);
    // Only instances that were created go into live, so TearDown never destroys a null.
    if (i) live.push_back(i);
    return i;
  }
  void Destroy(HostInstance i) {
    // Removed from live first, so TearDown does not destroy the same instance a second time.
    std::erase(live, i);
    mover.destroy(i);
  }
  template <typename T>
  T Lookup(const char* name) {
    // Without a lookup service every lookup is null, which the tests read as "no workspace".
    auto lookup = host->services().lookup();
    return lookup ? reinterpret_cast<T>(lookup(name)) : nullptr;
  }
  QVWorkspace* Workspace() { return Lookup<QVWorkspace*>("qv"); }
  double Setting(const char* name) { return *Lookup<double*>(name); }
  void Key(QVObject* o, double time, int channel, double value) {
    auto create_key = Lookup<CreateKeyFunc>("CreateKey");
    auto update_keys = Lookup<UpdateKeysFunc>("UpdateKeys");
    ASSERT_TRUE(create_key && update_keys);
    // A positive result is the one-based index of an existing key at that time. Zero means a new
    // key was made, and it is the active key. Example: a key already at index 2 gives 3, so index
    // 3 - 1 = 2.
    const int32_t reused = create_key(&o->motion, time, 1);
    ASSERT_GE(reused, 0);
    const int32_t index = reused > 0 ? reused - 1 : o->motion.active_key;
    o->motion.keys[index].value[channel] = value;
    // The value is written straight into the key, so the motion is updated afterwards for the
    // evaluate to see it.
    update_keys(&o->motion);
  }
  // The first item the host services hold; the tests treat it as the camera.
  HostItemID Camera() { return host->services().items()[0].get(); }
  void MotionEvaluate(HostInstance i, HostItemID item, double time) {
    HostMotionAccess access{item, 0, time, GetParam, SetParam};
    mover.evaluate(i, &access);
  }

  std::unique_ptr<stage::Stage> host;
  HostMotionHandler mover{};
  HostDisplacementHandler displacer{};
  std::vector<HostInstance> live;
};

TEST_F(Handlers, ActivationsFillEveryEntryOfBothTables) {
  void* const* m = reinterpret_cast<void* const*>(&mover);
  for (size_t i = 0; i < sizeof mover / sizeof(void*); ++i) EXPECT_NE(m[i], nullptr) << i;
  void* const* d = reinterpret_cast<void* const*>(&displacer);
  for (size_t i = 0; i < sizeof displacer / sizeof(void*); ++i) EXPECT_NE(d[i], nullptr) << i;
  // Both tables share the instance callbacks.
  EXPECT_EQ(reinterpret_cast<void*>(mover.create), reinterpret_cast<void*>(displacer.create));
  EXPECT_EQ(reinterpret_cast<void*>(mover.destroy), reinterpret_cast<void*>(displacer.destroy));
  EXPECT_EQ(reinterpret_cast<void*>(mover.describe), reinterpret_cast<void*>(displacer.describe));
  EXPECT_EQ(displacer.flags(nullptr), 2u);
  EXPECT_EQ(displacer.useItems(nullptr), nullptr);
}

// The workspace exists only while at least one instance does. It is made by the first create and
// freed by the last destroy, and the instances form a list after sObject_Nodes.
TEST_F(Handlers, TheFirstInstanceMakesTheWorkspaceAndTheLastDestroyFreesIt) {
  EXPECT_EQ(Workspace(), nullptr);
  HostInstance a = Create(Camera());
  HostInstance b = Create(Camera());
  ASSERT_NE(Workspace(), nullptr);
  EXPECT_STREQ(mover.describe(a), "Kova Node:: 1 of 2  Data Allocated");
  EXPECT_STREQ(mover.describe(b), "Kova Node:: 2 of 2  Data Allocated");
  auto* head = Lookup<QVObjectNode*>("sObject_Nodes");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->next, a);
  EXPECT_EQ(head->next->next, b);
  EXPECT_EQ(static_cast<QVObjectNode*>(b)->prev, a);
  Destroy(a);
  EXPECT_EQ(head->next, b);
  // After a is removed, b is first, so its prev is null rather than the head.
  EXPECT_EQ(static_cast<QVObjectNode*>(b)->prev, nullptr);
  EXPECT_NE(Workspace(), nullptr);
  Destroy(b);
  EXPECT_EQ(Workspace(), nullptr);
  EXPECT_EQ(head->next, nullptr);
  // With no instances, describe accepts a null instance and reports zero of zero.
  EXPECT_STREQ(mover.describe(nullptr), "Kova Node:: 0 of 0  No Kova Data");
  EXPECT_TRUE(host->services().messages().empty());
}

TEST_F(Handlers, CreateImportsObjectsLightsAndBonesAndBindsCamerasToTheActiveCamera) {
  auto& s = host->services();
  HostItemID cube = s.AddItem(HOST_ITEM_OBJECT, "Cube", nullptr, TOVARIN_TEST_DATA "/cube.obj");
  HostItemID light = s.AddItem(HOST_ITEM_LIGHT, "Key Light");
  HostItemID bone = s.AddItem(HOST_ITEM_BONE, "Bone", cube);
  auto* on_camera = static_cast<QVObjectNode*>(Create(Camera()));
  auto* on_cube = static_cast<QVObjectNode*>(Create(cube));
  auto* on_light = static_cast<QVObjectNode*>(Create(light));
  auto* on_bone = static_cast<QVObjectNode*>(Create(bone));
  QVWorkspace* w = Workspace();
  ASSERT_NE(w, nullptr);
  // A camera item creates no object of its own; its node is bound to the workspace's active
  // camera.
  EXPECT_EQ(on_camera->object, w->active_camera);
  ASSERT_TRUE(on_cube->object && on_light->object && on_bone->object);
  EXPECT_STREQ(on_cube->object->name, "Cube");
  EXPECT_NE(on_cube->object->geometry, nullptr);
  // Lights and bones carry no geometry and come in as null objects. The light keeps the host's
  // name.
  EXPECT_EQ(on_light->object->type, QV_TYPE_NULL);
  EXPECT_STREQ(on_light->object->name, "Key Light");
  EXPECT_EQ(on_bone->object->type, QV_TYPE_NULL);
  // Each new object is the last of the top level, after the camera.
  EXPECT_EQ(w->root, w->active_camera);
  EXPECT_EQ(w->root->next_sibling, on_cube->object);
  EXPECT_EQ(on_cube->object->next_sibling, on_light->object);
  EXPECT_EQ(on_light->object->next_sibling, on_bone->object);
  // The active camera plus the three imported objects.
  EXPECT_EQ(w->object_count, 4);
  EXPECT_EQ(on_cube->item, cube);
  // Indexes are zero-based in creation order, so the fourth instance, on the bone, is 3.
  EXPECT_EQ(on_bone->index, 3);
  // Numbers of their own, for the scene lines.
  EXPECT_NE(on_cube->object->object_number, on_light->object->object_number);
  EXPECT_NE(on_light->object->object_number, on_bone->object->object_number);
}

TEST_F(Handlers, ThreeInstancesEvaluateTheSceneOncePerPass) {
  HostInstance a = Create(Camera());
  HostInstance b = Create(Camera());
  HostInstance c = Create(Camera());
  // Frame 24 at time 1.0; the clock and the current frame take the frame, and out is at least
  // that.
  EXPECT_EQ(displacer.newTime(a, 24, 1.0), nullptr);
  EXPECT_DOUBLE_EQ(Setting("dAnim_Clock"), 24.0);
  EXPECT_EQ(*Lookup<int32_t*>("iCurrent"), 24);
  EXPECT_GE(*Lookup<int32_t*>("iOut"), 24);
  // The second and third instances of the pass do not convert the time or evaluate again.
  displacer.newTime(b, 48, 2.0);
  displacer.newTime(c, 48, 2.0);
  EXPECT_DOUBLE_EQ(Setting("dAnim_Clock"), 24.0);
  // a starts a new pass, so only now does the clock move to 48.
  displacer.newTime(a, 48, 2.0);
  EXPECT_DOUBLE_EQ(Setting("dAnim_Clock"), 48.0);
  EXPECT_EQ(*Lookup<int32_t*>("iPlay"), 1);
}

TEST_F(Handlers, AHostCameraFollowsTheActiveCamera) {
  HostInstance i = Create(Camera());
  QVObject* camera = Workspace()->active_camera;
  // Keys are written by channel number: 0 is x position and 3 is heading, as the trailing comments
  // say.
  Key(camera, 24.0, 0, 3.0);     // xpos 3 at frame 24 (frame 0 keeps 0)
  Key(camera, 24.0, 3, 0.5);     // heading
  host_pose.rotation[2] = 0.25;  // the host's bank stays
  MotionEvaluate(i, Camera(), 1.0);
  // Position is set before rotation, and nothing else is set.
  EXPECT_EQ(set_params, (std::vector<int32_t>{HOST_PARAM_POSITION, HOST_PARAM_ROTATION}));
  EXPECT_NEAR(host_pose.position[0], 3.0, 1e-9);
  for (int a = 0; a < 3; ++a)
    EXPECT_DOUBLE_EQ(host_pose.position[a], camera->motion.world_position[a]);
  EXPECT_NEAR(host_pose.rotation[0], 0.5, 1e-9);
  EXPECT_NEAR(host_pose.rotation[1], 0.0, 1e-9);
  // Only heading and pitch are written; the host's bank of 0.25 comes back unchanged.
  EXPECT_DOUBLE_EQ(host_pose.rotation[2], 0.25);
}

TEST_F(Handlers, AnUnboundInstanceLeavesTheHostItemAlone) {
  // Type 7 is none of the item kinds create binds, so the instance has no object and evaluate sets
  // nothing.
  HostItemID other = host->services().AddItem(7, "Something");
  HostInstance i = Create(other);
  EXPECT_EQ(static_cast<QVObjectNode*>(i)->object, nullptr);
  MotionEvaluate(i, other, 1.0);
  EXPECT_TRUE(set_params.empty());
}

TEST_F(Handlers, DisplacementMovesPointsByTheWorkspaceDisplacementInMeshOrder) {
  HostItemID cube =
      host->services().AddItem(HOST_ITEM_OBJECT, "Cube", nullptr, TOVARIN_TEST_DATA "/cube.obj");
  auto* node = static_cast<QVObjectNode*>(Create(cube));
  ASSERT_TRUE(node->object && node->object->geometry);
  Key(node->object, 0.0, 1, 2.0);  // ypos 2
  const QVGeometry* g = node->object->geometry;
  displacer.newTime(node, 0, 0.0);
  for (int32_t p = 0; p < g->point_count; ++p) {
    HostDisplacementAccess access{};
    for (int a = 0; a < 3; ++a) access.undisplaced[a] = access.source[a] = g->points[p][a];
    // The handler adds its offset to source, not to undisplaced, so a move made earlier by another
    // handler survives. Here that is +0.5 in x on top of +2 in y.
    access.source[0] += 0.5;  // another handler moved the point before
    displacer.evaluate(node, &access);
    EXPECT_NEAR(access.source[0], g->points[p][0] + 0.5, 1e-9) << p;
    EXPECT_NEAR(access.source[1], g->points[p][1] + 2.0, 1e-9) << p;
    EXPECT_NEAR(access.source[2], g->points[p][2], 1e-9) << p;
  }
  // Points beyond the mesh stay where the host put them.
  HostDisplacementAccess extra{{1, 2, 3}, {4, 5, 6}};
  displacer.evaluate(node, &extra);
  EXPECT_EQ(extra.source[0], 4.0);
  EXPECT_EQ(extra.source[2], 6.0);
}

TEST_F(Handlers, AnObjectWithoutGeometryLeavesEveryPointWhereTheHostPutIt) {
  HostInstance i = Create(host->services().AddItem(HOST_ITEM_LIGHT, "Light"));
  displacer.newTime(i, 0, 0.0);
  for (int p = 0; p < 3; ++p) {
    HostDisplacementAccess access{{1, 1, 1}, {2, 3, 4}};
    displacer.evaluate(i, &access);
    EXPECT_EQ(access.source[0], 2.0);
    EXPECT_EQ(access.source[1], 3.0);
    EXPECT_EQ(access.source[2], 4.0);
  }
}

// c takes a's object and host item, but keeps its own place in the list (index 2, between b and
// nothing) and its own number.
TEST_F(Handlers, CopyTakesTheBindingButKeepsItsPlaceAndNumber) {
  HostItemID light = host->services().AddItem(HOST_ITEM_LIGHT, "Light");
  auto* a = static_cast<QVObjectNode*>(Create(light));
  auto* b = static_cast<QVObjectNode*>(Create(Camera()));
  auto* c = static_cast<QVObjectNode*>(Create(Camera()));
  // A null result is read as success, the same as create's error.
  EXPECT_EQ(mover.copy(a, c), nullptr);
  EXPECT_EQ(c->object, a->object);
  EXPECT_EQ(c->item, light);
  EXPECT_EQ(c->index, 2);
  EXPECT_EQ(c->prev, b);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(c->next, nullptr);
}

// The workspace panel opened on the handlers' workspace leaves it to them when it closes; the
// last destroy frees it.
TEST_F(Handlers, TheActivationDoesNotFreeTheHandlersWorkspace) {
  HostInstance i = Create(Camera());
  QVWorkspace* before = Workspace();
  // The queued script closes the panel the activation opens, so Activate returns without waiting
  // on a user.
  ASSERT_TRUE(host->QueueScript("close\n", nullptr));
  std::string error;
  EXPECT_EQ(host->Activate(HOST_CLASS_LAYOUT_GENERIC, "tovarin", 2, nullptr, nullptr, &error), 0);
  // The panel used the handlers' workspace and closed without freeing it; the workspace goes only
  // with the last instance.
  EXPECT_EQ(Workspace(), before);
  Destroy(i);
  EXPECT_EQ(Workspace(), nullptr);
}

}  // namespace

namespace {

// Lines written by save, and a read cursor so load can take them back in the same order.
struct Lines {
  std::vector<std::string> lines;
  size_t next = 0;
};
void WriteLine(void* data, const char* text, int32_t length) {
  auto* l = static_cast<Lines*>(data);
  // The length save passes counts the terminating null, so it is strlen + 1.
  EXPECT_EQ(length, static_cast<int32_t>(std::strlen(text)) + 1);
  l->lines.push_back(text);
}
int32_t ReadLine(void* data, char* buffer, int32_t size) {
  auto* l = static_cast<Lines*>(data);
  // Past the last line the reader answers -1 with an empty buffer.
  if (l->next >= l->lines.size()) {
    buffer[0] = '\0';
    return -1;
  }
  const std::string& line = l->lines[l->next++];
  // snprintf cuts the line to size - 1 characters and always terminates it; the return is the full
  // line's length.
  std::snprintf(buffer, static_cast<size_t>(size), "%s", line.c_str());
  return static_cast<int32_t>(line.size());
}

// Without a mode that writes side files, each instance writes its version and object number
// only, and reading that back disturbs nothing.
TEST_F(Handlers, SceneLinesWithoutSceneFunctions) {
  auto* bound = static_cast<QVObjectNode*>(Create(host->services().AddItem(HOST_ITEM_LIGHT, "L")));
  auto* unbound = static_cast<QVObjectNode*>(Create(host->services().AddItem(7, "Other")));
  Lines a, b;
  HostSaveState sa{&a, WriteLine}, sb{&b, WriteLine};
  EXPECT_EQ(mover.save(bound, &sa), nullptr);
  EXPECT_EQ(mover.save(unbound, &sb), nullptr);
  EXPECT_EQ(a.lines, (std::vector<std::string>{
                         "Kova 0.99", "Node " + std::to_string(bound->object->object_number)}));
  // An unbound instance writes -1 as its node number.
  EXPECT_EQ(b.lines, (std::vector<std::string>{"Kova 0.99", "Node -1"}));
  QVObject* before = bound->object;
  HostLoadState la{&a, ReadLine};
  // Reading the lines back keeps the existing binding and leaves no host messages.
  EXPECT_EQ(mover.load(bound, &la), nullptr);
  EXPECT_EQ(bound->object, before);
  EXPECT_TRUE(host->services().messages().empty());
}

}  // namespace
