// Sessions of the real plug-in driving its view window through a script, headless.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "screenshot.h"
#include "session.h"

namespace stage {
namespace {

struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  int Grey(int32_t x, int32_t row) const { return rgb[(static_cast<size_t>(row) * width + x) * 3]; }
};

Picture Load(const std::string& path) {
  Picture p;
  std::string error;
  EXPECT_TRUE(ReadPng(path, &p.width, &p.height, &p.rgb, &error)) << error;
  return p;
}

class ViewSession : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("tovarin_view_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  int Run(const std::string& script, std::string* err) {
    SessionOptions options;
    options.plugin_path = TOVARIN_PLUGIN_PATH;
    options.script_path = "-";
    options.headless = true;
    std::istringstream in(script);
    std::ostringstream out, errors;
    int status = RunSession(options, in, out, errors);
    *err = errors.str();
    return status;
  }
  std::string File(const char* name) const { return (dir / name).string(); }

  std::filesystem::path dir;
};

// The default display (1280 x 1024) gives, beside the 240-pixel item list, a world area of
// 1008 x 870 and a window of 996 x 870; the graph pane is 29 pixels high, the bar above it 5.
// In window rows (top first) the bar's brightest line (0.85) lies at 870 - 1 - (29 + 4) = 836.
TEST_F(ViewSession, ScreenshotsShowTheSeparatorBarWhereTheDragLeftIt) {
  std::string err;
  int status = Run("pass\nscreenshot " + File("before.png") + " view" +
                       "\ndrag 100 838 100 738\nscreenshot " + File("after.png") + " view\nclose\n",
                   &err);
  ASSERT_EQ(status, 0) << err;
  Picture before = Load(File("before.png"));
  ASSERT_EQ(before.width, 996);
  ASSERT_EQ(before.height, 870);
  EXPECT_NEAR(before.Grey(600, 836), 217, 1);
  EXPECT_NEAR(before.Grey(600, 836 + 4), 89, 1);
  Picture after = Load(File("after.png"));
  EXPECT_NEAR(after.Grey(600, 736), 217, 1) << "the bar moved up by the drag's 100 pixels";
  EXPECT_NEAR(after.Grey(600, 740), 89, 1);
  // The graph pane's background (0.53) between its time grid lines, which at the default
  // mapping (60 + 6 pixels a frame) pass x = 600 (frame 90) and 660.
  EXPECT_NEAR(after.Grey(605, 800), 135, 1) << "the graph pane grew below it";
}

// After a drag in the world view (which keeps its capture until its next press), a drag that
// starts on the bar moves the bar and leaves the object where it was.
TEST_F(ViewSession, TheBarMovesAfterAnObjectWasDragged) {
  std::string err;
  int status =
      Run("pass\nobject hand - 0 0 0\nselect hand\nview view_type 3\n"
          "view ortho_scale 100\ndrag 100 700 200 700\nexpect hand xpos 1\n"
          "drag 100 838 100 738\nexpect hand xpos 1\nexpect hand ypos 0\nscreenshot " +
              File("after.png") + " view\nclose\n",
          &err);
  ASSERT_EQ(status, 0) << err;
  EXPECT_NEAR(Load(File("after.png")).Grey(600, 736), 217, 1) << "the bar moved up by 100 pixels";
}

// A workspace that the scene's handlers made still gets the world view's defaults: the view
// shows its grey background and grid, not an unset (black) projection.
TEST_F(ViewSession, AHostScenesWorkspaceShowsTheWorldView) {
  SessionOptions options;
  options.plugin_path = TOVARIN_PLUGIN_PATH;
  options.scene_path = TOVARIN_EXAMPLES "/arm.lws";
  options.script_path = "-";
  options.headless = true;
  // Nothing is picked yet: the scene's first object is made active, so its objects are drawn.
  std::istringstream in("pass\nscreenshot " + File("scene.png") + " view\nclose\n");
  std::ostringstream out, err;
  ASSERT_EQ(RunSession(options, in, out, err), 0) << err.str();
  Picture p = Load(File("scene.png"));
  ASSERT_GT(p.width, 100);
  int black = 0, blue = 0;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
    int r = p.rgb[i], g = p.rgb[i + 1], b = p.rgb[i + 2];
    black += r < 16;
    blue += b > r + 30 && b > g + 30;
  }
  EXPECT_LT(black, static_cast<int>(p.rgb.size() / 3 / 10)) << "the world view is unset";
  EXPECT_GT(blue, 50) << "the shaded gripper";
}

// Closing the workspace of an opened scene asks whether to save it; a script answers. Cancel
// keeps the workspace open, No (also the answer nobody gives) closes it as it is, Yes saves it.
TEST_F(ViewSession, ClosingAnOpenedSceneAsksWhetherToSaveIt) {
  for (const char* name : {"arm.lws", "arm.qvs"}) {
    std::filesystem::copy_file(std::filesystem::path(TOVARIN_EXAMPLES) / name, dir / name);
  }
  const std::filesystem::path side = dir / "arm.qvs";
  struct Case {
    const char* script;
    const char* answers;  // the boxes' answers in the summary
    bool saved;
  };
  for (const Case& c :
       {Case{"answer cancel\nclose\npass\nclose\n", "-> 2\n", false},
        Case{"close\n", "-> 7\n", false}, Case{"answer yes\nclose\n", "-> 6\n", true}}) {
    const auto long_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(side, long_ago);
    SessionOptions options;
    options.plugin_path = TOVARIN_PLUGIN_PATH;
    options.scene_path = (dir / "arm.lws").string();
    options.script_path = "-";
    options.headless = true;
    std::istringstream in(std::string("pass\n") + c.script);
    std::ostringstream out, err;
    ASSERT_EQ(RunSession(options, in, out, err), 0) << err.str();
    EXPECT_EQ(std::filesystem::last_write_time(side) != long_ago, c.saved) << c.script;
    const std::string box =
        "  box \"tovarin\": Save the scene " + options.scene_path + " before closing? ";
    EXPECT_NE(out.str().find(box + c.answers), std::string::npos) << out.str();
  }
}

TEST_F(ViewSession, AScreenshotThatCannotBeWrittenEndsTheScriptWithItsLine) {
  std::string err;
  int status = Run("pass\nscreenshot /nonexistent/dir/x.png\nclose\n", &err);
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("script line 2: screenshot /nonexistent/dir/x.png: cannot write "
                     "/nonexistent/dir/x.png"),
            std::string::npos)
      << err;
}

// The demo plays its arm and keeps the world view at frame 24: the perspective grid's black axis
// lines and the gripper mesh shaded in its blue surface colour must both be in the picture.
TEST_F(ViewSession, TheDemoWritesTheWorldViewAtFrame24) {
  SessionOptions options = DemoOptions();
  options.frames = 30;
  options.snapshot_path = File("demo.png");
  std::istringstream in;
  std::ostringstream out, err;
  ASSERT_EQ(RunDemo(options, in, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("frame 24 goes to " + File("demo.png")), std::string::npos);
  Picture p = Load(File("demo.png"));
  ASSERT_GT(p.width, 0);
  int black = 0, blue = 0;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
    int r = p.rgb[i], g = p.rgb[i + 1], b = p.rgb[i + 2];
    black += r < 16 && g < 16 && b < 16;
    blue += b > r + 30 && b > g + 30;
  }
  EXPECT_GT(black, 500) << "the grid's axis lines";
  EXPECT_GT(blue, 50) << "the shaded gripper";
}

// The whole panel: the view window's pixels sit at the window's place in the panel (the world
// area's corner plus 12, 6), around them the panel's own drawing.
TEST_F(ViewSession, APanelScreenshotShowsTheViewWindowAtItsPlace) {
  std::string err;
  ASSERT_EQ(Run("pass\nscreenshot " + File("panel.png") + "\nclose\n", &err), 0) << err;
  Picture panel = Load(File("panel.png"));
  ASSERT_EQ(panel.width, 1280);
  ASSERT_EQ(panel.height, 1024 - 18);
  const int32_t left = 14 + 12, top = 46 + 6;
  EXPECT_NEAR(panel.Grey(left + 600, top + 836), 217, 1) << "the separator bar";
  EXPECT_NEAR(panel.Grey(left + 600, top + 840), 89, 1);
  EXPECT_EQ(panel.Grey(3, 500), 0x5a) << "the panel's background beside the window";
}

// Typing into the Current field moves the frame; text that is no number changes nothing and
// the session goes on; a ghosted button cannot be pressed.
TEST_F(ViewSession, TheTimeLineAndKeyEditControlsTakeInput) {
  std::string err;
  EXPECT_EQ(Run("pass\ntype EditControl#10 12.7\nexpect iCurrent 12\ntype EditControl#10 abc\n"
                "expect iCurrent 12\nchoose Edit Frame\npress Copy\npress Create\nclose\n",
                &err),
            1);
  EXPECT_NE(err.find("line 8: press Create: the button \"Create\" is ghosted"), std::string::npos)
      << err;
  EXPECT_EQ(err.find("line 3"), std::string::npos) << err;
  EXPECT_EQ(err.find("line 5"), std::string::npos) << err;
}

// A row dragged onto another goes under it, keeping its world position; a click on a row makes
// its object active, which keypad - in the world view then deletes. The script stops at its first
// failure, so only the last line may fail.
TEST_F(ViewSession, ListRowsTakeClicksAndDrags) {
  std::string err;
  EXPECT_EQ(Run("pass\n"
                "object a - 1 0 0\n"
                "object b - 5 0 0\n"
                "object c - 9 0 0\n"
                "list-drag 2 4\n"  // rows: Camera, a, b, c
                "expect a xpos -8\n"
                "expect a wx 1\n"
                "list-click 2\n"  // rows: Camera, b, c, a
                "setting iActive_View 3\n"
                "answer yes\n"
                "key kp-\n"
                "expect a wx 1\n"
                "expect c wx 9\n"
                "expect b wx 5\n",
                &err),
            1);
  EXPECT_NE(err.find("line 14: expect b wx 5: no object named \"b\""), std::string::npos) << err;
}

}  // namespace
}  // namespace stage
