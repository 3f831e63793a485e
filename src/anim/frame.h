// Evaluation of a whole frame: motions, dependencies, inverse kinematics, world transforms and
// geometry, for every object in hierarchy order.
#pragma once

#include "tovarin/types.h"

struct QVObject;

// Evaluates the hierarchy that starts at `first` at `time` (frames).
QV_EXTERN_C void Perform_Frame(QVObject* first, double time) noexcept;

// The two world passes of a frame (world matrices and positions, then geometry points) over
// the hierarchy that starts at `first`.
void RunWorldPasses(QVObject* first);
