#include "desktop_panel.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/fl_draw.H>
#include <FL/gl.h>
#include <FL/x.H>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "panels.h"

extern char** environ;

namespace stage {
namespace {

// The qualifier bits of the keys held: 1 Shift, 2 Ctrl, 4 Alt.
int32_t Qualifiers() {
  int state = Fl::event_state();
  return ((state & FL_SHIFT) ? 1 : 0) | ((state & FL_CTRL) ? 2 : 0) | ((state & FL_ALT) ? 4 : 0);
}

// The panel's mouse code for the FLTK button of the current event.
int32_t Button() {
  switch (Fl::event_button()) {
    case FL_RIGHT_MOUSE:
      return HOST_MOUSE_RIGHT;
    case FL_MIDDLE_MOUSE:
      return HOST_MOUSE_MIDDLE;
    default:
      return HOST_MOUSE_LEFT;
  }
}

// The button with the qualifier bits held with it.
int32_t MouseCode() {
  return Button() | Qualifiers();
}

// The host's codes for keys that type no character.
constexpr int32_t kHostF1 = 0x1001;
constexpr int32_t kHostLeft = 0x1010;  // then right, up, down
constexpr int32_t kHostDelete = 0x1020;
constexpr int32_t kHostBackSpace = 0x1054;  // the host's other delete code

// The key code the panel's key callbacks receive: the host's code for function, arrow and
// delete keys, else the character the key types (what it typed on the way down: a key-up
// carries no text, so the key's own character stands in).
int32_t KeyCode() {
  const int key = Fl::event_key();
  if (key >= FL_F + 1 && key <= FL_F + 12) return kHostF1 + (key - FL_F - 1);
  switch (key) {
    case FL_Left:
      return kHostLeft;
    case FL_Right:
      return kHostLeft + 1;
    case FL_Up:
      return kHostLeft + 2;
    case FL_Down:
      return kHostLeft + 3;
    case FL_Delete:
      return kHostDelete;
    case FL_BackSpace:
      return kHostBackSpace;
    case FL_Enter:
    case FL_KP_Enter:
      return '\r';
    case FL_Tab:
      return '\t';
    case FL_Escape:
      return 0x1B;
    default:
      break;
  }
  const char* text = Fl::event_text();
  if (text && text[0] && !text[1]) return static_cast<unsigned char>(text[0]);
  return key > 0 && key < 0x7F && Fl::event() == FL_KEYUP ? key : 0;
}

// Mouse and keys that no widget takes go to the panel's own callbacks, in panel coordinates.
// Closing the window from the window manager marks the closing as asked for; the panel decides at
// its next handle call (and reports -1 once closed, as a closed host panel does). A new size
// from the window manager is the panel's new size: the plug-in lays the panel out again for it
// at its draw callback; the widgets stay where they are until then.
class PanelWindow final : public Fl_Double_Window {
 public:
  PanelWindow(Panels& panels, Panel& panel)
      : Fl_Double_Window(panel.Int(HOST_PAN_X), panel.Int(HOST_PAN_Y),
                         std::max(panel.Int(HOST_PAN_W), 1), std::max(panel.Int(HOST_PAN_H), 1)),
        panels_(panels),
        panel_(panel) {
    copy_label(panel.title.c_str());
    callback([](Fl_Widget* w, void*) { static_cast<PanelWindow*>(w)->close_asked = true; });
    color(fl_rgb_color(72, 72, 76));
    resizable(nullptr);
  }
  bool close_asked = false;

  void resize(int x, int y, int w, int h) override {
    bool sized = w != this->w() || h != this->h();
    Fl_Double_Window::resize(x, y, w, h);
    if (!sized || resizing_) return;
    resizing_ = true;
    panels_.Resize(panel_, w, h);
    resizing_ = false;
  }

  void draw() override {
    const PanelCanvas& canvas = panel_.canvas;
    if (canvas.width() > 0 && canvas.height() > 0) {
      fl_draw_image(canvas.rgb().data(), 0, 0, canvas.width(), canvas.height(), 3);
    }
    draw_children();
  }

  int handle(int event) override {
    // Keys that reach the window (no widget of it took them) are the panel's: the group's own
    // arrow-key navigation between widgets must not eat them.
    if (event == FL_KEYDOWN || event == FL_KEYUP) {
      int32_t key = KeyCode();
      if (!key) return Fl_Double_Window::handle(event);
      panels_.PanelKey(panel_, key, event == FL_KEYUP, Qualifiers());
      return 1;
    }
    if (event == FL_FOCUS) return 1;  // the window itself may hold the keyboard
    int taken = Fl_Double_Window::handle(event);
    if (taken && event != FL_PUSH && event != FL_RELEASE) return taken;
    switch (event) {
      case FL_PUSH:
        if (taken) return taken;
        buttons_ = MouseCode();
        panels_.PanelMouse(panel_, buttons_ | HOST_MOUSE_DOWN, Fl::event_x(), Fl::event_y());
        return 1;
      case FL_DRAG:
        panels_.PanelMouseMove(panel_, buttons_ | HOST_MOUSE_DOWN, Fl::event_x(), Fl::event_y());
        return 1;
      case FL_RELEASE:
        if (taken) return taken;
        panels_.PanelMouse(panel_, buttons_, Fl::event_x(), Fl::event_y());
        return 1;
      default:
        return taken;
    }
  }

  Panels& panels() { return panels_; }
  Panel& panel() { return panel_; }

 private:
  Panels& panels_;
  Panel& panel_;
  int32_t buttons_ = HOST_MOUSE_LEFT;
  bool resizing_ = false;
};

// Each widget carries its control; a widget's input goes through the panel services exactly as
// a script's does.
Control& Of(Fl_Widget* w) {
  return *static_cast<Control*>(w->user_data());
}
Panels& PanelsOf(Control& c) {
  return static_cast<PanelWindow*>(c.panel->desktop_window)->panels();
}

class DragButton final : public Fl_Box {
 public:
  DragButton(int x, int y, int w, int h) : Fl_Box(FL_UP_BOX, x, y, w, h, nullptr) {}
  int handle(int event) override {
    Control& c = Of(this);
    std::string error;
    switch (event) {
      case FL_PUSH:
        px_ = Fl::event_x();
        py_ = Fl::event_y();
        moves_ = 0;
        return 1;
      case FL_DRAG:
        PanelsOf(c).Drag(c, Fl::event_x() - px_, Fl::event_y() - py_, moves_++, &error);
        return 1;
      case FL_RELEASE:
        return 1;
      default:
        return Fl_Box::handle(event);
    }
  }

 private:
  int px_ = 0, py_ = 0;
  int32_t moves_ = 0;
};

// Drawn by the plug-in through the drawing functions (the panel's picture shows through);
// a press tells the control where it was.
class Area final : public Fl_Box {
 public:
  Area(int x, int y, int w, int h) : Fl_Box(FL_NO_BOX, x, y, w, h, nullptr) {}
  int handle(int event) override {
    if (event != FL_PUSH) return Fl_Box::handle(event);
    Control& c = Of(this);
    std::string error;
    int32_t mx = Fl::event_x() - x(), my = Fl::event_y() - y();
    if (PanelsOf(c).Press(c, &error)) {
      c.mouse_x = mx;
      c.mouse_y = my;
    }
    return 1;
  }
};

class GlControlWindow final : public Fl_Gl_Window {
 public:
  GlControlWindow(int x, int y, int w, int h) : Fl_Gl_Window(x, y, w, h) {
    mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
  }
  HostControlEventFunc draw_func = nullptr;
  void* draw_data = nullptr;

  void draw() override {
    Control& c = Of(this);
    auto cb = c.tags.find(HOST_CTL_GL_DRAW);
    auto data = c.tags.find(HOST_CTL_USERDATA);
    HostControlEventFunc f = cb != c.tags.end() && cb->second.type == HOST_VALUE_CALLBACK
                                 ? reinterpret_cast<HostControlEventFunc>(cb->second.callback)
                                 : nullptr;
    if (f) f(&c.host, data != c.tags.end() ? data->second.pointer : nullptr);
  }

  // Mouse input reaches the panel's own callbacks in panel coordinates, as on the panel.
  int handle(int event) override {
    Control& c = Of(this);
    Panels& panels = PanelsOf(c);
    int32_t px = Fl::event_x() + x(), py = Fl::event_y() + y();
    switch (event) {
      case FL_PUSH:
        buttons_ = MouseCode();
        panels.PanelMouse(*c.panel, buttons_ | HOST_MOUSE_DOWN, px, py);
        return 1;
      case FL_DRAG:
        panels.PanelMouseMove(*c.panel, buttons_ | HOST_MOUSE_DOWN, px, py);
        return 1;
      case FL_RELEASE:
        panels.PanelMouse(*c.panel, buttons_, px, py);
        return 1;
      default:
        return Fl_Gl_Window::handle(event);
    }
  }

 private:
  int32_t buttons_ = HOST_MOUSE_LEFT;
};

void EditDone(Fl_Widget* w, void*) {
  Control& c = *static_cast<Control*>(w->user_data());
  std::string error;
  PanelsOf(c).Type(c, static_cast<Fl_Input*>(w)->value(), &error);
}

Fl_Widget* MakeWidget(Control& c) {
  int x = c.HotX(), y = c.HotY(), w = std::max(c.HotW(), 1), h = std::max(c.HotH(), 1);
  Fl_Widget* widget = nullptr;
  if (c.kind == "EditControl") {
    auto* input = new Fl_Input(x, y, w, h);
    input->when(FL_WHEN_ENTER_KEY_ALWAYS);
    input->callback(EditDone, &c);
    widget = input;
  } else if (c.kind == "ChoiceControl") {
    auto* group = new Fl_Group(x, y, w, h);
    int bx = x;
    for (size_t i = 0; i < c.items.size(); ++i) {
      int bw =
          static_cast<int>(std::min<size_t>(c.items[i].size(), 1000)) * Panels::kCharWidth + 16;
      auto* b = new Fl_Button(bx, y, bw, h);
      b->copy_label(c.items[i].c_str());
      b->type(FL_RADIO_BUTTON);
      b->user_data(reinterpret_cast<void*>(i));
      b->callback([](Fl_Widget* b, void*) {
        Control& c = Of(b->parent());
        std::string error;
        PanelsOf(c).ChooseIndex(c, static_cast<int32_t>(reinterpret_cast<intptr_t>(b->user_data())),
                                &error);
      });
      bx += bw;
    }
    group->end();
    widget = group;
  } else if (c.kind == "ButtonControl" || c.kind == "BoolButtonControl") {
    Fl_Button* b =
        c.kind == "ButtonControl" ? new Fl_Button(x, y, w, h) : new Fl_Toggle_Button(x, y, w, h);
    b->callback([](Fl_Widget* b, void*) {
      Control& c = Of(b);
      std::string error;
      PanelsOf(c).Press(c, &error);
    });
    widget = b;
  } else if (c.kind == "DragButtonControl") {
    widget = new DragButton(x, y, w, h);
  } else if (c.kind == "PopupControl") {
    auto* menu = new Fl_Menu_Button(x, y, w, h);
    menu->callback([](Fl_Widget* m, void*) {
      Control& c = Of(m);
      std::string error;
      PanelsOf(c).ChooseIndex(c, static_cast<Fl_Menu_Button*>(m)->value(), &error);
    });
    widget = menu;
  } else if (c.kind == "AreaControl") {
    widget = new Area(x, y, w, h);
  } else if (c.kind == "OpenGLControl") {
    widget = new GlControlWindow(x, y, w, h);
  }
  if (widget) {
    widget->user_data(&c);
    widget->hide();  // shown once the plug-in draws it
  }
  return widget;
}

}  // namespace

bool OpenDesktopDisplay(std::string* problem) {
  if (fl_display) return true;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    if (problem) *problem = "DISPLAY is not set";
    return false;
  }
  // fl_open_display() ends the process when it cannot connect: connect first and hand FLTK the
  // connection (closing a probe could make the server reset under the next connection).
  Display* display = XOpenDisplay(name);
  if (!display) {
    if (problem) *problem = std::string("cannot open the display ") + name + " (DISPLAY)";
    return false;
  }
  fl_open_display(display);
  return fl_display != nullptr;
}

void* ShowDesktopWindow(Panels& panels, Panel& panel) {
  auto* window = new PanelWindow(panels, panel);
  window->end();
  panel.desktop_window = window;
  for (Control* c : panel.controls) AttachDesktopWidget(panels, *c);
  window->show();
  Fl::check();
  return window;
}

void ResizeDesktopWindow(void* window, int32_t width, int32_t height) {
  auto* w = static_cast<PanelWindow*>(window);
  w->size(std::max(width, 1), std::max(height, 1));
  w->redraw();
}

void DesktopWindowOrigin(void* window, int32_t* x, int32_t* y) {
  auto* w = static_cast<PanelWindow*>(window);
  *x = w->x_root();
  *y = w->y_root();
}

bool PumpDesktopWindow(void* window, double wait_seconds) {
  if (wait_seconds > 0.0) {
    Fl::wait(wait_seconds);
  } else {
    Fl::check();
  }
  auto* panel = static_cast<PanelWindow*>(window);
  if (!panel) return false;
  bool asked = panel->close_asked;
  panel->close_asked = false;
  return !asked;
}

void DestroyDesktopWindow(void* window) {
  auto* w = static_cast<PanelWindow*>(window);
  for (Control* c : w->panel().controls) c->widget = nullptr;
  delete w;
  Fl::check();
}

void RedrawDesktopPanel(Panel& panel) {
  if (panel.desktop_window) static_cast<PanelWindow*>(panel.desktop_window)->redraw();
}

void AttachDesktopWidget(Panels&, Control& c) {
  auto* window = static_cast<PanelWindow*>(c.panel->desktop_window);
  if (!window || c.widget) return;
  Fl_Widget* widget = MakeWidget(c);
  if (!widget) return;
  window->add(widget);
  c.widget = widget;
  SyncDesktopWidget(c);
}

void SyncDesktopWidget(Control& c) {
  auto* widget = static_cast<Fl_Widget*>(c.widget);
  if (!widget) return;
  c.RefreshItems();
  int x = c.HotX(), y = c.HotY(), w = std::max(c.HotW(), 1), h = std::max(c.HotH(), 1);
  if (widget->x() != x || widget->y() != y || widget->w() != w || widget->h() != h) {
    widget->resize(x, y, w, h);
  }
  if (c.kind == "EditControl") {
    auto* input = static_cast<Fl_Input*>(widget);
    std::string text = c.Text();
    if (text != input->value()) input->value(text.c_str());
  } else if (c.kind == "ChoiceControl") {
    auto* group = static_cast<Fl_Group*>(widget);
    for (int i = 0; i < group->children(); ++i) {
      static_cast<Fl_Button*>(group->child(i))->value(i == c.Int(HOST_CTL_VALUE));
    }
  } else if (c.kind == "ButtonControl" || c.kind == "BoolButtonControl") {
    if (c.label != (widget->label() ? widget->label() : "")) widget->copy_label(c.label.c_str());
    if (c.kind == "BoolButtonControl") {
      static_cast<Fl_Button*>(widget)->value(c.Int(HOST_CTL_VALUE) != 0);
    }
  } else if (c.kind == "PopupControl") {
    auto* menu = static_cast<Fl_Menu_Button*>(widget);
    // Items are added one by one as plain labels: a '/' or '&' in a name is no sub-menu or
    // shortcut.
    menu->clear();
    for (const std::string& item : c.items) {
      int at = menu->add("x", 0, nullptr, nullptr, 0);
      menu->replace(at, item.c_str());  // copied: the text is taken as it is
    }
    int v = c.Int(HOST_CTL_VALUE);
    if (v >= 0 && static_cast<size_t>(v) < c.items.size()) {
      menu->value(v);
      menu->copy_label(c.items[static_cast<size_t>(v)].c_str());
    }
  }
  if (c.ghosted) {
    widget->deactivate();
  } else {
    widget->activate();
  }
  if (c.shown && !c.invisible()) {
    widget->show();
  } else {
    widget->hide();
  }
  widget->redraw();
}

void ReleaseDesktopWidget(Control& c) {
  auto* widget = static_cast<Fl_Widget*>(c.widget);
  if (!widget) return;
  if (widget->parent()) widget->parent()->remove(widget);
  delete widget;
  c.widget = nullptr;
}

bool FocusDesktopWidget(Control& c) {
  auto* widget = static_cast<Fl_Widget*>(c.widget);
  if (!widget || !widget->visible_r()) return false;
  if (Fl_Window* window = widget->window()) window->show();  // raised and focused
  bool focused = widget->take_focus() != 0;
  Fl::check();
  return focused;
}

void DrawDesktopGl(Control& c, HostControlEventFunc draw, void* user_data) {
  auto* window = static_cast<GlControlWindow*>(c.widget);
  if (!window->shown()) {
    window->show();
    Fl::check();
  }
  if (!window->shown()) return;
  window->make_current();
  if (draw) draw(&c.host, user_data);
  window->swap_buffers();
}

bool ReadDesktopGl(Control& c, std::vector<uint8_t>* rgb, int32_t* width, int32_t* height) {
  auto* window = static_cast<GlControlWindow*>(c.widget);
  if (!window->shown()) return false;
  // The frame is drawn again into the back buffer and read from there, before any swap.
  window->make_current();
  window->draw();
  int32_t w = window->pixel_w(), h = window->pixel_h();
  std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  rgb->resize(rows.size());
  size_t stride = static_cast<size_t>(w) * 3;
  for (int32_t y = 0; y < h; ++y) {
    std::copy_n(rows.begin() + static_cast<ptrdiff_t>(h - 1 - y) * stride, stride,
                rgb->begin() + static_cast<ptrdiff_t>(y) * stride);
  }
  *width = w;
  *height = h;
  return true;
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
