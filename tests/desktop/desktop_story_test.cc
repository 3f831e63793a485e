// The workspace end to end on the example scene: the gripper on the arm's hand is picked in the
// world view and dragged, keys are made at three frames with Enter, a box of keys is selected in
// the graph pane and dragged, a range of keys is copied and pasted, the scene plays and is saved,
// then opened again to bake what it plays. The same story runs headless and on a display of its
// own (Xvfb) through real X events; both must leave the same keys and play the same positions.
// Every step's screenshot stays in the artefacts folder named in the output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "xvfb_display.h"

namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line + "\n";
  return text;
}

// The story, its screenshots written into `shots`. The Front view at 100 pixels a unit is
// panned so that the hand (world (1, 1) at frame 0, where the goal starts) lies at window pixel
// (504, 418) of the view window; the gripper mesh on it is what Shift and a click there pick.
// A drag in the world view edits the key at the current frame: Enter makes it first.
std::string Story(const fs::path& shots) {
  auto shot = [&](const char* name, bool view) {
    return "screenshot " + (shots / name).string() + (view ? " view\n" : "\n");
  };
  return "pass\n"
         "select base\n"  // the item list shows the scene once an object is active
         "view view_type 3\n"
         "view ortho_scale 100\n"
         "view ortho_pan_x -1\n"
         "view ortho_pan_y -1\n" +
         shot("01-opened.png", false) +
         "click 100 700\n"  // the world pane takes the keys
         "key shift down\n"
         "click 504 418\n"
         "key shift up\n"
         "drag 100 700 200 650\n" +
         shot("02-picked-and-dragged.png", true) + Repeat("key right", 6) +
         "key enter\n"
         "drag 100 700 150 650\n" +
         Repeat("key right", 6) +
         "key enter\n"
         "drag 100 700 50 600\n" +
         Repeat("key right", 6) +
         "key enter\n"
         "drag 100 700 200 750\n" +
         shot("03-keys-at-three-frames.png", false) +
         "drag 100 838 100 438\n"  // the bar up: the graph pane grows to 429 rows
         "click 600 845 right\n"   // the graph pane takes the keys; no key is selected
         "key a\n"                 // the values fill the pane's height
         // A box over frames 6 to 18 (60 pixels in, 6 a frame) and the pane's whole height.
         "drag 80 853 200 445\n" +
         shot("04-box-selected.png", true) +
         "graph-drag 12 0 -60\n" +  // the selected keys move up together
         shot("05-keys-dragged.png", true) +
         "type In 6\n"
         "type Out 18\n"
         "key-command copy range\n"
         "type Out 47\n"
         "type In 30\n"
         "key-command paste range\n"
         "type In 0\n" +
         shot("06-range-pasted.png", false) +
         "mode everyframe\n"
         "play forward\n"
         "frames 48\n"
         "play stop\n" +
         shot("07-played.png", false) + "close\n";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Two texts word for word, numbers within 1e-9 (CSV fields are words too); the first
// difference, or empty.
std::string Difference(const std::string& a, const std::string& b) {
  auto split = [](std::string text) {
    for (char& c : text) c = c == ',' ? ' ' : c;
    return Words(text);
  };
  const std::vector<std::string> x = split(a), y = split(b);
  if (x.size() != y.size()) {
    return std::to_string(x.size()) + " words against " + std::to_string(y.size());
  }
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i] == y[i]) continue;
    char* end_x = nullptr;
    char* end_y = nullptr;
    const double u = std::strtod(x[i].c_str(), &end_x);
    const double v = std::strtod(y[i].c_str(), &end_y);
    if (*end_x || *end_y || !(std::fabs(u - v) <= 1e-9)) {
      return "word " + std::to_string(i) + ": " + x[i] + " against " + y[i];
    }
  }
  return {};
}

// An object's keys in a side file: each key's frame and its first channel's (xpos) value, from
// the first "c" line after the key's line.
std::map<double, double> Keys(const std::string& side, const std::string& object) {
  std::map<double, double> keys;
  std::istringstream in(side);
  bool inside = false;
  double frame = 0;
  bool value_next = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("object ", 0) == 0) inside = line.find('"' + object + '"') != std::string::npos;
    if (!inside) continue;
    if (line.rfind("key ", 0) == 0) {
      frame = std::stod(line.substr(4));
      keys[frame] = NAN;
      value_next = true;
    } else if (value_next && line.rfind("c ", 0) == 0) {
      keys[frame] = std::stod(line.substr(2));
      value_next = false;
    }
  }
  return keys;
}

std::set<double> Frames(const std::map<double, double>& keys) {
  std::set<double> frames;
  for (const auto& [frame, value] : keys) frames.insert(frame);
  return frames;
}

// An item's baked position at a frame ("frame,item,kind,index,x,y,z,...").
std::vector<double> Baked(const std::string& csv, int frame, const std::string& item) {
  std::istringstream in(csv);
  const std::string prefix = std::to_string(frame) + "," + item + ",item,,";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::vector<double> v;
    std::istringstream fields(line.substr(prefix.size()));
    for (std::string f; std::getline(fields, f, ',') && v.size() < 3;) v.push_back(std::stod(f));
    return v;
  }
  return {};
}

class DesktopStory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tovarin_story_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    xvfb_.Stop();
    fs::remove_all(dir_);
  }

  void StartDisplay() {
    display_ = xvfb_.Start();
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
  }

  // Runs the stand-in; its exit status, with its output in `*output`.
  int Stage(const std::string& arguments, const std::string& environment, std::string* output) {
    const fs::path log = dir_ / "stage.txt";
    const std::string command =
        environment + " " TOVARIN_STAGE_BINARY " " + arguments + " > " + log.string() + " 2>&1";
    const int status = std::system(command.c_str());
    *output = ReadFile(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The story on the example scene, saved as <name>/arm.lws (with arm.qvs beside it), then
  // reopened and baked over its 48 frames into <name>/bake.csv.
  void RunStory(const std::string& name, bool desktop) {
    const fs::path out = dir_ / name;
    const fs::path shots = fs::path(TOVARIN_DESKTOP_ARTEFACTS) / name;
    fs::create_directories(out);
    fs::remove_all(shots);
    fs::create_directories(shots);
    std::cout << "screenshots of the " << name << " story: " << shots.string() << "\n";
    std::ofstream(out / "story.txt") << Story(shots);
    // The X libraries keep blocks for the life of the process: leak checks are for our code.
    const std::string environment =
        desktop ? "DISPLAY=" + display_ + " ASAN_OPTIONS=detect_leaks=0" : "";
    std::string output;
    ASSERT_EQ(
        Stage("scene save " TOVARIN_EXAMPLES "/arm.lws " + (out / "arm.lws").string() +
                  " --script " + (out / "story.txt").string() + (desktop ? "" : " --headless"),
              environment, &output),
        0)
        << output;
    ASSERT_EQ(Stage("bake " + (out / "arm.lws").string() + " --frames 0-47 --out " +
                        (out / "bake.csv").string(),
                    "", &output),
              0)
        << output;
  }

  fs::path dir_;
  std::string display_;
  XvfbDisplay xvfb_;
};

// The story changes what a user meant it to: keys at the three frames and the pasted range on
// the gripper, and a gripper that plays elsewhere than before.
TEST_F(DesktopStory, TheHeadlessStoryKeysPastesAndMovesTheGripper) {
  RunStory("headless", false);
  if (HasFatalFailure()) return;
  const std::string side = ReadFile(dir_ / "headless" / "arm.qvs");
  std::map<double, double> keys = Keys(side, "gripper");
  ASSERT_EQ(Frames(keys), (std::set<double>{0, 6, 12, 18, 30, 36, 42}));
  for (double frame : {6, 12, 18}) {
    EXPECT_EQ(keys[frame + 24], keys[frame]) << "the range pasted 24 frames later, key " << frame;
    EXPECT_NE(keys[frame], keys[0]) << "the key made at frame " << frame << " holds the drag";
  }
  EXPECT_EQ(Keys(side, "goal").size(), 9u) << "the other objects keep their keys";

  std::string output;
  ASSERT_EQ(Stage("bake " TOVARIN_EXAMPLES "/arm.lws --frames 0-47 --out " +
                      (dir_ / "before.csv").string(),
                  "", &output),
            0)
      << output;
  const std::string before = ReadFile(dir_ / "before.csv");
  const std::string after = ReadFile(dir_ / "headless" / "bake.csv");
  for (int frame : {0, 6, 12, 18, 36}) {
    const std::vector<double> a = Baked(before, frame, "gripper");
    const std::vector<double> b = Baked(after, frame, "gripper");
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_GT(std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]), 0.2) << "frame " << frame;
    // The hand itself follows the goal as before.
    EXPECT_EQ(Baked(before, frame, "hand"), Baked(after, frame, "hand")) << "frame " << frame;
  }
}

// Real X events under Xvfb give the keys and the played positions of the headless run.
TEST_F(DesktopStory, TheDesktopStoryEqualsTheHeadlessOne) {
  if (!XvfbDisplay::Installed())
    GTEST_SKIP() << "Xvfb is not installed: the desktop story needs it";
  StartDisplay();
  if (HasFatalFailure()) return;
  RunStory("desktop-headless", false);  // the twin run, in this test's own folder
  if (HasFatalFailure()) return;
  RunStory("desktop", true);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Frames(Keys(ReadFile(dir_ / "desktop" / "arm.qvs"), "gripper")),
            (std::set<double>{0, 6, 12, 18, 30, 36, 42}));
  EXPECT_EQ(Difference(ReadFile(dir_ / "desktop-headless" / "arm.qvs"),
                       ReadFile(dir_ / "desktop" / "arm.qvs")),
            "")
      << "the keys differ";
  EXPECT_EQ(Difference(ReadFile(dir_ / "desktop-headless" / "bake.csv"),
                       ReadFile(dir_ / "desktop" / "bake.csv")),
            "")
      << "the played positions differ";
}

}  // namespace
