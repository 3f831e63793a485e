#include "modules/mode_selector.h"

#include "modules/dispatch.h"
#include "modules/module_names.h"
#include "panel/main_panel.h"
#include "core/globals.h"
#include "core/refresh_request.h"
#include "tovarin/events.h"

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

// Named calls completed by the main panel's controls: the selector is a choice control listing
// `modeSelector.names` whose event is ChangeMode(true); until it exists the stored choice is the
// selector's value.
void CreateModeSelectorControl() {}
int ReadModeSelectorChoice() { return modeSelector.choice; }
void RedrawModeSelector() { DrawModeSelector(); }
// Named call completed by the main panel: erasing its drawing area.
void ErasePanelDrawingArea() {}
// Named call completed by the main panel and the item list view: placing the list view for
// layout 0 (bottom) or 1 (top).
void ApplyModeLayout(int32_t) {}
// Named call completed by the graph pane: redrawing the panel's time-line glyphs.
void RedrawTimelineGlyphs() {}
