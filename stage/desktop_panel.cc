#include "desktop_panel.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>

extern char** environ;

namespace stage {
namespace {

// Closing the window from the window manager marks it closed; the panel reports -1 at its next
// handle call, as a closed host panel does.
class PanelWindow final : public Fl_Double_Window {
 public:
  PanelWindow(int x, int y, int w, int h, const char* title) : Fl_Double_Window(x, y, w, h) {
    copy_label(title);
    callback([](Fl_Widget* w, void*) { static_cast<PanelWindow*>(w)->closed = true; });
    color(fl_rgb_color(72, 72, 76));
  }
  bool closed = false;
};

}  // namespace

bool OpenDesktopDisplay() {
  if (fl_display) return true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  // fl_open_display() ends the process when it cannot connect: connect first and hand FLTK the
  // connection (closing a probe could make the server reset under the next connection).
  Display* display = XOpenDisplay(name);
  if (!display) return false;
  fl_open_display(display);
  return fl_display != nullptr;
}

void* ShowDesktopWindow(const std::string& title, int32_t x, int32_t y, int32_t width,
                        int32_t height) {
  auto* window =
      new PanelWindow(x, y, width > 0 ? width : 1, height > 0 ? height : 1, title.c_str());
  window->end();
  window->show();
  Fl::check();
  return window;
}

bool PumpDesktopWindow(void* window) {
  Fl::check();
  auto* panel = static_cast<PanelWindow*>(window);
  return panel && !panel->closed;
}

void DestroyDesktopWindow(void* window) {
  delete static_cast<PanelWindow*>(window);
  Fl::check();
}

bool DesktopInput(const std::vector<std::string>& arguments, std::string* error) {
  std::vector<char*> argv;
  std::string program = "xdotool";
  argv.push_back(program.data());
  std::vector<std::string> copy = arguments;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) {
    *error =
        "xdotool cannot be run: install it (Debian package xdotool) to drive a desktop session";
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "xdotool failed to send the input to the display";
    return false;
  }
  // Everything xdotool sent is on the server by now; one round trip brings its events to us.
  if (fl_display) XSync(fl_display, False);
  Fl::check();
  return true;
}

std::string DesktopKeyName(int32_t key) {
  if ((key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key - 'A' + 'a'));
  if (key >= '0' && key <= '9') return std::string(1, static_cast<char>(key));
  if (key >= 0x70 && key <= 0x7B) return "F" + std::to_string(key - 0x6F);
  switch (key) {
    case 0x08:
      return "BackSpace";
    case 0x09:
      return "Tab";
    case 0x0D:
      return "Return";
    case 0x10:
      return "Shift_L";
    case 0x11:
      return "Control_L";
    case 0x12:
      return "Alt_L";
    case 0x1B:
      return "Escape";
    case 0x20:
      return "space";
    case 0x21:
      return "Prior";
    case 0x22:
      return "Next";
    case 0x23:
      return "End";
    case 0x24:
      return "Home";
    case 0x25:
      return "Left";
    case 0x26:
      return "Up";
    case 0x27:
      return "Right";
    case 0x28:
      return "Down";
    case 0x2D:
      return "Insert";
    case 0x2E:
      return "Delete";
    default:
      return {};
  }
}

}  // namespace stage
