// LINEAR channels baked from the evaluated scene, with samples only where they are needed: the
// samples are a subset of the recording's sample times, chosen by splitting at the worst point
// until linear interpolation (spherical for rotations) stays within a tolerance at every
// recorded time, or until no sample time is left between two samples.
#pragma once

#include "export/gltf_document.h"
#include "export/scene_sampling.h"

namespace gltf_export {

// `tolerance` is a distance for translation and scale, an angle (radians) for rotation.
Channel BakeLinear(const Recording& rec, int node, Path path, double tolerance);

}  // namespace gltf_export
