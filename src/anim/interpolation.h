// Channel values at any time from a motion's keys. Each channel is a curve through the keys that
// hold it; a segment is a cubic Bezier in value whose handles come from tension, continuity and
// bias, its parameter warped first by a second Bezier on the key times, then by an ease curve.
// Keys can make a segment linear or stepped, and an end behaviour decides what follows the last
// key. Angles are interpolated as plain numbers.
#pragma once

#include <cstdint>

#include "tovarin/motion.h"
#include "tovarin/types.h"

// End behaviours (motion.end_behaviour), applied when the time lies past the channel's last key.
enum : int16_t {
  kEndFirstValue = 0,  // show the first key's value
  kEndHold = 1,        // the last key's value holds
  kEndRepeatFromZero = 2,
  kEndRepeat = 3,      // repeat the keys' span
  kEndOscillate = 4,   // back and forth over the keys' span
  kEndOffsetRepeat = 5,  // as 2, each repetition offset by the change over the span
  kEndRepeatAlt = 6,   // as 3
};

// Evaluates the channels in `mask` at *time into out[0..11]; channels outside the mask get their
// default (1.0 for scale, else 0.0). A motion with a single key yields that key's twelve values
// whatever the mask. no_ease != 0 skips the ease curve. *time is unchanged on return.
QV_EXTERN_C void CalculateMotion(QVMotion* motion, double* time, uint32_t mask, int32_t no_ease,
                                 double out[QV_CHANNELS]) noexcept;

// The same values read from the motion's segment tables (see anim/key_index.h) where they can
// answer, for the frame's motion pass during playback. The tables hold the keys, and each
// channel's first and last key, as they were at the last UpdateKeys; CalculateMotion reads the
// keys themselves (values, flags, eases and masks as they are now, handles as of the last
// UpdateKeys), as evaluation always has.
void CalculateMotionFromTables(QVMotion* motion, double time, uint32_t mask, int32_t no_ease,
                               double out[QV_CHANNELS]);
// The same with the motion's index (FindKeyIndex(motion), or null) already found.
class KeyIndex;
void CalculateMotionFromTables(QVMotion* motion, const KeyIndex* index, double time,
                               uint32_t mask, int32_t no_ease, double out[QV_CHANNELS]);

// One channel at a time; 0.0 for a channel outside the motion's enabled_channels (scale too).
double EvaluateChannel(QVMotion* motion, int32_t channel, double time);
// The group of three channels starting at `first` (0 position, 3 rotation, 6 scale), restricted
// to enabled_channels, into out[0..2].
void EvaluateChannelGroup(QVMotion* motion, int32_t first, double time, double out[3]);

// Recomputes the value and time handles of every segment of one channel from the keys' times,
// values, tension, continuity and bias. Needs the motion's per-channel first and last keys.
void ComputeHandles(QVMotion* motion, QVKey* keys, int32_t channel);

// The cubic through p0, c1, c2, p3 (in curve order) at u, by repeated linear interpolation.
double Bezier(double p0, double p3, double c1, double c2, double u);
// The same from 0 to 1.
double Bezier01(double c1, double c2, double u);
