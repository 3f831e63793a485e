#include "model/path_length.h"

#include <cmath>
#include <cstring>

#include "anim/interpolation.h"

namespace {

// Samples per segment when the whole path is measured, and the most MotionPosition takes.
constexpr int kSegmentSteps = 8;
// Refinement steps of MotionLengthToFrame.
constexpr int kRefineSteps = 8;

double Distance(const double a[3], const double b[3]) {
  const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The position channels, as EvaluateChannelGroup gives them, through the key index's segment
// tables: the same values, evaluated side by side.
void PositionAt(QVMotion* motion, double time, double out[3]) {
  double values[QV_CHANNELS];
  CalculateMotionFromTables(motion, time, 7u & motion->enabled_channels, 0, values);
  out[0] = values[0];
  out[1] = values[1];
  out[2] = values[2];
}

bool HasKeys(const QVMotion* motion) { return motion->keys && motion->key_count > 0; }

// Length of the position path from `from` measured as n straight steps of `step` frames.
// `start` (may be null) is the position at `from` when the caller has it already; `end` (may be
// null) receives the position of the last sample.
double SampledLength(QVMotion* motion, double from, double step, int n,
                     const double* start = nullptr, double* end = nullptr) {
  double previous[3];
  if (start) {
    previous[0] = start[0];
    previous[1] = start[1];
    previous[2] = start[2];
  } else {
    PositionAt(motion, from, previous);
  }
  double sum = 0.0;
  for (int j = 1; j <= n; ++j) {
    double position[3];
    PositionAt(motion, from + j * step, position);
    sum += Distance(previous, position);
    previous[0] = position[0];
    previous[1] = position[1];
    previous[2] = position[2];
  }
  if (end) {
    end[0] = previous[0];
    end[1] = previous[1];
    end[2] = previous[2];
  }
  return sum;
}

}  // namespace

void MotionLength(QVMotion* motion) noexcept {
  if (!motion) return;
  if (!HasKeys(motion)) {
    motion->total_length = 0.0;
    return;
  }
  QVKey* keys = motion->keys;
  keys[0].path_length = 0.0;
  // A segment's last sample is the next one's first whenever its time comes out as the next
  // key's time bit for bit (the same time gives the same position): it is taken over, not
  // evaluated again.
  double last[3];
  bool have_last = false;
  for (int32_t k = 1; k < motion->key_count; ++k) {
    const double start = keys[k - 1].time;
    const double step = (keys[k].time - start) * 0.125;
    keys[k].path_length =
        keys[k - 1].path_length +
        SampledLength(motion, start, step, kSegmentSteps, have_last ? last : nullptr, last);
    const double last_time = start + kSegmentSteps * step;
    have_last = std::memcmp(&last_time, &keys[k].time, sizeof last_time) == 0;
  }
  motion->total_length = keys[motion->key_count - 1].path_length;
}

double MotionPosition(QVMotion* motion, double time) noexcept {
  if (!motion || !HasKeys(motion)) return 0.0;
  const QVKey* keys = motion->keys;
  const int32_t last = motion->key_count - 1;
  if (motion->key_count <= 1 || time >= keys[last].time) return motion->total_length;
  if (time <= 0.0) return 0.0;
  int32_t i = last;
  while (i >= 0 && !(keys[i].time <= time)) --i;
  if (i < 0) return 0.0;  // before the first key the position has not moved yet
  if (time == keys[i].time) return keys[i].path_length;
  if (i == last) return motion->total_length;  // a NaN time ends up here; there is no segment

  const double from = keys[i].time;
  // Between 1 and kSegmentSteps samples; the ratio is out of [0, 1) only for keys out of order
  // or not finite, and converting it unchecked could ask for billions of samples.
  const double ratio = kSegmentSteps * (time - from) / (keys[i + 1].time - from);
  int n = 1;
  if (ratio >= 1.0) n = ratio >= kSegmentSteps ? kSegmentSteps : static_cast<int>(std::trunc(ratio));
  const double step = (time - from) / n;
  return keys[i].path_length + SampledLength(motion, from, step, n);
}

double MotionLengthToFrame(QVMotion* motion, double length) noexcept {
  if (!motion || !HasKeys(motion) || motion->key_count <= 1) return 0.0;
  const QVKey* keys = motion->keys;
  const int32_t last = motion->key_count - 1;
  if (length >= keys[last].path_length) return keys[last].time;
  if (!(length > 0.0)) return 0.0;  // also a NaN length
  int32_t i = last;
  while (i >= 0 && !(keys[i].path_length <= length)) --i;
  if (i < 0) return 0.0;
  if (keys[i].path_length == length) return keys[i].time;
  if (i == last) return keys[last].time;

  const double path_span = keys[i + 1].path_length - keys[i].path_length;
  const double time_span = keys[i + 1].time - keys[i].time;
  // A segment along which the path does not advance has no time to offer for the length; the
  // division below would give infinity or NaN.
  if (!(path_span > 0.0) || !std::isfinite(path_span)) return keys[i].time;
  double d = (length - keys[i].path_length) / path_span * time_span;
  const float target = static_cast<float>(length);
  for (int step = 0; step < kRefineSteps; ++step) {
    const double position = MotionPosition(motion, keys[i].time + d);
    if (static_cast<float>(position) == target) break;
    d += (length - position) / path_span * time_span;
  }
  return keys[i].time + d;
}
