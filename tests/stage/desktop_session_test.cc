// The desktop backend end to end: `tovarin session` on a display of its own (Xvfb) shows the
// panel with the live view window, and a script drives and photographs it. Skipped where Xvfb
// is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "arm_script.h"
#include "screenshot.h"

extern char** environ;

namespace stage {
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

class DesktopSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kXvfb)) GTEST_SKIP() << "Xvfb is not installed";
    dir_ = std::filesystem::temp_directory_path() / ("tovarin_desktop_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    // Xvfb picks a free display and writes its number to our pipe once it accepts clients.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end is closed first: it may be fd 3 itself.
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    const char* argv[] = {kXvfb,          "-displayfd", "3",   "-screen", "0",
                          "1400x1100x24", "-nolisten",  "tcp", nullptr};
    int spawned = posix_spawn(&xvfb_, kXvfb, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    ASSERT_EQ(spawned, 0);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
  }
  void TearDown() override {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Runs the stand-in on the display; its exit status.
  int Run(const std::string& script) {
    std::string script_path = (dir_ / "script.txt").string();
    std::ofstream(script_path) << script;
    // The X libraries keep blocks for the life of the process: leak checks are for our code,
    // which the headless tests cover.
    std::string command = "DISPLAY=" + display_ + " ASAN_OPTIONS=detect_leaks=0 " +
                          TOVARIN_STAGE_BINARY + " session --script " + script_path + " > " +
                          (dir_ / "out.txt").string() + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string File(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  std::string display_;
  pid_t xvfb_ = 0;
};

TEST_F(DesktopSession, ThePanelShowsTheLiveViewWindow) {
  int status =
      Run("pass\npass\nscreenshot " + File("before.png") +
          " view\nkey shift down\nkey a\nkey shift up\ndrag 100 838 100 638\npass\nscreenshot " +
          File("after.png") + " view\nclose\n");
  std::ifstream out(File("out.txt"));
  std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << text;
  for (auto [name, row] : {std::pair{"before.png", 836}, std::pair{"after.png", 636}}) {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::string error;
    ASSERT_TRUE(ReadPng(File(name), &width, &height, &rgb, &error)) << error;
    ASSERT_EQ(width, 996);  // beside the 240-pixel item list
    ASSERT_EQ(height, 870);
    EXPECT_NEAR(rgb[(static_cast<size_t>(row) * width + 600) * 3], 217, 1) << name;
  }
}

// The arm session through real X events: the same positions as headless.
TEST_F(DesktopSession, TheArmSessionGivesTheHeadlessPositions) {
  int status = Run(ArmScript());
  std::ifstream out(File("out.txt"));
  std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << text;
}

// Typing into the Current field through real X events (a click into it, the text, Enter) moves
// the frame; the panel shows its controls as FLTK widgets.
TEST_F(DesktopSession, TypingIntoCurrentMovesTheFrame) {
  int status = Run("pass\npass\ntype EditControl#10 17\npass\nexpect iCurrent 17\nscreenshot " +
                   File("panel.png") + "\nclose\n");
  std::ifstream out(File("out.txt"));
  std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << text;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::string error;
  ASSERT_TRUE(ReadPng(File("panel.png"), &width, &height, &rgb, &error)) << error;
  EXPECT_EQ(width, 1280);
}

}  // namespace
}  // namespace stage
