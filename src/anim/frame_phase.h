// Frame phases sent to an object's own handler module during the per-object steps of a frame.
#pragma once

#include <cstdint>

#include "anim/update_flags.h"
#include "modules/dispatch.h"
#include "tovarin/events.h"
#include "tovarin/instance.h"
#include "tovarin/object.h"

// Whether a handler module is bound to obj.
inline bool HasHandler(const QVObject* obj) { return obj->modules && obj->modules->handler; }

// CallHandler(null, obj, 10, flag). Most objects have no handler bound; they are answered here
// without the dispatch call, which the per-object steps would otherwise make eight times per
// object and frame.
inline int32_t FramePhase(QVObject* obj, uint32_t flag) {
  if (!HasHandler(obj)) return 0;
  const SubtreeMarkPause pause;  // the module may change flag words and the hierarchy
  return CallHandler(nullptr, obj, QV_CATEGORY_FRAME, flag);
}
