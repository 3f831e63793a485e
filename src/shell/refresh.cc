/*
 * Turns a bit set of refresh requests into work, always in the same order: edit-drag counter, key
 * tables, render quality, time, item list, end effectors, evaluation, matrices, view window, mode
 * rows, fields. Most steps run only while iInterface_Active is 1. The end-effector list,
 * evaluation and matrices need only a workspace. UpdateGLWindows is the plain evaluate-and-redraw,
 * and it is skipped while playing.
 */
#include "core/refresh_request.h"

#include "anim/frame.h"
#include "anim/transform.h"
#include "anim/update_flags.h"
#include "model/hierarchy_walk.h"
#include "model/motion.h"
#include "model/named_lists.h"
#include "model/object_list.h"
#include "modules/dispatch.h"
#include "panel/main_panel.h"
#include "core/globals.h"
#include "shell/playback_controls.h"
#include "core/session_state.h"
#include "views/item_list_view.h"
#include "views/view_window.h"
#include "tovarin/events.h"

namespace {

QVObject* ActiveObject() {
  QVListItem* item = qv ? qv->object_list.active_item : nullptr;
  return item ? item->object : nullptr;
}

QVMode* ActiveMode() {
  return qv ? qv->active_mode : nullptr;
}

// A mode that left one of its functions null is simply not called.
void CallModeFunction(QVModuleCall call) {
  if (call) call();
}

// The counter stays within 0..2, and raising wins when both bits are set.
void RaiseOrLowerEditDrag(uint32_t flags) {
  if (flags & kRefreshDragRaise) {
    if (session.edit_drag < 2) ++session.edit_drag;
  } else if (flags & kRefreshDragLower) {
    if (session.edit_drag > 0) --session.edit_drag;
  }
}

void TimeChanged() {
  QVObject* object = ActiveObject();
  // The object is told only when there is one; the modes are told in any case. Restarting the
  // clock makes a running real-time pass continue from the new time.
  if (object) NotifyObject(nullptr, object, QV_CATEGORY_PLAYBACK, QV_PLAY_TIME_CHANGED);
  ProcessModes(nullptr, object, QV_CATEGORY_PLAYBACK, QV_PLAY_TIME_CHANGED);
  session.restart_clock = 1;
}

// Every object's matrices and world position, parents before children.
void RecomputeAllMatrices() {
  for (QVObject* obj = qv->root; obj; obj = NextInHierarchy(obj, true)) {
    SetUpdateFlags(obj, 0xDF);
    UpdateLocalMatrix(obj);
    UpdateWorldMatrix(obj);
    UpdateFilteredWorldMatrix(obj);
    UpdateWorldPos(obj);
  }
  RunWorldPasses(qv->root);
}

void RefreshListAndScroll() {
  RefreshListView(1);
  ScrollToActiveItem();
}

void ModeRows(uint32_t flags) {
  // A change of the active object (0x400 of the same kind, 0x100 of another) scrolls the list to
  // it and sets the item pop-ups in every configuration, with a mode or without.
  if (flags & (kRefreshModeShow | kRefreshModeScrollRefresh)) ScrollToActiveItem();
  QVMode* mode = ActiveMode();
  // In configuration 2 none of the mode's functions are called.
  if (iInterface_Configuration == 2 || !mode) return;
  if (flags & kRefreshModeDeactivate) CallModeFunction(mode->deactivate);
  if (flags & kRefreshModeShow) CallModeFunction(mode->show);
  // 0x800 and 0x400 each draw and refresh the mode.
  for (uint32_t row : {kRefreshModeRefresh, kRefreshModeScrollRefresh}) {
    if (!(flags & row)) continue;
    CallModeFunction(mode->draw);
    CallModeFunction(mode->refresh);
  }
}

}  // namespace

void UpdateQVInterface(uint32_t flags) noexcept {
  const bool active = iInterface_Active == 1;

  RaiseOrLowerEditDrag(flags);
  if ((flags & kRefreshKeys) && active) {
    if (QVObject* object = ActiveObject()) UpdateKeys(&object->motion);
  }

  if (active && qv) {
    // The quality bits take precedence in this order: full, then low, then medium.
    if (flags & kRefreshQualityFull) {
      iGL_Render = 3;
    } else if (flags & kRefreshQualityLow) {
      iGL_Render = 1;
    } else if (flags & kRefreshQualityMedium) {
      iGL_Render = 2;
    }
    // The time is copied before TimeChanged runs, so the notices and the evaluation below see the
    // new time.
    if (flags & kRefreshTimeFromCurrent) dAnim_Clock = iCurrent;
    if (flags & (kRefreshTimeFromCurrent | kRefreshTimeChanged)) TimeChanged();
    // Regenerating wins over creating when both bits are set.
    if (flags & kRefreshRegenerateList) {
      RegenerateList(qv->root);
      RefreshListAndScroll();
    } else if (flags & kRefreshCreateList) {
      CreateList(qv->root);
      RefreshListAndScroll();
    }
  }
  if ((flags & kRefreshEndEffectors) && qv) RebuildEndEffectorList();
  if ((flags & kRefreshListView) && active) RefreshListView(1);
  // Evaluation runs before the matrices and before the redraw, so the frame that is drawn is the
  // evaluated one.
  if ((flags & kRefreshEvaluate) && qv) Perform_Frame(qv->root, dAnim_Clock);
  if ((flags & kRefreshMatrices) && qv) RecomputeAllMatrices();

  if (!active) return;
  // The redraw is skipped while playing, because PlayFrame redraws each frame itself.
  if ((flags & kRefreshRedraw) && iPlay == 0) {
    RedrawViewWindow();
    QVMode* mode = ActiveMode();
    if (mode && mode->after_layout[QV_MODE_LIST_REFRESH_WORD]) RefreshListView(3);
  }
  // The redraw-only bit draws regardless of iPlay, unless kRefreshRedraw is also set, in which
  // case the check above decides.
  if ((flags & kRefreshRedrawOnly) && !(flags & kRefreshRedraw)) RedrawViewWindow();
  ModeRows(flags);
  if (flags & kRefreshFields) {
    WritePlaybackFields();
    RefreshViewFields();
    ScrollToActiveItem();
  }
}

void UpdateGLWindows(void) noexcept {
  // While playing, evaluation and redraw are left to the playback pass.
  if (iPlay != 0) return;
  if (qv) Perform_Frame(qv->root, dAnim_Clock);
  RedrawViewWindow();
}
