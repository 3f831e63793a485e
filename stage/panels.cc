/*
 * Serves the panel services and drawing functions that the plug-in calls through C function
 * tables: each C entry point finds the current Stage's Panels and forwards to it, doing nothing
 * when there is none. Panels owns every panel and control, and their addresses are the identifiers
 * handed out; tag values are kept as TagValue, converted in and out by StoreValue and FetchValue.
 * Every drawing call is recorded, drawn into the panel's canvas and mirrored to a desktop window
 * when one exists. Scripted input (Type, Press, Choose, Drag, mouse, keys) first checks that the
 * control can take it, then updates the value, repaints and fires the plug-in's callback. Compose
 * turns a panel into a screenshot.
 */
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

// AddControl answers null for any kind not listed here, before it is counted for refusals.
constexpr const char* kKnownKinds[] = {
    "ChoiceControl", "DragButtonControl", "EditControl", "BoolButtonControl",
    "ButtonControl", "PopupControl",      "AreaControl", "OpenGLControl",
};

// A control without a width in its description gets this much active area.
constexpr int32_t kDefaultActiveWidth = 100;
// Used when the description gives no height (zero or less).
constexpr int32_t kDefaultHeight = 20;
// Hot-area width of a drag button whose description gives no width.
constexpr int32_t kDragButtonWidth = 20;
constexpr int32_t kTextPadding = 8;   // around an edit field's characters
constexpr int32_t kItemPadding = 16;  // around each item of a choice

// The width of the hot area from the description: text fields give characters, choices are as
// wide as their items, everything else gives pixels.
int32_t ActiveWidth(const Control& c) {
  // Character counts are capped at 1000 so that the widths stay far inside int32 range.
  auto chars = [](size_t n) {
    return static_cast<int32_t>(std::min<size_t>(n, 1000)) * Panels::kCharWidth;
  };
  // An edit field is at least one character wide: a description width of 0 gives 1 * kCharWidth +
  // 8.
  if (c.kind == "EditControl") return chars(std::max(c.desc_width, 1)) + kTextPadding;
  if (c.kind == "ChoiceControl") {
    int32_t w = 0;
    // Each item adds its characters plus 16, e.g. items "On" and "Off" give (2 + 3) * kCharWidth +
    // 32; a choice with no items falls back to 100.
    for (const std::string& item : c.items) w += chars(item.size()) + kItemPadding;
    return w > 0 ? w : kDefaultActiveWidth;
  }
  // For every other kind an explicit width wins over the drag-button and label-based defaults; it
  // is capped at the largest canvas size.
  if (c.desc_width > 0) return std::min(c.desc_width, 16384);
  if (c.kind == "DragButtonControl") return kDragButtonWidth;
  if (c.label_inside() && !c.label.empty()) return chars(c.label.size()) + kItemPadding;
  return kDefaultActiveWidth;
}

int32_t ToInt(double v) {
  // Converts with saturation instead of an out-of-range cast: NaN and infinities give 0, 1e12
  // gives INT32_MAX, and -2.7 truncates to -2.
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void CopyText(const std::string& text, HostValue* value) {
  if (!value->text || value->text_size <= 0) return;
  // Keeps room for the terminator: with text_size 4, "hello" arrives as "hel".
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

// With no current Stage every C entry point does nothing and answers null, 0 or -1.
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
  // -1 is also the answer Handle gives for a closed panel.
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
  // Recorded before the panel is checked, so calls on unknown or destroyed panels stay in the log
  // (an unknown id under serial 0, a null text as empty).
  p->Record({kind, p->Serial(id), std::move(args), text ? text : ""});
}
// The canvas of a live (not destroyed) panel, or null.
Panel* Drawable(HostPanelID id) {
  Panels* p = Current();
  Panel* panel = p ? p->Find(id) : nullptr;
  return panel && !panel->destroyed ? panel : nullptr;
}
uint32_t Rgb(int32_t r, int32_t g, int32_t b) {
  // Each component is clamped to 0 .. 255: (300, -5, 128) becomes 0xFF0080.
  auto c = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}
void CDrawLine(HostPanelID id, int32_t color, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  RecordDraw("line", id, {color, x1, y1, x2, y2});
  // The canvas is drawn only for a live panel; a destroyed one keeps just the record.
  if (Panel* panel = Drawable(id)) {
    panel->canvas.Line(HostColorRgb(color), x1, y1, x2, y2);
    RedrawDesktopPanel(*panel);
  }
}
void CDrawBox(HostPanelID id, int32_t color, int32_t x, int32_t y, int32_t w, int32_t h) {
  RecordDraw("box", id, {color, x, y, w, h});
  if (Panel* panel = Drawable(id)) {
    panel->canvas.Box(HostColorRgb(color), x, y, w, h);
    RedrawDesktopPanel(*panel);
  }
}
void CDrawRGBBox(HostPanelID id, int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t w,
                 int32_t h) {
  RecordDraw("rgbBox", id, {r, g, b, x, y, w, h});
  if (Panel* panel = Drawable(id)) {
    panel->canvas.Box(Rgb(r, g, b), x, y, w, h);
    RedrawDesktopPanel(*panel);
  }
}
void CWriteText(HostPanelID id, const char* text, int32_t color, int32_t x, int32_t y) {
  RecordDraw("text", id, {color, x, y}, text);
  Panels* p = Current();
  if (Panel* panel = Drawable(id); panel && p && text) {
    panel->canvas.Text(p->font(), text, HostColorRgb(color), x, y);
    RedrawDesktopPanel(*panel);
  }
}
int32_t CTextWidth(HostPanelID id, const char* text) {
  RecordDraw("textWidth", id, {}, text);
  // The font is fixed-width, so the width is characters times kCharWidth; null text measures 0,
  // and a count that would overflow gives INT32_MAX.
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
  // This call belongs to no panel, so it is logged under serial 0.
  p->Record({"dispMetrics", 0, {}, ""});
  // Points at the metrics held inside the Panels, which the constructor filled from the options.
  return &p->metrics();
}

// The control functions carry their record in `priv`.
Control* FromHost(HostControl* c) {
  return c ? static_cast<Control*>(c->priv) : nullptr;
}

// Erase hides the control (its place shows the panel's background); render and ghost show it
// enabled or ghosted; refresh draws it again as it is. An invisible control is never shown.
void CControlDraw(HostControl* host, int32_t mode) {
  Control* c = FromHost(host);
  Panels* p = Current();
  if (!c || !p) return;
  // Recorded even for a destroyed panel; nothing else happens then.
  p->Record({"control", c->panel->serial, {c->index, mode}, c->label});
  if (c->panel->destroyed) return;
  switch (mode) {
    case HOST_DRAW_ERASE:
      c->shown = false;
      // Erase clears the whole rectangle of the X, Y, W and H tags, label included.
      c->panel->canvas.Box(HostColorRgb(HOST_COLOR_BG), c->Int(HOST_CTL_X), c->Int(HOST_CTL_Y),
                           c->Int(HOST_CTL_W), c->Int(HOST_CTL_H));
      RedrawDesktopPanel(*c->panel);
      break;
    case HOST_DRAW_NORMAL:
    case HOST_DRAW_GHOST:
      c->ghosted = mode == HOST_DRAW_GHOST;
      c->shown = true;
      break;
    case HOST_DRAW_REFRESH:
      c->shown = true;
      break;
    default:
      // An unknown mode is reported and leaves the control and its widget untouched.
      p->problems().Add("control \"" + c->label + "\" drawn with unknown mode " +
                        std::to_string(mode));
      return;
  }
  SyncDesktopWidget(*c);
  // After an erase shown is false, so only the widget sync above happens.
  if (!c->shown || c->invisible()) return;
  p->Paint(*c);
  // Paint draws nothing inside a GL control's area, so its picture comes only from the GL draw
  // callback.
  if (c->kind == "OpenGLControl") p->DrawGl(*c);
}

void CControlGet(HostControl* host, uint32_t tag, HostValue* value) {
  Control* c = FromHost(host);
  if (!c || !value) return;
  // A destroyed panel's controls answer a null value for every tag.
  if (c->panel->destroyed) {
    value->type = HOST_VALUE_NULL;
    return;
  }
  switch (tag) {
    // Geometry, ghosting and mouse position are computed from the control's live state and never
    // read from the stored tags.
    case HOST_CTL_HOT_X:
      FetchValue(IntValue(c->HotX()), value);
      return;
    case HOST_CTL_HOT_Y:
      FetchValue(IntValue(c->HotY()), value);
      return;
    case HOST_CTL_ACTIVE_W:
      FetchValue(IntValue(c->HotW()), value);
      return;
    case HOST_CTL_HOT_H:
      FetchValue(IntValue(c->HotH()), value);
      return;
    case HOST_CTL_GHOSTED:
      FetchValue(IntValue(c->ghosted ? 1 : 0), value);
      return;
    case HOST_CTL_MOUSE_X:
      FetchValue(IntValue(c->mouse_x), value);
      return;
    case HOST_CTL_MOUSE_Y:
      FetchValue(IntValue(c->mouse_y), value);
      return;
    case HOST_CTL_VALUE:
      if (c->kind == "DragButtonControl") {
        value->type = HOST_VALUE_IVEC;
        // A drag button's value is the last Drag: dx, dy and the move count.
        std::copy_n(c->drag, 3, value->ivec);
        return;
      }
      break;
    case HOST_CTL_LABEL: {
      TagValue t;
      t.type = HOST_VALUE_STRING;
      t.text = c->label;
      FetchValue(t, value);
      return;
    }
    default:
      break;
  }
  // Every other tag comes from what was set, converted as the caller asks; an unset tag is fetched
  // from a default TagValue.
  auto it = c->tags.find(tag);
  FetchValue(it != c->tags.end() ? it->second : TagValue{}, value);
}

// The tags CControlGet answers from live state; a stored copy would never be read, so setting one
// is reported instead.
bool ReadOnly(uint32_t tag) {
  return tag == HOST_CTL_HOT_X || tag == HOST_CTL_HOT_Y || tag == HOST_CTL_ACTIVE_W ||
         tag == HOST_CTL_HOT_H || tag == HOST_CTL_GHOSTED || tag == HOST_CTL_MOUSE_X ||
         tag == HOST_CTL_MOUSE_Y;
}

void CControlSet(HostControl* host, uint32_t tag, HostValue* value) {
  Control* c = FromHost(host);
  Panels* p = Current();
  if (!c || !value || !p) return;
  if (c->panel->destroyed) {
    p->problems().Add("control \"" + c->label + "\" set after its panel was destroyed");
    return;
  }
  if (ReadOnly(tag)) {
    p->problems().Add("control \"" + c->label + "\": tag " + std::to_string(tag) + " is read only");
    return;
  }
  if (tag == HOST_CTL_LABEL) {
    // A label set with a non-string value becomes empty, since StoreValue keeps text only for
    // strings.
    c->label = StoreValue(*value).text;
  } else if (tag == HOST_CTL_ITEMS) {
    // The plug-in's own null-terminated list is kept and read again on every RefreshItems; any
    // value other than a pointer drops the list.
    c->live_items = value->type == HOST_VALUE_POINTER
                        ? static_cast<const char* const*>(value->pointer)
                        : nullptr;
    // With no list RefreshItems returns early, so the items stay empty.
    c->items.clear();
    c->RefreshItems();
  } else {
    c->tags[tag] = StoreValue(*value);
  }
  SyncDesktopWidget(*c);
}

}  // namespace

// Strings are copied into the TagValue, so the plug-in's buffer need not outlive the call; unknown
// types are stored as null.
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
        // A positive text_size bounds the scan, so an unterminated buffer is read only up to that
        // size.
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

// The caller names the wanted type in value->type, or null to take the stored one. Numbers convert
// both ways and format as text; other mismatches answer null. A stored 2.9 asked as INT gives 2; a
// stored 7 asked as STRING gives "7".
void FetchValue(const TagValue& stored, HostValue* value) {
  if (!value) return;
  int32_t wanted = value->type == HOST_VALUE_NULL ? stored.type : value->type;
  bool numeric = stored.type == HOST_VALUE_INT || stored.type == HOST_VALUE_FLOAT;
  // Only meaningful when numeric holds; for other stored types the value is ignored.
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
          // %g gives the shortest form: 0.5 becomes "0.5", 1e7 becomes "1e+07".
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
  // Reached by every mismatch, e.g. a stored string asked for as INT; the value fields are left as
  // they were.
  value->type = HOST_VALUE_NULL;
}

// 0 both for an unset tag and for a non-numeric one; floats are truncated through ToInt.
int32_t Control::Int(uint32_t tag) const {
  auto it = tags.find(tag);
  if (it == tags.end()) return 0;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  FetchValue(it->second, &v);
  return v.type == HOST_VALUE_INT ? v.int_value : 0;
}

// Copies the plug-in's list again so that changes it made to the array show; a missing list or a
// destroyed panel keeps the last copy.
void Control::RefreshItems() {
  if (!live_items || panel->destroyed) return;
  // At most 100000 items of at most 1024 characters each, so a list without its null end cannot
  // run on without bound.
  constexpr size_t kMaxItems = 100000, kMaxLength = 1024;
  items.clear();
  for (const char* const* item = live_items; *item && items.size() < kMaxItems; ++item) {
    items.emplace_back(*item, strnlen(*item, kMaxLength));
  }
}

std::string Control::Text() const {
  auto it = tags.find(HOST_CTL_VALUE);
  if (it == tags.end()) return {};
  // The value as text, cut to 255 characters by the buffer; numbers come back formatted.
  char text[256] = "";
  HostValue v{};
  v.type = HOST_VALUE_STRING;
  v.text = text;
  v.text_size = sizeof text;
  FetchValue(it->second, &v);
  return v.type == HOST_VALUE_STRING ? std::string(text) : std::string();
}

bool Control::label_inside() const {
  return kind == "ButtonControl" || kind == "BoolButtonControl";
}

int32_t Control::LabelWidth() const {
  // Labels inside the button take no room beside it; any other label takes its characters plus one
  // character of gap, e.g. "Size" takes 5 * kCharWidth.
  if (label.empty() || label_inside()) return 0;
  return static_cast<int32_t>(std::min<size_t>(label.size(), 1000)) * Panels::kCharWidth +
         Panels::kCharWidth;
}

std::string DrawCall::Format() const {
  std::ostringstream s;
  // kind, panel serial, each argument and the quoted text if any, e.g. text 2 1 10 20 "Hi".
  s << kind << ' ' << panel;
  for (int32_t a : args) s << ' ' << a;
  if (!text.empty()) s << " \"" << text << '"';
  return s.str();
}

int32_t Panel::Int(uint32_t tag) const {
  auto it = tags.find(tag);
  // Only INT values count; a tag set with any other type reads as 0.
  return it != tags.end() && it->second.type == HOST_VALUE_INT ? it->second.int_value : 0;
}

Panels::Panels(const StageOptions& options, Problems& problems)
    : problems_(problems), refused_(options.refused_controls), desktop_(options.desktop) {
  metrics_.width = options.display_width;
  metrics_.height = options.display_height;
  metrics_.text_height = kTextHeight;

  // The entry points are free functions that reach the Panels through the current Stage, so these
  // tables hold no pointer to this object.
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
  // Searches by address among panels made here, so a pointer not from Create gives null without
  // being read; destroyed panels are still found.
  if (!id) return nullptr;
  for (const auto& p : panels_) {
    if (p.get() == id) return p.get();
  }
  return nullptr;
}

int Panels::Serial(HostPanelID id) const {
  Panel* p = Find(id);
  // 0 marks an unknown panel in the drawing log.
  return p ? p->serial : 0;
}

Control* Panels::FindControl(const Panel& panel, const std::string& target) const {
  // "#N" picks the N-th control in the order added (1-based); a malformed or out-of-range number
  // gives null without trying the other forms.
  if (target.size() > 1 && target[0] == '#') {
    char* end = nullptr;
    long n = std::strtol(target.c_str() + 1, &end, 10);
    if (*end == '\0' && n >= 1 && static_cast<size_t>(n) <= panel.controls.size()) {
      return panel.controls[static_cast<size_t>(n) - 1];
    }
    return nullptr;
  }
  // An exact label match comes next; "#" alone is tried only as a label.
  for (Control* c : panel.controls) {
    if (c->label == target) return c;
  }
  // "KIND#N": the N-th control of that kind.
  if (size_t hash = target.rfind('#'); hash != std::string::npos && hash > 0) {
    char* end = nullptr;
    long n = std::strtol(target.c_str() + hash + 1, &end, 10);
    const std::string kind = target.substr(0, hash);
    for (Control* c : panel.controls) {
      // N counts down only on controls of that kind, so the match is the N-th of its kind, not the
      // N-th overall.
      if (*end == '\0' && n >= 1 && c->kind == kind && --n == 0) return c;
    }
  }
  return ByDrawnLabel(panel, target);
}

// A control the panel labels with its own drawing: the last time `text` was written, the
// control whose hot area starts just right of it on the same row.
Control* Panels::ByDrawnLabel(const Panel& panel, const std::string& text) const {
  // Only the most recent write of that text counts; when no control sits beside it the answer is
  // null, with no older write tried.
  for (auto call = draw_calls_.rbegin(); call != draw_calls_.rend(); ++call) {
    if (call->kind != "text" || call->panel != panel.serial || call->text != text) continue;
    // A text record's arguments are color, x and y; right is where the last character ends.
    const int64_t right = int64_t{call->args[1]} +
                          static_cast<int64_t>(std::min<size_t>(text.size(), 1000)) * kCharWidth;
    const int32_t y = call->args[2];
    for (Control* c : panel.controls) {
      const int64_t gap = int64_t{c->HotX()} - right;
      // The hot area must start 0 to 16 pixels right of the text, and the middle of the text's row
      // must lie within its height.
      if (gap >= 0 && gap <= 16 && y + kTextHeight / 2 >= c->HotY() &&
          y + kTextHeight / 2 <= c->HotY() + c->HotH()) {
        return c;
      }
    }
    return nullptr;
  }
  return nullptr;
}

void Panels::FireEvent(Control& control) {
  auto it = control.tags.find(HOST_CTL_EVENT);
  // Only a callback-type event tag fires; user data is passed only when stored as a pointer.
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
  // Serials count 1, 2, 3 in order of creation and are never reused, since destroyed panels stay
  // in the list.
  panel->serial = static_cast<int>(panels_.size()) + 1;
  panel->title = title ? title : "";
  panel->tags[HOST_PAN_W] = IntValue(metrics_.width);
  panel->tags[HOST_PAN_H] = IntValue(metrics_.height);
  // A new panel is as large as the display until the plug-in sets its size.
  panel->canvas.Resize(metrics_.width, metrics_.height);
  panels_.push_back(std::move(panel));
  return panels_.back().get();
}

void Panels::Sized(Panel& panel) {
  // The canvas keeps the overlapping part of what was drawn; the desktop window follows when there
  // is one.
  panel.canvas.Resize(panel.Int(HOST_PAN_W), panel.Int(HOST_PAN_H));
  if (panel.desktop_window) {
    ResizeDesktopWindow(panel.desktop_window, panel.Int(HOST_PAN_W), panel.Int(HOST_PAN_H));
  }
}

const PanelFont& Panels::font() {
  // Made on first use, so FreeType is loaded only once text is drawn.
  if (!font_) font_ = std::make_unique<PanelFont>();
  return *font_;
}

void Panels::Destroy(HostPanelID id) {
  Panel* p = Find(id);
  if (!p) {
    problems_.Add("destroy of an unknown panel");
    return;
  }
  // A second destroy is reported and does nothing more.
  if (p->destroyed) {
    problems_.Add("panel \"" + p->title + "\" destroyed twice");
    return;
  }
  // The record stays in the list so that later calls by this id are found and refused or ignored.
  p->destroyed = true;
  p->closed = true;
  for (Control* c : p->controls) {
    ReleaseDesktopWidget(*c);
    c->gl.reset();
  }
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
  // Reopening after a close is allowed; only a destroyed panel answers 0.
  p->closed = false;  // a closed panel may be opened again
  p->open_flags = flags;
  // Each panel gets one desktop window, made at its first open.
  if (desktop_ && !p->desktop_window) {
    p->desktop_window = ShowDesktopWindow(*this, *p);
  }
  return 1;
}

int32_t Panels::Handle(HostPanelID id, int32_t) {
  Panel* p = Find(id);
  if (!p || !p->live()) return -1;
  // Pumping reports false when the window is to close; the panel is then asked to close like a
  // scripted close.
  if (p->desktop_window && !PumpDesktopWindow(p->desktop_window, idle_wait_seconds)) {
    RequestClose(*p);
  }
  // Liveness is checked again after each step that can close the panel, so a panel closed during
  // the call answers -1.
  if (!p->live()) return -1;
  int32_t result = on_handle ? on_handle(*p) : 0;
  return p->live() ? result : -1;
}

void Panels::Draw(HostPanelID id, int32_t mode) {
  Panel* p = Find(id);
  if (!p || p->destroyed) return;
  // Recorded before the plug-in's draw callback runs, whether or not one is set.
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
  // The window tag is built on each request, not stored.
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
  // A headless panel's handle stays null; the screen position comes from the X and Y tags.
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
  // The qualifiers are set by the mouse and key events, the window by NativeWindow.
  if (tag == HOST_PAN_WINDOW || tag == HOST_PAN_QUALIFIERS) {
    problems_.Add("panel \"" + p->title + "\": tag " + std::to_string(tag) + " is read only");
    return;
  }
  p->tags[tag] = StoreValue(*value);
  // A new width or height resizes the canvas at once.
  if (tag == HOST_PAN_W || tag == HOST_PAN_H) Sized(*p);
}

HostControl* Panels::AddControl(HostPanelID id, const char* kind, const HostControlDesc* desc,
                                const char* label) {
  Panel* p = Find(id);
  if (!p || p->destroyed || !kind) return nullptr;
  bool known = false;
  // Kinds are compared by text, so the caller's string need not outlive the call.
  for (const char* k : kKnownKinds) known = known || std::strcmp(k, kind) == 0;
  if (!known) return nullptr;
  // Counted per kind across all panels, refused or not: with "EditControl:2" refused, the second
  // edit control added anywhere gets null and the third is made.
  int nth = ++added_by_kind_[kind];
  if (refused_.count(kind) || refused_.count(std::string(kind) + ":" + std::to_string(nth))) {
    return nullptr;
  }

  auto c = std::make_unique<Control>();
  // The back pointer that FromHost follows in the control functions.
  c->host.priv = c.get();
  c->host.draw = CControlDraw;
  c->host.get = CControlGet;
  c->host.set = CControlSet;
  c->panel = p;
  // 1-based position within the panel, the N of "#N".
  c->index = static_cast<int>(p->controls.size()) + 1;
  c->kind = kind;
  c->label = label ? label : "";
  if (desc) {
    c->desc_type = desc->type;
    c->desc_width = desc->width;
    c->desc_height = desc->height;
    c->live_items = desc->items;
    c->RefreshItems();
  }
  int32_t active_w = ActiveWidth(*c);
  int32_t h = c->desc_height > 0 ? c->desc_height : kDefaultHeight;
  // Placed at 0, 0 until the plug-in moves it; the width covers label and hot area.
  c->tags[HOST_CTL_X] = IntValue(0);
  c->tags[HOST_CTL_Y] = IntValue(0);
  c->tags[HOST_CTL_W] = IntValue(c->LabelWidth() + active_w);
  c->tags[HOST_CTL_H] = IntValue(h);
  c->tags[HOST_CTL_FLAGS] = IntValue(0);
  if (c->kind == "ChoiceControl" || c->kind == "PopupControl" || c->kind == "BoolButtonControl") {
    // These kinds start at value 0, so Paint shows the first item or an unpressed button.
    c->tags[HOST_CTL_VALUE] = IntValue(0);
  }
  p->controls.push_back(c.get());
  controls_.push_back(std::move(c));
  if (p->desktop_window) AttachDesktopWidget(*this, *controls_.back());
  // The Control is owned by controls_ through a unique_ptr, so this address stays valid while the
  // Panels exists.
  return &controls_.back()->host;
}

namespace {

bool Refuse(const Control& c, const char* what, std::string* error) {
  *error = "control \"" + c.label + "\" (" + c.kind + ") " + what;
  return false;
}

bool CheckInput(const Control& c, const char* kind, std::string* error) {
  // Checks run in this order and the first failure names the reason; a null kind refuses any
  // control.
  if (!kind || c.kind != kind) return Refuse(c, "does not take this input", error);
  if (c.panel->destroyed || c.panel->closed) return Refuse(c, "is on a closed panel", error);
  if (c.invisible() || !c.shown) return Refuse(c, "is not shown", error);
  if (c.ghosted) return Refuse(c, "is ghosted", error);
  return true;
}

template <typename F>
void CallPanel(Panel& panel, uint32_t tag, F call) {
  auto cb = panel.tags.find(tag);
  // Only a callback-type tag is called.
  if (cb == panel.tags.end() || cb->second.type != HOST_VALUE_CALLBACK || !cb->second.callback) {
    return;
  }
  auto data = panel.tags.find(HOST_PAN_USERDATA);
  void* user_data = data != panel.tags.end() ? data->second.pointer : nullptr;
  call(cb->second.callback, user_data);
}

}  // namespace

bool Panels::Type(Control& c, const std::string& text, std::string* error) {
  if (!CheckInput(c, "EditControl", error)) return false;
  HostValue v{};
  v.type = HOST_VALUE_STRING;
  v.text = const_cast<char*>(text.c_str());
  // The size includes the terminator, so StoreValue copies the whole text.
  v.text_size = static_cast<int32_t>(std::min<size_t>(text.size() + 1, INT32_MAX));
  c.tags[HOST_CTL_VALUE] = StoreValue(v);
  SyncDesktopWidget(c);
  // Painted before the event fires, so the callback sees the new value drawn.
  Paint(c);  // the picture shows the new value, as the widget does
  FireEvent(c);
  return true;
}

bool Panels::Press(Control& c, std::string* error) {
  const char* kinds[] = {"ButtonControl", "BoolButtonControl", "AreaControl"};
  const char* kind = nullptr;
  // kind stays null unless the control is one of these, and CheckInput then refuses it.
  for (const char* k : kinds) kind = c.kind == k ? k : kind;
  if (!CheckInput(c, kind, error)) return false;
  if (c.kind == "BoolButtonControl") {
    // Toggles: 0 becomes 1 and any other value becomes 0.
    c.tags[HOST_CTL_VALUE] = IntValue(c.Int(HOST_CTL_VALUE) ? 0 : 1);
    SyncDesktopWidget(c);
    Paint(c);
  }
  // The press lands in the middle of the hot area, e.g. (50, 10) for a 100 x 20 area, as MOUSE_X
  // and MOUSE_Y report it.
  c.mouse_x = c.HotW() / 2;
  c.mouse_y = c.HotH() / 2;
  FireEvent(c);
  return true;
}

bool Panels::Choose(Control& c, const std::string& item, std::string* error) {
  bool popup = c.kind == "PopupControl";
  if (!CheckInput(c, popup ? "PopupControl" : "ChoiceControl", error)) return false;
  // Items are read again so that a list the plug-in changed is matched as it now is.
  c.RefreshItems();
  int32_t index = -1;
  for (size_t i = 0; i < c.items.size(); ++i) {
    if (c.items[i] == item) {
      index = static_cast<int32_t>(i);
      break;
    }
  }
  // An exact item name wins over a position, so an item literally named "#2" is chosen by name;
  // "#N" is 1-based.
  if (index < 0 && !item.empty() && item[0] == '#') {
    char* end = nullptr;
    long n = std::strtol(item.c_str() + 1, &end, 10);
    if (*end == '\0' && n >= 1 && static_cast<size_t>(n) <= c.items.size()) {
      index = static_cast<int32_t>(n - 1);
    }
  }
  if (index < 0) return Refuse(c, ("has no item \"" + item + "\"").c_str(), error);
  return ChooseIndex(c, index, error);
}

bool Panels::ChooseIndex(Control& c, int32_t index, std::string* error) {
  bool popup = c.kind == "PopupControl";
  // Checked again since ChooseIndex is also called on its own with a 0-based index.
  if (!CheckInput(c, popup ? "PopupControl" : "ChoiceControl", error)) return false;
  c.RefreshItems();
  if (index < 0 || static_cast<size_t>(index) >= c.items.size()) {
    return Refuse(c, "has no item at that place", error);
  }
  c.tags[HOST_CTL_VALUE] = IntValue(index);
  SyncDesktopWidget(c);
  Paint(c);  // the picture shows the new value, as the widget does
  FireEvent(c);
  return true;
}

bool Panels::Drag(Control& c, int32_t dx, int32_t dy, int32_t moves, std::string* error) {
  if (!CheckInput(c, "DragButtonControl", error)) return false;
  // Kept for the VALUE get; a drag neither stores a tag nor repaints.
  c.drag[0] = dx;
  c.drag[1] = dy;
  c.drag[2] = moves;
  FireEvent(c);
  return true;
}

void Panels::PanelMouse(Panel& panel, int32_t code, int32_t x, int32_t y) {
  // The low three bits of the code are the qualifiers, stored before the callback so it can read
  // them through the panel's get.
  panel.tags[HOST_PAN_QUALIFIERS] = IntValue(code & 7);
  CallPanel(panel, HOST_PAN_MOUSEBUTTON, [&](HostCallback cb, void* data) {
    reinterpret_cast<HostPanelMouseFunc>(cb)(&panel, data, code, x, y);
  });
}

void Panels::PanelMouseMove(Panel& panel, int32_t code, int32_t x, int32_t y) {
  panel.tags[HOST_PAN_QUALIFIERS] = IntValue(code & 7);
  CallPanel(panel, HOST_PAN_MOUSEMOVE, [&](HostCallback cb, void* data) {
    reinterpret_cast<HostPanelMouseFunc>(cb)(&panel, data, code, x, y);
  });
}

void Panels::PanelKey(Panel& panel, int32_t key, bool up, int32_t qualifiers) {
  panel.tags[HOST_PAN_QUALIFIERS] = IntValue(qualifiers & 7);
  CallPanel(panel, up ? HOST_PAN_KEYUPS : HOST_PAN_KEYS, [&](HostCallback cb, void* data) {
    reinterpret_cast<HostPanelKeyFunc>(cb)(&panel, data, key);
  });
}

void Panels::Resize(Panel& panel, int32_t width, int32_t height) {
  if (panel.destroyed) return;
  // Sizes below 1 become 1, so the canvas never becomes empty this way.
  panel.tags[HOST_PAN_W] = IntValue(std::max(width, 1));
  panel.tags[HOST_PAN_H] = IntValue(std::max(height, 1));
  Sized(panel);
  // The plug-in is asked to redraw at the new size.
  Draw(&panel, HOST_DRAW_REFRESH);
}

void Panels::DrawGl(Control& c) {
  auto cb = c.tags.find(HOST_CTL_GL_DRAW);
  // The draw callback may be absent; it is passed on as null then.
  HostControlEventFunc draw = cb != c.tags.end() && cb->second.type == HOST_VALUE_CALLBACK
                                  ? reinterpret_cast<HostControlEventFunc>(cb->second.callback)
                                  : nullptr;
  auto data = c.tags.find(HOST_CTL_USERDATA);
  void* user_data = data != c.tags.end() && data->second.type == HOST_VALUE_POINTER
                        ? data->second.pointer
                        : nullptr;
  if (c.widget) {
    DrawDesktopGl(c, draw, user_data);
    return;
  }
  // A headless surface is made on first use and kept; a failure to make or draw is reported on
  // each draw.
  if (!c.gl) c.gl = MakeHeadlessGlSurface();
  if (!c.gl || !c.gl->Draw(draw, &c.host, user_data, c.HotW(), c.HotH())) {
    problems_.Add("control \"" + c.label + "\": no GL context to draw with");
  }
}

// A plain rendering of each kind: enough to see what the user would see where.
void Panels::Paint(Control& c) {
  c.RefreshItems();
  PanelCanvas& canvas = c.panel->canvas;
  const PanelFont& f = font();
  uint32_t text = HostColorRgb(c.ghosted ? HOST_COLOR_SHADOW : HOST_COLOR_LINE);
  int32_t x = c.HotX(), y = c.HotY(), w = c.HotW(), h = c.HotH();
  // The text row is centred in the hot height, never above its top.
  int32_t text_y = y + std::max(0, (h - kTextHeight) / 2);
  if (!c.label_inside() && !c.label.empty()) {
    // The label starts at the control's X tag, ahead of its hot area.
    canvas.Text(f, c.label, text, c.Int(HOST_CTL_X), text_y);
  }
  // A filled face with a one-pixel outline along its four edges.
  auto frame = [&](uint32_t face, int32_t fx, int32_t fw) {
    canvas.Box(face, fx, y, fw, h);
    uint32_t line = HostColorRgb(HOST_COLOR_SHADOW);
    canvas.Line(line, fx, y, fx + fw - 1, y);
    canvas.Line(line, fx, y + h - 1, fx + fw - 1, y + h - 1);
    canvas.Line(line, fx, y, fx, y + h - 1);
    canvas.Line(line, fx + fw - 1, y, fx + fw - 1, y + h - 1);
  };
  if (c.kind == "EditControl") {
    frame(HostColorRgb(HOST_COLOR_HIGHLIGHT), x, w);
    canvas.Text(f, c.Text(), text, x + 4, text_y);
  } else if (c.kind == "ChoiceControl") {
    // Items are laid left to right with the same widths ActiveWidth sums; the chosen one is drawn
    // selected.
    int32_t cx = x;
    for (size_t i = 0; i < c.items.size(); ++i) {
      int32_t iw = static_cast<int32_t>(std::min<size_t>(c.items[i].size(), 1000)) * kCharWidth +
                   kItemPadding;
      bool on = static_cast<int32_t>(i) == c.Int(HOST_CTL_VALUE);
      frame(HostColorRgb(on ? HOST_COLOR_SELECTED : HOST_COLOR_FACE), cx, iw);
      canvas.Text(f, c.items[i], text, cx + kItemPadding / 2, text_y);
      cx += iw;
    }
  } else if (c.kind == "PopupControl") {
    frame(HostColorRgb(HOST_COLOR_FACE), x, w);
    int32_t v = c.Int(HOST_CTL_VALUE);
    // A value outside the list shows an empty popup.
    if (v >= 0 && static_cast<size_t>(v) < c.items.size()) {
      canvas.Text(f, c.items[static_cast<size_t>(v)], text, x + 4, text_y);
    }
  } else if (c.kind == "ButtonControl" || c.kind == "BoolButtonControl" ||
             c.kind == "DragButtonControl") {
    bool on = c.kind == "BoolButtonControl" && c.Int(HOST_CTL_VALUE);
    frame(HostColorRgb(on ? HOST_COLOR_SELECTED : HOST_COLOR_FACE), x, w);
    int32_t tw = static_cast<int32_t>(std::min<size_t>(c.label.size(), 1000)) * kCharWidth;
    // The label is centred in the hot width.
    canvas.Text(f, c.label, text, x + (w - tw) / 2, text_y);
  }
  RedrawDesktopPanel(*c.panel);
}

bool Panels::Compose(Panel& panel, std::vector<uint8_t>* rgb, int32_t* width, int32_t* height,
                     std::string* error) {
  // The screenshot is the canvas, with each shown GL control's pixels over its hot area and then
  // the plug-in's child window over all.
  const PanelCanvas& canvas = panel.canvas;
  if (canvas.width() <= 0 || canvas.height() <= 0) {
    *error = "the panel has no size";
    return false;
  }
  *rgb = canvas.rgb();
  *width = canvas.width();
  *height = canvas.height();
  auto blit = [&](const std::vector<uint8_t>& src, int32_t sw, int32_t sh, int32_t dx, int32_t dy) {
    // Clipped pixel by pixel, so a source partly outside the panel still lands in its visible
    // part.
    for (int32_t y = 0; y < sh; ++y) {
      if (dy + y < 0 || dy + y >= *height) continue;
      for (int32_t x = 0; x < sw; ++x) {
        if (dx + x < 0 || dx + x >= *width) continue;
        std::copy_n(src.begin() + (static_cast<ptrdiff_t>(y) * sw + x) * 3, 3,
                    rgb->begin() + (static_cast<ptrdiff_t>(dy + y) * *width + dx + x) * 3);
      }
    }
  };
  for (Control* c : panel.controls) {
    if (c->kind != "OpenGLControl" || !c->shown || c->invisible()) continue;
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    bool read = c->widget ? ReadDesktopGl(*c, &pixels, &w, &h)
                          : c->gl && c->gl->ReadPixels(&pixels, &w, &h);
    if (read) blit(pixels, w, h, c->HotX(), c->HotY());
  }
  if (HostChildWindow* child = panel.native.child;
      child && child->size && child->read_pixels && child->origin) {
    int32_t w = 0, h = 0, sx = 0, sy = 0;
    child->size(child->self, &w, &h);
    child->origin(child->self, &sx, &sy);
    // Negative sizes count as zero, so the buffer size stays valid.
    std::vector<uint8_t> pixels(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0) * 3);
    if (w > 0 && h > 0 &&
        child->read_pixels(child->self, pixels.data(), static_cast<int32_t>(pixels.size()))) {
      int32_t px = panel.native.screen_x, py = panel.native.screen_y;
      // A desktop window's real origin replaces the X and Y tags, so the child's screen position
      // maps into panel coordinates.
      if (panel.desktop_window) DesktopWindowOrigin(panel.desktop_window, &px, &py);
      blit(pixels, w, h, sx - px, sy - py);
    }
  }
  return true;
}

}  // namespace stage
