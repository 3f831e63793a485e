// Headless panel services: panels and controls are records in memory, the drawing functions
// record every call, and a panel's handle call runs the session script (through `on_handle`).
//
// Panels and controls live as long as the Panels object, also after the plug-in destroyed
// them: the plug-in may still hold a control pointer, and using it must not touch freed memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gl_control.h"
#include "hostapi/panel.h"
#include "hostapi/window.h"
#include "options.h"
#include "panel_canvas.h"
#include "problems.h"

namespace stage {

// A value stored under a tag, as the plug-in set it.
struct TagValue {
  int32_t type = HOST_VALUE_NULL;
  int32_t int_value = 0;
  double float_value = 0.0;
  std::string text;
  void* pointer = nullptr;
  HostCallback callback = nullptr;
};

// Copies a value the plug-in passes in; text is read up to its NUL or `text_size` bytes.
TagValue StoreValue(const HostValue& value);
// Answers a get: converts between int and float, formats numbers as text, always
// NUL-terminates text within the caller's buffer. A value that cannot be given in the type the
// caller asked for is answered with type HOST_VALUE_NULL.
void FetchValue(const TagValue& stored, HostValue* value);

struct Panel;

struct Control {
  HostControl host{};  // what the plug-in holds; host.priv points back here
  Panel* panel = nullptr;
  int index = 0;  // 1-based, in creation order within the panel
  std::string kind;
  std::string label;
  int32_t desc_type = 0;
  int32_t desc_width = 0;  // as the description gave them
  int32_t desc_height = 0;
  std::vector<std::string> items;           // choice labels as last read from `live_items`
  const char* const* live_items = nullptr;  // the plug-in's labels (description or tag 18)
  std::map<uint32_t, TagValue> tags;
  bool shown = false;    // drawn since it was last erased
  bool ghosted = false;  // last drawn ghosted: takes no input
  int32_t mouse_x = 0;   // the last press, relative to the hot area
  int32_t mouse_y = 0;
  int32_t drag[3] = {0, 0, 0};    // a drag button's value: offset from the press, moves since
  std::unique_ptr<GlSurface> gl;  // "OpenGLControl": its context, made at its first draw
  void* widget = nullptr;         // desktop: the FLTK widget while the panel's window is open

  int32_t Int(uint32_t tag) const;
  // Reads the labels again from the plug-in's list (bounded in count and length).
  void RefreshItems();
  std::string Text() const;  // the value as text
  bool invisible() const { return (Int(HOST_CTL_FLAGS) & HOST_CTL_FLAG_INVISIBLE) != 0; }
  // Buttons show their label on their face; other controls left of their hot area.
  bool label_inside() const;
  int32_t LabelWidth() const;
  // The hot area in panel coordinates.
  int32_t HotX() const { return Int(HOST_CTL_X) + LabelWidth(); }
  int32_t HotY() const { return Int(HOST_CTL_Y); }
  int32_t HotW() const { return std::max(0, Int(HOST_CTL_W) - LabelWidth()); }
  int32_t HotH() const { return Int(HOST_CTL_H); }
  // Input reaches it: shown, not ghosted, not invisible.
  bool takes_input() const { return shown && !ghosted && !invisible(); }
};

struct Panel {
  int serial = 0;  // 1-based, in creation order
  std::string title;
  bool open = false;
  bool closed = false;
  bool destroyed = false;
  int32_t open_flags = 0;
  std::map<uint32_t, TagValue> tags;
  std::vector<Control*> controls;
  // The panel's native window as the plug-in receives it (tag HOST_PAN_WINDOW); its `child` is
  // the plug-in's view window while that exists.
  HostNativeWindow native{};
  void* desktop_window = nullptr;  // the FLTK window while the panel is open on a desktop
  PanelCanvas canvas;              // what the drawing functions drew, the panel's size

  int32_t Int(uint32_t tag) const;
  bool live() const { return open && !closed && !destroyed; }
};

// One call of a drawing function (or of a panel's or control's draw), in call order.
struct DrawCall {
  std::string kind;  // "line", "box", "rgbBox", "text", "textWidth", "textHeight",
                     // "dispMetrics", "panel", "control"
  int panel = 0;     // panel serial; 0 when the panel was unknown or not given
  std::vector<int32_t> args;
  std::string text;  // the text written or measured; the label for "control"

  std::string Format() const;  // "box 1 4098 4 28 100 20"
};

class Panels {
 public:
  // Text metrics of the stand-in's panel font.
  static constexpr int32_t kCharWidth = 8;
  static constexpr int32_t kTextHeight = 16;

  Panels(const StageOptions& options, Problems& problems);
  Panels(const Panels&) = delete;
  Panels& operator=(const Panels&) = delete;

  HostPanelServices* services() { return &services_; }
  HostDrawFuncs* draw_funcs() { return &draw_funcs_; }
  const HostDisplayMetrics& metrics() const { return metrics_; }
  // Desktop: open panels show as windows and hand their FLTK window to the plug-in.
  bool desktop() const { return desktop_; }

  // Called by every handle call on a live panel; returns what handle returns (0 or -1).
  std::function<int32_t(Panel&)> on_handle;

  // Null for anything that is not one of our panels.
  Panel* Find(HostPanelID id) const;
  // The control labelled `label` (first match in creation order), the N-th for "#N", the N-th
  // of a kind for "KIND#N" ("EditControl#3"), or the control right of where the panel last
  // wrote that text.
  Control* FindControl(const Panel& panel, const std::string& target) const;
  void Close(Panel& panel) { panel.closed = true; }
  // The user closes the panel (its window's close box, a script's close): `on_close_request`
  // may call it off by answering false.
  void RequestClose(Panel& panel) {
    if (!on_close_request || on_close_request(panel)) Close(panel);
  }
  std::function<bool(Panel&)> on_close_request;
  // How long a desktop panel's handle call waits for the window system's next event when none
  // is pending: 0 while something runs (a script, playback), a little while a person idles.
  double idle_wait_seconds = 0.0;
  // Calls the control's event callback (tag 14) with its user data (tag 16), if it has one.
  static void FireEvent(Control& control);

  // Input as a user gives it. Each returns false with `*error` when the control cannot take it
  // (unknown item, ghosted, hidden, not of a kind that takes it).
  bool Type(Control& control, const std::string& text, std::string* error);  // edit field
  bool Press(Control& control, std::string* error);  // button, bool button (toggles), area
  // Choice, pop-up: the item by its text, or "#N" for the N-th.
  bool Choose(Control& control, const std::string& item, std::string* error);
  bool ChooseIndex(Control& control, int32_t index, std::string* error);  // 0-based
  // A drag of a drag button: (dx, dy) from where it was pressed, `moves` since the press.
  bool Drag(Control& control, int32_t dx, int32_t dy, int32_t moves, std::string* error);
  // The panel's own callbacks (tags 15, 16, 13, 21), in panel coordinates.
  void PanelMouse(Panel& panel, int32_t code, int32_t x, int32_t y);
  void PanelMouseMove(Panel& panel, int32_t code, int32_t x, int32_t y);
  // `qualifiers`: bits 1 Shift, 2 Ctrl, 4 Alt held with the key; the panel reads them as tag 22.
  void PanelKey(Panel& panel, int32_t key, bool up, int32_t qualifiers = 0);
  // The panel takes a new size (the user resized its window): W and H follow and the panel's
  // draw callback redraws it.
  void Resize(Panel& panel, int32_t width, int32_t height);
  // Draws an "OpenGLControl" with its GL context (what its draw mode 1 and 3 do).
  void DrawGl(Control& control);
  // The control's look in the panel's picture (what the desktop's widget shows on screen).
  void Paint(Control& control);
  // The whole panel as a user sees it: the picture of its drawing, every shown GL control and
  // the view window at their places. False with `*error` when the panel has no size.
  bool Compose(Panel& panel, std::vector<uint8_t>* rgb, int32_t* width, int32_t* height,
               std::string* error);
  const PanelFont& font();

  const std::vector<std::unique_ptr<Panel>>& panels() const { return panels_; }
  const std::vector<DrawCall>& draw_calls() const { return draw_calls_; }
  void Record(DrawCall call) { draw_calls_.push_back(std::move(call)); }
  Problems& problems() { return problems_; }

  // The services' operations, reached from the C entry points.
  HostPanelID Create(const char* title);
  void Destroy(HostPanelID id);
  int32_t Open(HostPanelID id, int32_t flags);
  int32_t Handle(HostPanelID id, int32_t flags);
  void Draw(HostPanelID id, int32_t mode);
  void CloseById(HostPanelID id);
  void Get(HostPanelID id, uint32_t tag, HostValue* value);
  void Set(HostPanelID id, uint32_t tag, const HostValue* value);
  HostControl* AddControl(HostPanelID id, const char* kind, const HostControlDesc* desc,
                          const char* label);
  int Serial(HostPanelID id) const;

 private:
  void NativeWindow(Panel& panel, HostValue* value);
  void Sized(Panel& panel);  // the canvas and the desktop window follow W and H
  Control* ByDrawnLabel(const Panel& panel, const std::string& text) const;
  Problems& problems_;
  std::set<std::string> refused_;
  std::map<std::string, int> added_by_kind_;
  std::unique_ptr<PanelFont> font_;
  HostDisplayMetrics metrics_{};
  bool desktop_ = false;
  HostDrawFuncs draw_funcs_{};
  HostPanelServices services_{};
  std::vector<std::unique_ptr<Panel>> panels_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<DrawCall> draw_calls_;
};

}  // namespace stage
