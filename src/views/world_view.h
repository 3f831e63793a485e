// The world view: the 3D view of the object hierarchy in the world pane of the view window.
// Its init and draw callbacks are called through the ViewRecord by the view window's painting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tovarin/types.h"
#include "tovarin/view.h"

// An object's marker waiting to be drawn: its projected position and colour.
struct PendingMarker {
  double x, y, z;
  float r, g, b;
};

// The world view's module-wide state beside its ViewRecord.
struct WorldViewRuntime {
  bool grid_list_valid = false;     // display list 799 holds the current perspective grid
  bool fast_redraw = false;         // the world drag handler asks for a boxes-only repaint
  bool centre_on_active = false;    // the Center toggle: the view follows the active object
  bool has_last_frame = false;      // the status line's rate knows the previously drawn frame
  int32_t last_frame = 0;
  // The matrices and viewport captured after the projection, for projecting objects.
  double modelview[16] = {};
  double projection[16] = {};
  int32_t viewport[4] = {};
  // Element storage of the view (capacity belongs to `elements`).
  ViewElement* elements = nullptr;
  int32_t element_capacity = 0;
  // Pixel buffers of the viewport: one 32-bit value and three floats per pixel.
  uint32_t* pixel_words = nullptr;
  float* pixel_colours = nullptr;
  int32_t pixel_width = 0;
  int32_t pixel_height = 0;
  // The hot spot being worked on (set by the world view's input handling), or null.
  const struct QVHotSpot* current_hotspot = nullptr;
  // Markers of the objects drawn so far this frame, drawn together by FlushMarkers.
  std::vector<PendingMarker> markers;
};

extern WorldViewRuntime worldView;

// Sets the world view up when the main panel is built, following the activation's view-reset
// state: 1 resets every value to its default, 2 keeps the navigation values of a scene loaded
// with the host scene (otherwise it becomes 1), 0 changes nothing. Returns 0, or 1 after the
// out-of-memory message when the pixel buffers cannot be had.
int SetupWorldView(ViewRecord* view);

// Resets every world-view value to its default (view type Persp, grid 1.0 / 5 / 6, ...).
void ResetWorldViewValues(ViewRecord* view);

// The init callback: GL state, glyph lists, display lists 800-814; then the modules hear it.
QV_EXTERN_C void InitWorldView(ViewRecord* view) noexcept;
// The draw callback: one repaint of the world view.
QV_EXTERN_C void DrawWorldView(ViewRecord* view) noexcept;

struct QVObject;
// Centres the view on an object: the pan of the view's type becomes the object's negated world
// position (the Camera and Object views have no pan and stay as they are).
void CentreViewOn(ViewWorldState& w, QVObject* object);

// Frees the pixel buffers (view window shutdown) and forgets the element storage.
void ReleaseWorldViewBuffers();

// Frames per second shown in the status line: dFPS over the frames advanced since the previous
// draw (a magnitude, wrapping once around in..out in the play direction), or dFPS when none.
double EffectiveFrameRate(double fps, int32_t previous, int32_t current, int32_t in, int32_t out,
                          int32_t play);
