// Picking and dragging in the world view.
#pragma once

#include <cstdint>

#include "tovarin/motion.h"
#include "tovarin/view.h"

struct WorldManipulation {
  int32_t armed = 0;                  // a drag applies the edit tool to the current hot spot
  QVHotSpot* last_hotspot = nullptr;  // the hot spot of the previous drag
};
extern WorldManipulation worldManipulation;

// What modules receive with a world drag.
struct WorldDragRecord {
  int32_t active_key_time;
  int32_t frame_key_number;
  QVHotSpot* hotspot;
};

// The element under window point (x, y) nearest the eye, skipping objects whose eval_flags
// hold 0x01 or 0x02 (locked or hidden); null when there is none.
ViewElement* PickElement(ViewRecord* view, int32_t x, int32_t y);
