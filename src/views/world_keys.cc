// The world view's keyboard commands (virtual-key codes; modifiers 1 Shift, 2 Ctrl, 4 Alt), the
// main panel's keys and key-ups. Modules hear a key first and may take it.
#include <cmath>
#include <cstdio>

#include "anim/transform.h"
#include "core/globals.h"
#include "core/refresh_request.h"
#include "host/scene_import.h"
#include "model/interactive_delete.h"
#include "model/object_copy.h"
#include "model/selection.h"
#include "model/undo_history.h"
#include "modules/dispatch.h"
#include "modules/mode_selector.h"
#include "panel/key_array.h"
#include "panel/key_clipboard.h"
#include "panel/key_commands.h"
#include "panel/main_panel.h"
#include "shell/interface_configuration.h"
#include "tovarin/events.h"
#include "views/graph_state.h"
#include "views/item_list_view.h"
#include "views/navigation.h"
#include "views/navigation_state.h"
#include "views/pane_input.h"
#include "views/view_presets.h"
#include "views/world_keys.h"
#include "views/world_overlay.h"
#include "views/world_view.h"

WorldKeyRecord worldKeyRecord;

namespace {

constexpr int32_t kShift = 1, kCtrl = 2, kAlt = 4;
// xpos, heading, bank and xpivot change sign in a copy mirrored across the x axis.
constexpr uint32_t kMirrorMask = 0x229;
constexpr uint32_t kRefreshCopied = 0x2C020;

// The qualifier bits (1 Shift, 2 Ctrl, 4 Alt) of the panel's last key.
int32_t PanelQualifiers(HostPanelID panel) {
  if (!QV_PAN || !QV_PAN->get) return 0;
  HostValue value{};
  value.type = HOST_VALUE_INT;
  QV_PAN->get(panel ? panel : QV_PANID, HOST_PAN_QUALIFIERS, &value);
  return value.type == HOST_VALUE_INT ? value.int_value & 7 : 0;
}

QVObject* ActiveObject() {
  QVListItem* item = qv ? qv->object_list.active_item : nullptr;
  return item ? item->object : nullptr;
}

void GoToKey(QVObject* obj, int32_t index) {
  QVMotion& m = obj->motion;
  if (index < 0 || index >= m.key_count) return;
  m.active_key = index;
  const double t = m.keys[index].time;
  iCurrent = static_cast<int32_t>(t);
  if (iCurrent < iIn) iIn = iCurrent;
  if (iCurrent > iOut) iOut = iCurrent;
  dAnim_Clock = t;
  UpdateQVInterface(0xC830);
}

// The neighbouring key of the active channel in the direction `step` from dAnim_Clock.
void StepToKey(QVObject* obj, int32_t step) {
  QVMotion& m = obj->motion;
  const uint32_t bit = 1u << (m.active_channel & 15);
  int32_t found = -1;
  for (int32_t k = 0; k < m.key_count; ++k) {
    if (!(m.keys[k].channel_mask & bit)) continue;
    const double t = m.keys[k].time;
    if (step < 0 && t < dAnim_Clock - kKeyTimeTolerance) found = k;
    if (step > 0 && t > dAnim_Clock + kKeyTimeTolerance) {
      found = k;
      break;
    }
  }
  GoToKey(obj, found);
}

void SetCurrentKeyHotSpot(QVObject* obj) {
  QVMotion& m = obj->motion;
  if (m.active_key >= 0 && m.active_key < m.key_count && m.keys) {
    worldInput.current_hotspot = m.keys[m.active_key].key_hotspot;
    worldView.current_hotspot = worldInput.current_hotspot;
  }
}

void ChangeChannel(QVObject* obj, int32_t channel, uint32_t refresh) {
  obj->motion.active_channel = channel;
  SetCurrentKeyHotSpot(obj);
  NotifyObject(nullptr, obj, 11, 0x800000);
  ProcessModes(nullptr, obj, 11, 0x800000);
  UpdateQVInterface(refresh);
}

void CreateKeyHere(QVObject* obj) {
  ProcessModes(nullptr, obj, 6, 0x800000);
  QVMotion& m = obj->motion;
  const int32_t c = m.active_channel;
  if (c < 0 || c >= QV_CHANNELS) return;
  const double value = m.current[c];
  if (CreateKey(&m, iCurrent, 1) != 0) return;  // no key made: one exists there, or no memory
  QVKey& key = m.keys[m.active_key];
  key.value[c] = value;
  key.channel_mask |= 1u << c;
  SetCurrentKeyHotSpot(obj);
  UpdateQVInterface(0xC804);
}

// The key at the current time, or else the active key.
int32_t CurrentKey(const QVMotion& m) {
  const int32_t at = IsKeyTime(&m, dAnim_Clock);
  if (at > 0) return at - 1;
  return m.active_key >= 0 && m.active_key < m.key_count ? m.active_key : -1;
}

void ToggleChannelInKey(QVObject* obj, bool group) {
  QVMotion& m = obj->motion;
  const int32_t k = CurrentKey(m);
  const int32_t c = m.active_channel;
  if (k < 0 || c < 0 || c >= QV_CHANNELS) return;
  uint32_t& mask = m.keys[k].channel_mask;
  if (!group) {
    mask ^= 1u << c;
  } else {
    const uint32_t bits = 7u << (c - c % 3);
    if (!(mask & (1u << c))) {
      mask |= bits;
    } else {
      mask ^= bits;
    }
  }
  UpdateQVInterface(0xC824);
}

void ResetPan(ViewWorldState& w) {
  switch (w.view_type) {
    case QV_VIEW_PERSP:
      w.persp_centre[0] = w.persp_centre[1] = w.persp_centre[2] = 0;
      break;
    case QV_VIEW_FRONT:
      w.ortho_pan[0] = w.ortho_pan[1] = 0;
      break;
    case QV_VIEW_TOP:
      w.ortho_pan[0] = w.ortho_pan[2] = 0;
      break;
    case QV_VIEW_LEFT:
      w.ortho_pan[1] = w.ortho_pan[2] = 0;
      break;
    default:
      break;
  }
}

void GridText(const ViewWorldState& w) {
  std::snprintf(cInfo_Text, sizeof cInfo_Text, " Grid: %d X %d", 2 * w.grid_extent,
                2 * w.grid_extent);
}

void SubdivisionText(const ViewWorldState& w) {
  std::snprintf(cInfo_Text, sizeof cInfo_Text, " Grid Subdivisions: %d", w.grid_subdivisions);
}

void ChangeGrid(ViewWorldState& w, int32_t step, bool subdivisions) {
  int32_t& value = subdivisions ? w.grid_subdivisions : w.grid_extent;
  if (step > 0 && value < INT32_MAX) ++value;
  if (step < 0) --value;
  if (value < 1) value = 1;
  subdivisions ? SubdivisionText(w) : GridText(w);
  worldView.grid_list_valid = false;
  UpdateQVInterface(0x9000);
}

void ChangeGridUnit(ViewWorldState& w, bool larger) {
  double unit = larger ? w.grid_unit * 2 : w.grid_unit / 2;
  if (!(unit >= 0.01)) unit = 0.1;
  if (unit > 9000) unit = 9000;
  w.grid_unit = unit;
  worldView.grid_list_valid = false;
  RefreshViewFields();
  UpdateQVInterface(0x9000);
}

void ChangeControllerSize(const ViewWorldState& w, QVObject* obj, double step) {
  double size = ObjectControllerSize(obj) + step;
  if (size < 0.25) size = 0.25;
  SetObjectControllerSize(obj, size);
  std::snprintf(cInfo_Text, sizeof cInfo_Text, " Sphere Radius: %d Pixels",
                static_cast<int>(size * w.controller_size));
  UpdateQVInterface(0x9000);
}

void ZoomStep(ViewWorldState& w, double step) {
  double* zoom = ZoomValue(w);
  if (!zoom) return;
  *zoom = ClampZoom(*zoom + step);
  std::snprintf(cInfo_Text, sizeof cInfo_Text, " Zoom: %f", *zoom);
  UpdateQVInterface(0x9000);
}

// Makes the object of a list row active, as a click in the item list does.
void ActivateRow(QVListItem* row) {
  if (!row || !row->object) return;
  const int32_t selection = ChangeObject(row->object);
  UpdateQVInterface(static_cast<uint32_t>(selection) | 0x20000 | 0xC000);
}

// The row before (step -1) or after (+1) the active one in the shown list, skipping channel rows
// and locked objects.
void StepRow(int32_t step) {
  QVList* list = qv->current_list ? qv->current_list : &qv->object_list;
  QVListItem* row = list->active_item;
  if (!row) return;
  do {
    row = step < 0 ? (row->previous == &list->header ? nullptr : row->previous) : row->next;
  } while (row && (row->kind == 1 || !row->object || (row->object->eval_flags & QV_EVAL_LOCKED)));
  ActivateRow(row);
}

// Keys that act on the active object's motion; false when the key is not one of them.
bool MotionKey(QVObject* obj, int32_t key, int32_t modifiers) {
  QVMotion& m = obj->motion;
  switch (key) {
    case kVkTab:
      ToggleMetaNURBS();
      return true;
    case kVkReturn:
      CreateKeyHere(obj);
      return true;
    case kVkLeft:
      if (modifiers & kCtrl) {
        StepToKey(obj, -1);
      } else if (iCurrent > iIn) {
        --iCurrent;
        UpdateQVInterface(0xC028);
      }
      return true;
    case kVkRight:
      if (modifiers & kCtrl) {
        StepToKey(obj, 1);
      } else if (iCurrent < iOut) {
        ++iCurrent;
        UpdateQVInterface(0xC028);
      }
      return true;
    case kVkDelete: {
      ProcessModes(nullptr, obj, 6, 0x8000000);
      const int32_t k = CurrentKey(m);
      if (k >= 0) DeleteKey(&m, k);
      UpdateQVInterface(0xC804);
      return true;
    }
    case '0': {
      const int32_t c = m.active_channel;
      const int32_t next = c < 3 ? 3 : c < 6 ? 6 : c < 9 ? 0 : c;
      ChangeChannel(obj, next, 0x9400);
      return true;
    }
    case 'C':  // the current values, all but the pivot, as one key at the current frame
      CopyCurrentFrame(&m);
      return true;
    case 'I':
      ToggleChannelInKey(obj, modifiers & kShift);
      return true;
    case 'V':
      RunPanelKeyCommand(kPasteKeysCommand, 0);
      UpdateQVInterface(0xC804);
      return true;
    case 'X':  // cuts the current key; with Alt held on the panel, moves it to iCurrent
      if (m.key_count > 1) {
        const int32_t k = CurrentKey(m);
        if (k >= 0) CutOrMoveKey(&m, k, (PanelQualifiers(QV_PANID) & kAlt) != 0);
        UpdateQVInterface(0xC804);
      }
      return true;
    case kVkBackquote:
      SetCurrentKeyHotSpot(obj);
      UpdateQVInterface(0x9000);
      return true;
    default:
      if (key >= '1' && key <= '9') {
        ChangeChannel(obj, key - '1', 0xC800);
        return true;
      }
      return false;
  }
}

}  // namespace

void WorldKey(HostPanelServices*, QVWorkspace* workspace, int32_t key, int32_t modifiers) {
  if (!workspace || workspace != qv) return;
  if (UndoRedoKey(key, modifiers)) return;
  UndoScope step;
  worldKeyRecord.key = key;
  worldKeyRecord.modifier = modifiers;
  QVObject* obj = ActiveObject();
  if (obj && NotifyObject(&worldKeyRecord, obj, 3, 0x800000)) return;
  if (NotifyModesEx(&worldKeyRecord, obj, 3, 0x800000)) return;
  if (navigation.skip_next_key) {
    navigation.skip_next_key = 0;
    return;
  }
  if (key == kVkSpace) {  // the panel's Current frame field takes the typing
    ActivateFrameField();
    return;
  }
  if (key >= kVkF1 && key <= kVkF3) {  // the panel's layouts 2, 0 and 1
    SetInterfaceConfiguration(key == kVkF1 ? 2 : key == kVkF2 ? 0 : 1);
    return;
  }
  ViewRecord* view = WorldViewRecord();
  if (!view) return;
  ViewWorldState& w = view->state.world;
  if (obj && MotionKey(obj, key, modifiers)) return;
  const bool shift = modifiers & kShift;
  switch (key) {
    case kVkEscape:
      if (shift) {
        iDraw_Curve = !iDraw_Curve;
      } else {
        iDraw_Controller = !iDraw_Controller;
      }
      UpdateQVInterface(0x9000);
      return;
    case 'A':
      if (shift) {
        ResetPan(w);
      } else if (obj) {
        CentreViewOn(w, obj);
      }
      UpdateQVInterface(0x9000);
      return;
    case 'B':
      navigation.fast_redraw_on_drag = !navigation.fast_redraw_on_drag;
      return;
    case kVkUp:
    case kVkDown:
      StepRow(key == kVkUp ? -1 : 1);
      return;
    case kVkBackslash: {
      QVList* list = qv->current_list ? qv->current_list : &qv->object_list;
      ActivateRow(list->cursor_item);
      return;
    }
    case 'N':
      if (modeSelector.names.size() > 1 &&
          (modeSelector.choice != 1 || iInterface_Configuration == 2)) {
        modeSelector.choice = 1;
        ChangeMode(false);
      }
      return;
    case kVkMultiply:  // the selected objects with their subtrees
      PerformObjectCopy(1, 0, 0);
      UpdateQVInterface(kRefreshCopied);
      return;
    case kVkDivide:  // the same, mirrored across x
      PerformObjectCopy(1, 1, kMirrorMask);
      UpdateQVInterface(kRefreshCopied);
      return;
    case kVkSubtract:  // asks first; only while the list shows the objects
      DeleteObjectsAsked(qv->object_list.active_item);
      return;
    case kVkEquals:
      ChangeGrid(w, 1, shift);
      return;
    case kVkMinus:
      ChangeGrid(w, -1, shift);
      return;
    case kVkComma:
      ZoomStep(w, shift ? -1.0 : -0.25);
      return;
    case kVkPeriod:
      ZoomStep(w, shift ? 1.0 : 0.25);
      return;
    case kVkOpenBracket:
      if (shift) {
        if (obj) ChangeControllerSize(w, obj, -0.01);
      } else {
        ChangeGridUnit(w, false);
      }
      return;
    case kVkCloseBracket:
      if (shift) {
        if (obj) ChangeControllerSize(w, obj, 0.01);
      } else {
        ChangeGridUnit(w, true);
      }
      return;
    default:
      break;
  }
  if (key >= kVkNumpad0 && key <= kVkNumpad0 + 9) {
    if (modifiers & kCtrl) {
      StoreViewPreset(key - kVkNumpad0, view);
    } else {
      RecallViewPreset(key - kVkNumpad0, view);
    }
  }
}

void WorldKeyUp(HostPanelServices*, QVWorkspace* workspace, int32_t key, int32_t modifiers) {
  if (!workspace || workspace != qv) return;
  worldKeyRecord.key = key;
  worldKeyRecord.modifier = modifiers;
  QVObject* obj = ActiveObject();
  if (obj && NotifyObject(&worldKeyRecord, obj, 3, 0x1000000)) return;
  NotifyModesEx(&worldKeyRecord, obj, 3, 0x1000000);
}

namespace {

// Host key codes of the panel: F1-F3, the arrows (left, right, up, down) and the two that delete
// the active object.
constexpr int32_t kHostF1 = 0x1001, kHostLeft = 0x1010;
constexpr int32_t kHostDelete = 0x1020, kHostDeleteToo = 0x1054;
// Ctrl with Y or Z may arrive as its control character.
constexpr int32_t kCtrlY = 0x19, kCtrlZ = 0x1A;

// Ctrl+Z and Ctrl+Y on the panel, typed in either case, undo and redo as in the panes.
bool PanelUndoRedoKey(int32_t key, int32_t qualifiers) {
  if (key == 'z' || key == kCtrlZ) key = 'Z';
  if (key == 'y' || key == kCtrlY) key = 'Y';
  return UndoRedoKey(key, qualifiers);
}

// The world key a panel key stands for and the modifiers it carries there: the qualifiers
// unchanged, except that the arrows take Shift where the world table wants Ctrl. -1 for a key
// the panel passes on to the active view.
int32_t PanelWorldKey(int32_t key, int32_t qualifiers, int32_t* modifiers) {
  *modifiers = qualifiers;
  if (key >= kHostF1 && key <= kHostF1 + 2) return kVkF1 + (key - kHostF1);
  if (key >= kHostLeft && key <= kHostLeft + 3) {
    static constexpr int32_t kArrows[4] = {kVkLeft, kVkRight, kVkUp, kVkDown};
    *modifiers = (qualifiers & kShift) ? kCtrl : 0;
    return kArrows[key - kHostLeft];
  }
  if (key >= '0' && key <= '9') return key;
  switch (key) {
    case kVkTab:
    case kVkReturn:
    case kVkSpace:
    case 'N':
    case kVkBackquote:
      return key;
    case 'n':
      return 'N';
    case '\\':
      return kVkBackslash;
    default:
      return -1;
  }
}

// The key-up handlers of the views by iActive_View: 2 the graph, 3 the world; the item list (1)
// has none and 0 and 4 are no view.
using KeyUpHandler = void (*)(HostPanelServices*, QVWorkspace*, int32_t, int32_t);
constexpr KeyUpHandler kViewKeyUps[5] = {nullptr, nullptr, GraphKeyUp, WorldKeyUp, nullptr};

}  // namespace

void MainPanelKey(HostPanelID panel, void*, int32_t key) {
  if (!qv || iActive_View < 0 || iActive_View > 4) return;
  const int32_t qualifiers = PanelQualifiers(panel);
  if (PanelUndoRedoKey(key, qualifiers)) return;
  worldKeyRecord.key = key;
  worldKeyRecord.modifier = qualifiers;
  QVObject* obj = ActiveObject();
  if (obj && NotifyObject(&worldKeyRecord, obj, 0x1F, 0x20000)) return;
  if (NotifyModesEx(&worldKeyRecord, obj, 0x1F, 0x20000)) return;
  int32_t modifiers = 0;
  if (const int32_t world = PanelWorldKey(key, qualifiers, &modifiers); world >= 0) {
    WorldKey(QV_PAN, qv, world, modifiers);
    return;
  }
  if (key == kHostDelete || key == kHostDeleteToo) {
    DeleteObjectsAsked(qv->object_list.active_item);
    return;
  }
  // Every other key goes to the active view: 1 the item list, 2 the graph, 3 the world.
  if (iActive_View == 1) ItemListKey(key, qualifiers);
  if (iActive_View == 2) GraphKey(QV_PAN, qv, key, qualifiers);
  if (iActive_View == 3) WorldKey(QV_PAN, qv, key, qualifiers);
}

void MainPanelKeyUp(HostPanelID panel, void*, int32_t key) {
  if (!qv) return;
  const int32_t qualifiers = PanelQualifiers(panel);
  key &= 0xFFFF;
  worldKeyRecord.key = key;
  worldKeyRecord.modifier = qualifiers;
  QVObject* obj = ActiveObject();
  if (obj && NotifyObject(&worldKeyRecord, obj, 31, 0x40000)) return;
  if (NotifyModesEx(&worldKeyRecord, obj, 31, 0x40000)) return;
  if (iActive_View < 0 || iActive_View > 4) return;
  if (KeyUpHandler handler = kViewKeyUps[iActive_View]) handler(QV_PAN, qv, key, qualifiers);
}
