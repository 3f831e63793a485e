// Channel values and matrices of an object's motion at any time, computed straight from its keys
// without touching the cached transforms.
#pragma once

#include "tovarin/object.h"
#include "tovarin/types.h"

// All twelve channels at `time`; channels outside the motion's enabled_channels take their
// default (0.0, or 1.0 for scale).
void ChannelsAtTime(QVObject* obj, double time, double out[12]);
// Rotation-and-scale matrix (3x3) of obj's own channels at `time`.
void LocalMatrixAtTime(QVObject* obj, double time, QVMatrix out);
// World rotation-and-scale matrix (3x3) at `time`: the local matrix, then times the local matrix
// of each ancestor up to the root.
void WorldMatrixAtTime(QVObject* obj, double time, QVMatrix out);
