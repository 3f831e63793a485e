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

// How far the interpolation between samples a and b is from the recording at time j.
double ErrorAt(const Recording& rec, int node, Path path, size_t a, size_t b, size_t j) {
  const double u = (rec.times[j] - rec.times[a]) / (rec.times[b] - rec.times[a]);
  const double* va = Value(rec, a, node, path);
  const double* vb = Value(rec, b, node, path);
  const double* v = Value(rec, j, node, path);
  if (path == Path::kRotation) {
    double q[4];
    Slerp(va, vb, u, q);
    return QuatAngle(q, v);
  }
  double d2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double d = va[i] + (vb[i] - va[i]) * u - v[i];
    d2 += d * d;
  }
  return std::sqrt(d2);
}

}  // namespace

Channel BakeLinear(const Recording& rec, int node, Path path, double tolerance) {
  const size_t n = rec.times.size();
  const size_t stride = static_cast<size_t>(std::max(rec.stride, 1));
  std::vector<char> chosen(n, 0);
  chosen[0] = chosen[n - 1] = 1;
  std::vector<std::pair<size_t, size_t>> spans = {{0, n - 1}};
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    double worst = 0.0;
    size_t worst_at = a;
    for (size_t j = a + 1; j < b; ++j) {
      const double e = ErrorAt(rec, node, path, a, b, j);
      if (!(e <= worst)) {
        worst = e;
        worst_at = j;
      }
    }
    if (worst <= tolerance) continue;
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
