// The interactive edit tools: one mouse step of a drag in a world view turned into new channel
// values of the active object. Move works on position (and pivot) channels, Rotate on heading,
// pitch and bank, Scale on the scale channels; Pivot does nothing. A tool writes the changed
// channels into `out` (base value + change) and, while recording a key, sets them in that key's
// channel mask. Applying the values to the object and rebuilding the keys is the caller's.
//
// Base values: with record 0 the motion's reference values, otherwise the motion evaluated at
// `time` over its enabled channels without the ease curve.
//
// The step: view->mouse.delta (pixels) times the step scale, which is a quarter degree per pixel
// (negative) on an angle channel, and otherwise follows the view kind (perspective kinds: the
// eye's distance to the object × 0.025 / zoom; orthographic kinds: 1 / the orthographic scale;
// any other kind 1.0). Non-finite results are never written: a channel keeps its base value.
#pragma once

#include <cstdint>

#include "tovarin/object.h"
#include "tovarin/types.h"
#include "tovarin/view.h"

// Edit tool numbers: the channel group's tool (position 0, rotation 1, scale 2, pivot 3).
enum MotionEditTool : int32_t {
  kMoveTool = 0,
  kRotateTool = 1,
  kScaleTool = 2,
  kPivotTool = 3,
};

// The view flags that together turn on object-aligned dragging.
constexpr int32_t kObjectAlignedFlags = 0x20 | 0x40;

// A quarter degree in radians: the step of one pixel on an angle channel.
constexpr double kAngleStep = 0.004363323125;

// The tools on the active object, as published. hotspot kind 0 (channel) changes the active
// channel; any other kind changes the two channels named by its axes (see SetHotSpotAxes).
QV_EXTERN_C void MoveMotionEdit(ViewRecord* view, QVHotSpot* hotspot, double* out, double time,
                                int32_t key, int32_t record) noexcept;
QV_EXTERN_C void RotateMotionEdit(ViewRecord* view, QVHotSpot* hotspot, double* out, double time,
                                  int32_t key, int32_t record) noexcept;
QV_EXTERN_C void ScaleMotionEdit(ViewRecord* view, QVHotSpot* hotspot, double* out, double time,
                                 int32_t key, int32_t record) noexcept;
QV_EXTERN_C void PivotMotionEdit(ViewRecord* view, QVHotSpot* hotspot, double* out, double time,
                                 int32_t key, int32_t record) noexcept;

// The same on a given object; `tool` as MotionEditTool (others do nothing).
void ApplyMotionEdit(QVObject* obj, int32_t tool, const ViewRecord* view, const QVHotSpot* hotspot,
                     double out[12], double time, int32_t key, int32_t record);

// The tool of a channel: position 0, rotation 1, scale 2, pivot 3.
int32_t ChannelTool(int32_t channel);

// Names the two channels (offsets 0-2 within the dragged group) that a key or motion hot spot
// moves: horizontal mouse steps drive `first`, vertical ones `second`. Kept in the hot spot's
// first two reserved words.
void SetHotSpotAxes(QVHotSpot* hotspot, int32_t first, int32_t second);

// Step scale per pixel for a channel type in a view, `distance` being the eye's distance to the
// object (perspective kinds).
double MotionEditStepScale(const ViewRecord* view, int32_t channel_type, double distance);

// The rotation (row vectors: camera space to world) of the view the tools work in: `full`
// heading, pitch and bank, else the heading alone.
void MotionEditViewRotation(const ViewRecord* view, const QVObject* obj, bool full, QVMatrix out);

// The change that an object-aligned rotation applies for an angle difference d (radians):
// sign and magnitude folded so that the change never exceeds a quarter turn.
double FoldAngleChange(double d);
