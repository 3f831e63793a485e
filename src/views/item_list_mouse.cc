// The item list's mouse: presses and releases from the panel's mouse handler, moves from its
// move handler, all in panel coordinates. Presses pick rows, toggle appearance, lock and
// expansion, select, and scroll; a press held on a row for half a second and moved drags the
// row, and its release re-parents the row's object.
#include <algorithm>

#include "anim/update_flags.h"
#include "core/globals.h"
#include "core/refresh_request.h"
#include "model/hierarchy.h"
#include "model/hierarchy_walk.h"
#include "model/named_lists.h"
#include "model/object_list.h"
#include "model/selection.h"
#include "model/undo_history.h"
#include "modules/dispatch.h"
#include "platform/clock.h"
#include "tovarin/events.h"
#include "tovarin/object.h"
#include "views/item_list_layout.h"
#include "views/item_list_view.h"

namespace item_list {
namespace {

// A code counts as a left press only when, of the two bits in kButtonMask, just kLeft is set.
constexpr int32_t kButtonMask = 0x60;
constexpr int32_t kLeft = 0x20;
constexpr int32_t kQualifierToggle = 1;  // toggles a mark; copies to descendants
constexpr int32_t kQualifierRange = 2;   // marks a range; copies to following siblings
constexpr int32_t kQualifierSome = 4;    // copies only to those not plain

bool Left(int32_t code) {
  return (code & kButtonMask) == kLeft;
}
bool Locked(const QVObject* obj) {
  return obj->eval_flags & QV_EVAL_LOCKED;
}
bool IsItem(const QVObject* obj) {
  return obj->type & QV_TYPE_ITEM;
}

// A current list set elsewhere takes over from the object list. With none set, the object list is
// used.
QVList* CurrentList() {
  return qv->current_list ? qv->current_list : &qv->object_list;
}

// A press or move in list coordinates, with what lies under it.
struct Point {
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  int32_t row = 0;  // row number under the pointer (may lie outside 1 .. rows)
  bool bottom_strip = false;
  bool inside = false;
};

// Rounds toward negative infinity, so points above the top band get rows before the first visible
// one. FloorDiv(-1, 15) = -1, while plain division would give 0. FloorDiv(16, 15) = 1.
int32_t FloorDiv(int32_t a, int32_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Panel coordinates lose the list area's origin and the control's offset (14, 6). Clamping to
// ±2^24 keeps the 64-bit difference within int32. For the row, y = 40 with first visible row 3
// gives 40 / 15 = 2, plus 3 = row 5.
Point ToList(const ViewRecord* view, const QVList* list, int32_t x, int32_t y) {
  Point p;
  p.x = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{x} - qv->list_area.x - kControlDx, -(1 << 24), 1 << 24));
  p.y = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{y} - qv->list_area.y - kControlDy, -(1 << 24), 1 << 24));
  p.width = view->viewport_width;
  p.height = view->viewport_height;
  p.row = FloorDiv(p.y, kRow) + FirstRow(list);
  // True within the last 15 pixels: height 300 and y 290 leave 10 < 15.
  p.bottom_strip = p.height - p.y < kBottomStrip;
  p.inside = p.x >= 0 && p.x < p.width && p.y >= 0 && p.y < p.height;
  return p;
}

void Refresh(uint32_t flags) {
  UpdateQVInterface(flags);
}

// --- scroll bars ---------------------------------------------------------------------------

void PressVerticalBar(QVList* list, const Point& p) {
  // Offsets are clamped first so the thumb geometry matches the current rows. pos is measured from
  // the track's start, below the 15-pixel up arrow. Above the track the bar scrolls up a row, and
  // at or past its end it scrolls down a row. A press above or below the thumb also moves one row,
  // and a press on the thumb grabs it.
  const ScrollBars bars = ClampAndMeasure(list, p.width, p.height);
  const int32_t pos = p.y - kRow;  // from the track's top
  if (p.y < kRow) {
    ScrollRows(list, -1, p.height);
  } else if (pos >= bars.v_track) {
    ScrollRows(list, 1, p.height);
  } else if (pos < bars.v_position) {
    ScrollRows(list, -1, p.height);
  } else if (pos >= bars.v_position + bars.v_thumb) {
    ScrollRows(list, 1, p.height);
  } else {
    // Grabbing the vertical thumb with a non-left button also grabs the horizontal thumb when that
    // bar exists, so one drag scrolls both ways. thumb_grab keeps the pointer's offset into the
    // thumb so the thumb does not jump.
    state.mouse.vertical_thumb = bars.vertical;
    state.mouse.thumb_grab = pos - bars.v_position;
    state.mouse.horizontal_thumb = !Left(state.mouse.press_code) && bars.horizontal;
  }
  Refresh(kRefreshListView);
}

void PressHorizontalBar(QVList* list, const Point& p) {
  const ScrollBars bars = ClampAndMeasure(list, p.width, p.height);
  // The horizontal track starts after the Hide header (45) and the left arrow (15), so x = 70
  // gives pos 10.
  const int32_t pos = p.x - kNameColumn - kRow;  // from the track's left
  if (pos < 0) {
    ScrollPixels(list, -kRow, p.width);
  } else if (pos >= bars.h_track) {
    ScrollPixels(list, kRow, p.width);
  } else if (pos < bars.h_position) {
    ScrollPixels(list, -kRow, p.width);
  } else if (pos >= bars.h_position + bars.h_thumb) {
    ScrollPixels(list, kRow, p.width);
  } else {
    state.mouse.horizontal_thumb = bars.horizontal;
    state.mouse.vertical_thumb = !Left(state.mouse.press_code) && bars.vertical;
    state.mouse.thumb_grab = pos - bars.h_position;
  }
  Refresh(kRefreshListView);
}

void DragThumbs(QVList* list, const Point& p) {
  // Vertical: the thumb's new top, grab offset removed, divided by pixels per row gives the wanted
  // first row, and only the difference is scrolled so ScrollRows clamps it. pos 60 with v_step 6
  // wants row 10. Horizontal: the pointer's motion since the last move is converted into content
  // pixels.
  const ScrollBars bars = ClampAndMeasure(list, p.width, p.height);
  if (state.mouse.vertical_thumb && bars.v_step > 0) {
    const int32_t pos = p.y - kRow - state.mouse.thumb_grab;
    const int32_t first = static_cast<int32_t>(std::clamp(pos / bars.v_step, -1e6, 1e6));
    ScrollRows(list, first - FirstRow(list), p.height);
  }
  if (state.mouse.horizontal_thumb && bars.h_step > 0) {
    ScrollPixels(list, static_cast<int32_t>((p.x - state.mouse.last_x) / bars.h_step), p.width);
  }
}

// --- appearance and lock columns -----------------------------------------------------------

// Calls visit for obj's descendants, parents before children.
template <typename Visit>
void ForDescendants(QVObject* obj, Visit visit) {
  // The walk continues only while NextInHierarchy reports a depth above 0.
  int depth = 0;
  for (QVObject* d = NextInHierarchy(obj, true, &depth); d && depth > 0;
       d = NextInHierarchy(d, true, &depth)) {
    visit(d);
  }
}

void PressAppearance(QVObject* obj, int32_t code) {
  // When an object's module handles the click through NotifyObject, nothing else happens.
  if (NotifyObject(nullptr, obj, QV_CATEGORY_LIST_ROW, QV_ROW_APPEARANCE_CLICK)) return;
  // Items only toggle eval flag 0x04. When it becomes set, every top-level object gets update flag
  // 0x040.
  if (IsItem(obj)) {
    obj->eval_flags ^= 0x04;
    if (obj->eval_flags & 0x04) {
      for (QVObject* top = qv->root; top; top = top->next_sibling)
        top->motion.update_flags |= 0x040;
    }
    Refresh(0x29020);
    return;
  }
  // Other objects cycle their appearance through 0..7, forward on left and back otherwise. Adding
  // 8 keeps the remainder non-negative: 0 with step -1 gives (0 + 8 - 1) % 8 = 7.
  const int32_t step = Left(code) ? 1 : -1;
  obj->appearance = static_cast<uint8_t>((obj->appearance + 8 + step) % 8);
  const uint8_t a = obj->appearance;
  auto copy = [a](QVObject* o, bool only_styled) {
    if (!only_styled || o->appearance != 0) o->appearance = a;
  };
  // Toggle copies the new appearance to every descendant. Without Toggle, Some copies it only to
  // descendants whose appearance is not 0. Range also copies to each following sibling and its
  // descendants, limited to non-zero ones when Some is held.
  const bool some = code & kQualifierSome;
  if (code & kQualifierToggle) {
    ForDescendants(obj, [&](QVObject* d) { copy(d, false); });
  } else if (some) {
    ForDescendants(obj, [&](QVObject* d) { copy(d, true); });
  }
  if (code & kQualifierRange) {
    for (QVObject* s = obj->next_sibling; s; s = s->next_sibling) {
      copy(s, some);
      ForDescendants(s, [&](QVObject* d) { copy(d, some); });
    }
  }
  Refresh(0x29000);
}

void PressLock(QVObject* obj, int32_t code) {
  if (NotifyObject(nullptr, obj, QV_CATEGORY_LIST_ROW, QV_ROW_LOCK_CLICK)) return;
  // A left press toggles mark 0x01 only on unlocked objects, and any other press toggles the lock.
  // Both bits are then copied as a pair, keeping each target's other flags. Toggle copies to
  // descendants. Range copies to following siblings, and to their descendants only when Toggle is
  // held too.
  constexpr uint8_t kMarks = 0x01 | QV_EVAL_LOCKED;
  bool lock_toggled = false;
  if (Left(code)) {
    if (!Locked(obj)) obj->eval_flags ^= 0x01;
  } else {
    obj->eval_flags ^= QV_EVAL_LOCKED;
    lock_toggled = true;
  }
  const uint8_t marks = obj->eval_flags & kMarks;
  auto copy = [marks](QVObject* o) { o->eval_flags = (o->eval_flags & ~kMarks) | marks; };
  if (code & kQualifierToggle) ForDescendants(obj, copy);
  if (code & kQualifierRange) {
    for (QVObject* s = obj->next_sibling; s; s = s->next_sibling) {
      copy(s);
      if (code & kQualifierToggle) ForDescendants(s, copy);
    }
  }
  // Only a lock change while locked objects are hidden alters which rows exist, so only then is
  // the list rebuilt.
  if (lock_toggled && iHide_Locked_Objects) Refresh(kRefreshCreateList);
  Refresh(kRefreshListView);
}

// --- selection -----------------------------------------------------------------------------

void ClearMarks(QVList* list) {
  for (QVListItem* e = list->header.next; e; e = e->next) e->selected = 0;
}

// With own_row false, the object's row keeps its mark while its channel rows lose theirs.
void ClearObjectMarks(QVObject* obj, bool own_row) {
  if (own_row && obj->list_item) obj->list_item->selected = 0;
  for (auto& record : obj->motion.channel_record)
    if (record.row) record.row->selected = 0;
}

// Marks the rows from the active row to `entry`, in row order.
void MarkRange(QVList* list, QVListItem* entry) {
  // Without an active row the range is just entry. The loop stops after hi: active row 7 and entry
  // 3 mark rows 3..7.
  ClearMarks(list);
  const int32_t from = list->active_item ? list->active_item->row : entry->row;
  const int32_t lo = std::min(from, entry->row), hi = std::max(from, entry->row);
  for (QVListItem* e = list->header.next; e && e->row <= hi; e = e->next)
    if (e->row >= lo) e->selected = 1;
}

// Keys without a hotspot array are skipped.
void DeselectChannelKeys(QVObject* obj, int32_t channel) {
  QVMotion& m = obj->motion;
  for (int32_t k = 0; k < m.key_count; ++k)
    if (m.keys[k].channel_hotspots) m.keys[k].channel_hotspots[channel].selected = 0;
}

int32_t SelectedKeys(const QVObject* obj, int32_t channel) {
  const QVMotion& m = obj->motion;
  int32_t n = 0;
  for (int32_t k = 0; k < m.key_count; ++k)
    if (m.keys[k].channel_hotspots && m.keys[k].channel_hotspots[channel].selected) ++n;
  return n;
}

bool ValidChannel(int32_t channel) {
  return channel >= 0 && channel < QV_CHANNELS;
}

// First, every channel whose row is unmarked loses its keys' selection. Then the count is the
// active object's active channel plus each sSelected_Items channel whose toggle bit is set. The
// active pair is skipped in the loop so it is not counted twice.
void CountSelectedKeys(QVList* list) {
  for (QVListItem* e = list->header.next; e; e = e->next)
    if (e->kind == 1 && !e->selected && e->object && ValidChannel(e->value))
      DeselectChannelKeys(e->object, e->value);
  int32_t n = 0;
  QVObject* active = list->active_item ? list->active_item->object : nullptr;
  const int32_t active_channel = active ? active->motion.active_channel : -1;
  if (active && ValidChannel(active_channel)) n += SelectedKeys(active, active_channel);
  for (QVListItem* s = sSelected_Items.next; s; s = s->next) {
    if (!s->object || !ValidChannel(s->value)) continue;
    if (s->object == active && s->value == active_channel) continue;
    if ((s->object->motion.channel_toggles >> s->value) & 1u)
      n += SelectedKeys(s->object, s->value);
  }
  iNum_Selected_Keys = n;
}

// Qualifier selection shared by object and channel rows; returns the refresh gathered, with
// `plain` set when no qualifier was held.
uint32_t Select(QVList* list, QVListItem* entry, int32_t code, bool* plain) {
  *plain = false;
  // Toggle flips just this row and Range marks from the active row; both ask for a full refresh. A
  // plain press on an unmarked row clears every mark, and on a marked row it leaves the marks as
  // they are.
  if (code & kQualifierToggle) {
    entry->selected = !entry->selected;
    return kRefreshQualityFull;
  }
  if (code & kQualifierRange) {
    MarkRange(list, entry);
    return kRefreshQualityFull;
  }
  *plain = true;
  if (!entry->selected) ClearMarks(list);
  return 0;
}

// A zero refresh means nothing changed. Otherwise the selection lists are rebuilt between the two
// refreshes.
void FinishSelection(uint32_t refresh) {
  if (refresh == 0) return;
  Refresh(refresh);
  CreateSelectionLists();
  Refresh(kRefreshQualityFull | kRefreshRedraw);
}

// The name column's boxes; true when one was hit (and the press may go on).
bool PressBoxes(QVListItem* entry, const Point& p, const QVList* list, uint32_t* refresh,
                bool* ended) {
  QVObject* obj = entry->object;
  // cell is the offset into the row's content. Presses left of the content or exactly on a cell
  // boundary miss. Index 0 is the expand box and 1 the channel rows box (not for items). The
  // linked-row box is cell 2, or cell 1 for items, and works only with a linked object. Start 60
  // and x 80 give cell 20, index 1.
  const int32_t start = ContentX(entry, list);
  const int32_t cell = p.x - start;
  if (cell <= 0 || cell % kRow == 0) return false;  // both ends exclusive
  int32_t index = cell / kRow;
  if (index == 0) {
    if (NotifyObject(nullptr, obj, QV_CATEGORY_LIST_ROW, QV_ROW_CHILDREN_CLICK)) {
      *ended = true;
      return true;
    }
    // Collapsing clears the marks on all descendants' rows and channel rows.
    obj->list_flags ^= QV_LIST_CHILDREN_COLLAPSED;
    if (obj->list_flags & QV_LIST_CHILDREN_COLLAPSED)
      ForDescendants(obj, [](QVObject* d) { ClearObjectMarks(d, true); });
  } else if (index == 1 && !IsItem(obj)) {
    obj->list_flags ^= QV_LIST_CHANNELS_COLLAPSED;
    if (obj->list_flags & QV_LIST_CHANNELS_COLLAPSED) ClearObjectMarks(obj, false);
  } else if (index == (IsItem(obj) ? 1 : 2) && obj->linked_object) {
    obj->list_flags ^= QV_LIST_LINK_HIDDEN;
  } else {
    return false;
  }
  *refresh |= kRefreshCreateList;
  return true;
}

// Returns false when the press ended early (no arming of a drag).
bool PressObjectRow(QVList* list, QVListItem* entry, const Point& p, int32_t code) {
  QVObject* obj = entry->object;
  // Below x 30 is appearance and below 45 is lock; both work on locked objects too. Presses in the
  // name area of a locked object are ignored and arm no drag.
  if (p.x < kLockColumn) {
    PressAppearance(obj, code);
    return true;
  }
  if (p.x < kNameColumn) {
    PressLock(obj, code);
    return true;
  }
  if (Locked(obj)) return false;
  uint32_t refresh = 0;
  bool ended = false;
  // A box press still goes on to the name click and selection, with the list rebuild added to the
  // refresh.
  PressBoxes(entry, p, list, &refresh, &ended);
  if (ended) return false;
  if (NotifyObject(nullptr, obj, QV_CATEGORY_LIST_ROW, QV_ROW_NAME_CLICK)) return false;
  bool plain = false;
  refresh |= Select(list, entry, code, &plain);
  // Only a plain press makes the object current through ChangeObject, whose result joins the
  // refresh.
  if (plain) refresh |= static_cast<uint32_t>(ChangeObject(obj));
  FinishSelection(refresh);
  return true;
}

bool PressChannelRow(QVList* list, QVListItem* entry, const Point& p, int32_t code) {
  QVObject* obj = entry->object;
  const int32_t channel = entry->value;
  // Channel rows ignore locked objects, the appearance column and out-of-range channels. The lock
  // column toggles the channel's bit in channel_toggles, recounts selected keys and arms no drag.
  if (Locked(obj) || p.x < kLockColumn || !ValidChannel(channel)) return false;
  if (p.x < kNameColumn) {
    obj->motion.channel_toggles ^= 1u << channel;
    CountSelectedKeys(list);
    Refresh(0x2C000);
    return false;
  }
  // Toggle-selecting a channel row first drops its keys' selection.
  if (code & kQualifierToggle) DeselectChannelKeys(obj, channel);
  bool plain = false;
  uint32_t refresh = Select(list, entry, code, &plain);
  if (plain) {
    refresh |= static_cast<uint32_t>(ChangeObject(obj));
    list->active_item = entry;
    // A new active channel replaces, not adds to, the refresh gathered so far.
    if (obj->motion.active_channel != channel) {
      obj->motion.active_channel = channel;
      refresh = kRefreshQualityFull | kRefreshModeScrollRefresh;
    }
  }
  FinishSelection(refresh);
  return true;
}

void Press(const Point& p, int32_t code) {
  MouseState& m = state.mouse;
  // Each press starts from a fresh mouse state, so grabs and drop rows from an earlier drag never
  // carry over.
  m = MouseState{};
  m.press_ms = platform::TickMs();
  m.press_x = m.last_x = p.x;
  m.press_y = m.last_y = p.y;
  m.press_code = code;
  QVList* list = CurrentList();
  uint8_t& drag = qv->list_area.flag;
  // A press below the last row while the drag flag is still set only clears the flag.
  if (p.row > list->row_count && drag != 0) {
    drag = 0;
    Refresh(kRefreshListView);
    return;
  }
  if (!p.inside) return;
  // The active mode may claim the press twice: before the scroll bars, and again before the Hide
  // header and rows.
  if (CallMode(nullptr, qv->active_mode, QV_CATEGORY_LIST, QV_LIST_MOUSE_PRESS)) return;
  if (list->row_count <= 0 || !list->header.next) return;
  // The vertical bar takes x < 15 above the bottom strip, and the horizontal bar takes the strip
  // from x 45. The strip's first 45 pixels toggle the hiding of locked objects.
  if (p.x < kAppearanceColumn && !p.bottom_strip) return PressVerticalBar(list, p);
  if (p.bottom_strip && p.x >= kNameColumn) return PressHorizontalBar(list, p);
  if (CallMode(nullptr, qv->active_mode, QV_CATEGORY_LIST_ROW, QV_ROW_PRESS)) return;
  if (p.bottom_strip) {
    iHide_Locked_Objects = !iHide_Locked_Objects;
    Refresh(0xA0400);
    return;
  }
  if (p.y < kTopBand) return;  // the header band holds no row
  QVListItem* entry = RowEntry(list, p.row);
  if (!entry || !entry->object) return;
  if (NotifyObject(nullptr, entry->object, QV_CATEGORY_LIST_ROW, QV_ROW_PRESS)) return;
  const bool go_on = entry->kind == 1 ? PressChannelRow(list, entry, p, code)
                                      : PressObjectRow(list, entry, p, code);
  if (!go_on) return;
  Refresh(kRefreshListView);
  // The drag is only armed here; Drag starts it after 500 ms. With locked objects hidden no drag
  // is armed.
  if (!iHide_Locked_Objects) drag = kDragArmed;
}

int32_t DropMode(int32_t y) {
  const int32_t within = ((y % kRow) + kRow) % kRow;
  if (within < 4) return kDropBefore;
  if (within > 11) return kDropAfter;
  return kDropOnto;
}

void Drag(const Point& p) {
  MouseState& m = state.mouse;
  uint8_t& drag = qv->list_area.flag;
  // Nothing happens without an armed drag, or when the pointer has not moved since the last
  // handled move.
  if (drag == 0) return;
  if (p.x == m.last_x && p.y == m.last_y) return;
  if (CallMode(nullptr, qv->active_mode, QV_CATEGORY_LIST, QV_LIST_MOUSE_DRAG)) return;
  QVList* list = CurrentList();
  if (m.vertical_thumb || m.horizontal_thumb) {
    DragThumbs(list, p);
  } else if (static_cast<uint32_t>(platform::TickMs() - m.press_ms) >= kPressToDragMs) {
    // The mode is asked only while the dragging bit is still clear, that is on the first row-drag
    // move, and can refuse the drag.
    if (!(drag & kDraggingBit) &&
        CallMode(nullptr, qv->active_mode, QV_CATEGORY_LIST_ROW, QV_ROW_DRAG_START)) {
      return;
    }
    drag = kDragging;
    const int32_t visible = VisibleRows(p.height);
    // Moving over the header band scrolls up a row per move. Moving over the bottom strip scrolls
    // down a row while rows remain below.
    if (p.y < kTopBand) {
      ScrollRows(list, -1, p.height);
    } else if (p.y >= p.height - kBottomStrip && FirstRow(list) + visible < list->row_count) {
      ScrollRows(list, 1, p.height);
    }
    // Release works out its target again from the release point rather than reading these.
    m.drop_row = FloorDiv(p.y, kRow) + FirstRow(list);
    m.drop_mode = DropMode(p.y);
  }
  m.last_x = p.x;
  m.last_y = p.y;
  Refresh(kRefreshListView);
}

void Release(const Point& p) {
  uint8_t& drag = qv->list_area.flag;
  MouseState& m = state.mouse;
  m.vertical_thumb = m.horizontal_thumb = false;
  if (CallMode(nullptr, qv->active_mode, QV_CATEGORY_LIST, QV_LIST_MOUSE_RELEASE) ||
      CallMode(nullptr, qv->active_mode, QV_CATEGORY_LIST_ROW, QV_ROW_RELEASE)) {
    drag = 0;
    return;
  }
  // Without the dragging bit, as after a plain click or an armed drag that never started, the
  // release only clears the flag.
  if (!(drag & kDraggingBit)) {
    drag = 0;
    return;
  }
  QVList* list = CurrentList();
  // The list's active row is taken as the dragged row.
  QVListItem* dragged = list->active_item;
  auto cancel = [&] {
    drag = 0;
    Refresh(kRefreshListView);
  };
  if (!dragged || !dragged->object) return cancel();
  // Channel rows and items are never moved; their release just refreshes.
  if (dragged->kind != 1 && !IsItem(dragged->object)) {
    if (list->row_count <= 1) return cancel();
    int32_t mode = DropMode(p.y);
    QVListItem* target = p.y >= kTopBand ? RowEntry(list, p.row) : nullptr;
    // A release below the last row drops after the last row.
    if (p.row > list->row_count) {
      target = RowEntry(list, list->row_count);
      mode = kDropAfter;
    }
    if (!target || !target->object) return cancel();
    // An item stands outside the hierarchy: nothing goes into it or in front of it.
    if ((target == dragged && mode != kDropAfter) || target->object == dragged->object ||
        (IsItem(target->object) && mode != kDropAfter)) {
      return cancel();
    }
    SetUpdateFlags(dragged->object, 0xfff);
    SetUpdateFlags(target->object, 0xfff);
    // DropRow returns 0 when an after-drop finds the dragged object already next, so no rebuild is
    // asked for.
    if (uint32_t moved = DropRow(dragged, target, mode)) Refresh(moved);
  }
  Refresh(0x2C020);
  drag = 0;
}

}  // namespace
}  // namespace item_list

using namespace item_list;

void ItemListMouse(int32_t code, int32_t x, int32_t y) {
  const ViewRecord* view = qv ? ShownView() : nullptr;
  if (!view) return;
  const Point p = ToList(view, CurrentList(), x, y);
  // Bit 0x80 marks a press; any other code is a release.
  if (code & 0x80) {
    undoHistory.OpenDrag();  // a re-parenting drag or a toggle, press to release, is one step
    Press(p, code);
  } else {
    Release(p);
    undoHistory.CloseDrag();
  }
}

void ItemListDrag(int32_t, int32_t x, int32_t y) {
  const ViewRecord* view = qv ? ShownView() : nullptr;
  if (!view) return;
  Drag(ToList(view, CurrentList(), x, y));
}
