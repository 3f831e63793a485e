/*
 * Evaluates an object's channels from its keys at a given time and builds its 3x3
 * rotation-and-scale matrix, chaining each ancestor's matrix after the object's own.
 */
#include "anim/motion_at_time.h"

#include "anim/interpolation.h"
#include "anim/matrix.h"

void ChannelsAtTime(QVObject* obj, double time, double out[12]) {
  double t = time;
  CalculateMotion(&obj->motion, &t, obj->motion.enabled_channels & QV_ALL_CHANNELS, 0, out);
}

void LocalMatrixAtTime(QVObject* obj, double time, QVMatrix out) {
  double channels[12];
  ChannelsAtTime(obj, time, channels);
  CreateObjectMatrix(out, channels, 0);
}

void WorldMatrixAtTime(QVObject* obj, double time, QVMatrix out) {
  LocalMatrixAtTime(obj, time, out);
  for (QVObject* a = obj->parent; a; a = a->parent) {
    QVMatrix local;
    LocalMatrixAtTime(a, time, local);
    // Multiplying on the right applies the child first and the root last, as row vectors need;
    // MultMatrix allows out to be an operand.
    MultMatrix(out, out, local, 0);
  }
}
