// The side file of the standard mode: its text, its atomic writing, and a whole workspace scene
// saved, cleared and loaded again.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "anim/frame.h"
#include "core/globals.h"
#include "core/refresh_request.h"
#include "host/scene_import.h"
#include "model/create_object.h"
#include "model/default_camera.h"
#include "model/dependents.h"
#include "model/hierarchy.h"
#include "model/hierarchy_walk.h"
#include "model/motion.h"
#include "model/object_delete.h"
#include "model/objects.h"
#include "module_tree.h"
#include "modules/binding.h"
#include "modules/loader.h"
#include "panel/key_array.h"
#include "side_file_format.h"
#include "side_file_io.h"
#include "tovarin/node.h"
#include "tovarin/qvtools.h"
#include "tovarin/workspace.h"

namespace {

namespace fs = std::filesystem;
using module_test::MessageLog;
using standard_mode::ParseSideFile;
using standard_mode::SideFileError;
using standard_mode::SideChannel;
using standard_mode::SideScene;

// Binary mode keeps the bytes exactly as written, for byte comparisons.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A small sound file: a camera and a null under it with two keys.
std::string SoundFile() {
  std::string channel = "c 0 0 0 0 0 0 0 0 0 0 0\n";
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += channel;
  std::string motion =
      "motion fff fc0 0 0 0 0\nends 1 1 1 1 1 1 1 1 1 1 1 1\n"
      "reference 0 0 0 0 0 0 0 0 0 0 0 0\noffset 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "channel-names \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\"\n"
      "ik 0 0 0 0 0 1 56 0\nlimits 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
  std::string look = "look 5 0 0 " + std::string(62, '0') + "\n";
  return "tovarin-scene 1\ntime 0 60 0 30\n"
         "object 1 \"Camera\" 8 0 parent 0\n" +
         look + "active-camera\n" + motion + "key 0 fff \"\" 0 0 0\n" + twelve +
         "end-object\n"
         "object 2 \"Arm\" 16 0 parent 1\n" +
         look + "handler \"Null\"\n" + motion + "key 0 fff \"\" 0 0 0\n" + twelve +
         "key 10 fff \"up\" 0 0 0\n" + twelve + "end-object\nend-scene\n";
}

// Replaces the first occurrence of `from` in the sound file.
std::string Damaged(const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced, so a damaged case changes the camera's statements
  // whenever both objects have the text.
  std::string text = SoundFile();
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(SideFileText, ASoundFileReadsAndWritesBackTheSame) {
  SideScene scene;
  SideFileError error;
  // The reason and line are printed only on failure, to say where the sound file was rejected.
  ASSERT_TRUE(ParseSideFile(SoundFile(), &scene, &error)) << error.line << ": " << error.reason;
  ASSERT_EQ(scene.objects.size(), 2u);
  EXPECT_EQ(scene.objects[1].parent, 1);
  EXPECT_EQ(scene.objects[1].keys[1].label, "up");
  // The formatted text must match the input byte for byte.
  EXPECT_EQ(standard_mode::FormatSideFile(scene), SoundFile());
}

TEST(SideFileText, NumbersAndQuotedTextKeepEveryBit) {
  SideScene scene;
  SideFileError error;
  ASSERT_TRUE(ParseSideFile(SoundFile(), &scene, &error));
  // Quotes and a backslash must be escaped on writing and restored on reading.
  scene.objects[1].name = "a \"quoted\" \\ name";
  // 0.1 + 0.2 is not the double nearest 0.3, and 1/3 has no short decimal form, so reading back
  // exactly proves no bits were lost.
  scene.objects[1].keys[1].channels[3].value = 0.1 + 0.2;
  scene.objects[1].keys[1].channels[3].tension = 1.0f / 3.0f;
  scene.fps = 29.97;
  SideScene again;
  ASSERT_TRUE(ParseSideFile(standard_mode::FormatSideFile(scene), &again, &error));
  EXPECT_EQ(again.objects[1].name, scene.objects[1].name);
  EXPECT_EQ(again.objects[1].keys[1].channels[3].value, 0.1 + 0.2);
  EXPECT_EQ(again.objects[1].keys[1].channels[3].tension, 1.0f / 3.0f);
  EXPECT_EQ(again.fps, 29.97);
}

// Every number reads back as the general conversion reads it: words of every form the file may
// hold (signs, leading and trailing points, exponents, too many digits for a quick reading),
// floats whose nearest double lies halfway between two floats or within a few units of it
// (integers among them, exactly halfway), doubles of 16 to 19 digits that lie halfway between
// two doubles, where rounding twice would miss, and words of 20 digits and more.
TEST(SideFileText, NumbersReadAsTheGeneralConversionReadsThem) {
  const char* words[] = {"0",
                         "-0",
                         "0.5",
                         ".5",
                         "-.25",
                         "5.",
                         "007",
                         "1e-05",
                         "-2.5e+07",
                         "3.4028235e+38",
                         "0.1",
                         "-0.016469775",
                         "36.707836",
                         "4.325573613681655",
                         "-3.7187555222769397",
                         "123456789012345",
                         "1234567890123456",
                         "123456789012345678",
                         "9007199254740993",
                         "9007199254740995",
                         "16777217",
                         "55.98099327087402",
                         "15.24798059463501",
                         "122.3498191833496",
                         "-16777219",
                         "33554434",
                         "1234567890123456789",
                         "0.1234567890123456789",
                         "18446744073709551615",
                         "184467440737095516150",
                         "0.30000000000000004",
                         "0.0000000000000000000001",
                         "9.34956979751587",
                         "6.08415675163269",
                         "4.78741717338562"};
  // The fixed seed gives the same random words on every run.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-8, 8);
  std::vector<std::string> all(std::begin(words), std::end(words));
  for (int i = 0; i < 20000; ++i) {
    char buffer[64];
    // A mantissa in (-1, 1) scaled by 10 to the power -8 through 8.
    const double d = mantissa(rng) * std::pow(10.0, exponent(rng));
    const float f = static_cast<float>(d);
    // to_chars writes the shortest text that reads back to the same value, once for the double and
    // once for the float.
    all.emplace_back(buffer, std::to_chars(buffer, buffer + sizeof buffer, d).ptr);
    all.emplace_back(buffer, std::to_chars(buffer, buffer + sizeof buffer, f).ptr);
  }
  std::string text = SoundFile();
  const std::string first = "c 0 0 0 0 0 0 0 0 0 0 0\n";
  for (const std::string& w : all) {
    // The word fills the first two numbers of the first channel line, read as the double value and
    // the float tension.
    std::string line = "c " + w + " " + w + " 0 0 0 0 0 0 0 0 0\n";
    std::string changed = text;
    changed.replace(changed.find(first), first.size(), line);
    SideScene scene;
    SideFileError error;
    double d = 0;
    float f = 0;
    // from_chars gives the reference readings. The memcmp checks below compare bits, so even a
    // zero of the wrong sign would fail.
    std::from_chars(w.data(), w.data() + w.size(), d);
    std::from_chars(w.data(), w.data() + w.size(), f);
    // The skip uses the double reading of the word.
    if (std::fabs(d) > 1e12) continue;  // beyond what the file accepts
    ASSERT_TRUE(ParseSideFile(changed, &scene, &error)) << w << ": " << error.reason;
    const SideChannel& c = scene.objects[0].keys[0].channels[0];
    EXPECT_EQ(std::memcmp(&c.value, &d, sizeof d), 0) << w;
    EXPECT_EQ(std::memcmp(&c.tension, &f, sizeof f), 0) << w;
  }
}

TEST(SideFileText, ADamagedFileIsRejectedAtItsLine) {
  const std::string sound = SoundFile();
  const std::string long_name(300, 'n');
  struct Case {
    std::string text;
    int line;
    const char* reason;
  } cases[] = {
      {"", 0, "empty"},
      {"\n# nothing\n", 0, "empty"},
      {sound.substr(0, sound.rfind("end-object")), 0, "ends inside object 2"},
      {Damaged("end-scene\n", ""), 0, "ends before"},
      {Damaged("ends 1 1", "spin 1 1"), 7, "unknown statement \"spin\""},
      {Damaged("tovarin-scene 1", "tovarin-scene 2"), 1, "version 2"},
      {Damaged("tovarin-scene 1", "PK\x03\x04"), 1, "not a tovarin scene"},
      {Damaged("\"Arm\"", "\"" + long_name + "\""), 27, "bad object"},
      {Damaged("time 0 60 0 30", "time 0 60 0 " + std::string(9000, '3')), 2, "longer than"},
      {Damaged("key 10 fff", "key nan fff"), 0, "bad key"},
      {Damaged("key 10 fff", "key 1e300 fff"), 0, "bad key"},
      {Damaged("key 10 fff \"up\" 0 0 0\nc 0", "key 10 fff \"up\" 0 0 0\nc inf"), 0, "channel"},
      {Damaged("parent 1", "parent 7"), 27, "the parent 7"},
      {Damaged("\"Camera\" 8 0 parent 0", "\"Camera\" 8 0 parent 2"), 0, "its own ancestor"},
      {Damaged("object 2 \"Arm\" 16 0 parent 1", "object 1 \"Arm\" 16 0 parent 0"), 27,
       "used twice"},
      {Damaged("ik 0 0 0 0 0 1 56 0", "ik 0 0 0 0 0 1 56 9"), 3, "the goal 9"},
      {Damaged("key 10 fff", "key -1 fff"), 0, "must not fall"},
      {Damaged("ends 1 1", "ends 9 1"), 7, "ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    SideScene scene;
    SideFileError error;
    EXPECT_FALSE(ParseSideFile(c.text, &scene, &error));
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
    if (c.line) {
      EXPECT_EQ(error.line, c.line);
    }
  }
}

// Each step of the save failed in turn: the old file stays byte-identical, the error says which
// step failed, and no temporary file is left.
namespace failing {
// The step that fails, counted from 0 for opening; -1 lets every step succeed. Each fake calls the
// system step otherwise.
int step = -1;
int Open(const char* p, int* fd) {
  return step == 0 ? EACCES : standard_mode::SystemSaveSteps().open(p, fd);
}
int Write(int fd, const char* d, size_t n) {
  return step == 1 ? ENOSPC : standard_mode::SystemSaveSteps().write(fd, d, n);
}
int Flush(int) {
  // Flush has no system step to call and simply succeeds when not chosen.
  return step == 2 ? EIO : 0;
}
int Sync(int fd) {
  return step == 3 ? EIO : standard_mode::SystemSaveSteps().sync(fd);
}
int Rename(const char* a, const char* b) {
  return step == 4 ? EXDEV : standard_mode::SystemSaveSteps().rename(a, b);
}
}  // namespace failing

TEST(SideFileSave, EachFailingStepLeavesTheOldFile) {
  module_test::ModuleTree tree;
  const std::string path = tree.base() + "walk.qvs";
  std::ofstream(path) << "the previous side file\n";
  // The steps run in the order of the words below, so words[step] names the step made to fail.
  const standard_mode::SaveSteps steps{failing::Open, failing::Write, failing::Flush, failing::Sync,
                                       failing::Rename};
  const char* words[] = {"creating", "writing", "flushing", "syncing", "renaming"};
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(words[step]);
    failing::step = step;
    auto error = standard_mode::WriteFileAtomically(path, "new text\n", steps);
    ASSERT_TRUE(error.has_value());
    // rfind at position 0 tests for a prefix: the error must begin with the failing step's word.
    EXPECT_EQ(error->rfind(words[step], 0), 0u) << *error;
    EXPECT_EQ(ReadFile(path), "the previous side file\n");
    int files = 0;
    // Only the old file may remain; a temporary file left behind would make this 2.
    for (const auto& entry : fs::directory_iterator(tree.base())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
  }
  failing::step = -1;
  // Once no step fails, the result is empty and the new text replaces the old.
  EXPECT_FALSE(standard_mode::WriteFileAtomically(path, "new text\n", steps).has_value());
  EXPECT_EQ(ReadFile(path), "new text\n");
}

// The workspace with the bundled modules, a default camera and a scene built in it.
class SideFileScene : public module_test::BareWorkspace {
 protected:
  void SetUp() override {
    std::string mode = std::string(BUNDLED_MODULE_DIR) + "/Modes/standard_mode.so";
    // RTLD_NODELETE keeps the library mapped after every handle to it, the loader's included, is
    // closed.
    ASSERT_NE(dlopen(mode.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), nullptr);
    BareWorkspace::SetUp();
    // The loader is given the folder that holds the bundled module folder, with the trailing '/' a
    // base needs.
    LoadModulesFrom(ws, fs::path(BUNDLED_MODULE_DIR).parent_path().string() + "/");
    ASSERT_EQ(CreateDefaultCamera(), 0);
    ASSERT_NE(ws->mode_list.next, nullptr);
    // The three scene functions are fetched by name through the first mode's look-up; the tests
    // need all three.
    auto lookup = ws->mode_list.next->lookup;
    save = reinterpret_cast<QVSceneSaveFunc>(lookup("SceneSaveKova"));
    load = reinterpret_cast<QVSceneLoadFunc>(lookup("SceneLoadKova"));
    bind = reinterpret_cast<QVBindNodeFunc>(lookup("GetObjectPointerFromIndex"));
    ASSERT_TRUE(save && load && bind);
    // The side file lives in the tree's temporary folder and goes with it.
    side = tree.base() + "arm.qvs";
  }
  void TearDown() override {
    FreeLWObjects(nullptr, 1);
    BareWorkspace::TearDown();
  }

  // Keys at 0, 10 and 20 with every kind of segment and end behaviour.
  static void Animate(QVObject* obj, double scale) {
    // Keys at 10 and 20 join the key at 0 already present, giving the three keys the loop fills.
    for (double t : {10.0, 20.0}) ASSERT_EQ(CreateKey(&obj->motion, t, 0), 0);
    for (int k = 0; k < obj->motion.key_count; ++k) {
      QVKey& key = obj->motion.keys[k];
      // Every key and channel gets a distinct value. For example, scale 1, key 1 and channel 2
      // give 1 × 2 × 3 × 0.37 = 2.22.
      for (int c = 0; c < 6; ++c) key.value[c] = scale * (k + 1) * (c + 1) * 0.37;
      key.tension[1] = 0.5f;
      key.continuity[2] = -0.25f;
      key.bias[3] = 0.75f;
      key.ease_in[0] = 0.5f;
    }
    obj->motion.keys[1].flags[4] = QV_KEY_LINEAR;
    obj->motion.keys[1].flags[5] = QV_KEY_STEPPED;
    obj->motion.end_behaviour[0] = 2;
    // The key flags and end behaviour are set before UpdateKeys, so the update sees them.
    UpdateKeys(&obj->motion);
  }

  void Build() {
    QVObject* arm = CreateQVObject("Arm", QV_TYPE_NULL, nullptr);
    QVObject* fore = CreateQVObject("Forearm", QV_TYPE_NULL, arm);
    int32_t loaded = 0;
    // Build attaches the loaded object under Forearm itself and counts it in the object totals.
    QVObject* hand = LoadSceneObject(TOVARIN_TEST_DATA "/cube.obj", "Hand", &loaded);
    ASSERT_EQ(loaded, 1);
    AddObject(fore, hand);
    ws->object_count++;
    CountObjectType(hand, 1);
    QVObject* goal = CreateQVObject("Goal", QV_TYPE_NULL, nullptr);
    QVObject* item = CreateQVObject("Marker", QV_TYPE_ITEM, nullptr);
    ASSERT_TRUE(arm && fore && hand && goal && item);
    Animate(arm, 1.0);
    Animate(fore, -0.5);
    Animate(hand, 2.0);
    Animate(goal, 0.25);
    // IK, a limit, an effect link and a dependent give the save every kind of link to write.
    hand->motion.goal = goal;
    hand->motion.ik_enabled = 1;
    hand->motion.limit_min[1] = -1.5f;
    AddEffectLink(arm, goal, 7);
    AddDependent(goal, fore, 0, 0);
    UpdateQVInterface(QV_REFRESH_END_EFFECTORS);
    // The in, out, current frame and rate globals are set so the load test can check they come
    // back.
    iIn = 0;
    iOut = 30;
    iCurrent = 4;
    dFPS = 25;
  }

  // Every channel and world position of every object at frames -5 to 35 in half frames.
  std::vector<double> Sample() {
    std::vector<double> values;
    // Half-frame steps from -5 to 35 reach before the first key and past the last one at 20, so
    // end behaviour is sampled too. 0.5 is exact in binary, so t reaches 35 exactly.
    for (double t = -5; t <= 35; t += 0.5) {
      // Called before each frame so no remembered frame time carries over from the previous
      // sample.
      ForgetLastFrameTime();
      Perform_Frame(ws->root, t);
      auto take = [&](QVObject* o) {
        values.insert(values.end(), o->motion.current, o->motion.current + QV_CHANNELS);
        values.insert(values.end(), o->motion.world_position, o->motion.world_position + 3);
        if (o->geometry) {
          for (int p = 0; p < o->geometry->point_count; ++p)
            values.insert(values.end(), o->geometry->world_points[p],
                          o->geometry->world_points[p] + 3);
        }
      };
      // Objects in the hierarchy and then items, so the Marker is sampled too.
      for (QVObject* o = ws->root; o; o = NextInHierarchy(o, true)) take(o);
      for (QVObject* o = ws->items; o; o = o->next_sibling) take(o);
    }
    return values;
  }

  module_test::ModuleTree tree;
  std::string side;
  QVSceneSaveFunc save = nullptr;
  QVSceneLoadFunc load = nullptr;
  QVBindNodeFunc bind = nullptr;
};

TEST_F(SideFileScene, SaveClearLoadGivesTheSameSceneAndTheSameFile) {
  MessageLog log;
  Build();
  const std::vector<double> before = Sample();
  save(side.c_str());
  const std::string first = ReadFile(side);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(log.messages.empty());

  // The scene is freed and the frame globals changed, so only the load can restore them.
  FreeLWObjects(nullptr, 0);
  iIn = iOut = iCurrent = 0;
  dFPS = 30;
  load(side.c_str(), 0, 0);
  EXPECT_TRUE(log.messages.empty()) << log.messages[0].line1;
  EXPECT_EQ(iOut, 30);
  EXPECT_EQ(iCurrent, 4);
  EXPECT_EQ(dFPS, 25);
  EXPECT_EQ(ws->object_count, 5);
  ASSERT_NE(ws->items, nullptr);
  EXPECT_STREQ(ws->items->name, "Marker");

  const std::vector<double> after = Sample();
  ASSERT_EQ(after.size(), before.size());
  // Each value must match within 1e-12 after the round trip; the index is printed on a mismatch.
  for (size_t i = 0; i < before.size(); ++i) ASSERT_NEAR(after[i], before[i], 1e-12) << i;

  const std::string again = tree.base() + "again.qvs";
  save(again.c_str());
  // A second save after the load gives the same bytes, so save and load are stable together.
  EXPECT_EQ(ReadFile(again), first);

  // Instances bind by the numbers the file gave the objects.
  QVObjectNode node{};
  // Number 4 binds Hand with its goal resolved, and an unknown number binds null.
  bind(&node, 4);
  ASSERT_NE(node.object, nullptr);
  EXPECT_STREQ(node.object->name, "Hand");
  ASSERT_NE(node.object->motion.goal, nullptr);
  EXPECT_STREQ(node.object->motion.goal->name, "Goal");
  bind(&node, 99);
  EXPECT_EQ(node.object, nullptr);
}

TEST_F(SideFileScene, ADamagedFileLeavesTheWorkspaceAsItWas) {
  Build();
  save(side.c_str());
  std::string text = ReadFile(side);
  // An unknown statement is inserted before object 3. Its 1-based line is the count of newlines
  // before the cut plus one.
  const size_t cut = text.find("object 3 ");
  ASSERT_NE(cut, std::string::npos);
  text.insert(cut, "sparkle 1\n");
  std::ofstream(side, std::ios::binary) << text;
  const int line = static_cast<int>(std::count(text.begin(), text.begin() + cut, '\n')) + 1;

  // The reference sample and save are taken after the damaged file is written but before the load,
  // so any change made by the failed load would show.
  const std::vector<double> before = Sample();
  const std::string before_file = tree.base() + "before.qvs";
  save(before_file.c_str());
  MessageLog log;
  load(side.c_str(), 1, 0);
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0].kind, "error");
  // The error must name the file and the line of the inserted statement.
  EXPECT_NE(log.messages[0].line1.find(side + ", line " + std::to_string(line)), std::string::npos)
      << log.messages[0].line1;
  EXPECT_EQ(Sample(), before);
  const std::string after_file = tree.base() + "after.qvs";
  save(after_file.c_str());
  EXPECT_EQ(ReadFile(after_file), ReadFile(before_file));

  // A missing file says so and changes nothing either.
  log.messages.clear();
  load((tree.base() + "nowhere.qvs").c_str(), 1, 0);
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_NE(log.messages[0].line1.find("nowhere.qvs"), std::string::npos);
  EXPECT_EQ(ws->object_count, 5);
}

// A file without an active camera leaves the workspace's camera as the default camera, and the
// camera's old number no longer binds instances to it.
TEST_F(SideFileScene, TheKeptCameraTakesNoNumberOfTheFile) {
  Build();
  save(side.c_str());  // the camera is object 1
  std::string text = ReadFile(side);
  // 14 is the length of "active-camera\n".
  text.erase(text.find("active-camera\n"), 14);
  std::ofstream(side, std::ios::binary) << text;
  load(side.c_str(), 1, 0);
  QVObjectNode node{};
  bind(&node, 1);
  ASSERT_NE(node.object, nullptr);
  // Number 1 still binds a camera, but not the kept active camera.
  EXPECT_NE(node.object, ws->active_camera);
  EXPECT_EQ(node.object->type, QV_TYPE_CAMERA);
}

// Binding by number answers for the scene as it is at the call: after the numbers change hands,
// and after the object that had a number is deleted (the number then binds nothing).
TEST_F(SideFileScene, BindingFollowsTheNumbersAsTheyAreNow) {
  Build();
  save(side.c_str());  // numbers the objects 1..N
  QVObjectNode node{};
  bind(&node, 2);
  QVObject* second = node.object;
  bind(&node, 3);
  QVObject* third = node.object;
  ASSERT_TRUE(second && third && second != third);
  // The two objects swap numbers, and binding follows the swap at the next call.
  second->object_number = 3;
  third->object_number = 2;
  bind(&node, 2);
  EXPECT_EQ(node.object, third);
  bind(&node, 3);
  EXPECT_EQ(node.object, second);
  // After the delete, number 2 binds nothing while number 3 still binds the other object.
  DeleteQVObject(third, 0, 0);
  bind(&node, 2);
  EXPECT_EQ(node.object, nullptr);
  bind(&node, 3);
  EXPECT_EQ(node.object, second);
}

TEST_F(SideFileScene, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  Build();
  save(side.c_str());
  const std::string old = ReadFile(side);
  // A folder in the way of the temporary file makes the save fail at its first step.
  const std::string blocker = side + ".tmp" + std::to_string(getpid());
  fs::create_directory(blocker);
  std::ofstream(blocker + "/keep") << "x";
  MessageLog log;
  // The extra object makes the new save differ from the old file, so keeping the old bytes is
  // visible.
  CreateQVObject("Extra", QV_TYPE_NULL, nullptr);
  save(side.c_str());
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0].kind, "error");
  // The error names the failing step and the temporary path.
  EXPECT_NE(log.messages[0].line1.find("could not be saved: creating " + blocker),
            std::string::npos)
      << log.messages[0].line1;
  EXPECT_EQ(ReadFile(side), old);
}

}  // namespace
