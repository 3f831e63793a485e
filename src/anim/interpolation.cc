#include "anim/interpolation.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "anim/bezier.h"
#include "anim/channel_lanes.h"
#include "anim/key_index.h"
#include "core/registry.h"

namespace {

// Weight of a tangent in its Bezier handle (a third of the segment), as stored.
constexpr double kHandleThird = 0.3333333;

double ChannelDefault(const QVMotion& motion, int c) {
  return motion.channel_type[c] == QV_CHANNEL_SCALE ? 1.0 : 0.0;
}

// Moves a time past the channel's last key back into its keys' span. Returns true when the
// behaviour applied. A repetition count that is not finite (a span of zero, or one so short
// that the division overflows) leaves the time unchanged, so the last key's value holds
// instead of the arithmetic producing NaN.
// Always inlined: both evaluations call it for every channel.
[[gnu::always_inline]] inline bool ApplyEndBehaviour(int16_t behaviour, double t_first,
                                                     double t_last, double* t) {
  if (!(*t > t_last)) return false;
  const double d = *t - t_last;
  switch (behaviour) {
    case kEndFirstValue:
      *t = t_first;
      return true;
    case kEndRepeatFromZero:
    case kEndOffsetRepeat: {
      if (t_last == 0.0) return false;
      const double n = std::trunc(d / t_last);
      if (!std::isfinite(n)) return false;
      *t = d - n * t_last;
      return true;
    }
    case kEndRepeat:
    case kEndRepeatAlt: {
      const double span = t_last - t_first;
      const double n = std::trunc(d / span);
      if (!std::isfinite(n)) return false;
      *t = t_first + d - n * span;
      return true;
    }
    case kEndOscillate: {
      const double span = t_last - t_first;
      const double n = std::trunc(d / span);
      if (!std::isfinite(n)) return false;
      const double r = d - n * span;
      *t = std::fmod(n, 2.0) == 0.0 ? t_last - r : t_first + r;
      return true;
    }
    default:
      return false;
  }
}

bool SamePosition(const QVKey& a, const QVKey& b) {
  return std::memcmp(a.value, b.value, 3 * sizeof(double)) == 0;
}

// Channel c from its segment table, exactly as EvaluateOne computes it from the keys. False
// (and *value untouched) where the table cannot answer: the caller then reads the keys.
bool EvaluateFromTable(const QVMotion& motion, const KeyIndex& index, int c, double t_requested,
                       int32_t no_ease, double* value) {
  KeyIndex::SegmentTable segments;
  if (!index.Segments(motion, c, &segments)) return false;
  const uint32_t n = segments.count;
  double t = t_requested;
  double offset = 0.0;
  // During playback the time mostly falls in the segment found last, which lies within the
  // keys: no end behaviour applies and the first and last segments need not be read.
  uint32_t pos = index.Hint(c);
  if (!(pos < n && segments[pos].t0 < t && t <= segments[pos].t1)) {
    const KeyIndex::Segment& first = segments[0];
    const KeyIndex::Segment& last = segments[n - 1];
    const int16_t behaviour = motion.end_behaviour[c];
    const bool moved = ApplyEndBehaviour(behaviour, first.t1, last.t1, &t);
    if (behaviour == kEndOffsetRepeat && moved) {
      offset = (last.v1 - first.v1) * std::trunc(t_requested / last.t1);
    }
    if (t > last.t1) {
      *value = last.v1;
      return true;
    }
    if (t < first.t1) {
      *value = first.v1;
      return true;
    }
    if (std::isnan(t)) return false;  // the walk decides what a NaN time finds
    pos = index.Locate(c, segments, t);
  }
  const KeyIndex::Segment& g = segments[pos];
  if (pos == 0 && !(g.t1 == t)) return false;  // t is the first key's time, answered above
  SegmentOperands<double> s;
  s.t0 = g.t0;
  s.t1 = g.t1;
  s.v0 = g.v0;
  s.v1 = g.v1;
  s.time_out = g.time_out;
  s.time_in = g.time_in;
  s.value_out = g.value_out;
  s.value_in = g.value_in;
  const bool linear = g.kind & KeyIndex::kSegmentLinear;
  const bool constant = g.kind & (KeyIndex::kSegmentStepped | KeyIndex::kSegmentHold);
  auto eases = [&g](double* e1, double* e2) {
    *e1 = (g.ease_out + 1.0) * kEaseThird;
    *e2 = (2.0 - g.ease_in) * kEaseThird;
  };
  *value = SegmentValue(s, t, offset, linear, linear, constant, constant, true, eases, no_ease);
  return true;
}

double EvaluateOne(const QVMotion& motion, const KeyIndex* index, int c, double t_requested,
                   uint32_t mask, int32_t no_ease) {
  const uint32_t bit = 1u << c;
  const QVKey* keys = motion.keys;
  const int32_t key_count = motion.key_count;
  if (!(mask & bit) || !keys || key_count < 1 || motion.channel_key_count[c] <= 0) {
    return ChannelDefault(motion, c);
  }
  const int32_t first = motion.channel_first_key[c];
  const int32_t last = motion.channel_last_key[c];
  // Derived data that does not fit the key array (a module changed keys without UpdateKeys)
  // must not take us out of the array.
  if (first < 0 || first >= key_count || last < 0 || last >= key_count) {
    return ChannelDefault(motion, c);
  }
  if (motion.channel_key_count[c] == 1) return keys[first].value[c];

  const QVKey& kf = keys[first];
  const QVKey& kl = keys[last];
  double t = t_requested;
  const bool moved = ApplyEndBehaviour(motion.end_behaviour[c], kf.time, kl.time, &t);
  double offset = 0.0;
  if (motion.end_behaviour[c] == kEndOffsetRepeat && moved) {
    offset = (kl.value[c] - kf.value[c]) * std::trunc(t_requested / kl.time);
  }
  if (t > kl.time) return kl.value[c];
  if (t < kf.time) return kf.value[c];

  int32_t k = last;
  int32_t p;
  if (!(index && index->FindSegment(motion, c, t, &k, &p))) {
    for (int32_t i = 0; i < last; ++i) {
      if (t <= keys[i].time && (keys[i].channel_mask & bit)) {
        k = i;
        break;
      }
    }
    p = k - 1;
    while (p > first && !(keys[p].channel_mask & bit)) --p;
  }
  const QVKey& kk = keys[k];
  if (p < 0) return kk.value[c] + offset;  // no key before k: nothing to interpolate from
  const QVKey& kp = keys[p];
  SegmentOperands<double> s;
  s.t0 = kp.time;
  s.t1 = kk.time;
  s.v0 = kp.value[c];
  s.v1 = kk.value[c];
  s.time_out = kp.time_out[c];
  s.time_in = kk.time_in[c];
  s.value_out = kp.value_out[c];
  s.value_in = kk.value_in[c];
  const bool linear = kk.flags[c] & QV_KEY_LINEAR;
  const bool constant = (kp.flags[c] & QV_KEY_STEPPED) ||
                        (c < 3 && (kp.channel_mask & QV_POSITION_CHANNELS) &&
                         (kk.channel_mask & QV_POSITION_CHANNELS) && SamePosition(kp, kk));
  auto eases = [&kp, &kk, c](double* e1, double* e2) {
    *e1 = (kp.ease_out[c] + 1.0) * kEaseThird;
    *e2 = (2.0 - kk.ease_in[c]) * kEaseThird;
  };
  return SegmentValue(s, t, offset, linear, linear, constant, constant, true, eases, no_ease);
}

// Stores a handle in single precision. A handle beyond the float range is clamped to it rather
// than stored as infinity (which would turn the whole segment into NaN); a NaN handle (only from
// non-finite key data) falls back to the key's own value, a flat tangent.
float StoreHandle(double handle, double key_value) {
  if (std::isnan(handle)) return static_cast<float>(key_value);
  if (handle > FLT_MAX) return FLT_MAX;
  if (handle < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(handle);
}

int32_t NextHolding(const QVKey* keys, int32_t after, int32_t last, uint32_t bit) {
  for (int32_t i = after + 1; i <= last; ++i) {
    if (keys[i].channel_mask & bit) return i;
  }
  return -1;
}

struct Tangents {
  double out_at_a;  // DS
  double in_at_b;   // DD
};

// The tangents of segment a -> b for one quantity (values or times), with the neighbours'
// quantities when they exist.
Tangents SegmentTangents(double qa, double qb, const double* q_pv, const double* q_nx, double a1,
                         double a2, double b1, double b2, double sa, double sb) {
  const double dq = qb - qa;
  Tangents tangents;
  tangents.out_at_a = q_pv ? (dq * a2 + (qa - *q_pv) * a1) * sa : (a1 + a2) * dq * 0.5;
  tangents.in_at_b = q_nx ? (dq * b1 + (*q_nx - qb) * b2) * sb : (b2 + b1) * dq * 0.5;
  return tangents;
}

}  // namespace

double Bezier(double p0, double p3, double c1, double c2, double u) {
  return BezierOf(p0, p3, c1, c2, u);
}

double Bezier01(double c1, double c2, double u) {
  return Bezier01Of(c1, c2, u);
}

void CalculateMotion(QVMotion* motion, double* time, uint32_t mask, int32_t no_ease,
                     double out[QV_CHANNELS]) noexcept {
  if (!motion || !time || !out) return;
  const double t = *time;
  if (motion->keys && motion->key_count == 1) {
    std::memcpy(out, motion->keys[0].value, sizeof motion->keys[0].value);
    return;
  }
  const KeyIndex* index = motion->keys && motion->key_count > 1 ? FindKeyIndex(motion) : nullptr;
  for (int c = 0; c < QV_CHANNELS; ++c) out[c] = EvaluateOne(*motion, index, c, t, mask, no_ease);
}

void CalculateMotionFromTables(QVMotion* motion, double time, uint32_t mask, int32_t no_ease,
                               double out[QV_CHANNELS]) {
  if (!motion) return;
  CalculateMotionFromTables(motion, FindKeyIndex(motion), time, mask, no_ease, out);
}

void CalculateMotionFromTables(QVMotion* motion, const KeyIndex* index, double time, uint32_t mask,
                               int32_t no_ease, double out[QV_CHANNELS]) {
  if (!motion || !out) return;
  if (motion->keys && motion->key_count == 1) {
    std::memcpy(out, motion->keys[0].value, sizeof motion->keys[0].value);
    return;
  }
  const QVMotion& m = *motion;
  if (!m.keys || m.key_count <= 1) index = nullptr;
  // The channels whose time is still inside the segment found last (or the next one) are
  // evaluated side by side; the rest one by one.
  uint32_t done = 0;
  if (index) {
    const uint32_t tabled = index->TabledChannels(m) & mask;
    if (tabled) done = EvaluateLanes(*index, tabled, time, no_ease, out);
  }
  if (done == QV_ALL_CHANNELS) return;
  for (int c = 0; c < QV_CHANNELS; ++c) {
    if (done >> c & 1) continue;
    // Where EvaluateOne would read more than the motion's own fields, the table may answer.
    const int32_t first = m.channel_first_key[c];
    const int32_t last = m.channel_last_key[c];
    if (index && (mask & (1u << c)) && m.channel_key_count[c] > 1 && first >= 0 &&
        first < m.key_count && last >= 0 && last < m.key_count &&
        EvaluateFromTable(m, *index, c, time, no_ease, &out[c])) {
      continue;
    }
    out[c] = EvaluateOne(m, index, c, time, mask, no_ease);
  }
}

double EvaluateChannel(QVMotion* motion, int32_t channel, double time) {
  if (!motion || channel < 0 || channel >= QV_CHANNELS) return 0.0;
  const uint32_t bit = 1u << channel;
  if (!(motion->enabled_channels & bit)) return 0.0;
  double out[QV_CHANNELS];
  CalculateMotion(motion, &time, bit, 0, out);
  return out[channel];
}

void EvaluateChannelGroup(QVMotion* motion, int32_t first, double time, double out[3]) {
  if (!motion || first < 0 || first > QV_CHANNELS - 3) return;
  const uint32_t mask = (7u << first) & motion->enabled_channels;
  double values[QV_CHANNELS];
  CalculateMotion(motion, &time, mask, 0, values);
  out[0] = values[first];
  out[1] = values[first + 1];
  out[2] = values[first + 2];
}

void ComputeHandles(QVMotion* motion, QVKey* keys, int32_t c) {
  if (!motion || !keys || c < 0 || c >= QV_CHANNELS) return;
  const int32_t first = motion->channel_first_key[c];
  const int32_t last = motion->channel_last_key[c];
  if (first == last || first < 0 || last < first || last >= motion->key_count) return;
  const uint32_t bit = 1u << c;
  if (!(keys[first].channel_mask & bit)) return;

  int32_t pv = -1;
  int32_t a = first;
  int32_t b = NextHolding(keys, a, last, bit);
  while (b >= 0) {
    const int32_t nx = NextHolding(keys, b, last, bit);
    QVKey& ka = keys[a];
    QVKey& kb = keys[b];
    double a1 = 0, a2 = 0, b1 = 0, b2 = 0, sa = 0, sb = 0;
    if (kb.flags[c] == 0) {
      const double ta = ka.tension[c], ca = ka.continuity[c], ba = ka.bias[c];
      const double tb = kb.tension[c], cb = kb.continuity[c], bb = kb.bias[c];
      a1 = (1 + ca) * (1 + ba) * (1 - ta);
      a2 = (1 - ca) * (1 - ba) * (1 - ta);
      b1 = (1 + bb) * (1 - cb) * (1 - tb);
      b2 = (1 - bb) * (1 + cb) * (1 - tb);
      if (pv >= 0) {
        const double span = kb.time - keys[pv].time;
        sa = span != 0.0 ? (kb.time - ka.time) / span : 0.0;
      }
      if (nx >= 0) {
        const double span = keys[nx].time - ka.time;
        sb = span != 0.0 ? (kb.time - ka.time) / span : 0.0;
      }
    }
    const double* v_pv = pv >= 0 ? &keys[pv].value[c] : nullptr;
    const double* v_nx = nx >= 0 ? &keys[nx].value[c] : nullptr;
    const Tangents value =
        SegmentTangents(ka.value[c], kb.value[c], v_pv, v_nx, a1, a2, b1, b2, sa, sb);
    ka.value_out[c] = StoreHandle(ka.value[c] + value.out_at_a * kHandleThird, ka.value[c]);
    kb.value_in[c] = StoreHandle(kb.value[c] - value.in_at_b * kHandleThird, kb.value[c]);

    const double* t_pv = pv >= 0 ? &keys[pv].time : nullptr;
    const double* t_nx = nx >= 0 ? &keys[nx].time : nullptr;
    const Tangents time = SegmentTangents(ka.time, kb.time, t_pv, t_nx, a1, a2, b1, b2, sa, sb);
    ka.time_out[c] = StoreHandle(ka.time + time.out_at_a * kHandleThird, ka.time);
    kb.time_in[c] = StoreHandle(kb.time - time.in_at_b * kHandleThird, kb.time);

    pv = a;
    a = b;
    b = nx;
  }
}

std::span<const RegistryRow> AnimRegistryRows() {
  static const RegistryRow rows[] = {
      QV_FUNCTION_ROW(CalculateMotion),
  };
  return rows;
}
