// The evaluation of a motion written out step by step as it is defined, finding every segment
// by walking the keys from key 0, with none of the workspace's search shortcuts. The identity
// test holds CalculateMotion to it bit for bit. It includes the workspace's guards against
// degenerate input (a repetition count that is not finite, a segment of no length in single
// precision, times beyond single precision), which leave ordinary keys untouched.
#pragma once

#include <cmath>
#include <cstring>

#include "tovarin/motion.h"

namespace anim_test {

inline double RefBezier(double p0, double p3, double c1, double c2, double u) {
  const double a = p0 + (c1 - p0) * u;
  const double b = c1 + (c2 - c1) * u;
  const double c = c2 + (p3 - c2) * u;
  const double ab = a + (b - a) * u;
  const double bc = b + (c - b) * u;
  return ab + (bc - ab) * u;
}

inline double RefBezier01(double c1, double c2, double u) {
  const double a = c1 * u;
  const double b = c1 + (c2 - c1) * u;
  const double c = c2 + (1.0 - c2) * u;
  const double ab = a + (b - a) * u;
  const double bc = b + (c - b) * u;
  return ab + (bc - ab) * u;
}

inline void ReferenceCalculateMotion(const QVMotion* m, double time, uint32_t mask, int no_ease,
                                     double out[12]) {
  const QVKey* key = m->keys;
  if (m->key_count == 1) {
    for (int c = 0; c < 12; ++c) out[c] = key[0].value[c];
    return;
  }
  for (int c = 0; c < 12; ++c) {
    const uint32_t bit = 1u << c;
    double t = time;
    // 1. Not asked for, or held by no key.
    if (!(mask & bit) || m->channel_key_count[c] == 0) {
      out[c] = m->channel_type[c] == 2 ? 1.0 : 0.0;
      continue;
    }
    const int F = m->channel_first_key[c], L = m->channel_last_key[c];
    // 2. One key.
    if (m->channel_key_count[c] == 1) {
      out[c] = key[F].value[c];
      continue;
    }
    // 3. End behaviour.
    const double t_first = key[F].time, t_last = key[L].time;
    bool changed = false;
    if (t > t_last) {
      const double d = t - t_last;
      const double span = t_last - t_first;
      switch (m->end_behaviour[c]) {
        case 0:
          t = t_first;
          changed = true;
          break;
        case 2:
        case 5:
          if (t_last != 0 && std::isfinite(std::trunc(d / t_last))) {
            t = d - std::trunc(d / t_last) * t_last;
            changed = true;
          }
          break;
        case 3:
        case 6:
          if (std::isfinite(std::trunc(d / span))) {
            t = t_first + d - std::trunc(d / span) * span;
            changed = true;
          }
          break;
        case 4:
          if (std::isfinite(std::trunc(d / span))) {
            const double n = std::trunc(d / span);
            const double r = d - n * span;
            t = std::fmod(n, 2.0) == 0 ? t_last - r : t_first + r;
            changed = true;
          }
          break;
      }
    }
    // 4. Offset of the offset repetition.
    double offset = 0;
    if (m->end_behaviour[c] == 5 && changed) {
      offset = (key[L].value[c] - key[F].value[c]) * std::trunc(time / key[L].time);
    }
    // 5. Outside the keys.
    if (t > key[L].time) {
      out[c] = key[L].value[c];
      continue;
    }
    if (t < key[F].time) {
      out[c] = key[F].value[c];
      continue;
    }
    // 6. The first holding key at or after t, walking from key 0.
    int k = L;
    for (int i = 0; i < L; ++i) {
      if (t <= key[i].time && (key[i].channel_mask & bit)) {
        k = i;
        break;
      }
    }
    // 7. On a key.
    if (key[k].time == t) {
      out[c] = key[k].value[c] + offset;
      continue;
    }
    // 8. The holding key before it.
    int p = k - 1;
    while (p > F && !(key[p].channel_mask & bit)) --p;
    // 9. Stepped.
    if (key[p].flags[c] & 2) {
      out[c] = key[p].value[c] + offset;
      continue;
    }
    // 10. Position hold.
    if (c < 3 && (key[p].channel_mask & 7) && (key[k].channel_mask & 7) &&
        std::memcmp(key[p].value, key[k].value, 3 * sizeof(double)) == 0) {
      out[c] = key[p].value[c] + offset;
      continue;
    }
    // 11. Parameter, in single precision.
    double dt = static_cast<float>(key[k].time - key[p].time);
    double num = static_cast<float>(t - key[p].time);
    if (!std::isfinite(dt) || !std::isfinite(num)) {
      dt = key[k].time - key[p].time;
      num = t - key[p].time;
    }
    if (dt == 0) {
      out[c] = key[p].value[c] + offset;
      continue;
    }
    double u = num / dt;
    // 12. Time warp.
    if (!(key[k].flags[c] & 1)) {
      const double warped = RefBezier(key[p].time, key[k].time, key[p].time_out[c], key[k].time_in[c], u);
      u = (warped - key[p].time) / dt;
    }
    // 13. Ease.
    if (!no_ease) {
      u = RefBezier01((key[p].ease_out[c] + 1.0) * 0.333333, (2.0 - key[k].ease_in[c]) * 0.333333, u);
    }
    // The parameter stays within the segment (handles stored in single precision can lie far
    // outside a very short one in time).
    if (u > 1) u = 1;
    if (u < 0) u = 0;
    // 14. Value.
    if (key[k].flags[c] & 1) {
      out[c] = key[p].value[c] + (key[k].value[c] - key[p].value[c]) * u;
    } else {
      out[c] = RefBezier(key[p].value[c], key[k].value[c], key[p].value_out[c], key[k].value_in[c], u);
    }
    out[c] += offset;
  }
}

}  // namespace anim_test
