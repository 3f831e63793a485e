// Headless panel services: panels and controls are records in memory, the drawing functions
// record every call, and a panel's handle call runs the session script (through `on_handle`).
//
// Panels and controls live as long as the Panels object, also after the plug-in destroyed
// them: the plug-in may still hold a control pointer, and using it must not touch freed memory.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/panel.h"
#include "hostapi/window.h"
#include "options.h"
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
  std::vector<std::string> items;  // choice labels from the description
  std::map<uint32_t, TagValue> tags;

  int32_t Int(uint32_t tag) const;
  bool invisible() const { return (Int(HOST_CTL_FLAGS) & HOST_CTL_FLAG_INVISIBLE) != 0; }
  int32_t LabelWidth() const;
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
  // The control labelled `label` (first match in creation order), or the N-th for "#N".
  Control* FindControl(const Panel& panel, const std::string& target) const;
  void Close(Panel& panel) { panel.closed = true; }
  // Calls the control's event callback (tag 14) with its user data (tag 16), if it has one.
  static void FireEvent(Control& control);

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
  Problems& problems_;
  HostDisplayMetrics metrics_{};
  bool desktop_ = false;
  HostDrawFuncs draw_funcs_{};
  HostPanelServices services_{};
  std::vector<std::unique_ptr<Panel>> panels_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<DrawCall> draw_calls_;
};

}  // namespace stage
