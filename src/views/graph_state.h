// The graph pane's own state and its mapping between time/value and pane pixels. With pane
// height H (pixels, origin bottom-left): x = 60 + (t + time_offset) * time_scale and
// y = H / 2 + (v + value_offset) * value_scale. The left 60 pixels hold the value ruler; the
// bottom 14 and top 14 pixels are bands.
#pragma once

#include <cstdint>

#include "tovarin/motion.h"
#include "tovarin/object.h"
#include "hostapi/panel.h"
#include "tovarin/view.h"
#include "tovarin/workspace.h"

constexpr double kGraphLeft = 60.0;
constexpr int32_t kGraphBand = 14;
constexpr double kGridStepBase = 0.5;

struct GraphState {
  double grid_step = kGridStepBase;  // the value grid's step, adapted on every draw
  QVHotSpot* drag_target = nullptr;  // a locator or a key's channel hot spot
  bool key_drag = false;             // a key (not a locator) is dragged
  bool box_active = false;
  double box[4] = {};                  // time, value of the two corners
  double time_accumulator = 0.0;       // fraction of a frame carried between drag events
  bool scrubbing = false;              // the current-frame locator is dragged
  int32_t saved_play = 0;              // iPlay before scrubbing
  bool fit_on_draw = false;            // fit to values on the next draw
  bool sized = false;                  // set-up has sized the view since the workspace began
  const void* sized_for = nullptr;     // the workspace record it was sized for
  int32_t pan_last[2] = {};            // remembered pan button position
  int32_t zoom_last[2] = {};           // remembered zoom button position
  HostControl* frame_field = nullptr;  // the panel's Current field, when it exists
};
extern GraphState graphState;

// Locator hot spots: 0 in, 1 out, 2 current frame.
enum : int32_t { kLocatorIn = 0, kLocatorOut = 1, kLocatorCurrent = 2 };

inline double GraphX(const ViewGraphState& g, double t) {
  return kGraphLeft + (t + g.time_offset) * g.time_scale;
}
inline double GraphY(const ViewGraphState& g, int32_t height, double v) {
  return height / 2.0 + (v + g.value_offset) * g.value_scale;
}
inline double GraphTime(const ViewGraphState& g, double x) {
  return (x - kGraphLeft) / g.time_scale - g.time_offset;
}
inline double GraphValue(const ViewGraphState& g, int32_t height, double y) {
  return (y - height / 2.0) / g.value_scale - g.value_offset;
}

// The run of keys [first, last) whose markers reach a pane `width` pixels wide: keys are sorted
// by time, and the markers of keys off the pane in time are not drawn. Only these keys' channel
// hot spots hold the positions of the last draw; picking looks at no others.
struct KeyRun {
  int32_t first, last;
};
KeyRun KeysOnPane(const ViewGraphState& g, int32_t width, const QVMotion& motion);

// The channel's colour (red, green, blue).
const double* ChannelColour(int32_t channel);
// The locator's colour.
const double* LocatorColour(int32_t locator);

// The object whose channels the graph shows, or null.
QVObject* GraphObject();
// A key's value on a channel: its own when it holds the channel, else the curve's.
double KeyValueOnChannel(QVMotion* motion, int32_t key, int32_t channel);
// The channel evaluated (with ease) at a time.
double ChannelValueAt(QVMotion* motion, int32_t channel, double time);

// Adapts the value grid step to the value scale (see the draw).
double AdaptGridStep(double step, double value_scale);
// The label of grid line i (value i * step) of a channel type.
void GridLabel(int32_t channel_type, int32_t i, double value, char* text, int size);

// Draws the graph pane; the view's draw callback.
QV_EXTERN_C void DrawGraphView(ViewRecord* view) noexcept;
QV_EXTERN_C void InitGraphView(ViewRecord* view) noexcept;

// Space: the panel's frame field takes the typing (host control attribute 21).
void ActivateFrameField();

// Fit the view to the active channel's values (group: its group of three), and to its time
// (whole: the whole motion), then to its values.
void FitGraphToValues(ViewRecord* view, bool group);
void FitGraphToTime(ViewRecord* view, bool whole);
