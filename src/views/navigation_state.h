// The navigation state of the world view: which drag button was used last, the last values the
// drag buttons reported, the Center toggles, the fast-redraw toggle, the skip-next-key flag, and
// the panel controls navigation writes back to (handed over by the panel when it builds them).
#pragma once

#include <cstdint>

#include "hostapi/panel.h"
#include "tovarin/view.h"

enum NavigationMode : int32_t { kNavigateMove = 0, kNavigateRotate = 1, kNavigateZoom = 2 };

// Drag buttons, indexing NavigationState::last_seen.
enum NavigationButton : int32_t { kMoveButton = 0, kRotateButton = 1, kZoomButton = 2 };

struct NavigationState {
  int32_t mode = kNavigateMove;
  int32_t dx = 0, dy = 0;
  int32_t last_seen[3][2] = {{-10000, -10000}, {-10000, -10000}, {-10000, -10000}};
  int32_t previous[2] = {0, 0};  // the drag's previous position
  int32_t centre_on_active = 0;  // the first Center toggle
  int32_t second_centre = 0;     // the second Center toggle
  int32_t fast_redraw_on_drag = 0;
  int32_t skip_next_key = 0;
};
extern NavigationState navigation;

// The panel's controls that navigation reads and writes; any may be null.
struct NavigationControls {
  HostControl* view_choice = nullptr;
  HostControl* move_button = nullptr;
  HostControl* fields[3] = {};
  HostControl* unit_size = nullptr;
  // The view choice's item list (six pointers and a null), which SetViewType points at the
  // normal or the opposite name of each view kind; the panel hands over the list its choice
  // shows (null: navigation keeps its own, view_names).
  const char** view_items = nullptr;
  const char* view_names[7] = {};
};
extern NavigationControls navigationControls;

// The panel hands its navigation controls over once they exist (and null ones when they go).
void SetNavigationControls(const NavigationControls& controls);

// The world view, or null.
ViewRecord* WorldViewRecord();

// The zoom value of the view's type (object-view zoom, perspective zoom or orthographic scale);
// null for the Camera view.
double* ZoomValue(ViewWorldState& w);

// Raises a zoom value to 0.05 (a value that is not a number becomes 0.05 too).
double ClampZoom(double zoom);

// The control draw mode that shows a control ghosted.
constexpr int32_t kDrawGhosted = 2;
