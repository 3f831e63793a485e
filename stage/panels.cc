#include "panels.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "current.h"
#include "desktop_panel.h"
#include "stage.h"

namespace stage {
namespace {

constexpr const char* kKnownKinds[] = {
    "ChoiceControl", "DragButtonControl", "EditControl", "BoolButtonControl",
    "ButtonControl", "PopupControl",      "AreaControl", "OpenGLControl",
};

// A control without a width in its description gets this much active area.
constexpr int32_t kDefaultActiveWidth = 100;
constexpr int32_t kDefaultHeight = 20;

int32_t ToInt(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void CopyText(const std::string& text, HostValue* value) {
  if (!value->text || value->text_size <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(value->text_size) - 1);
  std::memcpy(value->text, text.data(), n);
  value->text[n] = '\0';
}

TagValue IntValue(int32_t v) {
  TagValue t;
  t.type = HOST_VALUE_INT;
  t.int_value = v;
  return t;
}

Panels* Current() {
  Stage* stage = CurrentStage();
  return stage ? &stage->panels() : nullptr;
}

// The C entry points of the services and the drawing functions.
HostPanelID CCreate(const char* title, HostPanelServices*) {
  Panels* p = Current();
  return p ? p->Create(title) : nullptr;
}
void CDestroy(HostPanelID id) {
  if (Panels* p = Current()) p->Destroy(id);
}
int32_t COpen(HostPanelID id, int32_t flags) {
  Panels* p = Current();
  return p ? p->Open(id, flags) : 0;
}
int32_t CHandle(HostPanelID id, int32_t flags) {
  Panels* p = Current();
  return p ? p->Handle(id, flags) : -1;
}
void CDraw(HostPanelID id, int32_t mode) {
  if (Panels* p = Current()) p->Draw(id, mode);
}
void CClose(HostPanelID id) {
  if (Panels* p = Current()) p->CloseById(id);
}
void CGet(HostPanelID id, uint32_t tag, HostValue* value) {
  if (Panels* p = Current()) p->Get(id, tag, value);
}
void CSet(HostPanelID id, uint32_t tag, HostValue* value) {
  if (Panels* p = Current()) p->Set(id, tag, value);
}
HostControl* CAddControl(HostPanelID id, const char* kind, HostControlDesc* desc,
                         const char* label) {
  Panels* p = Current();
  return p ? p->AddControl(id, kind, desc, label) : nullptr;
}

void RecordDraw(const char* kind, HostPanelID id, std::vector<int32_t> args,
                const char* text = nullptr) {
  Panels* p = Current();
  if (!p) return;
  p->Record({kind, p->Serial(id), std::move(args), text ? text : ""});
}
void CDrawLine(HostPanelID id, int32_t color, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  RecordDraw("line", id, {color, x1, y1, x2, y2});
}
void CDrawBox(HostPanelID id, int32_t color, int32_t x, int32_t y, int32_t w, int32_t h) {
  RecordDraw("box", id, {color, x, y, w, h});
}
void CDrawRGBBox(HostPanelID id, int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t w,
                 int32_t h) {
  RecordDraw("rgbBox", id, {r, g, b, x, y, w, h});
}
void CWriteText(HostPanelID id, const char* text, int32_t color, int32_t x, int32_t y) {
  RecordDraw("text", id, {color, x, y}, text);
}
int32_t CTextWidth(HostPanelID id, const char* text) {
  RecordDraw("textWidth", id, {}, text);
  size_t n = text ? std::strlen(text) : 0;
  return n > static_cast<size_t>(INT32_MAX / Panels::kCharWidth)
             ? INT32_MAX
             : static_cast<int32_t>(n) * Panels::kCharWidth;
}
int32_t CTextHeight(HostPanelID id, const char* text) {
  RecordDraw("textHeight", id, {}, text);
  return Panels::kTextHeight;
}
const HostDisplayMetrics* CDispMetrics() {
  Panels* p = Current();
  if (!p) return nullptr;
  p->Record({"dispMetrics", 0, {}, ""});
  return &p->metrics();
}

// The control functions carry their record in `priv`.
Control* FromHost(HostControl* c) {
  return c ? static_cast<Control*>(c->priv) : nullptr;
}

void CControlDraw(HostControl* host, int32_t mode) {
  Control* c = FromHost(host);
  Panels* p = Current();
  if (!c || !p) return;
  p->Record({"control", c->panel->serial, {c->index, mode}, c->label});
}

void CControlGet(HostControl* host, uint32_t tag, HostValue* value) {
  Control* c = FromHost(host);
  if (!c || !value) return;
  if (c->panel->destroyed) {
    value->type = HOST_VALUE_NULL;
    return;
  }
  switch (tag) {
    case HOST_CTL_ACTIVE_W:
      FetchValue(IntValue(std::max(0, c->Int(HOST_CTL_W) - c->LabelWidth())), value);
      return;
    case HOST_CTL_LABEL: {
      TagValue t;
      t.type = HOST_VALUE_STRING;
      t.text = c->label;
      FetchValue(t, value);
      return;
    }
    default: {
      auto it = c->tags.find(tag);
      FetchValue(it != c->tags.end() ? it->second : TagValue{}, value);
    }
  }
}

void CControlSet(HostControl* host, uint32_t tag, HostValue* value) {
  Control* c = FromHost(host);
  Panels* p = Current();
  if (!c || !value || !p) return;
  if (c->panel->destroyed) {
    p->problems().Add("control \"" + c->label + "\" set after its panel was destroyed");
    return;
  }
  switch (tag) {
    case HOST_CTL_ACTIVE_W:
      p->problems().Add("control \"" + c->label + "\": the active width (tag 7) is read only");
      return;
    case HOST_CTL_LABEL:
      c->label = StoreValue(*value).text;
      return;
    default:
      c->tags[tag] = StoreValue(*value);
  }
}

}  // namespace

TagValue StoreValue(const HostValue& value) {
  TagValue t;
  t.type = value.type;
  switch (value.type) {
    case HOST_VALUE_INT:
      t.int_value = value.int_value;
      break;
    case HOST_VALUE_FLOAT:
      t.float_value = value.float_value;
      break;
    case HOST_VALUE_STRING:
      if (value.text) {
        size_t n = value.text_size > 0 ? strnlen(value.text, static_cast<size_t>(value.text_size))
                                       : std::strlen(value.text);
        t.text.assign(value.text, n);
      }
      break;
    case HOST_VALUE_POINTER:
      t.pointer = value.pointer;
      break;
    case HOST_VALUE_CALLBACK:
      t.callback = value.callback;
      break;
    default:
      t.type = HOST_VALUE_NULL;
  }
  return t;
}

void FetchValue(const TagValue& stored, HostValue* value) {
  if (!value) return;
  int32_t wanted = value->type == HOST_VALUE_NULL ? stored.type : value->type;
  bool numeric = stored.type == HOST_VALUE_INT || stored.type == HOST_VALUE_FLOAT;
  double number = stored.type == HOST_VALUE_INT ? stored.int_value : stored.float_value;
  value->type = wanted;
  switch (wanted) {
    case HOST_VALUE_INT:
      if (!numeric) break;
      value->int_value = stored.type == HOST_VALUE_INT ? stored.int_value : ToInt(number);
      return;
    case HOST_VALUE_FLOAT:
      if (!numeric) break;
      value->float_value = number;
      return;
    case HOST_VALUE_STRING:
      if (stored.type == HOST_VALUE_STRING) {
        CopyText(stored.text, value);
        return;
      }
      if (numeric) {
        char text[64];
        if (stored.type == HOST_VALUE_INT) {
          std::snprintf(text, sizeof text, "%" PRId32, stored.int_value);
        } else {
          std::snprintf(text, sizeof text, "%g", stored.float_value);
        }
        CopyText(text, value);
        return;
      }
      break;
    case HOST_VALUE_POINTER:
      if (stored.type != HOST_VALUE_POINTER) break;
      value->pointer = stored.pointer;
      return;
    case HOST_VALUE_CALLBACK:
      if (stored.type != HOST_VALUE_CALLBACK) break;
      value->callback = stored.callback;
      return;
    default:
      break;
  }
  value->type = HOST_VALUE_NULL;
}

int32_t Control::Int(uint32_t tag) const {
  auto it = tags.find(tag);
  if (it == tags.end()) return 0;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  FetchValue(it->second, &v);
  return v.type == HOST_VALUE_INT ? v.int_value : 0;
}

int32_t Control::LabelWidth() const {
  if (label.empty()) return 0;
  return static_cast<int32_t>(std::min<size_t>(label.size(), 1000)) * Panels::kCharWidth +
         Panels::kCharWidth;
}

std::string DrawCall::Format() const {
  std::ostringstream s;
  s << kind << ' ' << panel;
  for (int32_t a : args) s << ' ' << a;
  if (!text.empty()) s << " \"" << text << '"';
  return s.str();
}

int32_t Panel::Int(uint32_t tag) const {
  auto it = tags.find(tag);
  return it != tags.end() && it->second.type == HOST_VALUE_INT ? it->second.int_value : 0;
}

Panels::Panels(const StageOptions& options, Problems& problems)
    : problems_(problems), desktop_(options.desktop) {
  metrics_.width = options.display_width;
  metrics_.height = options.display_height;
  metrics_.text_height = kTextHeight;

  draw_funcs_.drawLine = CDrawLine;
  draw_funcs_.drawBox = CDrawBox;
  draw_funcs_.drawRGBBox = CDrawRGBBox;
  draw_funcs_.writeText = CWriteText;
  draw_funcs_.textWidth = CTextWidth;
  draw_funcs_.textHeight = CTextHeight;
  draw_funcs_.dispMetrics = CDispMetrics;

  services_.version = 1;
  services_.drawFuncs = &draw_funcs_;
  services_.create = CCreate;
  services_.destroy = CDestroy;
  services_.open = COpen;
  services_.handle = CHandle;
  services_.draw = CDraw;
  services_.close = CClose;
  services_.get = CGet;
  services_.set = CSet;
  services_.addControl = CAddControl;
}

Panel* Panels::Find(HostPanelID id) const {
  if (!id) return nullptr;
  for (const auto& p : panels_) {
    if (p.get() == id) return p.get();
  }
  return nullptr;
}

int Panels::Serial(HostPanelID id) const {
  Panel* p = Find(id);
  return p ? p->serial : 0;
}

Control* Panels::FindControl(const Panel& panel, const std::string& target) const {
  if (target.size() > 1 && target[0] == '#') {
    char* end = nullptr;
    long n = std::strtol(target.c_str() + 1, &end, 10);
    if (*end == '\0' && n >= 1 && static_cast<size_t>(n) <= panel.controls.size()) {
      return panel.controls[static_cast<size_t>(n) - 1];
    }
    return nullptr;
  }
  for (Control* c : panel.controls) {
    if (c->label == target) return c;
  }
  return nullptr;
}

void Panels::FireEvent(Control& control) {
  auto it = control.tags.find(HOST_CTL_EVENT);
  if (it == control.tags.end() || it->second.type != HOST_VALUE_CALLBACK || !it->second.callback) {
    return;
  }
  auto data = control.tags.find(HOST_CTL_USERDATA);
  void* user_data = data != control.tags.end() && data->second.type == HOST_VALUE_POINTER
                        ? data->second.pointer
                        : nullptr;
  reinterpret_cast<HostControlEventFunc>(it->second.callback)(&control.host, user_data);
}

HostPanelID Panels::Create(const char* title) {
  auto panel = std::make_unique<Panel>();
  panel->serial = static_cast<int>(panels_.size()) + 1;
  panel->title = title ? title : "";
  panel->tags[HOST_PAN_W] = IntValue(metrics_.width);
  panel->tags[HOST_PAN_H] = IntValue(metrics_.height);
  panels_.push_back(std::move(panel));
  return panels_.back().get();
}

void Panels::Destroy(HostPanelID id) {
  Panel* p = Find(id);
  if (!p) {
    problems_.Add("destroy of an unknown panel");
    return;
  }
  if (p->destroyed) {
    problems_.Add("panel \"" + p->title + "\" destroyed twice");
    return;
  }
  p->destroyed = true;
  p->closed = true;
  if (p->desktop_window) {
    DestroyDesktopWindow(p->desktop_window);  // the plug-in's child window goes with it
    p->desktop_window = nullptr;
    p->native.handle = nullptr;
  }
}

int32_t Panels::Open(HostPanelID id, int32_t flags) {
  Panel* p = Find(id);
  if (!p || p->destroyed) return 0;
  p->open = true;
  p->closed = false;  // a closed panel may be opened again
  p->open_flags = flags;
  if (desktop_ && !p->desktop_window) {
    p->desktop_window = ShowDesktopWindow(p->title, p->Int(HOST_PAN_X), p->Int(HOST_PAN_Y),
                                          p->Int(HOST_PAN_W), p->Int(HOST_PAN_H));
  }
  return 1;
}

int32_t Panels::Handle(HostPanelID id, int32_t) {
  Panel* p = Find(id);
  if (!p || !p->live()) return -1;
  if (p->desktop_window && !PumpDesktopWindow(p->desktop_window)) Close(*p);
  if (!p->live()) return -1;
  int32_t result = on_handle ? on_handle(*p) : 0;
  return p->live() ? result : -1;
}

void Panels::Draw(HostPanelID id, int32_t mode) {
  Panel* p = Find(id);
  if (!p || p->destroyed) return;
  Record({"panel", p->serial, {mode}, ""});
  auto cb = p->tags.find(HOST_PAN_DRAW);
  if (cb == p->tags.end() || cb->second.type != HOST_VALUE_CALLBACK || !cb->second.callback) {
    return;
  }
  auto data = p->tags.find(HOST_PAN_USERDATA);
  void* user_data = data != p->tags.end() ? data->second.pointer : nullptr;
  reinterpret_cast<HostPanelDrawFunc>(cb->second.callback)(p, user_data, mode);
}

void Panels::CloseById(HostPanelID id) {
  if (Panel* p = Find(id)) Close(*p);
}

void Panels::Get(HostPanelID id, uint32_t tag, HostValue* value) {
  if (!value) return;
  Panel* p = Find(id);
  if (!p) {
    value->type = HOST_VALUE_NULL;
    return;
  }
  if (tag == HOST_PAN_WINDOW) {
    NativeWindow(*p, value);
    return;
  }
  auto it = p->tags.find(tag);
  FetchValue(it != p->tags.end() ? it->second : TagValue{}, value);
}

// A desktop panel's window exists once it is open; a headless panel's record always.
void Panels::NativeWindow(Panel& panel, HostValue* value) {
  if (desktop_ && !panel.desktop_window) {
    value->type = HOST_VALUE_NULL;
    return;
  }
  panel.native.kind = desktop_ ? HOST_WINDOW_FLTK : HOST_WINDOW_HEADLESS;
  panel.native.handle = panel.desktop_window;
  panel.native.screen_x = panel.Int(HOST_PAN_X);
  panel.native.screen_y = panel.Int(HOST_PAN_Y);
  value->type = HOST_VALUE_POINTER;
  value->pointer = &panel.native;
}

void Panels::Set(HostPanelID id, uint32_t tag, const HostValue* value) {
  Panel* p = Find(id);
  if (!p || !value) return;
  if (tag == HOST_PAN_WINDOW) {
    problems_.Add("panel \"" + p->title + "\": its window (tag 40) is read only");
    return;
  }
  p->tags[tag] = StoreValue(*value);
}

HostControl* Panels::AddControl(HostPanelID id, const char* kind, const HostControlDesc* desc,
                                const char* label) {
  Panel* p = Find(id);
  if (!p || p->destroyed || !kind) return nullptr;
  bool known = false;
  for (const char* k : kKnownKinds) known = known || std::strcmp(k, kind) == 0;
  if (!known) return nullptr;

  auto c = std::make_unique<Control>();
  c->host.priv = c.get();
  c->host.draw = CControlDraw;
  c->host.get = CControlGet;
  c->host.set = CControlSet;
  c->panel = p;
  c->index = static_cast<int>(p->controls.size()) + 1;
  c->kind = kind;
  c->label = label ? label : "";
  int32_t active_w = kDefaultActiveWidth;
  int32_t h = kDefaultHeight;
  if (desc) {
    c->desc_type = desc->type;
    if (desc->width > 0) active_w = desc->width;
    if (desc->height > 0) h = desc->height;
    for (const char* const* item = desc->items; item && *item; ++item) c->items.push_back(*item);
  }
  c->tags[HOST_CTL_X] = IntValue(0);
  c->tags[HOST_CTL_Y] = IntValue(0);
  c->tags[HOST_CTL_W] = IntValue(c->LabelWidth() + active_w);
  c->tags[HOST_CTL_H] = IntValue(h);
  c->tags[HOST_CTL_FLAGS] = IntValue(0);
  p->controls.push_back(c.get());
  controls_.push_back(std::move(c));
  return &controls_.back()->host;
}

}  // namespace stage
