/*
 * Saves and restores world-view settings in the ten preset slots of the workspace record `qv`.
 * StoreViewPreset copies the type, flip mask, preset values, grid settings and one contiguous byte
 * range of navigation fields into a slot and marks it used. RecallViewPreset checks the slot and
 * switches the view type through SetViewType with that type's flip bit. It then copies back only
 * the navigation fields of that type, clears the cached grid list and asks for an interface
 * refresh.
 */
#include "views/view_presets.h"

#include <cstring>

#include "core/globals.h"
#include "core/host_services.h"
#include "core/refresh_request.h"
#include "views/navigation.h"
#include "views/world_view.h"

namespace {

// Gives null when there is no workspace record or the slot is outside 0 to QV_VIEW_PRESETS - 1, so
// both callers need only a null check.
QVViewPreset* Slot(int32_t slot) {
  if (!qv || slot < 0 || slot >= QV_VIEW_PRESETS) return nullptr;
  return &qv->view_presets[slot];
}

}  // namespace

void StoreViewPreset(int32_t slot, ViewRecord* view) {
  QVViewPreset* preset = Slot(slot);
  if (!preset || !view) return;
  const ViewWorldState& w = view->state.world;
  if (w.view_type == QV_VIEW_CAMERA || w.view_type == QV_VIEW_OBJECT) {
    ShowInfo("Sorry, you can't create a preset for the",
             "Camera or Object view setting at this time.");
    return;
  }
  preset->used = 1;
  ViewWorldState& p = preset->view.state.world;
  p.view_type = w.view_type;
  p.flip_mask = w.flip_mask;
  std::memcpy(p.preset_values, w.preset_values, sizeof p.preset_values);
  p.grid_unit = w.grid_unit;
  p.ortho_spacing = w.ortho_spacing;
  p.grid_extent = w.grid_extent;
  p.grid_subdivisions = w.grid_subdivisions;
  // Everything from the orthographic pan through the controller size.
  const size_t from = offsetof(ViewWorldState, ortho_pan);
  const size_t to = offsetof(ViewWorldState, controller_size) + sizeof w.controller_size;
  std::memcpy(reinterpret_cast<char*>(&p) + from, reinterpret_cast<const char*>(&w) + from,
              to - from);
}

void RecallViewPreset(int32_t slot, ViewRecord* view) {
  QVViewPreset* preset = Slot(slot);
  if (!preset || !view) return;
  if (!preset->used) {
    ShowInfo("Sorry, this preset is empty!", "The current view remains unchanged.");
    return;
  }
  const ViewWorldState& p = preset->view.state.world;
  // Only types 0 to 5 are recalled; any other stored value leaves the view untouched and shows no
  // message.
  if (p.view_type < 0 || p.view_type > 5) return;
  // Bit n of flip_mask holds the flip of view type n; for example, type 2 with mask 0b0100 passes
  // 1.
  SetViewType(p.view_type, (p.flip_mask >> p.view_type) & 1);
  ViewWorldState& w = view->state.world;
  switch (p.view_type) {
    case QV_VIEW_OBJECT:
      std::memcpy(w.object_eye, p.object_eye, sizeof w.object_eye);
      std::memcpy(w.object_rotation, p.object_rotation, sizeof w.object_rotation);
      w.object_zoom = p.object_zoom;
      break;
    case QV_VIEW_PERSP:
      std::memcpy(w.persp_centre, p.persp_centre, sizeof w.persp_centre);
      w.persp_heading = p.persp_heading;
      w.persp_pitch = p.persp_pitch;
      w.persp_bank = p.persp_bank;
      w.persp_zoom = p.persp_zoom;
      break;
    case QV_VIEW_FRONT:
    case QV_VIEW_TOP:
    case QV_VIEW_LEFT:
      std::memcpy(w.ortho_pan, p.ortho_pan, sizeof w.ortho_pan);
      std::memcpy(w.camera_rotation, p.camera_rotation, sizeof w.camera_rotation);
      w.ortho_scale = p.ortho_scale;
      w.second_scale = p.second_scale;
      break;
    default:
      break;
  }
  std::strcpy(cInfo_Text, " ");
  // Clearing this makes the next DrawPerspectiveGrid recompile its display list instead of
  // replaying the old one.
  worldView.grid_list_valid = false;
  UpdateQVInterface(0x9000);
}
