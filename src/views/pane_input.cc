#include "views/pane_input.h"

#include "core/globals.h"
#include "tovarin/motion.h"
#include "tovarin/object.h"

WorldInputState worldInput;

namespace {

ViewRecord* GraphView() {
  return qv ? qv->graph_area.first_view : nullptr;
}

QVObject* ActiveObject() {
  QVListItem* item = qv ? qv->object_list.active_item : nullptr;
  return item ? item->object : nullptr;
}

}  // namespace

// The world pane's input lives in world_mouse.cc and world_keys.cc, the graph pane's in
// graph_mouse.cc and graph_keys.cc.

// The dragged hot spot: the world pane's current one, or else the active key's. Hot spots keep
// their centre in window coordinates.
bool DraggedHotSpotPosition(double* x, double* y) {
  QVObject* object = ActiveObject();
  if (!object || !worldInput.hotspot_drag) return false;
  QVMotion& motion = object->motion;
  const QVHotSpot* spot = worldInput.current_hotspot;
  if (!spot && motion.keys && motion.active_key >= 0 && motion.active_key < motion.key_count) {
    spot = motion.keys[motion.active_key].key_hotspot;
  }
  if (!spot) return false;
  *x = spot->centre_x;
  *y = spot->centre_y;
  return true;
}

// The graph draws a value v at time t at x = 60 + (t + time offset) * time scale and
// y = height / 2 + (v + value offset) * value scale.
bool GraphActiveKeyPosition(double* x, double* y) {
  QVObject* object = ActiveObject();
  ViewRecord* graph = GraphView();
  if (!object || !graph) return false;
  QVMotion& motion = object->motion;
  if (!motion.keys || motion.active_key < 0 || motion.active_key >= motion.key_count ||
      motion.active_channel < 0 || motion.active_channel >= QV_CHANNELS) {
    return false;
  }
  const QVKey& key = motion.keys[motion.active_key];
  const ViewGraphState& g = graph->state.graph;
  *x = 60.0 + (key.time + g.time_offset) * g.time_scale;
  *y = graph->viewport_height / 2.0 +
       (key.value[motion.active_channel] + g.value_offset) * g.value_scale;
  return true;
}

double* GraphValueOffset() {
  ViewRecord* graph = GraphView();
  return graph ? &graph->state.graph.value_offset : nullptr;
}

double GraphValueScale() {
  ViewRecord* graph = GraphView();
  return graph ? graph->state.graph.value_scale : 0.0;
}
