// Path lengths along a motion's position curve. Each key caches the length from the first key
// to itself (UpdateKeys), so a query samples at most one segment.
#pragma once

#include "tovarin/motion.h"
#include "tovarin/types.h"

// Samples every segment at nine evenly spaced times and sets each key's path_length and the
// motion's total_length.
QV_EXTERN_C void MotionLength(QVMotion* motion) noexcept;
// Path length at a time.
QV_EXTERN_C double MotionPosition(QVMotion* motion, double time) noexcept;
// The time at which the path reaches a length (the inverse of MotionPosition).
QV_EXTERN_C double MotionLengthToFrame(QVMotion* motion, double length) noexcept;
