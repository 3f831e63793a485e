// Mouse input of the graph pane: locator drags and scrubbing, picking and dragging keys, box
// selection, and placing keys by clicking.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/globals.h"
#include "core/refresh_request.h"
#include "model/hotspot.h"
#include "model/motion.h"
#include "model/named_lists.h"
#include "model/selection.h"
#include "model/undo_history.h"
#include "modules/dispatch.h"
#include "panel/key_array.h"
#include "panel/key_selection.h"
#include "shell/playback_controls.h"
#include "views/graph_state.h"
#include "views/pane_input.h"
#include "views/view_window.h"

namespace {

// Bit 0x80 of a mouse code marks a press, and a code without it is a release. Bits 0x60 hold the
// button: left 0x20, middle 0x40, right 0x60. Right fills the whole mask, so button tests compare
// `code & kButtons` for equality instead of testing single bits.
constexpr int32_t kPress = 0x80;
constexpr int32_t kButtons = 0x60;
constexpr int32_t kLeft = 0x20, kMiddle = 0x40, kRight = 0x60;
constexpr int32_t kShift = 1, kCtrl = 2;
// Event-8 flags for ProcessModes, indexed the same way as `g.locators`: one for a locator let go
// at the next press, one for a locator picked, and one for a locator dragged.
constexpr uint32_t kLocatorReleased[3] = {0x8000, 0x10000, 0x20000};
constexpr uint32_t kLocatorPicked[3] = {0x200, 0x400, 0x800};
constexpr uint32_t kLocatorMoved[3] = {0x1000, 0x2000, 0x4000};

// What a key drag tells the modules before it moves anything.
struct GraphDragRecord {
  // DragKey fills these from iActive_Key_Time, iFrame_Key_Num and the drag target, then offers
  // them to the modes and the object; if either returns true, that drag step is dropped.
  int32_t active_key_time;
  int32_t frame_key_number;
  QVHotSpot* hotspot;
};

int32_t Modifiers() {
  return viewWindow.modifiers;
}

// `frame == frame` is false only for NaN, which maps to frame 0. Infinities clamp to ±2147483647,
// and the cast truncates toward zero, so 3.9 gives 3 and -3.9 gives -3.
int32_t ClampFrame(double frame) {
  if (!(frame == frame)) return 0;
  return static_cast<int32_t>(std::clamp(frame, -2147483647.0, 2147483647.0));
}

// Only widens the in/out range to include the frame and never narrows it.
void WidenRangeTo(int32_t frame) {
  iIn = std::min(iIn, frame);
  iOut = std::max(iOut, frame);
}

// Returns the slot holding `spot`, or -1 for null or any other hot spot such as a key's. GraphDrag
// uses the -1 to tell a key drag from a locator drag.
int32_t LocatorOf(const ViewGraphState& g, const QVHotSpot* spot) {
  for (int i = 0; i < 3; ++i) {
    if (spot && g.locators[i] == spot) return i;
  }
  return -1;
}

// The frame under x, counted from the in handle as the strip shows it.
int32_t FrameAt(const ViewGraphState& g, int32_t x) {
  // Without an in hot spot, the position of frame iIn comes from the graph mapping instead.
  const double in_x = g.locators[kLocatorIn] ? g.locators[kLocatorIn]->centre_x : GraphX(g, iIn);
  // Dividing pixels by time_scale gives frames, and adding 0.5 before truncating rounds to the
  // nearest frame. With time_scale 10 and x 25 pixels right of the in handle, 2.5 + 0.5 truncates
  // to 3, giving iIn + 3.
  return ClampFrame(iIn + std::trunc((x - in_x) / g.time_scale + 0.5));
}

void WriteSelectedCount() {
  std::snprintf(cInfo_Text, sizeof cInfo_Text, "Selected Keys: %d", iNum_Selected_Keys);
}

// iPlay is saved only when no scrub is running, so a repeated start keeps the original value
// rather than the 0 set here.
void StartScrub() {
  if (!graphState.scrubbing) graphState.saved_play = iPlay;
  graphState.scrubbing = true;
  iPlay = 0;
}

// Restores iPlay only if a scrub is running, so a second call changes nothing.
void EndScrub() {
  if (!graphState.scrubbing) return;
  graphState.scrubbing = false;
  iPlay = graphState.saved_play;
}

// Takes pane-local x and y. Only the strip above y 15 counts, between the in handle's left edge
// and the out handle's right edge. A hit on a handle makes it the drag target. A miss elsewhere on
// the strip moves the current frame under the pointer and scrubs it.
bool PressLocatorStrip(ViewRecord* view, QVObject* object, int32_t x, int32_t y) {
  ViewGraphState& g = view->state.graph;
  QVHotSpot* in = g.locators[kLocatorIn];
  QVHotSpot* out = g.locators[kLocatorOut];
  if (y >= 15 || !in || !out) return false;
  if (!(x > in->centre_x - in->half_x && x < out->centre_x + out->half_x)) return false;
  const int order_same[3] = {kLocatorIn, kLocatorOut, kLocatorCurrent};
  const int order[3] = {kLocatorCurrent, kLocatorOut, kLocatorIn};
  // When iIn equals iOut, the handles overlap, so in and out are tried before current. Otherwise
  // current is tried first, then out, then in.
  for (int locator : iIn == iOut ? order_same : order) {
    QVHotSpot* spot = g.locators[locator];
    if (!ClickHotSpot(spot, x, y)) continue;
    spot->selected = 1;
    graphState.drag_target = spot;
    view->captured = 1;
    if (locator == kLocatorCurrent) StartScrub();
    ProcessModes(nullptr, object, 8, kLocatorPicked[locator]);
    UpdateQVInterface(0xA000);
    return true;
  }
  iCurrent = FrameAt(g, x);
  StartScrub();
  graphState.drag_target = g.locators[kLocatorCurrent];
  view->captured = 1;
  WritePlaybackFields();
  UpdateQVInterface(0x28);
  ProcessModes(nullptr, object, 8, 0x800);
  return true;
}

// Makes the key the drag target and the active key, and the current frame its frame.
void TakeKey(QVMotion& motion, int32_t k, int32_t channel) {
  QVKey& key = motion.keys[k];
  graphState.drag_target = &key.channel_hotspots[channel];
  motion.active_key = k;
  if (std::isfinite(key.time)) {
    iCurrent = ClampFrame(std::trunc(key.time));
    WidenRangeTo(iCurrent);
    dAnim_Clock = key.time;
  }
  // A key not selected on this channel clears every object's key selection, so it is dragged
  // alone. A selected key keeps the selection, so the drag moves the group.
  if (!CheckKeySelection(&motion, k, channel)) DeselectAllObjectsKeys();
}

// kDrag means a key became the drag target; kToggled means a Shift-click deselected a key and no
// drag follows.
enum class Pick { kNone, kDrag, kToggled };

// Tests only the keys in `run`, first inclusive and last exclusive.
Pick PickKey(const ViewRecord* view, QVMotion& motion, int32_t channel, int32_t x, int32_t y,
             bool active_object) {
  if (!motion.keys) return Pick::kNone;
  const bool shift = Modifiers() & kShift;
  const uint32_t bit = 1u << channel;
  // Only the keys on the pane have hot spots placed by the last draw.
  const KeyRun run = KeysOnPane(view->state.graph, view->viewport_width, motion);
  // Without Shift, the active key of the active object is tried first, so it wins where hot spots
  // overlap.
  if (active_object && !shift && motion.active_key >= run.first && motion.active_key < run.last) {
    QVKey& key = motion.keys[motion.active_key];
    if (key.channel_hotspots && ClickHotSpot(&key.channel_hotspots[channel], x, y)) {
      TakeKey(motion, motion.active_key, channel);
      return Pick::kDrag;
    }
  }
  for (int32_t k = run.first; k < run.last; ++k) {
    QVKey& key = motion.keys[k];
    // Keys lacking the channel are skipped only when iHide_Excluded_Keys is set.
    if (!key.channel_hotspots || (iHide_Excluded_Keys && !(key.channel_mask & bit))) continue;
    if (!ClickHotSpot(&key.channel_hotspots[channel], x, y)) continue;
    // With Shift, the key's selection toggles. Selecting also sets the drag target and returns
    // kDrag, so Shift-click-drag moves the grown selection; deselecting returns kToggled.
    if (!shift) {
      TakeKey(motion, k, channel);
      return Pick::kDrag;
    }
    const bool was = CheckKeySelection(&motion, k, channel);
    if (was) {
      DeselectKey(&motion, k, channel);
    } else {
      SelectKey(&motion, k, channel);
      graphState.drag_target = &key.channel_hotspots[channel];
    }
    WriteSelectedCount();
    return was ? Pick::kToggled : Pick::kDrag;
  }
  return Pick::kNone;
}

// x is pane-local while y is in window coordinates and is offset at the value lookup.
void PlaceKey(ViewRecord* view, QVObject* object, int32_t x, int32_t y) {
  ViewGraphState& g = view->state.graph;
  QVMotion& motion = object->motion;
  iCurrent = FrameAt(g, x);
  WidenRangeTo(iCurrent);
  const int32_t channel = ActiveChannelOf(&motion);
  // A negative result aborts. A zero result takes the active key and sets its mask to the active
  // channel alone. A positive result names key result-1, which becomes active and gains the
  // channel; for example, 3 means key 2.
  const int32_t result = CreateKey(&motion, iCurrent, 1);
  if (result < 0) return;
  QVKey& key = motion.keys[result == 0 ? motion.active_key : result - 1];
  if (result == 0) {
    key.channel_mask = 1u << channel;
  } else {
    motion.active_key = result - 1;
    key.channel_mask |= 1u << channel;
  }
  const double value = GraphValue(g, view->viewport_height, y - view->viewport_y);
  // A non-finite value from y leaves the key's value as it was.
  if (std::isfinite(value)) key.value[channel] = value;
  UpdateKeys(&motion);
  DeselectAllObjectsKeys();
  WritePlaybackFields();
  UpdateQVInterface(0x2C);
  UpdateQVInterface(0xC400);
}

// The modes may claim the press first. Then keys are picked on the active channel and on each
// listed selected object and channel, until one hits. Otherwise the press moves the separator,
// starts a box, clears the selection, or places a key.
void PressElsewhere(ViewRecord* view, QVObject* object, int32_t code, int32_t x, int32_t y) {
  if (NotifyModes(nullptr, object, 7, 0x80000)) return;
  QVMotion& motion = object->motion;
  Pick pick = PickKey(view, motion, ActiveChannelOf(&motion), x, y, true);
  for (const QVListItem* e = sSelected_Items.next; e && pick == Pick::kNone; e = e->next) {
    QVObject* other = e->object;
    const int32_t channel = e->value;
    // Listed channels outside 0..QV_CHANNELS-1 or not enabled are skipped, as is the pair already
    // tried above.
    if (!other || channel < 0 || channel >= QV_CHANNELS) continue;
    if (other == object && channel == ActiveChannelOf(&motion)) continue;
    if (!(other->motion.enabled_channels & (1u << channel))) continue;
    pick = PickKey(view, other->motion, channel, x, y, false);
    if (pick == Pick::kNone) continue;
    // The hit object and channel become current, so later drag steps act on them.
    if (other != object) ChangeObject(other);
    SetActiveChannel(other, channel);
  }
  // key_drag and capture route the following GraphDrag events to DragKey.
  if (pick == Pick::kDrag) {
    view->captured = 1;
    graphState.key_drag = true;
    return;
  }
  if (pick == Pick::kToggled) return;
  const int32_t local_y = y - view->viewport_y;
  if (local_y > view->viewport_height - kGraphBand) {
    // The top band is the separator bar's handle.
    if (qv) qv->world_area.flag = 1;
    viewWindow.splitter_moved = 1;
    viewWindow.splitter_reference = {x, y};
    return;
  }
  // Without Ctrl, a left press starts a box with both corners at the press point in time and value
  // units, and a right press clears all key selections. A middle press or a Ctrl press places a
  // key.
  const int32_t button = code & kButtons;
  if (!(Modifiers() & kCtrl) && button != kMiddle) {
    if (button == kLeft) {
      const ViewGraphState& g = view->state.graph;
      graphState.box_active = true;
      graphState.box[0] = graphState.box[2] = GraphTime(g, x - view->viewport_x);
      graphState.box[1] = graphState.box[3] = GraphValue(g, view->viewport_height, local_y);
      view->captured = 1;
    } else if (button == kRight) {
      DeselectAllObjectsKeys();
      WriteSelectedCount();
    }
    return;
  }
  PlaceKey(view, object, x - view->viewport_x, y);
}

// `box` is {least time, least value, greatest time, greatest value}. Keys inside become selected.
// Keys already selected are deselected unless Shift is held, so a Shift box only adds. NaN times
// or values fail the tests and are skipped.
void ToggleInBox(QVMotion& motion, int32_t channel, const double box[4]) {
  const uint32_t bit = 1u << channel;
  for (int32_t k = 0; k < motion.key_count; ++k) {
    const QVKey& key = motion.keys[k];
    if (iHide_Excluded_Keys && !(key.channel_mask & bit)) continue;
    if (!(key.time >= box[0] && key.time <= box[2])) continue;
    const double value = KeyValueOnChannel(&motion, k, channel);
    if (!(value >= box[1] && value <= box[3])) continue;
    if (!CheckKeySelection(&motion, k, channel)) {
      SelectKey(&motion, k, channel);
    } else if (!(Modifiers() & kShift)) {
      DeselectKey(&motion, k, channel);
    }
  }
}

void FinishBox(QVObject* object) {
  graphState.box_active = false;
  double* b = graphState.box;
  // Orders the corners, since a box may be dragged in any direction: corners (10,5) and (4,2) give
  // {4,2,10,5}.
  const double box[4] = {std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]),
                         std::max(b[1], b[3])};
  // A box with zero width or height, as from a click without movement, changes no selection and
  // sends no refresh.
  if (!(box[2] > box[0] && box[3] > box[1])) return;
  if (object) {
    QVMotion& motion = object->motion;
    if (motion.keys) ToggleInBox(motion, ActiveChannelOf(&motion), box);
    for (const QVListItem* e = sSelected_Items.next; e; e = e->next) {
      QVObject* other = e->object;
      const int32_t channel = e->value;
      if (!other || !other->motion.keys || channel < 0 || channel >= QV_CHANNELS) continue;
      if (other == object && channel == ActiveChannelOf(&motion)) continue;
      if (other->motion.enabled_channels & (1u << channel))
        ToggleInBox(other->motion, channel, box);
    }
  }
  WriteSelectedCount();
  UpdateQVInterface(0xC000);
  UpdateQVInterface(0x800);
}

// Whole frames from a drag's x movement; the fraction is carried to the next event.
int32_t FrameDelta(const ViewGraphState& g, int32_t dx) {
  // Gains 1.25 over the pixel-to-frame scale. With time_scale 5, moves of dx 3 add 0.75 each: the
  // first returns 0, and the second reaches 1.5 and returns 1.
  graphState.time_accumulator += dx / g.time_scale * 1.25;
  const double whole = std::trunc(graphState.time_accumulator);
  if (whole == 0 || !std::isfinite(whole)) return 0;
  // Once a whole frame is returned, the accumulator resets to zero, which drops the remaining
  // fraction.
  graphState.time_accumulator = 0.0;
  return ClampFrame(whole);
}

void DragLocator(ViewRecord* view, QVObject* object, int32_t locator, int32_t code, int32_t delta) {
  (void)view;
  const auto add = [](int32_t& frame, int32_t d) {
    // Adds in double and clamps, so a large delta cannot overflow the int.
    frame = ClampFrame(static_cast<double>(frame) + d);
  };
  // A right drag on the in or out handle shifts both ends and keeps the range length.
  if ((code & kButtons) == kRight && locator != kLocatorCurrent) {
    add(iIn, delta);
    add(iOut, delta);
  } else {
    add(locator == kLocatorIn ? iIn : locator == kLocatorOut ? iOut : iCurrent, delta);
  }
  // If the ends cross, the dragged one pushes the other. With in 10 and out 20, dragging in by +15
  // makes in 25, so out becomes 25 as well.
  if (iOut < iIn) {
    if (locator == kLocatorOut) {
      iIn = iOut;
    } else {
      iOut = iIn;
    }
  }
  iCurrent = std::clamp(iCurrent, iIn, iOut);
  WritePlaybackFields();
  ProcessModes(nullptr, object, 8, kLocatorMoved[locator]);
  if (locator == kLocatorCurrent) UpdateQVInterface(0xC028);
  UpdateQVInterface(0xA000);
}

// Moves the channel of key k alone to `target`, handing it to the key there (created holding
// only the channel when none is). Returns the index of the key that now holds the channel.
int32_t MoveChannelAlone(QVMotion& motion, int32_t k, int32_t channel, double target) {
  const uint32_t bit = 1u << channel;
  const bool selected = CheckKeySelection(&motion, k, channel);
  const int32_t found = IsKeyTime(&motion, target);
  // IsKeyTime gives 0 for no key at `target`, otherwise the key's index plus one. When that key is
  // k itself, only its time changes.
  if (found == k + 1) {
    motion.keys[k].time = target;
    return k;
  }
  const bool alone = (motion.keys[k].channel_mask & QV_ALL_CHANNELS) == bit;
  // The whole record moves, and the key count stays the same. With times 0, 10, 20 and key 0 moved
  // to 15, erasing gives 10, 20, and the key is inserted at 1, giving 10, 15, 20; the function
  // returns 1.
  if (alone && !found) {
    // Takes the new time; the array stays in order by moving the record to its place.
    QVKey moved = motion.keys[k];
    moved.time = target;
    std::vector<QVKey> keys(motion.keys, motion.keys + motion.key_count);
    keys.erase(keys.begin() + k);
    auto at = std::lower_bound(keys.begin(), keys.end(), target,
                               [](const QVKey& a, double t) { return a.time < t; });
    const int32_t index = static_cast<int32_t>(at - keys.begin());
    keys.insert(at, moved);
    std::copy(keys.begin(), keys.end(), motion.keys);
    UpdateKeys(&motion);
    return index;
  }
  int32_t dst = found ? found - 1 : -1;
  int32_t src = k;
  if (!found) {
    // The source is copied first because creating a key can shift the array. Only a zero result
    // goes on, and the key then at active_key receives the channel.
    const QVKey source = motion.keys[k];
    if (CreateKey(&motion, target, 0) != 0) return k;
    dst = motion.active_key;
    motion.keys[dst].channel_mask = bit;
    // A key inserted at or below the source moves the source up one. With keys at 0 and 10, moving
    // key 1 to 5 inserts at 1, so the source becomes 2.
    if (dst <= src) ++src;
    RecordChannel(&motion.keys[dst], channel, &source, channel);
  } else {
    RecordChannel(&motion.keys[dst], channel, &motion.keys[src], channel);
  }
  if (selected) {
    DeselectKey(&motion, src, channel);
    SelectKey(&motion, dst, channel);
  }
  // A source holding no other channel is deleted, and dst drops by one if it sat after it.
  // Otherwise only the channel bit is cleared.
  if (alone) {
    DeleteKey(&motion, src);
    if (src < dst) --dst;
  } else {
    motion.keys[src].channel_mask &= ~bit;
  }
  UpdateKeys(&motion);
  return dst;
}

// Moves the active key alone when nothing is selected. Otherwise it moves the active key plus the
// keys selected on this channel.
void DragKeyValues(QVMotion& motion, int32_t channel, double dv) {
  const uint32_t bit = 1u << channel;
  std::vector<int32_t> keys;
  if (iNum_Selected_Keys == 0) {
    keys.push_back(motion.active_key);
  } else {
    for (int32_t k = 0; k < motion.key_count; ++k) {
      if (k == motion.active_key || CheckKeySelection(&motion, k, channel)) keys.push_back(k);
    }
  }
  for (int32_t k : keys) {
    if (k < 0 || k >= motion.key_count) continue;
    QVKey& key = motion.keys[k];
    double start = key.value[channel];
    // A key lacking the channel starts from the current channel value when nothing is selected,
    // and from the channel's value at its time otherwise; it then gains the channel.
    if (!(key.channel_mask & bit)) {
      start = iNum_Selected_Keys == 0 ? motion.current[channel]
                                      : ChannelValueAt(&motion, channel, key.time);
    }
    key.value[channel] = start + dv;
    key.channel_mask |= bit;
  }
}

void DragKeyTimes(QVMotion& motion, int32_t delta) {
  const int32_t n = motion.key_count;
  const bool any = iNum_Selected_Keys != 0;
  const auto moves = [&](int32_t k) {
    return k == motion.active_key || (any && KeyHasSelection(motion.keys[k]));
  };
  // Walks from the last key when moving later and from the first when moving earlier. Each key
  // then meets its neighbour on the moving side after that neighbour has moved.
  const int32_t first = delta > 0 ? n - 1 : 0, last = delta > 0 ? -1 : n, step = delta > 0 ? -1 : 1;
  for (int32_t k = first; k != last; k += step) {
    if (!moves(k)) continue;
    QVKey& key = motion.keys[k];
    double t = key.time + delta;
    // A key may reach no closer than one frame to the next key and never goes back. With times 10
    // and 12 and delta +5 on key 0 alone, t becomes max(11, 10), which is 11.
    if (delta > 0 && k + 1 < n && t >= motion.keys[k + 1].time) {
      t = std::max(motion.keys[k + 1].time - 1, key.time);
    }
    if (delta < 0 && k > 0 && t <= motion.keys[k - 1].time) {
      t = std::min(motion.keys[k - 1].time + 1, key.time);
    }
    if (std::isfinite(t)) key.time = t;
  }
}

void DragKey(ViewRecord* view, QVObject* object, int32_t code, int32_t delta, double dv) {
  QVMotion& motion = object->motion;
  GraphDragRecord record{iActive_Key_Time, iFrame_Key_Num, graphState.drag_target};
  if (NotifyModes(&record, object, 7, 0x100000) || NotifyObject(&record, object, 7, 0x100000)) {
    return;
  }
  (void)view;
  if (!motion.keys) return;
  VerifyActiveKey(&motion, 0);
  const int32_t channel = ActiveChannelOf(&motion);
  const int32_t button = code & kButtons;
  const bool ctrl = Modifiers() & kCtrl;
  // With independent channels, a middle, right or Ctrl drag moves only the active channel in time.
  // The active key and drag target follow to the key now holding it, and values are left alone.
  if (iIndependent_Channels && (button == kMiddle || button == kRight || ctrl)) {
    if (delta != 0) {
      const int32_t k = motion.active_key;
      const double target = motion.keys[k].time + delta;
      if (std::isfinite(target)) {
        const int32_t now = MoveChannelAlone(motion, k, channel, target);
        motion.active_key = now;
        if (motion.keys[now].channel_hotspots) {
          graphState.drag_target = &motion.keys[now].channel_hotspots[channel];
        }
      }
    }
    UpdateKeys(&motion);
    UpdateQVInterface(0xC025);
    return;
  }
  // Left, middle and Ctrl drags change values. Right, middle and Ctrl drags change times, after
  // which the current frame and clock follow the active key.
  if (button == kLeft || ctrl || button == kMiddle) DragKeyValues(motion, channel, dv);
  if ((button == kRight || ctrl || button == kMiddle) && delta != 0) {
    DragKeyTimes(motion, delta);
    const QVKey& key = motion.keys[motion.active_key];
    iCurrent = ClampFrame(std::trunc(key.time));
    WidenRangeTo(iCurrent);
    dAnim_Clock = key.time;
    UpdateKeys(&motion);
    UpdateQVInterface(0x10);
  }
  UpdateKeys(&motion);
  UpdateQVInterface(0xC025);
}

}  // namespace

// Bit kPress chooses the press path or the release path.
void GraphMouse(ViewRecord* view, int32_t code, int32_t x, int32_t y) {
  if (!view) return;
  QVObject* object = GraphObject();
  ViewGraphState& g = view->state.graph;
  if (code & kPress) {
    // The whole drag, press to release, is one undo step.
    undoHistory.OpenDrag();
    // Press resets the drag state and lets go of any locator left selected, notifying the modes
    // for each. It then tries the locator strip in pane coordinates before PressElsewhere, which
    // takes window coordinates.
    EndScrub();  // a scrub never outlives its drag
    graphState.drag_target = nullptr;
    graphState.key_drag = false;
    graphState.time_accumulator = 0.0;
    for (int i = 0; i < 3; ++i) {
      if (g.locators[i] && g.locators[i]->selected) {
        ProcessModes(nullptr, object, 8, kLocatorReleased[i]);
        g.locators[i]->selected = 0;
      }
    }
    view->mouse.press = view->mouse.current = view->mouse.previous = {x, y};
    view->mouse.button = code;
    if (NotifyModes(nullptr, object, 6, 0x80)) return;
    const int32_t lx = x - view->viewport_x, ly = y - view->viewport_y;
    if (PressLocatorStrip(view, object, lx, ly)) return;
    if (object) PressElsewhere(view, object, code, x, y);
    return;
  }
  view->mouse.release = {x, y};
  // The destructor closes the undo step on every return of the release path, including the early
  // return after a box.
  struct CloseAtReturn {
    ~CloseAtReturn() { undoHistory.CloseDrag(); }
  } close_step;
  if (view->captured) {
    view->captured = 0;
    UpdateQVInterface(0xC000);
  }
  EndScrub();
  graphState.key_drag = false;
  if (graphState.box_active) {
    FinishBox(object);
    return;
  }
  // On release, the active key returns to iFrame_Key_Num when both frame-key globals are set.
  if (iActive_Frame_Key && iActive_Key_Time && object && object->motion.keys) {
    object->motion.active_key = iFrame_Key_Num;
    VerifyActiveKey(&object->motion, 0);
    UpdateQVInterface(0xC000);
  }
  UpdateQVInterface(0x800);
}

// Acts only while a press captured the view. A box drag moves only its second corner. A locator
// drag moves only on whole-frame steps. A key drag gets both the frame step and a value step of dy
// / value_scale × 1.25.
void GraphDrag(ViewRecord* view, int32_t code, int32_t x, int32_t y) {
  if (!view || !view->captured) return;
  ViewGraphState& g = view->state.graph;
  ViewMouse& m = view->mouse;
  m.previous = m.current;
  m.current = {x, y};
  m.delta = {x - m.previous.x, y - m.previous.y};
  const int32_t delta = FrameDelta(g, m.delta.x);
  const double dv = m.delta.y / g.value_scale * 1.25;
  QVObject* object = GraphObject();
  if (graphState.box_active) {
    graphState.box[2] = GraphTime(g, x - view->viewport_x);
    graphState.box[3] = GraphValue(g, view->viewport_height, y - view->viewport_y);
    UpdateQVInterface(0xA000);
    return;
  }
  const int32_t locator = LocatorOf(g, graphState.drag_target);
  if (locator >= 0) {
    if (delta != 0) DragLocator(view, object, locator, code, delta);
    return;
  }
  if (graphState.key_drag && object) DragKey(view, object, code, delta, dv);
}
