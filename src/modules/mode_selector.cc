#include "modules/mode_selector.h"

#include <algorithm>

#include "core/host_services.h"
#include "hostapi/panel.h"
#include "modules/dispatch.h"
#include "modules/module_names.h"
#include "panel/control_values.h"
#include "panel/main_panel.h"
#include "core/globals.h"
#include "core/refresh_request.h"
#include "tovarin/events.h"
#include "panel/time_line_glyphs.h"
#include "views/graph_view.h"

ModeSelector modeSelector;

namespace {

// In interface configuration 2 the panel keeps one arrangement whatever the mode: no mode is
// deactivated and no layout applied.
constexpr int32_t kCompactConfiguration = 2;

QVMode* ModeAt(int index) {
  if (!qv || index < 0) return nullptr;
  QVMode* mode = qv->mode_list.next;
  for (int i = 0; mode && i < index; ++i) mode = mode->next;
  return mode;
}

// The mode did not build a list of its own: the object hierarchy list is shown.
void ActivateWith(QVMode* mode) {
  if (!CallMode(nullptr, mode, QV_CATEGORY_LIST, QV_LIST_MODE_ACTIVATED)) {
    qv->current_list = &qv->object_list;
  }
}

}  // namespace

void SetActiveMode(QVMode* mode, const char* name) noexcept {
  if (!qv || (!mode && !name)) return;
  int index = 0;
  QVMode* m = qv->mode_list.next;
  for (; m; m = m->next, ++index) {
    if (mode ? m == mode : ModuleNameEqualsIgnoreCase(m->name, name)) break;
  }
  if (mode && !m) return;
  modeSelector.choice = index;
  ChangeMode(false);
}

void ChangeMode(bool from_control) {
  if (!qv) return;
  if (from_control) modeSelector.choice = ReadModeSelectorChoice();
  QVMode* mode = ModeAt(modeSelector.choice);
  if (!mode) return;

  if (iInterface_Configuration == kCompactConfiguration) {
    qv->active_mode = mode;
    ActivateWith(mode);
    UpdateQVInterface(kRefreshCreateList | kRefreshModeShow);
    UpdateQVInterface(kRefreshListView);
  } else {
    QVMode* outgoing = qv->active_mode;
    if (outgoing) {
      if (outgoing->deactivate) outgoing->deactivate();
      ErasePanelDrawingArea();
    }
    if (!outgoing || !from_control || mode->layout != outgoing->layout) {
      ApplyModeLayout(mode->layout);
    }
    ActivateWith(mode);  // the new mode is not yet the active one while it is told
    qv->active_mode = mode;
    UpdateQVInterface(kRefreshCreateList | kRefreshModeShow);
    UpdateQVInterface(kRefreshListView);
    RedrawModeSelector();
    RedrawTimelineGlyphs();
  }
  if (from_control) UpdateQVInterface(kRefreshRedraw | kRefreshQualityFull);
}

void BuildModeNames() {
  modeSelector.names.clear();
  if (!qv) return;
  for (QVMode* m = qv->mode_list.next; m; m = m->next) {
    modeSelector.names.push_back(ModuleName(m->name));
  }
}

void FreeModeNames() {
  modeSelector.names.clear();
  modeSelector.names.shrink_to_fit();
}

namespace {

constexpr int32_t kListBottomMargin = 42;
constexpr int32_t kListTopY = 22;

void SelectorEvent(HostControl*, void*) {
  ChangeMode(true);
}

HostControl* Selector() {
  return qv ? static_cast<HostControl*>(qv->mode_selector) : nullptr;
}

}  // namespace

// The selector is a horizontal choice of the mode names in the panel's top left corner, made
// once per panel; its labels point into `modeSelector.names`.
void CreateModeSelectorControl() {
  if (!qv || qv->mode_selector || !QV_PAN || !QV_PAN->addControl || !QV_PANID) return;
  modeSelector.labels.clear();
  for (const std::string& name : modeSelector.names) modeSelector.labels.push_back(name.c_str());
  modeSelector.labels.push_back(nullptr);
  HostControlDesc desc{9, 0, 0, modeSelector.labels.data()};
  HostControl* c = QV_PAN->addControl(QV_PANID, "ChoiceControl", &desc, nullptr);
  if (!c) {
    ShowError("The control has failed", "Couldn't add Horizontal Choice Control");
    return;
  }
  SetControlEvent(c, qv, SelectorEvent);
  SetControlInt(c, HOST_CTL_X, qv->list_area.x + 14);
  SetControlInt(c, HOST_CTL_Y, 2);
  qv->mode_selector = c;
}

int ReadModeSelectorChoice() {
  HostControl* c = Selector();
  if (!c) return modeSelector.choice;
  HostValue v{};
  v.type = HOST_VALUE_INT;
  c->get(c, HOST_CTL_VALUE, &v);
  return v.type == HOST_VALUE_INT ? v.int_value : modeSelector.choice;
}

void RedrawModeSelector() {
  if (HostControl* c = Selector()) SetControlInt(c, HOST_CTL_VALUE, modeSelector.choice);
  DrawModeSelector();
}

void ErasePanelDrawingArea() {
  ErasePanelDrawing();
}

// Layout 0 puts the item list at the bottom of the panel, layout 1 at the top.
void ApplyModeLayout(int32_t layout) {
  if (!qv) return;
  auto* control = static_cast<HostControl*>(qv->list_controls[0]);
  if (control && control->draw) control->draw(control, HOST_DRAW_ERASE);
  const int64_t bottom = int64_t{iPanel_Size_H} - kListBottomMargin - qv->list_area.height;
  qv->list_area.y =
      layout == 0 ? static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, INT32_MAX)) : kListTopY;
  if (control) SetControlInt(control, HOST_CTL_Y, qv->list_area.y);
  if (qv->list_area.first_view) qv->list_area.first_view->initialised = 0;
  if (control && control->draw) control->draw(control, HOST_DRAW_NORMAL);
}

void RedrawTimelineGlyphs() {
  DrawTimeLineGlyphs();
}
