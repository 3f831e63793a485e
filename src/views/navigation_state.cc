/*
 * Owns the navigation state and control set shared by the navigation code, plus its lookups: the
 * world view is the first view of the workspace's world area, and the three orthographic types
 * share one scale.
 */
#include "views/navigation_state.h"

#include <cmath>

#include "core/globals.h"

NavigationState navigation;
NavigationControls navigationControls;

void SetNavigationControls(const NavigationControls& controls) {
  navigationControls = controls;
}

ViewRecord* WorldViewRecord() {
  return qv ? qv->world_area.first_view : nullptr;
}

double* ZoomValue(ViewWorldState& w) {
  switch (w.view_type) {
    case QV_VIEW_OBJECT:
      return &w.object_zoom;
    case QV_VIEW_PERSP:
      return &w.persp_zoom;
    case QV_VIEW_FRONT:
    case QV_VIEW_TOP:
    case QV_VIEW_LEFT:
      return &w.ortho_scale;
    default:
      return nullptr;
  }
}

double ClampZoom(double zoom) {
  return zoom >= 0.05 ? zoom : 0.05;
}
