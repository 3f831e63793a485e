/*
 * Converts between the workspace's row-vector rotation matrices and glTF quaternions. It also
 * builds node poses from an object's channels and composes poses into world transforms in the
 * workspace's row-vector order. LocalPose reads channels 0-2 as position, 3-5 as heading, pitch
 * and bank, and 6-8 as scale, and takes the parent's channels 9-11 as its pivot. CompareWorlds,
 * QuatAngle and Slerp give the measures and interpolation used to check an export against the
 * workspace.
 */
#include "export/node_transforms.h"

#include <algorithm>
#include <cmath>

#include "anim/matrix.h"
#include "anim/transform.h"

namespace gltf_export {
namespace {

// The unit quaternion of a rotation given by its rows (row vectors): the same rotation acting on
// column vectors has the transposed matrix, c[i][j] = rows[j][i].
void QuatFromRows(const double rows[3][3], double q[4]) {
  // Reads the row matrix transposed, giving the column-vector matrix the quaternion formulas
  // expect.
  auto c = [&](int i, int j) { return rows[j][i]; };
  const double trace = c(0, 0) + c(1, 1) + c(2, 2);
  // The branch uses the largest of the trace and the diagonal elements, which keeps s well above
  // zero. For the identity, trace is 3 and s is 4, giving w=1 and x=y=z=0.
  if (trace > 0.0) {
    const double s = 2.0 * std::sqrt(trace + 1.0);
    q[3] = 0.25 * s;
    q[0] = (c(2, 1) - c(1, 2)) / s;
    q[1] = (c(0, 2) - c(2, 0)) / s;
    q[2] = (c(1, 0) - c(0, 1)) / s;
  } else if (c(0, 0) > c(1, 1) && c(0, 0) > c(2, 2)) {
    const double s = 2.0 * std::sqrt(1.0 + c(0, 0) - c(1, 1) - c(2, 2));
    q[3] = (c(2, 1) - c(1, 2)) / s;
    q[0] = 0.25 * s;
    q[1] = (c(0, 1) + c(1, 0)) / s;
    q[2] = (c(0, 2) + c(2, 0)) / s;
  } else if (c(1, 1) > c(2, 2)) {
    const double s = 2.0 * std::sqrt(1.0 + c(1, 1) - c(0, 0) - c(2, 2));
    q[3] = (c(0, 2) - c(2, 0)) / s;
    q[0] = (c(0, 1) + c(1, 0)) / s;
    q[1] = 0.25 * s;
    q[2] = (c(1, 2) + c(2, 1)) / s;
  } else {
    const double s = 2.0 * std::sqrt(1.0 + c(2, 2) - c(0, 0) - c(1, 1));
    q[3] = (c(1, 0) - c(0, 1)) / s;
    q[0] = (c(0, 2) + c(2, 0)) / s;
    q[1] = (c(1, 2) + c(2, 1)) / s;
    q[2] = 0.25 * s;
  }
  // Renormalising removes rounding left by a matrix that is not exactly orthonormal.
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (int i = 0; i < 4; ++i) q[i] /= n;
}

// The rows (row vectors) of the rotation of a unit quaternion.
void RowsFromQuat(const double q[4], double rows[3][3]) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  // Column-vector matrix c; rows[i][j] = c[j][i].
  const double c[3][3] = {
      {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
      {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
      {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)},
  };
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rows[i][j] = c[j][i];
  }
}

double AxisAngle(const double a[3], const double b[3]) {
  const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  if (la == 0.0 || lb == 0.0) return 0.0;  // a collapsed axis has no direction to compare
  // The angle from the chord between the unit vectors: accurate for small angles too.
  double d2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double d = a[i] / la - b[i] / lb;
    d2 += d * d;
  }
  // Unit vectors an angle t apart have chord 2 sin(t/2). Perpendicular axes give chord sqrt 2 and
  // asin(0.707) = pi/4, so t = pi/2. The min keeps rounding above 1 out of asin.
  return 2.0 * std::asin(std::min(1.0, std::sqrt(d2) / 2.0));
}

}  // namespace

void QuatFromHPB(double heading, double pitch, double bank, double q[4]) {
  // Zero position and unit scale, so the matrix holds only the rotation.
  const double channels[9] = {0, 0, 0, heading, pitch, bank, 1, 1, 1};
  QVMatrix m;
  CreateObjectMatrix(m, channels, 0);
  const double rows[3][3] = {
      {m[0][0], m[0][1], m[0][2]}, {m[1][0], m[1][1], m[1][2]}, {m[2][0], m[2][1], m[2][2]}};
  QuatFromRows(rows, q);
}

Pose LocalPose(const QVObject& obj) {
  const double* c = obj.motion.current;
  Pose pose;
  // A child's position is measured from the parent's pivot channels 9-11; a top-level object
  // measures from the origin.
  const double* pivot = obj.parent ? &obj.parent->motion.current[9] : nullptr;
  for (int i = 0; i < 3; ++i) {
    pose.t[i] = c[i] - (pivot ? pivot[i] : 0.0);
    pose.s[i] = c[6 + i];
  }
  QuatFromHPB(c[3], c[4], c[5], pose.q);
  return pose;
}

World ComposeWorld(const Pose& pose, const World* parent) {
  double r[3][3];
  RowsFromQuat(pose.q, r);
  World local;
  for (int i = 0; i < 3; ++i) {
    // Scaling row i gives S times R in row-vector form, so a point is scaled before it is rotated.
    for (int j = 0; j < 3; ++j) local.m[i][j] = r[i][j] * pose.s[i];
    local.p[i] = pose.t[i];
  }
  if (!parent) return local;
  World w;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Row-vector composition, local times parent: the child's transform applies first, then the
      // parent's.
      w.m[i][j] = local.m[i][0] * parent->m[0][j] + local.m[i][1] * parent->m[1][j] +
                  local.m[i][2] * parent->m[2][j];
    }
  }
  for (int j = 0; j < 3; ++j) {
    // The local position goes through the parent's rotation and scale and is then offset by the
    // parent's position.
    w.p[j] = local.p[0] * parent->m[0][j] + local.p[1] * parent->m[1][j] +
             local.p[2] * parent->m[2][j] + parent->p[j];
  }
  return w;
}

World ObjectWorld(QVObject* obj) {
  QVMatrix m;
  GetWorldMatrix(obj, m);
  World w;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) w.m[i][j] = m[i][j];
  }
  GetWorldPos(obj, w.p);
  return w;
}

WorldError CompareWorlds(const World& a, const World& b) {
  WorldError e;
  double d2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    d2 += (a.p[i] - b.p[i]) * (a.p[i] - b.p[i]);
    // AxisAngle normalises each row, so scale does not affect the rotation measure; only the
    // matrix measure sees it.
    e.rotation = std::max(e.rotation, AxisAngle(a.m[i], b.m[i]));
    for (int j = 0; j < 3; ++j) e.matrix = std::max(e.matrix, std::fabs(a.m[i][j] - b.m[i][j]));
  }
  e.position = std::sqrt(d2);
  // NaN anywhere is as far apart as can be.
  if (std::isnan(e.position) || std::isnan(e.rotation) || std::isnan(e.matrix)) {
    e.position = e.rotation = e.matrix = INFINITY;
  }
  return e;
}

double QuatAngle(const double a[4], const double b[4]) {
  double plus = 0.0, minus = 0.0;
  for (int i = 0; i < 4; ++i) {
    plus += (a[i] + b[i]) * (a[i] + b[i]);
    minus += (a[i] - b[i]) * (a[i] - b[i]);
  }
  // q and -q are the same orientation; the chord to the nearer one gives the half angle.
  const double chord = std::sqrt(std::min(plus, minus));
  return 4.0 * std::asin(std::min(1.0, chord / 2.0));
}

void Slerp(const double a[4], const double b[4], double u, double out[4]) {
  double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // A negative dot product means b is on the far hemisphere, so b is negated to take the shorter
  // arc.
  const double sign = d < 0.0 ? -1.0 : 1.0;
  d = std::fabs(d);
  double s0, s1;
  // For nearly equal quaternions sin(angle) is near zero, so linear weights are used and the
  // normalisation below restores unit length.
  if (d > 1.0 - 1e-12) {
    s0 = 1.0 - u;
    s1 = u;
  } else {
    const double angle = std::acos(d);
    const double sine = std::sin(angle);
    s0 = std::sin((1.0 - u) * angle) / sine;
    s1 = std::sin(u * angle) / sine;
  }
  double n = 0.0;
  for (int i = 0; i < 4; ++i) {
    out[i] = s0 * a[i] + sign * s1 * b[i];
    n += out[i] * out[i];
  }
  n = std::sqrt(n);
  for (int i = 0; i < 4; ++i) out[i] /= n;
}

}  // namespace gltf_export
