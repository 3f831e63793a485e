#include "shell/playback.h"

#include <climits>
#include <cmath>

#include "anim/frame.h"
#include "anim/key_index.h"
#include "model/hierarchy_walk.h"
#include "model/motion.h"
#include "modules/dispatch.h"
#include "platform/clock.h"
#include "core/globals.h"
#include "core/session_state.h"
#include "views/item_list_view.h"
#include "views/view_window.h"
#include "tovarin/events.h"

namespace {

// A frame number computed in doubles, brought into int32 range. A non-finite or out-of-range
// value (a huge tick gap, a module that wrote a wild dFPS) ends up past the range end instead
// of being converted with undefined results.
int32_t ToFrame(double frame, int32_t direction) {
  if (!std::isfinite(frame)) return direction > 0 ? INT_MAX : INT_MIN;
  if (frame >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (frame <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int32_t>(frame);  // truncates toward zero
}

bool ModeRefreshesList() {
  QVMode* mode = qv ? qv->active_mode : nullptr;
  return mode && mode->after_layout[QV_MODE_LIST_REFRESH_WORD] != 0;
}

// Evaluates, shows and reports one frame at iCurrent.
void PlayFrame(QVObject* object, uint32_t frame_flag, uint32_t shown_flag, int32_t* panel_result) {
  dAnim_Clock = iCurrent;
  iGL_Render = 3;
  if (!NotifyModes(nullptr, object, QV_CATEGORY_PLAYBACK, frame_flag)) {
    Perform_Frame(qv->root, dAnim_Clock);
  }
  RedrawViewWindow();
  if (hostStage && hostStage->frame_shown) hostStage->frame_shown();
  if (ModeRefreshesList()) RefreshListView(1);
  ProcessModes(nullptr, object, QV_CATEGORY_PLAYBACK, shown_flag);
  *panel_result = QV_PAN->handle(QV_PANID, 0);
}

// The frame after the current one, in real time: the elapsed ticks since the start of the pass
// converted to frames. Forward takes the tick difference as unsigned, backward as signed.
int32_t NextRealTimeFrame(int32_t direction) {
  uint32_t now = platform::TickMs();
  if (session.restart_clock) {
    session.playback_start_frame = iCurrent;
    session.playback_start_tick = now;
    session.restart_clock = 0;
  }
  uint32_t elapsed = now - session.playback_start_tick;
  double ticks = direction > 0 ? static_cast<double>(elapsed)
                               : static_cast<double>(static_cast<int32_t>(elapsed));
  session.playback_offset = ticks * 0.001 * dFPS;
  return ToFrame(session.playback_start_frame + direction * session.playback_offset, direction);
}

int32_t NextFrame(bool real_time, int32_t direction) {
  if (real_time) return NextRealTimeFrame(direction);
  return ToFrame(static_cast<double>(iCurrent) + direction, direction);
}

// Playback evaluates motions from the segment tables their last UpdateKeys built; keys written
// since without one (a module writing them directly) would show differently in playback than
// when scrubbing. So when playback starts, every motion whose keys no longer match its tables
// is rebuilt. A fingerprint comparison per motion; nothing per frame.
void RebuildChangedMotions() {
  if (!qv) return;
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true)) {
    if (!KeyIndexIsCurrent(&obj->motion)) UpdateKeys(&obj->motion);
  }
}

void PlaybackPass(int32_t* panel_result, bool real_time) {
  if (iPlay != 0 && !session.was_playing) RebuildChangedMotions();
  session.was_playing = iPlay != 0;
  QVListItem* active = qv ? qv->object_list.active_item : nullptr;
  if (!active) return;
  QVObject* object = active->object;

  if (iPlay == 0) {
    ProcessModes(nullptr, object, QV_CATEGORY_PLAYBACK, QV_PLAY_RUN_A);
    return;
  }
  if (session.edit_drag > 0) session.edit_drag--;
  iGL_Render = 3;
  if (real_time) {
    session.playback_offset = 0.0;
    session.playback_start_frame = iCurrent;
    session.playback_start_tick = platform::TickMs();
  }
  ProcessModes(nullptr, object, QV_CATEGORY_PLAYBACK, QV_PLAY_RUN_B);

  if (iPlay == 1) {
    ProcessModes(nullptr, object, QV_CATEGORY_PLAYBACK, QV_PLAY_FORWARD_BEGIN);
    while (iCurrent <= iOut) {
      if (*panel_result < 0) break;
      if (iPlay != 1) return;
      PlayFrame(object, QV_PLAY_FORWARD_FRAME, QV_PLAY_FORWARD_FRAME_DONE, panel_result);
      if (iCurrent == INT_MAX) break;  // every-frame stepping could not go further
      iCurrent = NextFrame(real_time, 1);
    }
    // Playback repeats from In on the next pass of the main loop until stopped.
    if (iPlay == 1) iCurrent = iIn;
  } else if (iPlay == -1) {
    ProcessModes(nullptr, object, QV_CATEGORY_PLAYBACK, QV_PLAY_BACKWARD_BEGIN);
    while (iIn <= iCurrent) {
      if (*panel_result < 0) break;
      if (iPlay != -1) return;
      PlayFrame(object, QV_PLAY_BACKWARD_FRAME, QV_PLAY_BACKWARD_FRAME_DONE, panel_result);
      if (iCurrent == INT_MIN) break;
      iCurrent = NextFrame(real_time, -1);
    }
    if (iPlay == -1) iCurrent = iOut;
  }
}

}  // namespace

void RealTimePass(int32_t* panel_result) {
  PlaybackPass(panel_result, true);
}
void EveryFramePass(int32_t* panel_result) {
  PlaybackPass(panel_result, false);
}
