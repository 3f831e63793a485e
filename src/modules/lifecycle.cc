/*
 * Tells the loaded modes, handlers and effects when the panel's controls have been created and
 * when the panel opens. Each call walks the mode list, then the handler list, then the effect
 * list, and does nothing when qv is null.
 */
#include "modules/lifecycle.h"

#include "modules/dispatch.h"
#include "modules/mode_selector.h"
#include "core/globals.h"
#include "tovarin/events.h"

namespace {

// Effects hear the interface events directly, with no subject.
void NotifyEffects(uint32_t flag) {
  for (QVEffect* e = qv->effect_list.next; e; e = e->next) {
    // An effect hears the event only when it has a notify function and its masks match this
    // category and flag.
    if (e->notify && MaskMatches(e->event_masks, QV_CATEGORY_EFFECT_INTERFACE, flag)) {
      e->notify(nullptr, nullptr, QV_CATEGORY_EFFECT_INTERFACE, flag);
    }
  }
}

}  // namespace

void CreateModuleInterfaces() {
  if (!qv) return;
  if (qv->mode_list.next) {
    BuildModeNames();
    CreateModeSelectorControl();
    for (QVMode* m = qv->mode_list.next; m; m = m->next) {
      if (m->create_interface) m->create_interface();
    }
    // The list's first mode becomes active, and choice 0 keeps the selector in step with it.
    qv->active_mode = qv->mode_list.next;
    modeSelector.choice = 0;
  }
  for (QVHandler* h = qv->handler_list.next; h; h = h->next) {
    if (h->create_interface) h->create_interface();
  }
  NotifyEffects(QV_EFFECT_CONTROLS_CREATED);
}

void NotifyInterfaceOpened() {
  if (!qv) return;
  for (QVMode* m = qv->mode_list.next; m; m = m->next) {
    // Every mode is deactivated, not only the active one, and active_mode is left as it was.
    if (m->deactivate) m->deactivate();
  }
  for (QVHandler* h = qv->handler_list.next; h; h = h->next) {
    if (h->interface_opened) h->interface_opened();
  }
  NotifyEffects(QV_EFFECT_PANEL_OPENED);
}
