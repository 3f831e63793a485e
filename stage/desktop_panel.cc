#include "desktop_panel.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <memory>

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

}  // namespace stage
