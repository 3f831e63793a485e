// Keys of the graph pane: creating, deleting, copying, pasting and cutting keys, stepping the
// current frame, choosing channels and objects, and fitting the view.
#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/refresh_request.h"
#include "model/motion.h"
#include "model/selection.h"
#include "model/undo_history.h"
#include "modules/dispatch.h"
#include "modules/mode_selector.h"
#include "panel/key_array.h"
#include "panel/key_clipboard.h"
#include "panel/key_selection.h"
#include "shell/interface_configuration.h"
#include "tovarin/events.h"
#include "views/graph_state.h"
#include "views/pane_input.h"

namespace {

constexpr int32_t kShift = 1;
constexpr int32_t kPanelQualifiers = 22;
constexpr int32_t kMoveQualifier = 4;  // Alt: move the key instead of cutting it

void CreateKeyAtCurrentFrame(QVMotion& motion) {
  ProcessModes(nullptr, ActiveKeyObject(), 6, 0x800000);
  const int32_t result = CreateKey(&motion, iCurrent, 1);
  if (result < 0) return;
  const int32_t channel = ActiveChannelOf(&motion);
  QVKey& key = motion.keys[result == 0 ? motion.active_key : result - 1];
  if (result > 0) key.value[channel] = motion.current[channel];
  key.channel_mask |= 1u << channel;
  UpdateKeys(&motion);
  UpdateQVInterface(0xC804);
}

// The row of the next or previous object in the object list (channel rows skipped).
void StepObject(QVObject* object, bool forward) {
  if (!qv) return;
  QVListItem* row = qv->object_list.header.next;
  QVListItem* current = nullptr;
  for (; row; row = row->next) {
    if (row->kind != 1 && row->object == object) {
      current = row;
      break;
    }
  }
  if (!current) return;
  QVListItem* step = forward ? current->next : current->previous;
  while (step && (step->kind == 1 || !step->object || step == &qv->object_list.header)) {
    step = forward ? step->next : step->previous;
  }
  if (!step) return;
  const int32_t flags = ChangeObject(step->object);
  UpdateQVInterface(static_cast<uint32_t>(flags) | 0x2C000);
}

// Toggles the active channel (Shift: its group) in the active key and the selected keys.
void ToggleActiveChannel(QVMotion& motion, bool group) {
  const int32_t channel = ActiveChannelOf(&motion);
  const int32_t scope = group ? kScopeGroup : kScopeChannel;
  const uint32_t mask = ChannelScopeMask(channel, scope);
  for (int32_t k = 0; k < motion.key_count; ++k) {
    if (k == motion.active_key || KeyHasSelection(motion.keys[k])) {
      motion.keys[k].channel_mask ^= mask;
    }
  }
  UpdateKeys(&motion);
  UpdateQVInterface(0xC804);
}

bool MoveQualifier() {
  if (!QV_PAN || !QV_PAN->get) return false;
  HostValue value{};
  value.type = HOST_VALUE_INT;
  QV_PAN->get(QV_PANID, kPanelQualifiers, &value);
  return (value.int_value & kMoveQualifier) != 0;
}

// The key steps of the time line: the previous or next key of the active channel becomes the
// active key and the current frame. Before the channel's first key (or after its last) the
// previous step goes to its last key; past its last key the next step wraps to its first.
void StepToKey(QVObject* object, bool forward) {
  if (!object || !object->motion.keys || object->motion.key_count <= 0) return;
  QVMotion& motion = object->motion;
  const int32_t channel = ActiveChannelOf(&motion);
  const uint32_t bit = 1u << channel;
  const int32_t count = motion.key_count;
  const int32_t first = std::clamp(motion.channel_first_key[channel], 0, count - 1);
  const int32_t last = std::clamp(motion.channel_last_key[channel], 0, count - 1);
  const double t = iCurrent;
  int32_t k;
  if (forward) {
    k = first;
    if (t <= motion.keys[last].time && motion.keys[k].time <= t) {
      while (k < count - 1 && !((motion.keys[k].channel_mask & bit) && motion.keys[k].time > t)) {
        ++k;
      }
    }
  } else {
    k = last;
    if (t <= motion.keys[k].time && motion.keys[first].time <= t && k > 0) {
      while (k > 0 && !((motion.keys[k].channel_mask & bit) && motion.keys[k].time < t)) --k;
    }
  }
  const double time = motion.keys[k].time;
  if (!std::isfinite(time)) return;
  motion.active_key = k;
  iCurrent = static_cast<int32_t>(std::clamp(std::trunc(time), -2147483648.0, 2147483647.0));
  dAnim_Clock = time;
  UpdateQVInterface(0xC830);
}

ViewRecord* GraphViewRecord() {
  return qv ? qv->graph_area.first_view : nullptr;
}

}  // namespace

void GraphKey(HostPanelServices*, QVWorkspace*, int32_t virtual_key, int32_t modifiers) {
  if (UndoRedoKey(virtual_key, modifiers)) return;
  UndoScope step;
  QVObject* object = GraphObject();
  QVKeyRecord record{virtual_key, modifiers};
  if (NotifyObject(&record, object, 6, 0x10000000) ||
      NotifyModesEx(&record, object, 6, 0x10000000)) {
    return;
  }
  const bool shift = modifiers & kShift;
  switch (virtual_key) {
    case 0x25:  // Left; with Shift the time line's previous-key step
    case 0x27:  // Right; with Shift its next-key step
      if (shift) {
        StepToKey(object, virtual_key == 0x27);
        return;
      }
      iCurrent = virtual_key == 0x27 ? std::min(iCurrent + 1, iOut) : std::max(iCurrent - 1, iIn);
      UpdateQVInterface(0xC028);
      return;
    case 0x20:  // Space: the frame field takes the typing
      ActivateFrameField();
      return;
    case 0x70:  // F1
      SetInterfaceConfiguration(2);
      return;
    case 0x71:
      SetInterfaceConfiguration(0);
      return;
    case 0x72:
      SetInterfaceConfiguration(1);
      return;
    case 'N':
      if (qv && qv->mode_list.next && qv->mode_list.next->next &&
          qv->active_mode != qv->mode_list.next->next) {
        SetActiveMode(qv->mode_list.next->next, nullptr);
      }
      return;
    default:
      break;
  }
  if (!object || !object->motion.keys) return;
  QVMotion& motion = object->motion;
  ViewRecord* view = GraphViewRecord();
  switch (virtual_key) {
    case 0x0D:  // Enter
      CreateKeyAtCurrentFrame(motion);
      break;
    case 0x26:  // Up
    case 0x28:  // Down
      StepObject(object, virtual_key == 0x28);
      break;
    case 0x2E:  // Delete
      ProcessModes(nullptr, object, 6, 0x8000000);
      DeleteKey(&motion, motion.active_key);
      UpdateQVInterface(0xC804);
      break;
    case '0': {
      const int32_t c = ActiveChannelOf(&motion);
      const int32_t next = c < 3 ? 3 : c < 6 ? 6 : c < 9 ? 0 : c;
      motion.active_channel = next;
      NotifyObject(nullptr, object, 11, 0x800000);
      ProcessModes(nullptr, object, 11, 0x800000);
      worldInput.current_hotspot = motion.motion_hotspot;
      UpdateQVInterface(0x9400);
      break;
    }
    case 'A':
      FitGraphToValues(view, shift);
      UpdateQVInterface(0xA000);
      break;
    case 'L':
      FitGraphToTime(view, shift);
      UpdateQVInterface(0xA000);
      break;
    case 'C':
      CopyCurrentFrame(&motion);
      break;
    case 'I':
      ToggleActiveChannel(motion, shift);
      break;
    case 'V':
      PasteKeys(&motion);
      UpdateQVInterface(0xC804);
      break;
    case 'X':
      CutOrMoveKey(&motion, motion.active_key, MoveQualifier());
      UpdateQVInterface(0xC804);
      break;
    default:
      if (virtual_key >= '1' && virtual_key <= '9') SetActiveChannel(object, virtual_key - '1');
      break;
  }
}

void GraphKeyUp(HostPanelServices*, QVWorkspace*, int32_t virtual_key, int32_t modifiers) {
  QVObject* object = GraphObject();
  QVKeyRecord record{virtual_key, modifiers};
  if (NotifyObject(&record, object, 6, 0x20000000)) return;
  NotifyModesEx(&record, object, 6, 0x20000000);
}
