// What the view window hands to the panes: mouse presses, drags and keys for the world pane
// (navigation) and the graph pane (curve editing), and what it asks of them when a drag ends.
// The view window routes; the panes decide. Navigation and curve editing arrive with their own
// issues: until then a pane takes no press, so it never captures a drag (the separator bar still
// works) and ignores keys.
#pragma once

#include <cstdint>

#include "hostapi/panel.h"
#include "tovarin/view.h"
#include "tovarin/workspace.h"

// World-pane input state that the view window reads.
struct QVHotSpot;
struct WorldInputState {
  int32_t hotspot_drag = 0;              // a hot spot of the active object is being dragged
  QVHotSpot* current_hotspot = nullptr;  // the active object's hot spot under the press, if any
  int32_t fast_redraw = 0;               // the next repaint draws bounding boxes only
};
extern WorldInputState worldInput;

void WorldMouse(ViewRecord* view, int32_t code, int32_t x, int32_t y);
void WorldDrag(ViewRecord* view, int32_t code, int32_t x, int32_t y);
void WorldKey(HostPanelServices* panels, QVWorkspace* workspace, int32_t virtual_key,
              int32_t modifiers);
void GraphMouse(ViewRecord* view, int32_t code, int32_t x, int32_t y);
void GraphDrag(ViewRecord* view, int32_t code, int32_t x, int32_t y);
void GraphKey(HostPanelServices* panels, QVWorkspace* workspace, int32_t virtual_key,
              int32_t modifiers);
void GraphKeyUp(HostPanelServices* panels, QVWorkspace* workspace, int32_t virtual_key,
                int32_t modifiers);

// Window position (origin lower left) of the hot spot being dragged in the world pane; false
// when there is none.
bool DraggedHotSpotPosition(double* x, double* y);
// Window position of the active key of the active channel in the graph pane; false when there
// is none.
bool GraphActiveKeyPosition(double* x, double* y);
// The graph's vertical scroll: the value offset and pixels per value unit.
double* GraphValueOffset();
double GraphValueScale();
