// The camera that every new scene starts with.
#pragma once

struct QVObject;

// Creates the default camera in the workspace `qv`: a camera named "Camera" at the head of the
// root list, looking from zpos -4 with xscale 4, drawn in style 5, the active camera and
// `objCamera`; the object count becomes 1. 0 on success, non-zero after the out-of-memory
// message.
int CreateDefaultCamera();

// Turns an existing camera record, out of every list and with its motion released, back into
// the default camera as the only object of an emptied scene. 0 on success, non-zero after the
// out-of-memory message (the camera then stays the active camera with what could be built).
int ResetDefaultCamera(QVObject* camera);
