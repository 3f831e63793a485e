// Cubic-spline channels from the workspace's own curves. Between two keys a channel is a Bezier
// curve in value whose parameter passes through a Bezier warp on the key times and an ease
// curve; with segments that are smooth or linear and carry no ease, that is a cubic in time up to
// the rounding of the stored handles. The Hermite form glTF interpolates needs each key's value
// and its slopes on either side: the slopes come from the handles by the chain rule, and where
// the handles' rounding bends the curve measurably away from one cubic, a key is added halfway
// (never closer than the given spacing) until the two agree.
#pragma once

#include "export/gltf_document.h"
#include "tovarin/object.h"

namespace gltf_export {

// Slope (per frame) of channel c of the motion at time t, from the segment on the given side;
// 0 where the channel holds a value (outside its keys, or on a stepped segment).
double ChannelSlope(const QVMotion& motion, int c, double t, bool from_right);

// The three channels from c0 (0 position, 6 scale) between the frames `first` and `last` as a
// CUBICSPLINE channel of `node`, less `offset` (the parent's pivot for a translation). Keys lie
// at the channels' own keys and where the fit needed them, no closer than `min_spacing` frames.
// `deviation` receives the largest difference from the workspace's evaluation at the points
// checked between keys; once that exceeds `give_up`, the fit stops and returns no keys with a
// deviation of infinity.
Channel FitCubic(QVObject* obj, int node, int c0, double first, double last, const double offset[3],
                 double min_spacing, double give_up, double* deviation);

// The same three channels (or, for c0 = 3, the rotation as quaternions) as a STEP channel with a
// key at the first frame and at each key of the channels up to the last frame.
Channel FitStep(QVObject* obj, int node, int c0, double first, double last, const double offset[3]);

// The value of a channel at time t (frames), as a glTF reader interpolates it.
void SampleChannel(const Channel& channel, double t, double* out);

}  // namespace gltf_export
