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
#include <functional>
#include <thread>

#include "arm_script.h"
#include "xvfb_display.h"
#include "screenshot.h"

// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace stage {
namespace {

class DesktopSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    dir_ = std::filesystem::temp_directory_path() / ("tovarin_desktop_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    display_ = xvfb_.Start();
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
  }
  void TearDown() override {
    if (session_ > 0) {
      kill(session_, SIGKILL);
      waitpid(session_, nullptr, 0);
    }
    if (x_) XCloseDisplay(x_);
    xvfb_.Stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Runs the stand-in on the display; its exit status.
  int Run(const std::string& script, const std::string& verb = "session") {
    std::string script_path = (dir_ / "script.txt").string();
    std::ofstream(script_path) << script;
    // The X libraries keep blocks for the life of the process: leak checks are for our code,
    // which the headless tests cover.
    std::string command = "DISPLAY=" + display_ + " ASAN_OPTIONS=detect_leaks=0 " +
                          TOVARIN_STAGE_BINARY + " " + verb + " --script " + script_path + " > " +
                          (dir_ / "out.txt").string() + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string File(const char* name) const { return (dir_ / name).string(); }
  std::string Output() const {
    std::ifstream out(File("out.txt"));
    return std::string((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  }

  // Starts the stand-in on the display with these arguments, as a person would at a terminal;
  // the test then acts on its windows as a window manager and a user would.
  void Start(const std::string& arguments) {
    std::string command = "DISPLAY=" + display_ + " ASAN_OPTIONS=detect_leaks=0 exec " +
                          TOVARIN_STAGE_BINARY + " " + arguments + " > " + File("out.txt") +
                          " 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(
        posix_spawn(&session_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    x_ = XOpenDisplay(display_.c_str());
    ASSERT_NE(x_, nullptr);
    // A window may go between finding it and asking about it: that is no failure of the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  bool Running() { return session_ > 0 && waitpid(session_, nullptr, WNOHANG) == 0; }
  // The session's exit status once it ends (-1 when it does not within a minute).
  int Ended() {
    for (int i = 0; i < 600; ++i) {
      int status = 0;
      if (waitpid(session_, &status, WNOHANG) == session_) {
        session_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }

  // Polls (for up to a minute) until `found` gives a window.
  Window Await(const std::function<Window()>& found) {
    for (int i = 0; i < 600; ++i) {
      if (Window w = found()) return w;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
  }
  std::vector<Window> Children(Window parent) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int n = 0;
    std::vector<Window> list;
    if (XQueryTree(x_, parent, &root, &up, &children, &n)) list.assign(children, children + n);
    if (children) XFree(children);
    return list;
  }
  bool Viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(x_, w, &a) && a.map_state == IsViewable;
  }
  std::string Name(Window w) {
    char* name = nullptr;
    std::string text;
    if (XFetchName(x_, w, &name) && name) text = name;
    if (name) XFree(name);
    return text;
  }
  // The shown top-level window named `name`, or any shown one but `other` when `name` is empty.
  Window TopLevel(const std::string& name, Window other = 0) {
    for (Window w : Children(DefaultRootWindow(x_))) {
      if (w != other && Viewable(w) && !Name(w).empty() && (name.empty() || Name(w) == name)) {
        return w;
      }
    }
    return 0;
  }
  XRectangle Geometry(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(x_, w, &a);
    return {static_cast<short>(a.x), static_cast<short>(a.y), static_cast<unsigned short>(a.width),
            static_cast<unsigned short>(a.height)};
  }
  // The view window: the shown child of the panel that starts furthest right (the item list's
  // windows lie left of it).
  Window ViewWindowOf(Window panel) {
    Window found = 0;
    for (Window w : Children(panel)) {
      if (Viewable(w) && (!found || Geometry(w).x > Geometry(found).x)) found = w;
    }
    return found;
  }
  // What a window manager sends when the user clicks a window's close box.
  void CloseBox(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, w, False, NoEventMask, &e);
    XFlush(x_);
  }
  static Window NoWindow() { return 0; }
  int Xdotool(const std::string& arguments) {
    return std::system(("DISPLAY=" + display_ + " xdotool " + arguments).c_str());
  }

  std::filesystem::path dir_;
  std::string display_;
  XvfbDisplay xvfb_;
  pid_t session_ = 0;
  Display* x_ = nullptr;
};

constexpr const char* kPanelTitle = "tovarin 1.5";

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

// `scene open` on a desktop: the workspace stays open for its user; a new size from the window
// manager lays the panel out again and takes the view window with it; a message box is a real
// dialog above the panel; the close box asks whether to save the scene and saves it on Yes.
TEST_F(DesktopSession, AnOpenedSceneIsUsedUntilItsWindowIsClosed) {
  std::filesystem::create_directories(dir_ / "scene");
  for (const char* name : {"arm.lws", "arm.qvs"}) {
    std::filesystem::copy_file(std::filesystem::path(TOVARIN_EXAMPLES) / name,
                               dir_ / "scene" / name);
    std::filesystem::last_write_time(
        dir_ / "scene" / name,
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
  const auto before = std::filesystem::last_write_time(dir_ / "scene" / "arm.qvs");
  Start("scene open " + (dir_ / "scene" / "arm.lws").string());
  Window panel = Await([&] { return TopLevel(kPanelTitle); });
  ASSERT_NE(panel, 0u) << Output();
  Window view = Await([&] {
    Window w = ViewWindowOf(panel);
    return w && Geometry(w).x > 100 ? w : NoWindow();
  });
  ASSERT_NE(view, 0u) << Output();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(Running()) << "the workspace closed by itself: " << Output();

  // The window manager gives the panel a new size: the view window keeps its place at the
  // item list's right and follows the panel's right and bottom edges.
  XRectangle p0 = Geometry(panel), v0 = Geometry(view);
  ASSERT_EQ(Xdotool("windowsize " + std::to_string(panel) + " 1100 800"), 0);
  Await([&] { return Geometry(view).width != v0.width ? view : NoWindow(); });
  XRectangle v1 = Geometry(view);
  EXPECT_EQ(v1.x, v0.x);
  EXPECT_EQ(v1.y, v0.y);
  EXPECT_EQ(v1.width, v0.width + 1100 - p0.width);
  EXPECT_EQ(v1.height, v0.height + 800 - p0.height);

  // The About row at the panel's top right answers with a message box: a real dialog, kept
  // above the panel, that takes the press on its button.
  ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(panel) + " 1050 10 click 1"), 0);
  Window about = Await([&] { return TopLevel("", panel); });
  ASSERT_NE(about, 0u) << Output();
  Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(x_, about, &owner));
  EXPECT_EQ(owner, panel);
  ASSERT_EQ(Xdotool("windowfocus --sync " + std::to_string(about) + " key Return"), 0);
  ASSERT_NE(Await([&] { return Viewable(about) ? NoWindow() : panel; }), 0u);

  // The close box: asked whether to save (Cancel keeps the workspace open; Yes saves the
  // scene and ends the session).
  CloseBox(panel);
  Window ask = Await([&] { return TopLevel("", panel); });
  ASSERT_NE(ask, 0u) << Output();
  ASSERT_EQ(Xdotool("windowfocus --sync " + std::to_string(ask) + " key Escape"), 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(Running()) << Output();
  CloseBox(panel);
  ask = Await([&] { return TopLevel("", panel); });
  ASSERT_NE(ask, 0u) << Output();
  ASSERT_EQ(Xdotool("windowfocus --sync " + std::to_string(ask) + " key Return"), 0);
  EXPECT_EQ(Ended(), 0) << Output();
  const std::string text = Output();
  EXPECT_NE(text.find("the tovarin developers. -> 1\n"), std::string::npos) << text;
  const std::string asked =
      "Save the scene " + (dir_ / "scene" / "arm.lws").string() + " before closing? -> ";
  EXPECT_NE(text.find(asked + "2\n  box \"tovarin\": " + asked + "6\n"), std::string::npos) << text;
  EXPECT_GT(std::filesystem::last_write_time(dir_ / "scene" / "arm.qvs"), before)
      << "the scene was not saved";
}

// The keyboard goes to the pane the user last pressed in: after a press on the panel (its item
// list) the panel's key callbacks get the keys, arrows and Delete as the host's codes; after a
// press in the view window, the view window's.
TEST_F(DesktopSession, KeysReachThePanePressedLast) {
  int status =
      Run("pass\npass\nselect hand\npass\nlist-click 1\nkey right\npass\nexpect iCurrent 1\n"
          "click 300 300\nkey right\npass\nexpect iCurrent 2\n"
          "list-click 1\nkey left\npass\nexpect iCurrent 1\nkey delete\npass\nanswer no\nclose\n",
          "scene open " TOVARIN_EXAMPLES "/arm.lws");
  std::string text = Output();
  ASSERT_EQ(status, 0) << text;
  // The list's first row, the camera, is active: Delete on the panel refuses to delete it.
  EXPECT_NE(text.find("  error: You can't delete the active camera."), std::string::npos) << text;
}

}  // namespace
}  // namespace stage
