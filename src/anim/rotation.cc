#include "anim/rotation.h"

#include <algorithm>
#include <cmath>

#include "anim/arc_sine_cosine.h"
#include "anim/branch_free.h"
#include "anim/matrix.h"
#include "anim/vector3.h"

namespace {

constexpr double kTwoPi = 6.2831853071796;

// Rounding can push a dot product of unit vectors just past ±1, where acos and asin are NaN.
double ClampUnit(double x) { return std::clamp(x, -1.0, 1.0); }

bool IsZero3(const double v[3]) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

// Heading and pitch from the z axis as GetHPBFromMatrix takes them; n receives (sin, 0, cos) of
// the heading, which the bank needs, and *unit_y the y of the unit z axis. Only what is read
// later is divided out: the quotients are those of normalising whole vectors.
void HeadingAndPitch(const double z_axis[3], double n[3], double* heading, double* pitch,
                     double* unit_y) {
  // Heading from the z axis seen from above.
  n[0] = z_axis[0];
  n[1] = 0.0;
  n[2] = z_axis[2];
  const double n_length = Length3(n);
  if (n_length != 0.0 && std::isfinite(n_length)) {
    n[0] /= n_length;
    n[2] /= n_length;
  }
  if (IsZero3(z_axis)) {
    n[2] = 1.0;  // no z axis at all: heading 0
  } else if (IsZero3(n)) {
    // A vertical z axis has no heading of its own: take π/2 and let bank absorb the rest. n
    // must then hold that heading's sine and cosine, or undoing it below wipes out the x and z
    // parts of the y axis and the bank comes out wrong.
    n[0] = 1.0;
  }
  *heading = NegatedIf(n[0] < 0.0, ArcCosine(ClampUnit(n[2])));

  // A unit axis is left as it is, a zero or non-finite one too: dividing by exactly 1 changes
  // nothing. Whether a normalised row comes out unit to the last bit is random, so the divisor
  // is picked rather than branched on.
  const double length = Length3(z_axis);
  const bool divide = (Dot3(z_axis, z_axis) != 1.0) & (length != 0.0) & std::isfinite(length);
  const double y = z_axis[1] / Pick(divide, length, 1.0);
  *unit_y = y;
  *pitch = ArcSine(ClampUnit(y));
}

}  // namespace

void FindBank(double v[3], double a, double b, double c, double d) noexcept {
  const double x = v[0], y = v[1], z = v[2];
  const double s = x * c + z * d;
  v[0] = x * d - z * c;
  v[1] = s * a + y * b;
  v[2] = s * b - y * a;
}

void GetHPBFromMatrix(const QVMatrix m, double hpb[3]) noexcept {
  double x_axis[3] = {m[0][0], m[0][1], m[0][2]};
  double y_axis[3] = {m[1][0], m[1][1], m[1][2]};
  double z_axis[3] = {m[2][0], m[2][1], m[2][2]};
  // A zero scale wipes an axis out; the other two still fix it, so rebuild it from them rather
  // than read a direction out of a zero row.
  if (IsZero3(z_axis) && !IsZero3(x_axis) && !IsZero3(y_axis)) Cross3(x_axis, y_axis, z_axis);
  if (IsZero3(y_axis) && !IsZero3(z_axis) && !IsZero3(x_axis)) Cross3(z_axis, x_axis, y_axis);

  double n[3], heading, pitch, unit_y;
  HeadingAndPitch(z_axis, n, &heading, &pitch, &unit_y);

  // Undo heading and pitch on the y axis; what is left is the bank.
  FindBank(y_axis, -unit_y, std::cos(pitch), n[0], n[2]);
  Normalize(y_axis);
  const double bank =
      IsZero3(y_axis) ? 0.0 : NegatedIf(y_axis[0] < 0.0, ArcCosine(ClampUnit(y_axis[1])));

  hpb[0] = heading;
  hpb[1] = -pitch;
  hpb[2] = -bank;
}

void GetHeadingPitchFromObjectMatrix(const QVMatrix m, double hp[2]) noexcept {
  // Only the z axis fixes heading and pitch; the other rows matter when it is zero.
  double z_axis[3] = {m[2][0], m[2][1], m[2][2]};
  FilterObjectRow(z_axis);
  if (IsZero3(z_axis)) {
    double x_axis[3] = {m[0][0], m[0][1], m[0][2]};
    double y_axis[3] = {m[1][0], m[1][1], m[1][2]};
    FilterObjectRow(x_axis);
    FilterObjectRow(y_axis);
    if (!IsZero3(x_axis) && !IsZero3(y_axis)) Cross3(x_axis, y_axis, z_axis);
  }
  double n[3], heading, pitch, unit_y;
  HeadingAndPitch(z_axis, n, &heading, &pitch, &unit_y);
  hp[0] = heading;
  hp[1] = -pitch;
}

void GetHPBFromMatrix2PI(const QVMatrix m, double hpb[3]) noexcept {
  GetHPBFromMatrix(m, hpb);
  for (int i = 0; i < 3; ++i) {
    if (hpb[i] <= 0.0) hpb[i] += kTwoPi;
  }
}

void QuatFromHPB(double heading_rad, double pitch_rad, double bank_rad, double q[4]) {
  const double ch = std::cos(heading_rad * 0.5), sh = std::sin(heading_rad * 0.5);
  const double cp = std::cos(pitch_rad * 0.5), sp = std::sin(pitch_rad * 0.5);
  const double cb = std::cos(bank_rad * 0.5), sb = std::sin(bank_rad * 0.5);
  q[0] = sp * cb * ch + sb * sh * cp;
  q[1] = cb * cp * sh - sb * sp * ch;
  q[2] = sb * cp * ch - sp * sh * cb;
  q[3] = cb * cp * ch + sb * sp * sh;
}

void SlerpQuat(const double a[4], const double b[4], double t, double out[4]) {
  double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  double to[4] = {b[0], b[1], b[2], b[3]};
  // q and −q are one orientation; take the one on a's side so the arc is the shorter one.
  if (d < 0.0) {
    d = -d;
    for (double& c : to) c = -c;
  }
  double s0, s1;
  if (1.0 - d <= 1e-05) {
    // sin ω is too small to divide by; the arc is short enough to be a straight line.
    s0 = 1.0 - t;
    s1 = t;
  } else {
    const double omega = std::acos(d);
    const double sin_omega = std::sin(omega);
    s0 = std::sin((1.0 - t) * omega) / sin_omega;
    s1 = std::sin(t * omega) / sin_omega;
  }
  for (int i = 0; i < 4; ++i) out[i] = s0 * a[i] + s1 * to[i];
}

void MatrixFromQuat(const double q[4], QVMatrix m) {
  InitMatrix(m, 1);
  const double norm2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  // A zero quaternion stands for no rotation; 2 / 0 would fill the matrix with NaN.
  if (!(norm2 > 0.0) || !std::isfinite(norm2)) return;
  const double s = 2.0 / norm2;
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double xx = s * x * x, yy = s * y * y, zz = s * z * z;
  const double xy = s * x * y, xz = s * x * z, yz = s * y * z;
  const double wx = s * w * x, wy = s * w * y, wz = s * w * z;
  m[0][0] = 1.0 - yy - zz;
  m[0][1] = xy + wz;
  m[0][2] = xz - wy;
  m[1][0] = xy - wz;
  m[1][1] = 1.0 - xx - zz;
  m[1][2] = yz + wx;
  m[2][0] = xz + wy;
  m[2][1] = yz - wx;
  m[2][2] = 1.0 - xx - yy;
}

void AlignmentMatrix(const double a[3], const double b[3], QVMatrix r) {
  const double cos_angle = ClampUnit(Dot3(a, b));
  double axis[3];
  Cross3(a, b, axis);
  if (IsZero3(axis) && cos_angle < 0.0) {
    // Opposite directions: every axis square to a is a shortest turn, but a × b vanishes and
    // the quaternion with it. Take the up axis made square to a (x when a is vertical).
    const double up_y[3] = {0.0, 1.0, 0.0};
    const double up_x[3] = {1.0, 0.0, 0.0};
    const double* up = (a[0] == 0.0 && a[2] == 0.0) ? up_x : up_y;
    const double along = Dot3(up, a);
    for (int i = 0; i < 3; ++i) axis[i] = up[i] - along * a[i];
  }
  Normalize(axis);
  const double half = std::acos(cos_angle) * 0.5;
  const double s = std::sin(half);
  const double q[4] = {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(half)};
  MatrixFromQuat(q, r);
}

void CreateAlignmentHPB(double a[3], double b[3], double hpb[3]) noexcept {
  Normalize(a);
  Normalize(b);
  if (IsZero3(a) || IsZero3(b)) {
    // Nothing to turn from or to.
    hpb[0] = hpb[1] = hpb[2] = 0.0;
    return;
  }
  QVMatrix m;
  AlignmentMatrix(a, b, m);
  GetHPBFromMatrix(m, hpb);
}

double QuatTweenRot(double t, const double* a, const double* b, double hpb[3]) noexcept {
  double qa[4], qb[4], q[4];
  QuatFromHPB(a[3], a[4], a[5], qa);
  QuatFromHPB(b[3], b[4], b[5], qb);
  SlerpQuat(qa, qb, t, q);
  QVMatrix m;
  MatrixFromQuat(q, m);
  GetHPBFromMatrix(m, hpb);
  return 1.0;
}
