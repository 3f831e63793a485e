// Evaluation of a whole frame: motions, dependencies, inverse kinematics, world transforms and
// geometry, for every object in hierarchy order.
#pragma once

#include "tovarin/types.h"

struct QVObject;

// Evaluates the hierarchy that starts at `first` at `time` (frames).
QV_EXTERN_C void Perform_Frame(QVObject* first, double time) noexcept;
