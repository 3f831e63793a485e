// Evaluating a motion's channels side by side during playback: each channel's segment found last
// sits in a lane (see KeyIndex::Lanes), and the channels whose time still falls inside their
// segment are computed together, four at a time, with exactly the operations, in exactly the
// order and precision, of the one-channel evaluation, so that the results are the same to the
// bit.
#pragma once

#include <cstdint>

#include "anim/key_index.h"
#include "tovarin/motion.h"

// Evaluates the channels in `channels` (a subset of index.TabledChannels(motion)) whose time t
// lies inside their segment found last, or inside the segment after it, into out[c]. Returns
// the channels written; the others are left to the one-channel evaluation.
uint32_t EvaluateLanes(const KeyIndex& index, uint32_t channels, double t, int32_t no_ease,
                       double out[QV_CHANNELS]);
