/*
 * Turns a motion's key segments into glTF channels and samples such channels back. SlopeOn
 * differentiates one segment through its value curve, ease curve and time warp; MakeKnot pairs
 * that slope with the value ChannelValues evaluates. FitCubic strings knots at the first frame,
 * each inner key and the last frame, halving any Hermite piece whose quarter points stray from the
 * evaluation. FitStep evaluates the same key times without slopes, and SampleChannel interpolates
 * a finished channel the way a glTF reader does.
 */
#include "export/cubic_tangents.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "anim/bezier.h"
#include "anim/interpolation.h"
#include "export/channel_classification.h"
#include "export/node_transforms.h"

namespace gltf_export {
namespace {

// Derivative of the cubic through p0, c1, c2, p3 at u.
double BezierSlope(double p0, double p3, double c1, double c2, double u) {
  const double v = 1.0 - u;
  return 3.0 * (v * v * (c1 - p0) + 2.0 * v * u * (c2 - c1) + u * u * (p3 - c2));
}

// Declared here because MakeKnot, below, takes slopes from it before its definition.
double SlopeOn(const QVMotion& motion, const std::vector<int>& holding, int c, double t,
               bool from_right);

// One CUBICSPLINE key: the three channels' values at t, less the offset, and their per-frame
// slopes on each side, which differ where segments of different shapes meet.
struct Knot {
  double t;
  double value[3];
  double in[3];   // slope arriving at the knot
  double out[3];  // slope leaving it
};

// The per-frame slopes are scaled by the span to become slopes in s, so s = 0 gives a's value and
// s = 1 gives b's, as in SampleChannel's CUBICSPLINE case.
double Hermite(const Knot& a, const Knot& b, int i, double t) {
  const double span = b.t - a.t;
  const double s = (t - a.t) / span;
  const double s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * a.value[i] + (s3 - 2 * s2 + s) * span * a.out[i] +
         (-2 * s3 + 3 * s2) * b.value[i] + (s3 - s2) * span * b.in[i];
}

// The three channels from c0 at t less the offset, as the frame evaluation computes them.
void ChannelValues(QVMotion* motion, int c0, double t, const double offset[3], double out[3]) {
  double all[QV_CHANNELS];
  // The mask evaluates only the three channels from c0; only those entries of `all` are read.
  CalculateMotion(motion, &t, motion->enabled_channels & (7u << c0), 0, all);
  for (int i = 0; i < 3; ++i) out[i] = all[c0 + i] - offset[i];
}

Knot MakeKnot(QVMotion* m, const std::vector<int> holding[3], int c0, double t,
              const double offset[3], bool first, bool last) {
  Knot k;
  k.t = t;
  ChannelValues(m, c0, t, offset, k.value);
  for (int i = 0; i < 3; ++i) {
    // The first knot's in-slope and the last knot's out-slope point outside the exported frames
    // and are written as zero.
    k.in[i] = first ? 0.0 : SlopeOn(*m, holding[i], c0 + i, t, false);
    k.out[i] = last ? 0.0 : SlopeOn(*m, holding[i], c0 + i, t, true);
  }
  return k;
}

// The channels' key times strictly between first and last.
std::vector<double> InnerKeyTimes(const QVMotion& m, int c0, double first, double last) {
  std::vector<double> times;
  for (int c = c0; c < c0 + 3; ++c) {
    // A channel with at most one key holds a single value and adds no knot time.
    if (m.key_count <= 1 || m.channel_key_count[c] <= 1) continue;
    for (int k : HoldingKeys(m, c)) {
      if (m.keys[k].time > first && m.keys[k].time < last) times.push_back(m.keys[k].time);
    }
  }
  // Channels sharing a key time would give duplicate knots, and glTF key times must increase, so
  // each time is kept once.
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

// Largest difference between the Hermite piece a -> b and the workspace's channels, at its
// quarter points, where a cubic strays most from a smooth curve it meets in value and slope at
// both ends (binary fractions of the piece, so that the workspace measures them in single
// precision without rounding when keys lie on whole frames).
double PieceDeviation(QVMotion* m, int c0, const Knot& a, const Knot& b, const double offset[3]) {
  double worst = 0.0;
  for (int j = 1; j < 4; ++j) {
    const double t = a.t + (b.t - a.t) * (j / 4.0);
    double v[3];
    ChannelValues(m, c0, t, offset, v);
    for (int i = 0; i < 3; ++i) {
      const double d = std::fabs(Hermite(a, b, i, t) - v[i]);
      // std::max keeps worst when handed NaN, so a NaN difference becomes infinity and fails both
      // the tolerance and the give-up test.
      worst = std::max(worst, std::isnan(d) ? INFINITY : d);
    }
  }
  return worst;
}

// What the fit aims for between keys; far below what a file of single-precision numbers keeps.
constexpr double kFitTolerance = 5e-10;

// ChannelSlope with the channel's holding keys already found.
double SlopeOn(const QVMotion& motion, const std::vector<int>& holding, int c, double t,
               bool from_right) {
  // Disabled channels and channels with at most one key hold a value; so does t outside the
  // holding keys, where SegmentAt fails.
  if (!(motion.enabled_channels & (1u << c)) || motion.key_count <= 1 ||
      motion.channel_key_count[c] <= 1) {
    return 0.0;
  }
  int p, k;
  if (!SegmentAt(motion, holding, c, t, from_right, &p, &k)) return 0.0;
  if (ConstantSegment(motion, c, p, k)) return 0.0;
  const QVKey& kp = motion.keys[p];
  const QVKey& kk = motion.keys[k];
  const double dt = kk.time - kp.time;
  // Coincident or misordered keys leave no span to divide by; NaN times also fail this test.
  if (!(dt > 0.0)) return 0.0;
  const double u = (t - kp.time) / dt;
  const bool linear = kk.flags[c] & QV_KEY_LINEAR;
  double w = u, dw = 1.0;
  // u is the time fraction; w is the time warp's normalised output and dw its derivative in u. A
  // linear segment keeps w = u and dw = 1.
  if (!linear) {
    w = (BezierOf(kp.time, kk.time, static_cast<double>(kp.time_out[c]),
                  static_cast<double>(kk.time_in[c]), u) -
         kp.time) /
        dt;
    dw = BezierSlope(kp.time, kk.time, kp.time_out[c], kk.time_in[c], u) / dt;
  }
  // The ease curve maps w to e, the value curve's parameter; de is its slope in w.
  const double e1 = (kp.ease_out[c] + 1.0) * kEaseThird;
  const double e2 = (2.0 - kk.ease_in[c]) * kEaseThird;
  const double e = Bezier01Of(e1, e2, w);
  if (e > 1.0 || e < 0.0) return 0.0;  // the parameter is held at an end there
  const double de = BezierSlope(0.0, 1.0, e1, e2, w);
  // A linear segment is straight in e, so its slope in e is the key difference.
  const double dv = linear
                        ? kk.value[c] - kp.value[c]
                        : BezierSlope(kp.value[c], kk.value[c], kp.value_out[c], kk.value_in[c], e);
  // Chain rule: dv/de times de/dw times dw/du, with du/dt = 1/dt turning the slope into one per
  // frame.
  return dv * de * dw / dt;
}

}  // namespace

// Finds the holding keys on each call; FitCubic finds them once per channel and calls SlopeOn
// directly.
double ChannelSlope(const QVMotion& motion, int c, double t, bool from_right) {
  return SlopeOn(motion, HoldingKeys(motion, c), c, t, from_right);
}

Channel FitCubic(QVObject* obj, int node, int c0, double first, double last, const double offset[3],
                 double min_spacing, double give_up, double* deviation) {
  QVMotion* m = &obj->motion;
  const std::vector<int> holding[3] = {HoldingKeys(*m, c0), HoldingKeys(*m, c0 + 1),
                                       HoldingKeys(*m, c0 + 2)};
  std::vector<Knot> knots;
  knots.push_back(MakeKnot(m, holding, c0, first, offset, true, false));
  for (double t : InnerKeyTimes(*m, c0, first, last)) {
    knots.push_back(MakeKnot(m, holding, c0, t, offset, false, false));
  }
  knots.push_back(MakeKnot(m, holding, c0, last, offset, false, true));

  // Halve pieces that stray from the workspace's curve, while they are long enough to halve.
  std::vector<Knot> fitted;
  fitted.push_back(knots.front());
  double worst = 0.0;
  for (size_t i = 1; i < knots.size(); ++i) {
    std::vector<Knot> pending = {knots[i]};  // the ends still to reach, nearest last
    while (!pending.empty()) {
      const Knot& a = fitted.back();
      // Copied rather than referenced, since pushing a midpoint onto pending may move its
      // elements.
      const Knot b = pending.back();
      const double d = PieceDeviation(m, c0, a, b, offset);
      const double mid = 0.5 * (a.t + b.t);
      // Pushing the midpoint makes a -> mid the next piece tried, so knots reach fitted in time
      // order. Example: a piece from frame 0 to 8 with min_spacing 1 may split at 4, 2 and 1; 0 ->
      // 1 is shorter than 2 and is taken whatever its deviation.
      if (d > kFitTolerance && b.t - a.t >= 2.0 * min_spacing) {
        pending.push_back(MakeKnot(m, holding, c0, mid, offset, false, false));
        continue;
      }
      // worst covers accepted pieces only; the negated test also stops on a NaN give_up.
      worst = std::max(worst, d);
      if (!(worst <= give_up)) {  // it cannot be used: spare the rest
        *deviation = INFINITY;
        return Channel{};
      }
      fitted.push_back(b);
      pending.pop_back();
    }
  }
  *deviation = worst;

  Channel ch;
  ch.node = node;
  ch.path = c0 == 0 ? Path::kTranslation : Path::kScale;
  ch.interpolation = Interpolation::kCubicSpline;
  // Each key stores in-slope, value, out-slope, the CUBICSPLINE layout SampleChannel reads back.
  for (const Knot& k : fitted) {
    ch.times.push_back(k.t);
    ch.values.insert(ch.values.end(), k.in, k.in + 3);
    ch.values.insert(ch.values.end(), k.value, k.value + 3);
    ch.values.insert(ch.values.end(), k.out, k.out + 3);
  }
  return ch;
}

Channel FitStep(QVObject* obj, int node, int c0, double first, double last,
                const double offset[3]) {
  QVMotion* m = &obj->motion;
  std::vector<double> times = {first};
  for (double t : InnerKeyTimes(*m, c0, first, last)) times.push_back(t);
  // When last equals first, the key at first is the only one.
  if (last > first) times.push_back(last);
  Channel ch;
  ch.node = node;
  ch.path = c0 == 0 ? Path::kTranslation : c0 == 3 ? Path::kRotation : Path::kScale;
  ch.interpolation = Interpolation::kStep;
  double before[4] = {0, 0, 0, 1};
  for (double t : times) {
    double v[3];
    ChannelValues(m, c0, t, offset, v);
    ch.times.push_back(t);
    if (ch.path == Path::kRotation) {
      double q[4];
      QuatFromHPB(v[0], v[1], v[2], q);
      // A quaternion is negated when its dot product with the previous one is negative, keeping
      // neighbours in one hemisphere; the first is compared with (0, 0, 0, 1), which leaves its
      // last component non-negative.
      if (q[0] * before[0] + q[1] * before[1] + q[2] * before[2] + q[3] * before[3] < 0.0) {
        for (double& x : q) x = -x;
      }
      std::copy(q, q + 4, before);
      ch.values.insert(ch.values.end(), q, q + 4);
    } else {
      ch.values.insert(ch.values.end(), v, v + 3);
    }
  }
  return ch;
}

void SampleChannel(const Channel& ch, double t, double* out) {
  const int width = PathWidth(ch.path);
  const size_t n = ch.KeyCount();
  // A CUBICSPLINE key holds in-tangent, value and out-tangent, so keys lie 3 * width apart with
  // the value at offset width; other forms hold the value alone.
  const int group = ch.interpolation == Interpolation::kCubicSpline ? 3 * width : width;
  const int value_at = ch.interpolation == Interpolation::kCubicSpline ? width : 0;
  auto value = [&](size_t k) { return &ch.values[k * group + value_at]; };
  // An empty channel leaves out untouched.
  if (n == 0) return;
  if (t <= ch.times.front() || n == 1) {
    std::copy(value(0), value(0) + width, out);
    return;
  }
  if (t >= ch.times.back()) {
    std::copy(value(n - 1), value(n - 1) + width, out);
    return;
  }
  // upper_bound finds the first key after t, so a is the key at or before it. Example: times 0,
  // 10, 20 and t = 10 give b = 2, a = 1 and s = 0, which yields key 1's value.
  const size_t b = std::upper_bound(ch.times.begin(), ch.times.end(), t) - ch.times.begin();
  const size_t a = b - 1;
  const double span = ch.times[b] - ch.times[a];
  const double s = (t - ch.times[a]) / span;
  switch (ch.interpolation) {
    case Interpolation::kStep:
      std::copy(value(a), value(a) + width, out);
      return;
    case Interpolation::kLinear:
      if (ch.path == Path::kRotation) {
        Slerp(value(a), value(b), s, out);
      } else {
        for (int i = 0; i < width; ++i) out[i] = value(a)[i] + (value(b)[i] - value(a)[i]) * s;
      }
      return;
    case Interpolation::kCubicSpline: {
      const double* out_tangent = &ch.values[a * group + 2 * width];
      // Key b's in-tangent opens its group.
      const double* in_tangent = &ch.values[b * group];
      const double s2 = s * s, s3 = s2 * s;
      double norm = 0.0;
      for (int i = 0; i < width; ++i) {
        out[i] = (2 * s3 - 3 * s2 + 1) * value(a)[i] + (s3 - 2 * s2 + s) * span * out_tangent[i] +
                 (-2 * s3 + 3 * s2) * value(b)[i] + (s3 - s2) * span * in_tangent[i];
        norm += out[i] * out[i];
      }
      // A cubic between unit quaternions is not of unit length, so rotations are renormalised.
      if (ch.path == Path::kRotation) {
        for (int i = 0; i < width; ++i) out[i] /= std::sqrt(norm);
      }
      return;
    }
  }
}

}  // namespace gltf_export
