/*
 * Builds, places, hides, shows and fills the main panel's time-line group, and handles its control
 * events. Every event reads or writes the shared globals iIn, iOut, iCurrent, dFPS and iPlay,
 * writes the result back into the fields and asks UpdateQVInterface for the refresh it needs.
 * Typed text passes through ReadText, ParseNumber and ToFrame. A refusal or clamp is reported in
 * cInfo_Text, and a refused field is rewritten from the unchanged global. CreatePlaybackControls
 * must run first, because the other functions reach the controls only through MainControl.
 */
#include "shell/playback_controls.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/globals.h"
#include "core/host_services.h"
#include "core/refresh_request.h"
#include "core/session_state.h"
#include "model/undo_history.h"
#include "modules/dispatch.h"
#include "panel/control_values.h"
#include "panel/main_panel.h"
#include "panel/panel_layout.h"
#include "tovarin/events.h"
#include "tovarin/motion.h"
#include "tovarin/sdk.h"
#include "views/graph_view.h"
#include "views/item_list_layout.h"

namespace {

// Used after Current moves: the clock is set from iCurrent and the time-change notices go out,
// then the frame is evaluated and drawn at full quality.
constexpr uint32_t kRefreshFrame =
    kRefreshRedraw | kRefreshQualityFull | kRefreshEvaluate | kRefreshTimeFromCurrent;  // 0xC028
// Used when only In or Out moved and Current stayed: a medium-quality redraw, with no new time and
// no evaluation.
constexpr uint32_t kRefreshRange = kRefreshRedraw | kRefreshQualityMedium;              // 0xA000
constexpr int32_t kRowPitch = 24;  // rows of the group, controls 20 high
// Does what kRefreshFrame does, and the active mode also draws and refreshes itself for the key it
// landed on.
constexpr uint32_t kRefreshKey = kRefreshFrame | kRefreshModeRefresh;  // 0xC830

// The labels of the play-direction choice are blank: the panel draws its state.
const char* playItems[] = {"      ", " ", " ", nullptr};

// The controls that HidePlaybackControls erases; it erases the two expression fields separately.
constexpr int32_t kGroupEntries[] = {
    kInField,         kOutField,         kFpsField,          kCurrentField,
    kPlayDirection,   kFirstFrameButton, kPreviousKeyButton, kPreviousFrameButton,
    kNextFrameButton, kNextKeyButton,    kLastFrameButton,
};

// The field's text, at most size - 1 characters.
template <size_t N>
void ReadText(HostControl* c, char (&text)[N]) {
  // The text ends up empty when there is no control, and also when the control answers with a
  // value of another type (the check below).
  text[0] = '\0';
  if (!c) return;
  HostValue v{};
  v.type = HOST_VALUE_STRING;
  v.text = text;
  v.text_size = static_cast<int32_t>(N);
  c->get(c, HOST_CTL_VALUE, &v);
  if (v.type != HOST_VALUE_STRING) text[0] = '\0';
  // The last byte is terminated again whatever the control wrote, even when it filled the whole
  // buffer.
  text[N - 1] = '\0';
}

// A number typed by the user: the whole text (blanks around it allowed) must be one finite
// number. False otherwise, with the status text saying so.
bool ParseNumber(const char* field, const char* text, double* value) {
  char* end = nullptr;
  errno = 0;
  // strtod skips leading blanks itself, and the loop skips trailing ones. For " 12.5 " end stops
  // at the last blank and is walked to the terminator. For "12abc" it stops at 'a' and the text is
  // refused.
  double v = std::strtod(text, &end);
  while (end && *end && std::strchr(" \t\r\n", *end)) ++end;
  // end == text catches an empty or all-blank text, where nothing was converted. "inf" and "nan"
  // do convert, but they fail the finiteness test.
  if (end == text || !end || *end != '\0' || !std::isfinite(v)) {
    std::snprintf(cInfo_Text, kInfoTextSize, "%s: \"%.40s\" is not a number; nothing changed",
                  field, text);
    return false;
  }
  *value = v;
  return true;
}

// A frame: truncated toward zero and kept within +-kFrameLimit (the status text tells a clamp).
int32_t ToFrame(const char* field, double v) {
  // Truncation goes toward zero: 12.7 gives 12 and -3.9 gives -3. With a limit of 1000000, 2500000
  // becomes 1000000 and the status text names the clamp.
  double t = std::trunc(v);
  if (t > kFrameLimit || t < -kFrameLimit) {
    t = std::clamp(t, double{-kFrameLimit}, double{kFrameLimit});
    std::snprintf(cInfo_Text, kInfoTextSize, "%s: frames lie within -%d .. %d; clamped to %d",
                  field, kFrameLimit, kFrameLimit, static_cast<int32_t>(t));
  }
  return static_cast<int32_t>(t);
}

bool ReadFrame(HostControl* c, const char* field, int32_t* frame) {
  char text[64];
  ReadText(c, text);
  double v = 0.0;
  if (!ParseNumber(field, text, &v)) return false;
  *frame = ToFrame(field, v);
  return true;
}

void WriteFrame(int32_t entry, int32_t frame) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", frame);
  SetControlText(MainControl(entry), text);
}

void WriteFps() {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", dFPS);
  SetControlText(MainControl(kFpsField), text);
}

void Refresh(int32_t entry) {
  HostControl* c = MainControl(entry);
  if (c && !IsControlInvisible(c)) DrawControl(c, HOST_DRAW_REFRESH);
}

void ShowFrame(int32_t entry, int32_t frame) {
  WriteFrame(entry, frame);
  Refresh(entry);
}

QVObject* ActiveObject() {
  return qv && qv->object_list.active_item ? qv->object_list.active_item->object : nullptr;
}

// Goes to key k of the active motion.
void GoToKey(QVMotion& m, int32_t k) {
  m.active_key = k;
  // dAnim_Clock takes the exact key time, and iCurrent takes it truncated and clamped. kRefreshKey
  // includes kRefreshTimeFromCurrent, so while the interface is active UpdateQVInterface then
  // copies iCurrent back into the clock.
  const double t = m.keys[k].time;
  iCurrent = ToFrame("Key", t);
  dAnim_Clock = t;
  ShowFrame(kCurrentField, iCurrent);
  UpdateQVInterface(kRefreshKey);
}

// The active motion's channel and its key range, when they can be used.
bool KeyRange(QVMotion** motion, int32_t* channel, int32_t* first, int32_t* last) {
  QVObject* obj = ActiveObject();
  if (!obj || !obj->motion.keys || obj->motion.key_count < 1) return false;
  QVMotion& m = obj->motion;
  // The channel is clamped, and so are its first and last key indices, so every index used by the
  // key steps lies within keys[0 .. key_count - 1].
  const int32_t ch = std::clamp(m.active_channel, 0, QV_CHANNELS - 1);
  *first = std::clamp(m.channel_first_key[ch], 0, m.key_count - 1);
  *last = std::clamp(m.channel_last_key[ch], 0, m.key_count - 1);
  *motion = &m;
  *channel = ch;
  return true;
}

bool Holds(const QVKey& key, int32_t channel) {
  return (key.channel_mask & (1u << channel)) != 0;
}

HostControl* Add(int32_t entry, const char* kind, int32_t type, int32_t width, const char** items,
                 const char* failure, HostControlEventFunc event) {
  HostControlDesc desc{type, width, 0, items};
  // The control is added only when the panel interface, its addControl function and the panel
  // handle are all present. Otherwise, as when the host refuses, an error box names the failure
  // and null is returned, and no event or slot is set.
  HostControl* c = QV_PAN && QV_PAN->addControl && QV_PANID
                       ? QV_PAN->addControl(QV_PANID, kind, &desc, nullptr)
                       : nullptr;
  if (!c) {
    ShowError("The control has failed", failure);
    return nullptr;
  }
  SetControlEvent(c, qv, event);
  SetMainControl(entry, c);
  return c;
}

}  // namespace

bool FpsFieldShown() {
  return !(iInterface_Configuration == 1 && iPanel_Size_W < 1280);
}

void CreatePlaybackControls() {
  constexpr const char* kText = "Couldn't add Text String Control";
  constexpr const char* kButton = "Couldn't add Button Control";
  Add(kInField, "EditControl", 1, 6, nullptr, kText, InFieldEvent);
  Add(kOutField, "EditControl", 1, 6, nullptr, kText, OutFieldEvent);
  Add(kFpsField, "EditControl", 1, 6, nullptr, kText, FpsFieldEvent);
  // Space in the graph pane activates the Current field for typing.
  SetGraphFrameField(Add(kCurrentField, "EditControl", 1, 6, nullptr, kText, CurrentFieldEvent));
  HostControl* choice = Add(kPlayDirection, "ChoiceControl", 9, 0, playItems,
                            "Couldn't add Horizontal Choice Control", PlayDirectionEvent);
  HostValue w{};
  w.type = HOST_VALUE_INT;
  if (choice) choice->get(choice, HOST_CTL_ACTIVE_W, &w);
  // Each step button is a third of the choice control's width plus 2, so an active width of 60
  // gives 22. If the choice could not be added or gives no integer, the buttons are 2 wide.
  const int32_t width = (w.type == HOST_VALUE_INT ? w.int_value : 0) / 3 + 2;
  Add(kFirstFrameButton, "ButtonControl", 19, width, nullptr, kButton, FirstFrameEvent);
  Add(kPreviousKeyButton, "ButtonControl", 19, width, nullptr, kButton, PreviousKeyEvent);
  Add(kPreviousFrameButton, "ButtonControl", 19, width, nullptr, kButton, PreviousFrameEvent);
  Add(kNextFrameButton, "ButtonControl", 19, width, nullptr, kButton, NextFrameEvent);
  Add(kNextKeyButton, "ButtonControl", 19, width, nullptr, kButton, NextKeyEvent);
  Add(kLastFrameButton, "ButtonControl", 19, width, nullptr, kButton, LastFrameEvent);
}

// The group fills the list column below the list area, row by row: the choice with the six
// buttons beside it (below it when the column is too narrow for both), then the fields, each
// with room on its left for the label the panel draws there.
void PlacePlaybackControls(bool with_command_fields) {
  if (!qv) return;
  const ViewRegion& list = qv->list_area;
  const int32_t left = list.x + item_list::kControlDx;
  // The first row starts 6 below the bottom of the list area, shifted by the item list's control
  // offsets. Rows step down by kRowPitch.
  Shelf column(left, left + list.width, list.y + item_list::kControlDy + list.height + 6, kRowPitch,
               4);
  column.Flow({{MainControl(kPlayDirection)}});
  column.Flow({{MainControl(kFirstFrameButton)},
               {MainControl(kPreviousKeyButton)},
               {MainControl(kPreviousFrameButton)},
               {MainControl(kNextFrameButton)},
               {MainControl(kNextKeyButton)},
               {MainControl(kLastFrameButton)}});
  column.NewRow();
  for (auto [entry, label] : {std::pair{kInField, "In"}, std::pair{kOutField, "Out"},
                              std::pair{kCurrentField, "Go"}, std::pair{kFpsField, "FPS"}}) {
    column.Flow({{MainControl(entry), LabelRoom(label)}}, 0);
  }
  if (with_command_fields) LayOutMainPanel(true);
  WritePlaybackFields();
}

void HidePlaybackControls() {
  for (int32_t entry : kGroupEntries) {
    HostControl* c = MainControl(entry);
    if (c && !IsControlInvisible(c)) DrawControl(c, HOST_DRAW_ERASE);
  }
  // The expression fields sit in the same area, so both are erased, whichever one is shown.
  for (int32_t entry : {kExpressionField1, kExpressionField2}) {
    HostControl* c = MainControl(entry);
    if (c && !IsControlInvisible(c)) DrawControl(c, HOST_DRAW_ERASE);
  }
}

void ShowPlaybackControls() {
  for (int32_t entry : {kInField, kOutField, kCurrentField}) {
    DrawControl(MainControl(entry), HOST_DRAW_NORMAL);
    DrawControl(MainControl(entry), HOST_DRAW_REFRESH);
  }
  WriteFrame(kInField, iIn);
  WriteFrame(kOutField, iOut);
  WriteFrame(kCurrentField, iCurrent);
  if (FpsFieldShown()) {
    DrawControl(MainControl(kFpsField), HOST_DRAW_NORMAL);
    DrawControl(MainControl(kFpsField), HOST_DRAW_REFRESH);
    WriteFps();
  }
  DrawControl(MainControl(ShownCommandField()), HOST_DRAW_NORMAL);
  for (int32_t entry : {kPlayDirection, kFirstFrameButton, kPreviousKeyButton, kPreviousFrameButton,
                        kNextFrameButton, kNextKeyButton, kLastFrameButton}) {
    DrawControl(MainControl(entry), HOST_DRAW_NORMAL);
  }
}

void WritePlaybackFields() {
  WriteFrame(kInField, iIn);
  WriteFrame(kOutField, iOut);
  WriteFps();
  WriteFrame(kCurrentField, iCurrent);
  // Maps iPlay -1, 0 and 1 to the choice's index 0, 1 and 2, the inverse of PlayDirectionEvent.
  // Any other value is clamped, so 5 shows as forward.
  SetControlInt(MainControl(kPlayDirection), HOST_CTL_VALUE, std::clamp(iPlay + 1, 0, 2));
}

void InFieldEvent(HostControl* control, void*) {
  UndoScope step;
  int32_t frame = 0;
  if (!ReadFrame(control, "In", &frame)) {
    ShowFrame(kInField, iIn);
    return;
  }
  iIn = frame;
  ShowFrame(kInField, iIn);
  // In stays at most Out, and Current stays at least In. With Out 40 and Current 30, typing 50
  // moves both to 50 and evaluates the frame. With Current 60, only a range redraw follows.
  if (iIn > iOut) {
    iOut = iIn;
    ShowFrame(kOutField, iOut);
  }
  if (iIn > iCurrent) {
    iCurrent = iIn;
    ShowFrame(kCurrentField, iCurrent);
    UpdateQVInterface(kRefreshFrame);
  } else {
    UpdateQVInterface(kRefreshRange);
  }
}

void OutFieldEvent(HostControl* control, void*) {
  UndoScope step;
  int32_t frame = 0;
  if (!ReadFrame(control, "Out", &frame)) {
    ShowFrame(kOutField, iOut);
    return;
  }
  iOut = frame;
  ShowFrame(kOutField, iOut);
  if (iOut < iIn) {
    iIn = iOut;
    ShowFrame(kInField, iIn);
  }
  if (iOut < iCurrent) {
    iCurrent = iOut;
    ShowFrame(kCurrentField, iCurrent);
    UpdateQVInterface(kRefreshFrame);
  } else {
    UpdateQVInterface(kRefreshRange);
  }
}

// One decimal, rounded; anything not above 0 (NaN included) is 1.0, anything above the limit
// the limit.
void FpsFieldEvent(HostControl* control, void*) {
  UndoScope step;
  char text[40];
  ReadText(control, text);
  double fps = 0.0;
  // This field is read with sscanf, so text after the number is ignored: "24 fps" gives 24.
  if (std::sscanf(text, "%lf", &fps) != 1) {
    std::snprintf(cInfo_Text, kInfoTextSize, "FPS: \"%.39s\" is not a number; nothing changed",
                  text);
    WriteFps();
    Refresh(kFpsField);
    return;
  }
  if (!(fps > 0.0)) fps = 1.0;
  if (fps > kMaxFps) {
    fps = kMaxFps;
    std::snprintf(cInfo_Text, kInfoTextSize, "FPS: at most %.0f frames per second", kMaxFps);
  }
  // Rounds to one decimal. 29.97 gives 299.7 + 0.5, truncated to 300, which is 30.0. 23.94 gives
  // 239.9, truncated to 239, which is 23.9.
  dFPS = std::trunc(fps * 10.0 + 0.5) * 0.1;
  WriteFps();
  Refresh(kFpsField);
  UpdateQVInterface(kRefreshRedraw | kRefreshQualityFull | kRefreshEvaluate);
}

// An expression when a module evaluates them ("GetExpressionValue"); otherwise a plain number.
void CurrentFieldEvent(HostControl* control, void*) {
  char text[128];
  ReadText(control, text);
  // Starting from iCurrent means that an evaluator which leaves the result untouched lands on the
  // current frame again.
  double result = iCurrent;
  auto evaluate = qv && qv->lookup
                      ? reinterpret_cast<QVExpressionValueFunc>(qv->lookup(QV_GET_EXPRESSION_VALUE))
                      : nullptr;
  if (evaluate) {
    evaluate(text, &result);
    if (!std::isfinite(result)) {
      std::snprintf(cInfo_Text, kInfoTextSize, "Current: \"%.40s\" gives no frame; nothing changed",
                    text);
      ShowFrame(kCurrentField, iCurrent);
      return;
    }
  } else if (!ParseNumber("Current", text, &result)) {
    ShowFrame(kCurrentField, iCurrent);
    return;
  }
  iCurrent = ToFrame("Current", result);
  // Tells a running real-time pass to re-base its clock at the new frame.
  session.restart_clock = 1;
  ShowFrame(kCurrentField, iCurrent);
  UpdateQVInterface(kRefreshFrame);
}

void PlayDirectionEvent(HostControl* control, void*) {
  // The index is clamped before it indexes kFlags: 0 is backward, 1 stopped, 2 forward. This only
  // sets iPlay and tells the modes; the main loop's playback passes act on it.
  const int32_t index = std::clamp(GetControlInt(control, HOST_CTL_VALUE), 0, 2);
  iPlay = index - 1;
  constexpr uint32_t kFlags[] = {QV_PLAY_BACKWARD, QV_PLAY_STOPPED, QV_PLAY_FORWARD};
  ProcessModes(nullptr, ActiveObject(), QV_CATEGORY_PLAYBACK, kFlags[index]);
  RedrawInfoArea();
}

void FirstFrameEvent(HostControl*, void*) {
  iCurrent = iIn;
  ShowFrame(kCurrentField, iCurrent);
  UpdateQVInterface(kRefreshFrame);
}

void LastFrameEvent(HostControl*, void*) {
  iCurrent = iOut;
  ShowFrame(kCurrentField, iCurrent);
  UpdateQVInterface(kRefreshFrame);
}

void PreviousFrameEvent(HostControl*, void*) {
  // The step saturates at the int32 limit before the In bound applies: Current 10 with In 10 stays
  // at 10.
  iCurrent = std::max(iCurrent > INT32_MIN ? iCurrent - 1 : iCurrent, iIn);
  ShowFrame(kCurrentField, iCurrent);
  UpdateQVInterface(kRefreshFrame);
}

void NextFrameEvent(HostControl*, void*) {
  iCurrent = std::min(iCurrent < INT32_MAX ? iCurrent + 1 : iCurrent, iOut);
  ShowFrame(kCurrentField, iCurrent);
  UpdateQVInterface(kRefreshFrame);
}

// Outside the channel's key range the step goes to the channel's last key.
void PreviousKeyEvent(HostControl*, void*) {
  QVMotion* m = nullptr;
  int32_t ch = 0, first = 0, last = 0;
  if (!KeyRange(&m, &ch, &first, &last)) return;
  const double t = iCurrent;
  int32_t k = last;
  // Take channel keys at 0, 10 and 20. From 15 the search starts at the key at 20 and steps down
  // to the key at 10, the first earlier key holding the channel. From 0 it runs down to index 0
  // and stops there.
  if (t <= m->keys[k].time && m->keys[first].time <= t && k > 0) {
    do {
      --k;
    } while (k > 0 && !(Holds(m->keys[k], ch) && m->keys[k].time < t));
  }
  GoToKey(*m, k);
}

// Past the channel's last key the step wraps to its first key.
void NextKeyEvent(HostControl*, void*) {
  QVMotion* m = nullptr;
  int32_t ch = 0, first = 0, last = 0;
  if (!KeyRange(&m, &ch, &first, &last)) return;
  const double t = iCurrent;
  int32_t k = first;
  // With the same keys, from 15 the search starts at the first key and stops at the first later
  // key holding the channel past 15, the one at 20. Without such a key it ends at the last index
  // of the whole key array.
  if (t <= m->keys[last].time && m->keys[k].time <= t) {
    while (k < m->key_count - 1) {
      ++k;
      if (Holds(m->keys[k], ch) && m->keys[k].time > t) break;
    }
  }
  GoToKey(*m, k);
}
