// The stand-in as a host with scenes: its scene file, the handler instances it creates and
// loads, the frames it evaluates, and a scene saved, closed and opened again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_scene.h"
#include "scene_host.h"
#include "stage.h"
#include "tovarin/node.h"
#include "tovarin/sdk.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Line numbers the failure cases rely on: 8 is AddNullObject arm, 9 its Plugin line, 10 and 11 the
// plug-in's own lines, 12 EndPlugin, 13 AddLight key, 14 its ParentItem, 15 AddCamera cam.
// ParentItem counts items from 1 in the order they are added, so the light's 1 is the null "arm".
const std::string kScene =
    "LWSC\n3\n\nFirstFrame 0\nLastFrame 10\nFramesPerSecond 25\n\n"
    "AddNullObject arm\nPlugin ItemMotionHandler 1 tovarin_mover\nKova 0.99\nNode 2\nEndPlugin\n"
    "AddLight key\nParentItem 1\n"
    "AddCamera cam\n";

// The formatted text is compared with itself after a second parse, not with kScene, so formatting
// must be stable across one round trip without having to keep kScene's spacing.
TEST(HostSceneText, ASceneReadsAndWritesBackTheSame) {
  stage::HostScene scene;
  stage::SceneError error;
  ASSERT_TRUE(stage::ParseHostScene(kScene, &scene, &error)) << error.line << error.reason;
  ASSERT_EQ(scene.items.size(), 3u);
  EXPECT_EQ(scene.fps, 25);
  EXPECT_EQ(scene.items[1].parent, 1);
  // The handler keeps the lines between its Plugin and EndPlugin markers verbatim and in order,
  // with the markers left out.
  EXPECT_EQ(scene.items[0].handlers[0].lines, (std::vector<std::string>{"Kova 0.99", "Node 2"}));
  stage::HostScene again;
  ASSERT_TRUE(stage::ParseHostScene(stage::FormatHostScene(scene), &again, &error));
  EXPECT_EQ(stage::FormatHostScene(again), stage::FormatHostScene(scene));
}

TEST(HostSceneText, ABadSceneIsRejectedAtItsLine) {
  // Replaces only the first occurrence of from. Every edit below targets a string found once in
  // kScene, so each case differs from kScene in one place and keeps its line numbering up to that
  // place.
  auto with = [](const std::string& from, const std::string& to) {
    std::string text = kScene;
    return text.replace(text.find(from), from.size(), to);
  };
  // Each case gives the line the error must report and a fragment of its reason. A missing
  // EndPlugin is reported at the Plugin line that opened the block, and a cycle at the item's Add
  // line rather than at its ParentItem line. Plug-in lines are held to 511 characters and other
  // lines to 4096. The one case with an empty reason puts the camera under the light, and it must
  // parse.
  struct Case {
    std::string text;
    int line;
    const char* reason;
  } cases[] = {
      {"", 0, "empty"},
      {"LWSC\n2\n", 2, "version 3"},
      {with("EndPlugin\n", ""), 9, "no EndPlugin"},
      {with("AddCamera cam", "AddTeapot cam"), 15, "unknown statement"},
      {with("AddCamera cam", "AddCamera " + std::string(300, 'c')), 15, "bad AddCamera"},
      {with("Node 2", "Node " + std::string(600, '2')), 11, "longer than 511"},
      {with("AddCamera cam", std::string(5000, '#')), 15, "longer than 4096"},
      {with("FramesPerSecond 25", "FramesPerSecond nan"), 6, "FramesPerSecond"},
      {with("AddCamera cam", "AddCamera cam\r\r"), 15, "control character"},
      {with("LastFrame 10", "LastFrame 99999999999"), 5, "LastFrame"},
      {with("ParentItem 1", "ParentItem 9"), 13, "names no item"},
      {with("AddCamera cam\n", "AddCamera cam\nParentItem 2\n") + "", 0, ""},
      {with("ParentItem 1", "ParentItem 3") + "ParentItem 2\n", 13, "own ancestor"},
      {with("EndPlugin\n", "EndPlugin\nPlugin ItemMotionHandler 1 tovarin_mover\nEndPlugin\n"), 13,
       "second ItemMotionHandler in slot 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    stage::HostScene scene;
    stage::SceneError error;
    // An empty reason marks the case that must succeed, so the error checks are skipped for it.
    if (!*c.reason) {  // a camera under a light is sound
      EXPECT_TRUE(stage::ParseHostScene(c.text, &scene, &error)) << error.reason;
      continue;
    }
    EXPECT_FALSE(stage::ParseHostScene(c.text, &scene, &error));
    // The reason is matched as a substring, so only the quoted fragment of each message is fixed.
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
    EXPECT_EQ(error.line, c.line) << error.reason;
  }
}

// A host with the example scene open.
class SceneHosting : public ::testing::Test {
 protected:
  // The folder name carries the process id, so test processes running at the same time each get
  // their own folder. TearDown removes the folder together with everything saved in it.
  void SetUp() override {
    folder = fs::temp_directory_path() / ("scene-host-" + std::to_string(getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override {
    // The host is built on *stage_, so it is destroyed first, then the stage, and only then the
    // folder.
    host.reset();
    stage_.reset();
    fs::remove_all(folder);
  }
  // Each call builds a fresh Stage and SceneHost, so a second Open acts like a new session that
  // reads only what is on disk. The plug-in must load and the scene must open without error or
  // messages.
  void Open(const std::string& path) {
    host.reset();  // quits: the instances are destroyed and the plug-in unloaded
    stage_.reset();
    stage_ = std::make_unique<stage::Stage>();
    std::string error;
    ASSERT_TRUE(stage_->Load(TOVARIN_PLUGIN_PATH, &error)) << error;
    host = std::make_unique<stage::SceneHost>(*stage_);
    ASSERT_TRUE(host->Open(path, &error)) << error;
    // GoogleTest evaluates the streamed text only when the expectation fails, so messages()[0] is
    // read only when the list is not empty.
    EXPECT_TRUE(stage_->services().messages().empty()) << stage_->services().messages()[0].Format();
  }
  template <typename T>
  T Lookup(const char* name) {
    // Casts whatever the plug-in's look-up returns for name to T, without checking that the name
    // is known or has that type.
    return reinterpret_cast<T>(stage_->services().lookup()(name));
  }
  QVWorkspace* Workspace() { return Lookup<QVWorkspace*>("qv"); }
  // Every channel of every workspace object, frame by frame, evaluated through the handlers.
  std::vector<double> Channels() {
    std::vector<double> values;
    for (int32_t frame = -2; frame <= 50; ++frame) {
      host->EvaluateFrame(frame);
      std::vector<QVObject*> stack{Workspace()->root};
      // A pre-order walk without recursion: go to the first child if there is one, else climb
      // until some object has a next sibling and move to it. The root's own siblings are visited
      // as well, and the walk ends when the climb passes the top.
      for (QVObject* o = Workspace()->root; o;) {
        values.insert(values.end(), o->motion.current, o->motion.current + QV_CHANNELS);
        values.insert(values.end(), o->motion.world_position, o->motion.world_position + 3);
        if (o->first_child) {
          o = o->first_child;
          continue;
        }
        while (o && !o->next_sibling) o = o->parent;
        if (o) o = o->next_sibling;
      }
    }
    return values;
  }

  fs::path folder;
  std::unique_ptr<stage::Stage> stage_;
  std::unique_ptr<stage::SceneHost> host;
};

TEST_F(SceneHosting, TheExampleSceneDrivesItsItemsFromTheSideFile) {
  Open(TOVARIN_EXAMPLES "/arm.lws");
  EXPECT_EQ(Workspace()->object_count, 7);
  // Every instance is bound to the workspace object named after its item.
  int instances = 0;
  // Counting starts at the next node after the one the look-up returns, so that node is a list
  // head and is not counted.
  for (auto* node = Lookup<QVObjectNode*>("sObject_Nodes")->next; node; node = node->next) {
    ++instances;
    ASSERT_NE(node->object, nullptr);
    EXPECT_EQ(node->object->name, static_cast<stage::HostItem*>(node->item)->name);
  }
  EXPECT_EQ(instances, 8);
  // The hand reaches the goal as it circles.
  for (int32_t frame : {0, 12, 30}) {
    host->EvaluateFrame(frame);
    const auto* hand = static_cast<const stage::HostItem*>(host->item(4));
    const auto* goal = static_cast<const stage::HostItem*>(host->item(6));
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(hand->position[a], goal->position[a], 1e-3) << frame;
  }
  ASSERT_NE(host->mesh(5), nullptr);
  EXPECT_FALSE(host->mesh(5)->points.empty());
}

TEST_F(SceneHosting, EditedKeysSurviveASaveAndAReopen) {
  Open(TOVARIN_EXAMPLES "/arm.lws");
  // Edit the goal's keys through the published functions.
  using CreateKeyFunc = int32_t (*)(QVMotion*, double, int32_t);
  using UpdateKeysFunc = void (*)(QVMotion*);
  auto create_key = Lookup<CreateKeyFunc>("CreateKey");
  auto update_keys = Lookup<UpdateKeysFunc>("UpdateKeys");
  // The goal is the third object in the root's sibling chain. The name check stops the test before
  // any edit if that order changes.
  QVObject* goal = Workspace()->root->next_sibling->next_sibling;
  ASSERT_STREQ(goal->name, "goal");
  // A negative result from CreateKey fails the test. The value and tension edits are written
  // straight into the key at active_key, and UpdateKeys is called only after them.
  ASSERT_GE(create_key(&goal->motion, 30.5, 0), 0);
  goal->motion.keys[goal->motion.active_key].value[1] = 2.75;
  goal->motion.keys[goal->motion.active_key].tension[1] = 0.5f;
  update_keys(&goal->motion);
  const std::vector<double> before = Channels();

  const std::string scene = (folder / "arm.lws").string();
  std::string error;
  ASSERT_TRUE(host->Save(scene, &error)) << error;
  const std::string saved_scene = ReadFile(scene);
  const std::string saved_side = ReadFile((folder / "arm.qvs").string());
  // The path line is written once, in the first instance's block.
  EXPECT_EQ(saved_scene.find("\n" + (folder / "arm.qvs").string() + "\n"),
            saved_scene.rfind("\n" + (folder / "arm.qvs").string() + "\n"));

  // Reopening discards the host that made the edit, so the channels below come only from the saved
  // files.
  Open(scene);
  const std::vector<double> after = Channels();
  ASSERT_EQ(after.size(), before.size());
  // A tolerance of 1e-12 allows only rounding differences. The index names the first value that
  // differs.
  for (size_t i = 0; i < before.size(); ++i) ASSERT_NEAR(after[i], before[i], 1e-12) << i;

  // Saving again writes the side file again, and both files are byte-identical.
  fs::remove(folder / "arm.qvs");
  ASSERT_TRUE(host->Save(scene, &error)) << error;
  EXPECT_EQ(ReadFile(scene), saved_scene);
  EXPECT_EQ(ReadFile((folder / "arm.qvs").string()), saved_side);
}

// The stage and host are built by hand because Open asserts success. Item 1 in this scene is "a"
// itself, so ParentItem 1 makes it its own parent, and the error gives the scene path and the
// AddNullObject line, 3.
TEST_F(SceneHosting, ABadSceneOrSideFileIsNamedWithItsLine) {
  const std::string scene = (folder / "bad.lws").string();
  std::ofstream(scene) << "LWSC\n3\nAddNullObject a\nParentItem 1\n";
  stage_ = std::make_unique<stage::Stage>();
  std::string error;
  ASSERT_TRUE(stage_->Load(TOVARIN_PLUGIN_PATH, &error)) << error;
  host = std::make_unique<stage::SceneHost>(*stage_);
  EXPECT_FALSE(host->Open(scene, &error));
  EXPECT_EQ(error, scene + ", line 3: the item is its own ancestor");
  // A failed open leaves no moved items, and the services hold at most the host's own items.
  EXPECT_TRUE(host->MovedItems().empty());
  EXPECT_TRUE(stage_->services().items().empty() ||
              stage_->services().items()[0]->name == "Camera");  // the host's own items stay

  // A damaged side file: the error names it and its line; the scene still opens.
  std::ofstream(folder / "side.qvs") << "tovarin-scene 1\ntime 0 1 0 24\nmystery\n";
  std::ofstream(folder / "side.lws")
      << "LWSC\n3\nAddNullObject a\nPlugin ItemMotionHandler 1 tovarin_mover\nKova 0.99\n"
         "side.qvs\nNode 2\nEndPlugin\n";
  // The same host opens a second scene after the failed one. A damaged side file is reported as
  // one message and does not make the open fail.
  ASSERT_TRUE(host->Open((folder / "side.lws").string(), &error)) << error;
  const auto& messages = stage_->services().messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].line1.find((folder / "side.qvs").string() + ", line 3 is damaged"),
            std::string::npos)
      << messages[0].line1;
}

// Runs the stage binary through the shell, so the /dev/null redirections need a POSIX shell. The
// scene is saved with --headless first, and the later bakes read the saved copy.
TEST_F(SceneHosting, TheCommandsOpenSaveAndBakeAScene) {
  const std::string binary = TOVARIN_STAGE_BINARY;
  const std::string out = (folder / "saved.lws").string();
  ASSERT_EQ(std::system((binary + " scene save " TOVARIN_EXAMPLES "/arm.lws " + out +
                         " --headless > /dev/null")
                            .c_str()),
            0);
  EXPECT_NE(ReadFile(out).find("Plugin DisplacementHandler 1 tovarin_displacer"),
            std::string::npos);
  // The side file takes the saved scene's name, saved.qvs beside saved.lws.
  EXPECT_NE(ReadFile((folder / "saved.qvs").string()).find("object 7 \"goal\""), std::string::npos);

  const std::string csv = (folder / "bake.csv").string();
  ASSERT_EQ(std::system(
                (binary + " bake " + out + " --frames 0-2 --out " + csv + " > /dev/null").c_str()),
            0);
  std::ifstream rows(csv);
  std::string line;
  int items = 0, points = 0;
  // Item rows contain ",item,," and point rows ",point,". Three frames of seven items give 21 item
  // rows, and a point total divisible by three fits the same number of points on each frame.
  while (std::getline(rows, line)) {
    items += line.find(",item,,") != std::string::npos;
    points += line.find(",point,") != std::string::npos;
  }
  EXPECT_EQ(items, 3 * 7);
  EXPECT_GT(points, 0);
  EXPECT_EQ(points % 3, 0);

  const std::string json = (folder / "bake.json").string();
  ASSERT_EQ(std::system(
                (binary + " bake " + out + " --frames 5-5 --out " + json + " > /dev/null").c_str()),
            0);
  const std::string text = ReadFile(json);
  // rfind starting at position 0 can match only at the start, so this checks that the output
  // begins with the scene key.
  EXPECT_EQ(text.rfind("{\"scene\":", 0), 0u);
  EXPECT_NE(text.find("{\"frame\":5,\"items\":[{\"name\":\"Camera\",\"position\":[0,1,-8]"),
            std::string::npos)
      << text.substr(0, 200);
  // A reversed frame range must make the binary exit non-zero. Its error output is discarded.
  EXPECT_NE(std::system((binary + " bake " + out + " --frames 9-2 2> /dev/null").c_str()), 0);
}

}  // namespace
