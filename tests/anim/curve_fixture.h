// Motions built key by key for interpolation tests, the way a loaded motion is built: defaults,
// a key array, then UpdateKeys for the derived data and handles.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "anim/interpolation.h"
#include "model/motion.h"

namespace anim_test {

struct KeySpec {
  double time;
  double value;                 // written into every channel the key holds
  uint32_t mask = QV_ALL_CHANNELS;
  float tension = 0.0f;
  float continuity = 0.0f;
  float bias = 0.0f;
  uint16_t flags = 0;           // QV_KEY_LINEAR / QV_KEY_STEPPED on every channel
};

class Curve {
 public:
  explicit Curve(const std::vector<KeySpec>& specs, int16_t end_behaviour = 1) {
    motion_ = static_cast<QVMotion*>(std::calloc(1, sizeof(QVMotion)));
    const int n = static_cast<int>(specs.size());
    motion_->key_count = n;
    InitQVMotionDefaults(motion_);
    motion_->keys = static_cast<QVKey*>(std::calloc(n, sizeof(QVKey)));
    for (int k = 0; k < n; ++k) {
      QVKey& key = motion_->keys[k];
      key.time = specs[k].time;
      key.channel_mask = specs[k].mask;
      for (int c = 0; c < QV_CHANNELS; ++c) {
        key.value[c] = specs[k].value;
        key.tension[c] = specs[k].tension;
        key.continuity[c] = specs[k].continuity;
        key.bias[c] = specs[k].bias;
        key.flags[c] = specs[k].flags;
      }
    }
    for (int c = 0; c < QV_CHANNELS; ++c) motion_->end_behaviour[c] = end_behaviour;
    UpdateKeys(motion_);
  }
  ~Curve() {
    ReleaseMotion(motion_);
    std::free(motion_);
  }
  Curve(const Curve&) = delete;
  Curve& operator=(const Curve&) = delete;

  QVMotion* motion() { return motion_; }
  QVKey& key(int k) { return motion_->keys[k]; }

  // Channel c at time t.
  double At(double t, int c = 0, int32_t no_ease = 0, uint32_t mask = QV_ALL_CHANNELS) {
    double out[QV_CHANNELS];
    CalculateMotion(motion_, &t, mask, no_ease, out);
    return out[c];
  }

 private:
  QVMotion* motion_;
};

}  // namespace anim_test
