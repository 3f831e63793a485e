/*
 * Clears every pane pointer aimed into a dying run of hot spots by address comparison, so no pane
 * keeps a pointer to freed ones.
 */
#include "views/hotspot_holders.h"

#include "views/graph_state.h"
#include "views/pane_input.h"
#include "views/world_mouse.h"
#include "views/world_view.h"

namespace {

template <typename Pointer>
void Forget(Pointer* held, const QVHotSpot* spots, int count) {
  // The loop stops once the holder is null.
  for (int i = 0; i < count && *held; ++i) {
    if (*held == spots + i) *held = nullptr;
  }
}

}  // namespace

void ForgetHotSpots(const QVHotSpot* spots, int count) {
  if (!spots) return;
  Forget(&worldInput.current_hotspot, spots, count);
  Forget(&worldView.current_hotspot, spots, count);
  Forget(&worldManipulation.last_hotspot, spots, count);
  Forget(&graphState.drag_target, spots, count);
}
