#include "script_runner.h"

#include "tovarin/object.h"
#include "tovarin/workspace.h"
#include "tovarin/published.h"
#include "desktop_key_names.h"
#include "desktop_panel.h"
#include "screenshot.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <cmath>
#include <limits>

namespace stage {
namespace {

bool IsButton(const Control& c) {
  return c.kind == "ButtonControl" || c.kind == "BoolButtonControl";
}

bool IsChoice(const Control& c) {
  return c.kind == "ChoiceControl" || c.kind == "PopupControl";
}

std::optional<int32_t> WholeNumber(const std::string& text) {
  int32_t v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

std::optional<double> RealNumber(const std::string& text) {
  double v = 0.0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

std::string ScriptRunner::Origin(const Action& action) {
  return action.line > 0 ? "script line " + std::to_string(action.line) : "command line";
}

void ScriptRunner::Append(std::vector<Action> actions) {
  for (Action& a : actions) actions_.push_back(std::move(a));
}

const Action* ScriptRunner::waiting_for_frames() const {
  return frames_target_ && next_ < actions_.size() ? &actions_[next_] : nullptr;
}

void ScriptRunner::Run(Panel& panel) {
  while (next_ < actions_.size()) {
    const Action& action = actions_[next_];
    std::string error;
    Step step = Execute(action, panel, &error);
    if (step == Step::kFail) {
      problems_.Add(Origin(action) + ": " + ActionText(action) + ": " + error);
      Abandon();
      panels_.Close(panel);
      return;
    }
    if (step == Step::kYield) return;
    ++next_;
    if (!panel.live()) return;  // the action (or the plug-in's answer to it) closed the panel
  }
  if (!keep_open_) panels_.Close(panel);
}

ScriptRunner::Step ScriptRunner::Execute(const Action& a, Panel& panel, std::string* error) {
  switch (a.kind) {
    case ActionKind::kSet:
      return SetControl(a, panel, error);
    case ActionKind::kPress:
      return PressControl(a, panel, error);
    case ActionKind::kPlay:
    case ActionKind::kMode:
    case ActionKind::kSetting:
      return WriteSetting(a, error);
    case ActionKind::kSelect:
      return SelectObject(a, error);
    case ActionKind::kWait:
      services_.Advance(static_cast<uint32_t>(a.number));
      ++next_;  // done once the clock has moved; the yield hands the time to the plug-in
      return Step::kYield;
    case ActionKind::kPass:
      ++next_;
      return Step::kYield;
    case ActionKind::kFrames: {
      size_t shown = services_.frames().size();
      if (!frames_target_) frames_target_ = shown + static_cast<size_t>(a.number);
      if (shown >= *frames_target_) {
        frames_target_.reset();
        return Step::kNext;
      }
      return Step::kYield;
    }
    case ActionKind::kAnswer:
      services_.QueueAnswer(static_cast<int32_t>(a.number));
      return Step::kNext;
    case ActionKind::kChoose:
      if (auto step = ChooseItem(a, panel, error)) return *step;
      services_.QueueFileChoice(a.paths);
      return Step::kNext;
    case ActionKind::kType:
      return TypeInto(a, panel, error);
    case ActionKind::kExpect:
      return Expect(a, error);
    case ActionKind::kClose:
      panels_.RequestClose(panel);
      return Step::kNext;
    case ActionKind::kScreenshot:
      return Screenshot(a, panel, error);
    case ActionKind::kClick:
    case ActionKind::kDrag:
      return Pointer(a, panel, error);
    case ActionKind::kKey:
      return Key(a, panel, error);
    case ActionKind::kView:
      return WriteView(a, error);
    case ActionKind::kObject:
      return CreateObject(a, error);
    case ActionKind::kExpectChannel:
      return ExpectChannel(a, error);
    case ActionKind::kExport:
      return Export(a, error);
    case ActionKind::kKeyCommand:
      return KeyCommand(a, panel, error);
    case ActionKind::kListClick:
    case ActionKind::kListDrag:
      return ListPointer(a, panel, error);
    case ActionKind::kGraphDrag:
      return GraphKeyDrag(a, panel, error);
  }
  return Step::kNext;
}

HostChildWindow* ScriptRunner::ViewWindow(Panel& panel, std::string* error) {
  HostChildWindow* child = panel.native.child;
  if (!child) *error = "the panel \"" + Printable(panel.title) + "\" holds no view window";
  return child;
}

ScriptRunner::Step ScriptRunner::Screenshot(const Action& a, Panel& panel, std::string* error) {
  if (a.value == "view") {
    HostChildWindow* child = ViewWindow(panel, error);
    if (!child) return Step::kFail;
    return WriteScreenshot(child, a.target, error) ? Step::kNext : Step::kFail;
  }
  std::vector<uint8_t> rgb;
  int32_t width = 0, height = 0;
  if (!panels_.Compose(panel, &rgb, &width, &height, error)) return Step::kFail;
  return WritePng(a.target, width, height, rgb, error) ? Step::kNext : Step::kFail;
}

// On a desktop the text goes in through the X server: select all, the text and Enter, as a user
// types it into the focused field.
ScriptRunner::Step ScriptRunner::TypeInto(const Action& a, Panel& panel, std::string* error) {
  Control* c = FindUsable(a, panel, error);
  if (!c) return Step::kFail;
  if (!panels_.desktop() || !c->widget) {
    return panels_.Type(*c, a.value, error) ? Step::kNext : Step::kFail;
  }
  if (c->kind != "EditControl" || !c->takes_input()) {
    std::string why;
    panels_.Type(*c, a.value, &why);  // says why it cannot, without typing
    *error = why.empty() ? "the control takes no text" : why;
    return Step::kFail;
  }
  // The field takes the focus as a click into it gives it (another window of the panel may lie
  // over the field's place); the keys then come from the X server.
  if (!FocusDesktopWidget(*c)) {
    *error = "the field cannot take the keyboard focus";
    return Step::kFail;
  }
  if (!DesktopInput({"key", "ctrl+a"}, error) ||
      !DesktopInput({"type", "--delay", "0", a.value}, error) ||
      !DesktopInput({"key", "Return"}, error)) {
    return Step::kFail;
  }
  return Step::kNext;
}

std::optional<ScriptRunner::Step> ScriptRunner::ChooseItem(const Action& a, Panel& panel,
                                                           std::string* error) {
  if (a.paths.size() != 2) return std::nullopt;
  Control* c = panels_.FindControl(panel, a.paths[0]);
  if (!c || (c->kind != "ChoiceControl" && c->kind != "PopupControl")) return std::nullopt;
  return panels_.Choose(*c, a.paths[1], error) ? Step::kNext : Step::kFail;
}

// A click presses and releases; a drag presses, moves at most 4 pixels a step, releases.
ScriptRunner::Step ScriptRunner::Pointer(const Action& a, Panel& panel, std::string* error) {
  HostChildWindow* child = ViewWindow(panel, error);
  if (!child || !child->mouse) return Step::kFail;
  static constexpr struct {
    uint32_t down, up, held;
  } kButtons[] = {{HOST_MSG_LBUTTONDOWN, HOST_MSG_LBUTTONUP, HOST_MK_LBUTTON},
                  {HOST_MSG_RBUTTONDOWN, HOST_MSG_RBUTTONUP, HOST_MK_RBUTTON},
                  {HOST_MSG_MBUTTONDOWN, HOST_MSG_MBUTTONUP, HOST_MK_MBUTTON}};
  const auto& button = kButtons[std::clamp<int64_t>(a.number, 1, 3) - 1];
  if (panels_.desktop()) return DesktopPointer(a, *child, error);
  int32_t x = a.coords[0], y = a.coords[1];
  child->mouse(child->self, button.down, x, y, button.held);
  if (a.kind == ActionKind::kDrag) {
    const int32_t x2 = a.coords[2], y2 = a.coords[3];
    int32_t steps = std::max((std::abs(x2 - x) + 3) / 4, (std::abs(y2 - y) + 3) / 4);
    for (int32_t i = 1; i <= steps; ++i) {
      int32_t sx = x + (x2 - x) * i / steps;
      int32_t sy = y + (y2 - y) * i / steps;
      child->mouse(child->self, HOST_MSG_MOUSEMOVE, sx, sy, button.held);
    }
    x = x2;
    y = y2;
  }
  child->mouse(child->self, button.up, x, y, 0);
  return Step::kNext;
}

// On a desktop the pointer is moved by the X server, one xdotool run per step, so that the
// window sees each event as it would from a hand on the mouse.
ScriptRunner::Step ScriptRunner::DesktopPointer(const Action& a, HostChildWindow& child,
                                                std::string* error) {
  int32_t left = 0, top = 0;
  if (child.origin) child.origin(child.self, &left, &top);
  const std::string button = std::to_string(a.number == 2 ? 3 : a.number == 3 ? 2 : 1);
  auto at = [&](int32_t x, int32_t y) {
    return std::vector<std::string>{"mousemove", std::to_string(left + x), std::to_string(top + y)};
  };
  auto run = [&](std::vector<std::string> args) { return DesktopInput(args, error); };
  int32_t x = a.coords[0], y = a.coords[1];
  std::vector<std::string> press = at(x, y);
  press.insert(press.end(), {"mousedown", button});
  if (!run(press)) return Step::kFail;
  if (a.kind == ActionKind::kDrag) {
    const int32_t x2 = a.coords[2], y2 = a.coords[3];
    int32_t steps = std::max((std::abs(x2 - x) + 3) / 4, (std::abs(y2 - y) + 3) / 4);
    for (int32_t i = 1; i <= steps; ++i) {
      if (!run(at(x + (x2 - x) * i / steps, y + (y2 - y) * i / steps))) return Step::kFail;
    }
    x = x2;
    y = y2;
  }
  std::vector<std::string> release = at(x, y);
  release.insert(release.end(), {"mouseup", button});
  return run(release) ? Step::kNext : Step::kFail;
}

ScriptRunner::Step ScriptRunner::Key(const Action& a, Panel& panel, std::string* error) {
  HostChildWindow* child = ViewWindow(panel, error);
  if (!child || !child->key) return Step::kFail;
  int32_t key = static_cast<int32_t>(a.number);
  if (panels_.desktop()) {
    std::string name = DesktopKeyName(key);
    if (name.empty()) name = DesktopPunctuationKeyName(key);
    if (name.empty()) {
      *error = "the key has no name on the desktop";
      return Step::kFail;
    }
    std::vector<std::string> args;
    if (a.value != "up") {
      for (int32_t m : a.modifiers) args.insert(args.end(), {"keydown", DesktopKeyName(m)});
      args.insert(args.end(), {"keydown", name});
    }
    if (a.value != "down") {
      args.insert(args.end(), {"keyup", name});
      for (auto m = a.modifiers.rbegin(); m != a.modifiers.rend(); ++m) {
        args.insert(args.end(), {"keyup", DesktopKeyName(*m)});
      }
    }
    return DesktopInput(args, error) ? Step::kNext : Step::kFail;
  }
  if (a.value != "up") {
    for (int32_t m : a.modifiers) child->key(child->self, HOST_MSG_KEYDOWN, m);
    child->key(child->self, HOST_MSG_KEYDOWN, key);
  }
  if (a.value != "down") {
    child->key(child->self, HOST_MSG_KEYUP, key);
    for (auto m = a.modifiers.rbegin(); m != a.modifiers.rend(); ++m) {
      child->key(child->self, HOST_MSG_KEYUP, *m);
    }
  }
  return Step::kNext;
}

ScriptRunner::Step ScriptRunner::WriteView(const Action& a, std::string* error) {
  auto lookup = services_.lookup();
  auto* workspace = lookup ? static_cast<QVWorkspace*>(lookup("qv")) : nullptr;
  auto update =
      lookup ? reinterpret_cast<void (*)(uint32_t)>(lookup("UpdateQVInterface")) : nullptr;
  ViewRecord* view = workspace ? workspace->world_area.first_view : nullptr;
  const ViewField* field = FindViewField(a.target);
  if (!view || !update || !field) {
    *error = "the plug-in publishes no world view to write";
    return Step::kFail;
  }
  auto* at = reinterpret_cast<unsigned char*>(&view->state.world) + field->offset;
  if (field->whole) {
    int32_t v = static_cast<int32_t>(a.number);
    std::memcpy(at, &v, sizeof v);
  } else {
    std::memcpy(at, &a.real, sizeof a.real);
  }
  update(0xC000);  // repaint at full quality
  return Step::kNext;
}

// A key button of the panel pressed with a mouse button: the button is held in the view
// window's key state (where the command reads it) while the published command runs.
ScriptRunner::Step ScriptRunner::KeyCommand(const Action& a, Panel& panel, std::string* error) {
  auto lookup = services_.lookup();
  auto run =
      lookup ? reinterpret_cast<void (*)(int32_t, int32_t)>(lookup("RunPanelKeyCommand")) : nullptr;
  if (!run) {
    *error = "the plug-in publishes no \"RunPanelKeyCommand\"";
    return Step::kFail;
  }
  HostChildWindow* child = ViewWindow(panel, error);
  if (!child || !child->key) return Step::kFail;
  static constexpr int32_t kHeld[] = {0x01, 0x02, 0x04};  // left, right, middle
  const int32_t button = kHeld[std::clamp<int32_t>(a.coords[1], 1, 3) - 1];
  child->key(child->self, HOST_MSG_KEYDOWN, button);
  run(static_cast<int32_t>(a.number), a.coords[0]);
  child->key(child->self, HOST_MSG_KEYUP, button);
  return Step::kNext;
}

namespace {

// The item list's geometry in the panel: rows 15 pixels high below a 15-pixel header band, the
// controls 14 and 6 pixels into the list area; appearance and lock columns at 15 and 30, a row's
// boxes from 45 + 15 x depth (less the horizontal scroll), its name after three boxes.
constexpr int32_t kListRow = 15;
constexpr int32_t kListDx = 14, kListDy = 6;
constexpr uint32_t kRowDragHoldMs = 500;

QVListItem* ListRow(const QVList& list, int32_t row) {
  QVListItem* entry = list.header.next;
  for (int32_t r = 1; entry && r < row; ++r) entry = entry->next;
  return entry;
}

// The panel point at the middle of a list row's cell; false when the row is not shown.
bool ListPoint(const QVWorkspace& qv, int32_t row, ListColumn column, int32_t* x, int32_t* y,
               std::string* error) {
  const QVList& list = qv.current_list ? *qv.current_list : qv.object_list;
  const QVListItem* entry = ListRow(list, row);
  if (row > list.row_count || !entry) {
    *error = "the item list has no row " + std::to_string(row) + " (it shows " +
             std::to_string(list.row_count) + ")";
    return false;
  }
  const int32_t first = list.scroll_y > 0 ? static_cast<int32_t>(list.scroll_y / kListRow) : 0;
  const int32_t boxes = kListRow * (3 + entry->depth) - static_cast<int32_t>(list.scroll_x);
  int32_t cell = boxes + 3 * kListRow;  // the name
  switch (column) {
    case ListColumn::kAppearance:
      cell = kListRow;
      break;
    case ListColumn::kLock:
      cell = 2 * kListRow;
      break;
    case ListColumn::kExpand:
      cell = boxes;
      break;
    case ListColumn::kChannels:
      cell = boxes + kListRow;
      break;
    case ListColumn::kName:
      break;
  }
  *x = qv.list_area.x + kListDx + cell + kListRow / 2;
  *y = qv.list_area.y + kListDy + kListRow * (row - first) + kListRow / 2;
  return true;
}

}  // namespace

// A press and release on an item list row, or a row dragged onto another, through the panel's
// mouse handler as a user's hand gives them: press, (held, then moved in small steps,) release.
ScriptRunner::Step ScriptRunner::ListPointer(const Action& a, Panel& panel, std::string* error) {
  auto lookup = services_.lookup();
  auto* workspace = lookup ? static_cast<QVWorkspace*>(lookup("qv")) : nullptr;
  if (!workspace) {
    *error = "the plug-in publishes no item list";
    return Step::kFail;
  }
  const bool drag = a.kind == ActionKind::kListDrag;
  const auto column = drag ? ListColumn::kName : static_cast<ListColumn>(a.coords[1]);
  int32_t x = 0, y = 0;
  if (!ListPoint(*workspace, a.coords[0], column, &x, &y, error)) return Step::kFail;
  int32_t x2 = x, y2 = y;
  if (drag && !ListPoint(*workspace, a.coords[1], column, &x2, &y2, error)) return Step::kFail;
  // On a desktop a click comes through the X server, as a hand's would; a row drag, which
  // depends on the host clock between its press and its moves, stays on the panel's handlers.
  if (panel.desktop_window && !drag) {
    int32_t left = 0, top = 0;
    DesktopWindowOrigin(panel.desktop_window, &left, &top);
    return DesktopInput(
               {"mousemove", std::to_string(left + x), std::to_string(top + y), "click", "1"},
               error)
               ? Step::kNext
               : Step::kFail;
  }
  panels_.PanelMouse(panel, HOST_MOUSE_LEFT | HOST_MOUSE_DOWN, x, y);
  if (drag) {
    services_.Advance(kRowDragHoldMs);
    const int32_t steps = std::max(1, (std::abs(y2 - y) + 3) / 4);
    for (int32_t i = 1; i <= steps; ++i) {
      panels_.PanelMouseMove(panel, HOST_MOUSE_LEFT | HOST_MOUSE_DOWN, x + (x2 - x) * i / steps,
                             y + (y2 - y) * i / steps);
    }
  }
  panels_.PanelMouse(panel, HOST_MOUSE_LEFT, x2, y2);
  return Step::kNext;
}

// A drag that starts on a key of the graph pane, where the pane draws it: the active object's
// key at the frame, on its active channel. The press, moves and release are those of `drag`.
ScriptRunner::Step ScriptRunner::GraphKeyDrag(const Action& a, Panel& panel, std::string* error) {
  auto lookup = services_.lookup();
  auto* workspace = lookup ? static_cast<QVWorkspace*>(lookup("qv")) : nullptr;
  const ViewRecord* graph = workspace ? workspace->graph_area.first_view : nullptr;
  const QVListItem* row = workspace ? workspace->object_list.active_item : nullptr;
  HostChildWindow* child = ViewWindow(panel, error);
  if (!child) return Step::kFail;
  if (!graph || !row || !row->object) {
    *error = "the graph pane shows no object";
    return Step::kFail;
  }
  const QVMotion& motion = row->object->motion;
  const int32_t channel = motion.active_channel;
  const QVKey* key = nullptr;
  for (int32_t k = 0; motion.keys && k < motion.key_count; ++k) {
    if (std::fabs(motion.keys[k].time - a.coords[0]) < 0.5 && channel >= 0 &&
        channel < QV_CHANNELS && (motion.keys[k].channel_mask & (1u << channel))) {
      key = &motion.keys[k];
    }
  }
  if (!key) {
    *error = "the active channel has no key at frame " + std::to_string(a.coords[0]);
    return Step::kFail;
  }
  // The pane's mapping: x = 60 + (t + time offset) x time scale, y up from the pane's bottom.
  const ViewGraphState& g = graph->state.graph;
  const double x = graph->viewport_x + 60.0 + (key->time + g.time_offset) * g.time_scale;
  const double up = graph->viewport_y + graph->viewport_height / 2.0 +
                    (key->value[channel] + g.value_offset) * g.value_scale;
  int32_t width = 0, height = 0;
  if (child->size) child->size(child->self, &width, &height);
  Action drag = a;
  drag.kind = ActionKind::kDrag;
  const int32_t px = static_cast<int32_t>(std::lround(x));
  const int32_t py = height - static_cast<int32_t>(std::lround(up));
  drag.coords = {px, py, px + a.coords[1], py + a.coords[2]};
  return Pointer(drag, panel, error);
}

Control* ScriptRunner::FindUsable(const Action& a, Panel& panel, std::string* error) {
  Control* c = panels_.FindControl(panel, a.target);
  if (!c) {
    *error = "no control \"" + Printable(a.target) + "\" on the panel \"" + Printable(panel.title) +
             "\"";
    return nullptr;
  }
  if (c->invisible()) {
    *error = "the control \"" + Printable(c->label) + "\" is invisible";
    return nullptr;
  }
  return c;
}

// The value is taken in the type the control holds now; a control without a value yet takes
// a whole number, a number or text, whichever the written value is. Choices also accept the
// label of one of their items.
ScriptRunner::Step ScriptRunner::SetControl(const Action& a, Panel& panel, std::string* error) {
  Control* c = FindUsable(a, panel, error);
  if (!c) return Step::kFail;
  TagValue value;
  int32_t held = c->tags.count(HOST_CTL_VALUE) ? c->tags[HOST_CTL_VALUE].type : HOST_VALUE_NULL;
  if (IsChoice(*c)) {
    for (size_t i = 0; i < c->items.size(); ++i) {
      if (c->items[i] == a.value) {
        value.type = HOST_VALUE_INT;
        value.int_value = static_cast<int32_t>(i);
      }
    }
  }
  if (value.type == HOST_VALUE_NULL) {
    auto whole = WholeNumber(a.value);
    auto real = RealNumber(a.value);
    if (held == HOST_VALUE_INT || (held == HOST_VALUE_NULL && whole)) {
      if (!whole) {
        *error = "'" + Printable(a.value) + "' is not a whole number";
        return Step::kFail;
      }
      value.type = HOST_VALUE_INT;
      value.int_value = *whole;
    } else if (held == HOST_VALUE_FLOAT || (held == HOST_VALUE_NULL && real)) {
      if (!real) {
        *error = "'" + Printable(a.value) + "' is not a number";
        return Step::kFail;
      }
      value.type = HOST_VALUE_FLOAT;
      value.float_value = *real;
    } else {
      value.type = HOST_VALUE_STRING;
      value.text = a.value;
    }
  }
  if (IsChoice(*c) && !c->items.empty() &&
      (value.int_value < 0 || static_cast<size_t>(value.int_value) >= c->items.size())) {
    *error = "no item " + Printable(a.value) + " in the choice \"" + Printable(c->label) + "\"";
    return Step::kFail;
  }
  c->tags[HOST_CTL_VALUE] = value;
  Panels::FireEvent(*c);
  return Step::kNext;
}

ScriptRunner::Step ScriptRunner::PressControl(const Action& a, Panel& panel, std::string* error) {
  Control* c = FindUsable(a, panel, error);
  if (!c) return Step::kFail;
  if (!IsButton(*c)) {
    *error = "the control \"" + Printable(c->label) + "\" is a " + c->kind + ", not a button";
    return Step::kFail;
  }
  if (c->ghosted) {
    *error = "the button \"" + Printable(c->label) + "\" is ghosted";
    return Step::kFail;
  }
  if (c->kind == "BoolButtonControl") {
    TagValue value;
    value.type = HOST_VALUE_INT;
    value.int_value = c->Int(HOST_CTL_VALUE) ? 0 : 1;
    c->tags[HOST_CTL_VALUE] = value;
  }
  Panels::FireEvent(*c);
  return Step::kNext;
}

namespace {

// The setting's type as the registry's row says: an int32 (i...) or a double (d...) variable;
// kNone when the name is something else, and then `*what` says what it is.
enum class SettingType { kNone, kInt32, kDouble };

SettingType TypeOf(const HostNameInfo& info, std::string* what) {
  switch (info.kind) {
    case HOST_NAME_FUNCTION:
      *what = "a published function";
      return SettingType::kNone;
    case HOST_NAME_VALUE:
      *what = "a published pointer";
      return SettingType::kNone;
    case HOST_NAME_VARIABLE:
      break;
    default:
      *what = "a module's name";
      return SettingType::kNone;
  }
  char prefix = info.name ? info.name[0] : '\0';
  if (prefix == 'i' && info.size == sizeof(int32_t)) return SettingType::kInt32;
  if (prefix == 'd' && info.size >= sizeof(double) && info.size % sizeof(double) == 0) {
    return SettingType::kDouble;
  }
  *what = prefix == 's' ? "a list" : prefix == 'c' ? "text" : "a variable of another type";
  return SettingType::kNone;
}

}  // namespace

// Writes only into a variable that the plug-in's registry knows as an int32 or double setting:
// the name's spelling alone would let a script write over a function or a list.
ScriptRunner::Step ScriptRunner::WriteSetting(const Action& a, std::string* error) {
  auto lookup = services_.lookup();
  auto describe = services_.describe();
  if (!lookup || !describe) {
    *error = "the plug-in has not handed over its look-up (through \"" HOST_SERVICE_STAGE "\")";
    return Step::kFail;
  }
  std::string name = a.kind == ActionKind::kPlay   ? "iPlay"
                     : a.kind == ActionKind::kMode ? "iPlay_Mode"
                                                   : a.target;
  HostNameInfo info{};
  describe(name.c_str(), &info);
  void* target = lookup(name.c_str());
  if (!target && info.kind == HOST_NAME_UNKNOWN) {
    *error = "the plug-in publishes no setting \"" + Printable(name) + "\"";
    return Step::kFail;
  }
  std::string what;
  SettingType type = TypeOf(info, &what);
  if (type == SettingType::kNone) {
    *error = "\"" + Printable(name) + "\" is " + what +
             "; only the workspace's int32 (i...) and double (d...) variables can be set";
    return Step::kFail;
  }
  if (!target) {
    *error = "the setting \"" + Printable(name) + "\" has no variable now";
    return Step::kFail;
  }
  // Play and mode carry their number; a setting's value is read in the type the registry gives.
  std::optional<double> real;
  std::optional<int32_t> whole;
  if (type == SettingType::kDouble) {
    real = RealNumber(a.value);
    if (!real) {
      *error = "'" + Printable(a.value) + "' is not a finite number";
      return Step::kFail;
    }
  } else {
    whole =
        a.kind == ActionKind::kSetting ? WholeNumber(a.value) : std::optional<int32_t>(a.number);
    if (!whole) {
      *error = "'" + Printable(a.value) + "' is not a 32-bit whole number";
      return Step::kFail;
    }
  }
  // The workspace's own rule decides what the setting may hold; a refused value leaves the old
  // one in place.
  const double value = real ? *real : static_cast<double>(*whole);
  auto check = reinterpret_cast<const char* (*)(const char*, double)>(lookup("CheckSetting"));
  if (const char* holds = check ? check(name.c_str(), value) : nullptr) {
    *error = "the setting " + name + " holds " + holds + ", not " + Printable(a.value);
    return Step::kFail;
  }
  if (real) {
    *static_cast<double*>(target) = *real;
  } else {
    *static_cast<int32_t*>(target) = *whole;
  }
  return Step::kNext;
}

ScriptRunner::Step ScriptRunner::Expect(const Action& a, std::string* error) {
  auto lookup = services_.lookup();
  auto describe = services_.describe();
  if (!lookup || !describe) {
    *error = "the plug-in publishes nothing to check";
    return Step::kFail;
  }
  HostNameInfo info{};
  describe(a.target.c_str(), &info);
  void* at = lookup(a.target.c_str());
  std::string what;
  SettingType type = TypeOf(info, &what);
  if (!at || type == SettingType::kNone) {
    *error = "the plug-in publishes no int32 or double setting \"" + Printable(a.target) + "\"";
    return Step::kFail;
  }
  const double want = RealNumber(a.value).value_or(0.0);
  const double held =
      type == SettingType::kDouble ? *static_cast<double*>(at) : *static_cast<int32_t*>(at);
  if (held != want) {
    std::ostringstream text;
    text << Printable(a.target) << " is " << held;
    *error = text.str();
    return Step::kFail;
  }
  return Step::kNext;
}

namespace {

// The object of that name in the hierarchy, walked as any module walks it.
QVObject* FindObject(QVObject* obj, const std::string& name) {
  while (obj) {
    if (obj->name && name == obj->name) return obj;
    if (obj->first_child) {
      obj = obj->first_child;
      continue;
    }
    while (obj && !obj->next_sibling) obj = obj->parent;
    if (obj) obj = obj->next_sibling;
  }
  return nullptr;
}

}  // namespace

// Makes an object active through the published functions, as a module would: ChangeObject,
// then the list rebuild and repaint a click in the item list asks for.
ScriptRunner::Step ScriptRunner::SelectObject(const Action& a, std::string* error) {
  auto lookup = services_.lookup();
  if (!lookup) {
    *error = "the plug-in has not handed over its look-up (through \"" HOST_SERVICE_STAGE "\")";
    return Step::kFail;
  }
  auto* workspace = static_cast<QVWorkspace*>(lookup("qv"));
  auto change = reinterpret_cast<int32_t (*)(QVObject*)>(lookup("ChangeObject"));
  auto update = reinterpret_cast<void (*)(uint32_t)>(lookup("UpdateQVInterface"));
  if (!workspace || !change || !update) {
    *error = "the plug-in publishes no workspace to select in";
    return Step::kFail;
  }
  QVObject* obj = FindObject(workspace->root, a.target);
  if (!obj) {
    *error = "no object named \"" + Printable(a.target) + "\" in the scene";
    return Step::kFail;
  }
  update(0x80000 | static_cast<uint32_t>(change(obj)) | 0x2C000);
  return Step::kNext;
}

// A new null through the published CreateQVObject, placed in its parent's frame: its one key
// and its channels take the position, then the frame is evaluated and the views refreshed.
ScriptRunner::Step ScriptRunner::CreateObject(const Action& a, std::string* error) {
  auto lookup = services_.lookup();
  auto* workspace = lookup ? static_cast<QVWorkspace*>(lookup("qv")) : nullptr;
  auto create = lookup ? reinterpret_cast<QVCreateQVObjectFunc>(lookup("CreateQVObject")) : nullptr;
  auto update_keys = lookup ? reinterpret_cast<QVUpdateKeysFunc>(lookup("UpdateKeys")) : nullptr;
  auto set = lookup ? reinterpret_cast<QVSetChannelsFunc>(lookup("SetChannels")) : nullptr;
  auto update =
      lookup ? reinterpret_cast<void (*)(uint32_t)>(lookup("UpdateQVInterface")) : nullptr;
  if (!workspace || !create || !update_keys || !set || !update) {
    *error = "the plug-in publishes no way to create objects";
    return Step::kFail;
  }
  QVObject* parent = nullptr;
  if (!a.value.empty() && !(parent = FindObject(workspace->root, a.value))) {
    *error = "no object named \"" + Printable(a.value) + "\" in the scene";
    return Step::kFail;
  }
  QVObject* obj = create(a.target.c_str(), QV_TYPE_NULL, parent);
  if (!obj) {
    *error = "the object could not be created";
    return Step::kFail;
  }
  if (a.reals.size() == 3) {
    for (int i = 0; i < 3; ++i) obj->motion.keys[0].value[i] = a.reals[static_cast<size_t>(i)];
    update_keys(&obj->motion);
    set(obj, QV_SELECT_POSITION, a.reals.data(), 1, 0);
  }
  update(0x20 | 0x8000);
  return Step::kNext;
}

// The object's channel (0-11) or world coordinate (12-14) at the current time.
ScriptRunner::Step ScriptRunner::ExpectChannel(const Action& a, std::string* error) {
  auto lookup = services_.lookup();
  auto* workspace = lookup ? static_cast<QVWorkspace*>(lookup("qv")) : nullptr;
  auto world = lookup ? reinterpret_cast<QVGetWorldPosFunc>(lookup("GetWorldPos")) : nullptr;
  if (!workspace || !world) {
    *error = "the plug-in publishes no workspace to read";
    return Step::kFail;
  }
  QVObject* obj = FindObject(workspace->root, a.target);
  if (!obj) {
    *error = "no object named \"" + Printable(a.target) + "\" in the scene";
    return Step::kFail;
  }
  double value = 0;
  if (a.number < QV_CHANNELS) {
    value = obj->motion.current[a.number];
  } else {
    double p[3];
    world(obj, p);
    value = p[a.number - QV_CHANNELS];
  }
  if (std::fabs(value - a.real) <= 1e-6) return Step::kNext;
  char text[96];
  std::snprintf(text, sizeof text, "is %.9g, not %.9g", value, a.real);
  *error = text;
  return Step::kFail;
}

// Exports through the published function, as a mode would; the plug-in shows its own messages
// (errors and warnings go to the host's message service, which the session reports).
ScriptRunner::Step ScriptRunner::Export(const Action& a, std::string* error) {
  auto lookup = services_.lookup();
  if (!lookup) {
    *error = "the plug-in has not handed over its look-up (through \"" HOST_SERVICE_STAGE "\")";
    return Step::kFail;
  }
  using ExportFunc = int32_t (*)(const char*, int32_t, int32_t, uint32_t);
  auto export_gltf = reinterpret_cast<ExportFunc>(lookup("ExportGLTFOptions"));
  auto* in = static_cast<int32_t*>(lookup("iIn"));
  auto* out = static_cast<int32_t*>(lookup("iOut"));
  if (!export_gltf || (a.coords.size() != 2 && (!in || !out))) {
    *error = "the plug-in publishes no glTF export";
    return Step::kFail;
  }
  const int32_t first = a.coords.size() == 2 ? a.coords[0] : *in;
  const int32_t last = a.coords.size() == 2 ? a.coords[1] : *out;
  if (export_gltf(a.target.c_str(), first, last, static_cast<uint32_t>(a.number)) != 0) {
    *error = "the export failed (see the message above)";
    return Step::kFail;
  }
  return Step::kNext;
}

}  // namespace stage
