// Evaluation of a whole frame: motions, dependencies, inverse kinematics, world transforms and
// geometry, for every object in hierarchy order, with the modules hearing each phase.
#pragma once

#include "tovarin/types.h"

struct QVObject;

// Brings the scene to `time` (frames). `first` is what callers pass (the first top-level
// object); evaluation always starts from the workspace's own hierarchy. While the interface is
// active and playing, a second call for the same time does nothing.
QV_EXTERN_C void Perform_Frame(QVObject* first, double time) noexcept;

// The two world passes of a frame (world matrices and positions, then geometry points) over
// the hierarchy that starts at `first`.
void RunWorldPasses(QVObject* first);

// Forgets the last evaluated time, so that the next Perform_Frame evaluates whatever the time.
void ForgetLastFrameTime();
