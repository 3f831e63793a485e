// Which glTF form can carry a node's translation, rotation or scale over the exported frames:
// none (it never changes), STEP (every segment holds its value), CUBICSPLINE (translation and
// scale made of the workspace's own smooth or linear segments without ease), or LINEAR samples
// baked from the evaluated scene (everything else: rotations, which the workspace interpolates
// as angles, eased segments, segments whose time handles bend time (tension, or
// continuity and bias on unevenly spaced keys), repeating ends, objects that links, inverse
// kinematics or modules drive). A form chosen here is still checked against the evaluated scene
// before it is used.
#pragma once

#include <vector>

#include "export/gltf_document.h"
#include "export/scene_sampling.h"
#include "tovarin/motion.h"

namespace gltf_export {

enum class Treatment { kConstant, kStep, kCubic, kBake };

// The keys that hold channel c, in time order.
std::vector<int> HoldingKeys(const QVMotion& motion, int c);

// The keys p and k (indices into the motion's keys) of the segment of channel c that covers
// time t: from the right (p.time <= t < k.time) or from the left (p.time < t <= k.time).
// False before the first or after the last holding key, where the channel holds a value.
bool SegmentAt(const QVMotion& motion, const std::vector<int>& holding, int c, double t,
               bool from_right, int* p, int* k);

// True when segment p -> k of channel c holds p's value (stepped, or a position hold).
bool ConstantSegment(const QVMotion& motion, int c, int p, int k);

Treatment Classify(const Document& doc, const Recording& rec, int node, Path path);

}  // namespace gltf_export
