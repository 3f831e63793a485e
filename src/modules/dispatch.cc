#include "modules/dispatch.h"

#include "shell/globals.h"

namespace {

bool Matches(const uint32_t* masks, int32_t category, uint32_t flag) {
  return category >= 0 && category < QV_EVENT_CATEGORIES && (masks[category] & flag) != 0;
}

}  // namespace

int32_t CallMode(void* data, QVMode* mode, int32_t category, uint32_t flag) noexcept {
  if (!mode || !mode->notify || !Matches(mode->event_masks, category, flag)) return 0;
  return mode->notify(data, nullptr, category, flag);
}

void ProcessModes(void* data, QVObject* subject, int32_t category, uint32_t flag) noexcept {
  if (!qv) return;
  for (QVMode* mode = qv->mode_list.next; mode;) {
    QVMode* next = mode->next;  // a module may reorder nothing, but read ahead all the same
    if (!subject) {
      CallMode(data, mode, category, flag);
    } else if (mode->notify && Matches(mode->event_masks, category, flag)) {
      mode->notify(data, subject, category, flag);
    }
    mode = next;
  }
}

int32_t NotifyModes(void* data, QVObject* subject, int32_t category, uint32_t flag) noexcept {
  if (!qv) return 0;
  for (QVMode* mode = qv->mode_list.next; mode; mode = mode->next) {
    // Only CallMode, ProcessModes and ModeAccess test notify; a null one is never called.
    if (!mode->notify || !Matches(mode->event_masks, category, flag)) continue;
    if (int32_t answer = mode->notify(data, subject, category, flag)) return answer;
  }
  return 0;
}

// Objects are bound to handlers and effects by the module system; until an object can carry a
// binding, no object has one to notify.
int32_t NotifyObject(void*, QVObject*, int32_t, uint32_t) noexcept { return 0; }
