// The mouse in the world view: a press picks an object or one of the active object's hot spots
// (or arms a drag of the active object), a drag runs the edit tool of the active channel on the
// current key, or on the whole motion, and asks for the keys, the frame and a repaint.
#include <cstdint>
#include <cstring>

#include "anim/motion_edit.h"
#include "anim/transform.h"
#include "core/globals.h"
#include "core/refresh_request.h"
#include "core/session_state.h"
#include "model/hotspot.h"
#include "model/motion.h"
#include "model/named_lists.h"
#include "model/selection.h"
#include "model/undo_history.h"
#include "modules/dispatch.h"
#include "panel/key_array.h"
#include "panel/key_selection.h"
#include "views/navigation_state.h"
#include "views/pane_input.h"
#include "views/view_window.h"
#include "views/world_mouse.h"
#include "views/world_view.h"

WorldManipulation worldManipulation;

namespace {

constexpr uint32_t kWholeMotion = 0x4, kWholeMotionAllKeys = 0x80;
constexpr int32_t kCtrl = 2;

QVObject* ActiveObject() {
  QVListItem* item = qv ? qv->object_list.active_item : nullptr;
  return item ? item->object : nullptr;
}

void SetCurrentHotSpot(QVHotSpot* spot) {
  worldInput.current_hotspot = spot;
  worldView.current_hotspot = spot;
}

QVHotSpot* ActiveKeyHotSpot(QVObject* obj) {
  QVMotion& m = obj->motion;
  if (!m.keys || m.active_key < 0 || m.active_key >= m.key_count) return nullptr;
  return m.keys[m.active_key].key_hotspot;
}

int32_t Clamp32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Opens every collapsed ancestor of obj in the item list; true when one changed.
bool ExpandAncestors(QVObject* obj) {
  bool changed = false;
  for (QVObject* p = obj->parent; p; p = p->parent) {
    if (p->list_flags & QV_LIST_CHILDREN_COLLAPSED) {
      p->list_flags &= static_cast<uint8_t>(~QV_LIST_CHILDREN_COLLAPSED);
      changed = true;
    }
  }
  return changed;
}

// Picks the nearest object under (x, y). With Ctrl held the picked object's active channel is
// set again, which brings its channel rows' selection in line with the new active object.
bool Pick(ViewRecord* view, int32_t x, int32_t y, int32_t modifiers) {
  ViewElement* e = PickElement(view, x, y);
  if (!e) return false;
  QVObject* obj = e->entry->object;
  e->marked = 1;
  const int32_t selection = ChangeObject(obj);
  if (iAllow_Modification_On_Select) view->captured = 1;
  if (selection != 0) {
    QVMotion& m = obj->motion;
    if (modifiers & kCtrl) SetActiveChannel(obj, m.active_channel);
    QVHotSpot* spot = m.motion_hotspot ? m.motion_hotspot : ActiveKeyHotSpot(obj);
    SetCurrentHotSpot(spot);
    SetHotSpotAxes(spot, 0, 1);
    worldManipulation.armed = m.active_channel >= 3 && m.active_channel <= 5;
    UpdateQVInterface(static_cast<uint32_t>(selection));
    if (ExpandAncestors(obj)) UpdateQVInterface(0x40000);
    UpdateQVInterface(0x20000 | 0xC000);
  }
  if (view->captured) worldManipulation.armed = 1;
  return true;
}

// The channel whose hot spot lies under (x, y) on the object's controller, or -1.
int32_t ChannelHotSpotAt(const QVObject* obj, int32_t x, int32_t y) {
  const QVMotion& m = obj->motion;
  if (!iDraw_Controller || !m.channel_hotspots) return -1;
  for (int32_t c = 0; c < QV_CHANNELS; ++c) {
    if (!((m.hidden_channels >> c) & 1u) && ClickHotSpot(&m.channel_hotspots[c], x, y)) return c;
  }
  return -1;
}

// A press on the channel hot spot c of the active object: it is dragged from now on. With Shift
// a position channel gives way to its scale channel and a scale or pivot channel to its position
// channel, and the drag is not armed.
void TakeChannelHotSpot(ViewRecord* view, QVObject* obj, int32_t c, int32_t modifiers) {
  QVMotion& m = obj->motion;
  view->captured = 1;
  worldManipulation.armed = 1;
  worldInput.hotspot_drag = 1;
  SetCurrentHotSpot(&m.channel_hotspots[c]);
  int32_t channel = c;
  if (modifiers & 1) {
    channel = c < 3 ? c + 6 : c >= 6 ? c % 3 : c;
    worldManipulation.armed = 0;
  }
  if (channel != m.active_channel) {
    m.active_channel = channel;
    NotifyObject(nullptr, obj, 11, 0x800000);
    ProcessModes(nullptr, obj, 11, 0x800000);
    UpdateQVInterface(0xC801);
  } else {
    UpdateQVInterface(0xC001);
  }
}

// The hot spots of the active object, then of the other selected objects (a hit there makes
// that object active first, as does a module that claims the press for it).
bool HitChannelHotSpot(ViewRecord* view, QVObject* obj, int32_t x, int32_t y, int32_t modifiers) {
  if (int32_t c = ChannelHotSpotAt(obj, x, y); c >= 0) {
    TakeChannelHotSpot(view, obj, c, modifiers);
    return true;
  }
  for (QVListItem* e = sSelected_Objects.next; e; e = e->next) {
    QVObject* other = e->object;
    if (!other || other == obj) continue;
    const bool claimed = NotifyObject(nullptr, other, 3, 0x200) != 0;
    const int32_t c = claimed ? -1 : ChannelHotSpotAt(other, x, y);
    if (!claimed && c < 0) continue;
    ChangeObject(other);
    UpdateQVInterface(0xC000 | 0x20000);
    if (c >= 0) TakeChannelHotSpot(view, other, c, modifiers);
    return true;
  }
  return false;
}

bool HitKeyMarker(ViewRecord* view, QVObject* obj, int32_t x, int32_t y) {
  QVMotion& m = obj->motion;
  if (!iDraw_Curve || !m.keys) return false;
  for (int32_t k = 0; k < m.key_count; ++k) {
    QVHotSpot* spot = m.keys[k].key_hotspot;
    if (!spot || !ClickHotSpot(spot, x, y)) continue;
    view->captured = 1;
    worldManipulation.armed = 1;
    worldInput.hotspot_drag = 1;
    SetCurrentHotSpot(spot);
    const double t = m.keys[k].time;
    iCurrent = Clamp32(static_cast<int64_t>(t));
    if (iCurrent < iIn) iIn = iCurrent;
    if (iCurrent > iOut) iOut = iCurrent;
    dAnim_Clock = t;
    m.active_key = k;
    iActive_Key_Time = 1;
    iFrame_Key_Num = k;
    UpdateQVInterface(0x10 | 0x1 | 0x860 | 0xC000);
    return true;
  }
  return false;
}

void Press(ViewRecord* view, int32_t code, int32_t x, int32_t y) {
  if (view->captured) UpdateQVInterface(0x800);
  view->captured = 0;
  worldManipulation.armed = 0;
  worldInput.hotspot_drag = 0;
  session.edit_drag = 0;
  view->mouse.button = code;
  if (qv->object_count <= 0) return;
  view->mouse.press = view->mouse.current = view->mouse.previous = ViewPoint{x, y};
  QVObject* obj = ActiveObject();
  if (NotifyModesEx(nullptr, obj, 3, 0x100) || (obj && NotifyObject(nullptr, obj, 4, 0x20))) {
    return;
  }
  // With no active object yet, a pick is still what makes one.
  const int32_t modifiers = viewWindow.modifiers;
  const int32_t button = code & 0x60;
  if ((modifiers & 1) || button == 0x40 || !obj) {
    if (Pick(view, x, y, modifiers) || !obj) return;
  }
  if (!NotifyObject(nullptr, obj, 3, 0x200) && HitChannelHotSpot(view, obj, x, y, modifiers)) {
    return;
  }
  if (!NotifyObject(nullptr, obj, 3, 0x2000) && HitKeyMarker(view, obj, x, y)) return;
  if (!view->captured) {
    QVHotSpot* spot = worldManipulation.last_hotspot;
    if (!spot) spot = ActiveKeyHotSpot(obj);
    SetCurrentHotSpot(spot);
    worldManipulation.armed = 1;
    view->captured = 1;
  }
}

void Release(ViewRecord* view, int32_t x, int32_t y) {
  view->mouse.release = ViewPoint{x, y};
  QVObject* obj = ActiveObject();
  NotifyModesEx(nullptr, obj, 3, 0x400);
  if (obj) NotifyObject(nullptr, obj, 3, 0x80);
  if (worldInput.current_hotspot) worldManipulation.last_hotspot = worldInput.current_hotspot;
  if (worldView.fast_redraw) UpdateQVInterface(0x9000);
}

// The key a drag edits: the one at the current time, else the active key.
int32_t DraggedKey(const QVMotion& m) {
  const int32_t at = IsKeyTime(&m, dAnim_Clock);
  if (at > 0) return at - 1;
  return m.active_key >= 0 && m.active_key < m.key_count ? m.active_key : -1;
}

bool KeyIsSelected(const QVKey& key) {
  if (!key.channel_hotspots) return false;
  for (int32_t c = 0; c < QV_CHANNELS; ++c) {
    if (key.channel_hotspots[c].selected) return true;
  }
  return false;
}

void DragWholeMotion(ViewRecord* view, QVObject* obj, const QVHotSpot* spot) {
  QVMotion& m = obj->motion;
  double out[QV_CHANNELS];
  std::memcpy(out, m.reference, sizeof out);
  ApplyMotionEdit(obj, ChannelTool(m.active_channel), view, spot, out, dAnim_Clock, m.active_key,
                  0);
  if (m.motion_options & kWholeMotionAllKeys) {
    for (int32_t k = 0; k < m.key_count; ++k) {
      for (int32_t c = 0; c < QV_CHANNELS; ++c) m.keys[k].value[c] += out[c] - m.reference[c];
    }
  }
  std::memcpy(m.reference, out, sizeof out);
  SetChannels(obj, static_cast<int32_t>(QV_ALL_CHANNELS), out, 0, 0);
  UpdateKeys(&m);
  UpdateQVInterface(0xC021);
}

}  // namespace

ViewElement* PickElement(ViewRecord* view, int32_t x, int32_t y) {
  ViewElement* best = nullptr;
  if (!view || !view->elements) return nullptr;
  for (int32_t i = 0; i < view->element_count; ++i) {
    ViewElement& e = view->elements[i];
    if (!e.entry || !e.entry->object || (e.entry->object->eval_flags & 0x03)) continue;
    if (!(x > e.centre[0] - e.half_extent[0] && x < e.centre[0] + e.half_extent[0] &&
          y > e.centre[1] - e.half_extent[1] && y < e.centre[1] + e.half_extent[1])) {
      continue;
    }
    if (!best || e.centre[2] < best->centre[2]) best = &e;
  }
  return best;
}

void WorldMouse(ViewRecord* view, int32_t code, int32_t x, int32_t y) {
  if (!view || !qv) return;
  if (code & 0x80) {
    undoHistory.OpenDrag();  // the whole drag, press to release, is one step
    Press(view, code, x, y);
  } else {
    Release(view, x, y);
    undoHistory.CloseDrag();
  }
}

void WorldDrag(ViewRecord* view, int32_t, int32_t x, int32_t y) {
  if (!view || !qv || !view->captured) return;
  ViewMouse& mouse = view->mouse;
  mouse.previous = mouse.current;
  mouse.current = ViewPoint{x, y};
  mouse.delta =
      ViewPoint{Clamp32(int64_t{x} - mouse.previous.x), Clamp32(int64_t{y} - mouse.previous.y)};
  if (mouse.delta.x == 0 && mouse.delta.y == 0) return;
  if (navigation.fast_redraw_on_drag) worldView.fast_redraw = true;
  QVObject* obj = ActiveObject();
  if (!obj) return;
  WorldDragRecord record{iActive_Key_Time, iFrame_Key_Num, worldInput.current_hotspot};
  if (NotifyObject(&record, obj, 3, 0x200) || NotifyModesEx(&record, obj, 3, 0x200) ||
      NotifyObject(&record, obj, 4, 0x40)) {
    return;
  }
  QVMotion& m = obj->motion;
  QVHotSpot* spot = worldInput.current_hotspot;
  if (m.motion_options & kWholeMotion) {
    QVHotSpot channel_spot{};  // without a current hot spot the active channel is dragged
    DragWholeMotion(view, obj, spot ? spot : &channel_spot);
    return;
  }
  if (NotifyObject(&record, obj, 3, 0x400) || !worldManipulation.armed || !spot) return;
  const int32_t k = DraggedKey(m);
  if (k < 0) return;
  const int32_t tool = ChannelTool(m.active_channel);
  ApplyMotionEdit(obj, tool, view, spot, m.keys[k].value, m.keys[k].time, k, 1);
  // Multi-key editing: every other key with a selected channel takes the same step.
  if (iSet_Value_On_Selected) {
    for (int32_t other = 0; other < m.key_count; ++other) {
      if (other != k && KeyIsSelected(m.keys[other])) {
        ApplyMotionEdit(obj, tool, view, spot, m.keys[other].value, m.keys[other].time, other, 1);
      }
    }
  }
  UpdateKeys(&m);
  UpdateQVInterface(0xC021);
}
