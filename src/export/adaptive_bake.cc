#include "export/adaptive_bake.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "export/node_transforms.h"

namespace gltf_export {
namespace {

const double* Value(const Recording& rec, size_t time, int node, Path path) {
  const Pose& p = rec.pose(time, node);
  return path == Path::kTranslation ? p.t : path == Path::kScale ? p.s : p.q;
}

// The interpolation between samples a and b, compared with the recording at the times between:
// for translation and scale the distance, for rotation the chord between unit quaternions (the
// angle is 4 asin(chord / 2), which grows with it), with the arc's angle found once per span.
class Span {
 public:
  Span(const Recording& rec, int node, Path path, size_t a, size_t b)
      : rec_(rec), node_(node), path_(path), a_(a), b_(b) {
    va_ = Value(rec, a, node, path);
    vb_ = Value(rec, b, node, path);
    if (path != Path::kRotation) return;
    double d = va_[0] * vb_[0] + va_[1] * vb_[1] + va_[2] * vb_[2] + va_[3] * vb_[3];
    sign_ = d < 0.0 ? -1.0 : 1.0;
    d = std::fabs(d);
    if (d < 1.0 - 1e-12) {
      angle_ = std::acos(d);
      sine_ = std::sin(angle_);
    }
  }

  // The measure at time j: a distance, or for rotations a chord.
  double ErrorAt(size_t j) const {
    const double u = (rec_.times[j] - rec_.times[a_]) / (rec_.times[b_] - rec_.times[a_]);
    const double* v = Value(rec_, j, node_, path_);
    if (path_ != Path::kRotation) {
      double d2 = 0.0;
      for (int i = 0; i < 3; ++i) {
        const double d = va_[i] + (vb_[i] - va_[i]) * u - v[i];
        d2 += d * d;
      }
      return std::sqrt(d2);
    }
    double q[4];
    if (sine_ == 0.0) {
      Slerp(va_, vb_, u, q);  // (nearly) the same orientation: the linear branch
    } else {
      const double s0 = std::sin((1.0 - u) * angle_) / sine_;
      const double s1 = sign_ * std::sin(u * angle_) / sine_;
      for (int i = 0; i < 4; ++i) q[i] = s0 * va_[i] + s1 * vb_[i];
    }
    double plus = 0.0, minus = 0.0;
    for (int i = 0; i < 4; ++i) {
      plus += (q[i] + v[i]) * (q[i] + v[i]);
      minus += (q[i] - v[i]) * (q[i] - v[i]);
    }
    return std::sqrt(std::min(plus, minus));
  }

 private:
  const Recording& rec_;
  int node_;
  Path path_;
  size_t a_, b_;
  const double* va_;
  const double* vb_;
  double sign_ = 1.0, angle_ = 0.0, sine_ = 0.0;
};

}  // namespace

Channel BakeLinear(const Recording& rec, int node, Path path, double tolerance) {
  const size_t n = rec.times.size();
  const size_t stride = static_cast<size_t>(std::max(rec.stride, 1));
  std::vector<char> chosen(n, 0);
  chosen[0] = chosen[n - 1] = 1;
  std::vector<std::pair<size_t, size_t>> spans = {{0, n - 1}};
  // Rotations are measured by the chord of the angle `tolerance`.
  const double limit = path == Path::kRotation && tolerance >= 0.0
                           ? 2.0 * std::sin(std::min(tolerance, 4.0) / 4.0)
                           : tolerance;
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    const Span span(rec, node, path, a, b);
    double worst = 0.0;
    size_t worst_at = a;
    for (size_t j = a + 1; j < b; ++j) {
      const double e = span.ErrorAt(j);
      if (!(e <= worst)) {
        worst = e;
        worst_at = j;
      }
    }
    if (worst <= limit) continue;
    // Split at the sample time nearest the worst point, strictly inside the span.
    size_t split = (worst_at + stride / 2) / stride * stride;
    if (split <= a) split = a + stride;
    if (split >= b) split = b - (b % stride == 0 ? stride : b % stride);
    if (split <= a || split >= b) continue;  // no sample time left between a and b
    chosen[split] = 1;
    spans.push_back({a, split});
    spans.push_back({split, b});
  }

  Channel ch;
  ch.node = node;
  ch.path = path;
  ch.interpolation = Interpolation::kLinear;
  const int width = PathWidth(path);
  for (size_t i = 0; i < n; ++i) {
    if (!chosen[i]) continue;
    ch.times.push_back(rec.times[i]);
    const double* v = Value(rec, i, node, path);
    ch.values.insert(ch.values.end(), v, v + width);
  }
  return ch;
}

}  // namespace gltf_export
