#include "anim/matrix.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "anim/sine_cosine.h"
#include "anim/vector3.h"

namespace {

int Size(int32_t full) {
  return full ? 4 : 3;
}

}  // namespace

void InitMatrix(QVMatrix m, int32_t full) noexcept {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = r == c ? 1.0 : 0.0;
  }
  if (full) {
    m[0][3] = m[1][3] = m[2][3] = 0.0;
    m[3][0] = m[3][1] = m[3][2] = 0.0;
    m[3][3] = 1.0;
  }
}

void CopyMatrix(QVMatrix dst, const QVMatrix src, int32_t full) noexcept {
  const int n = Size(full);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) dst[r][c] = src[r][c];
  }
}

void TransposeMatrix(QVMatrix dst, const QVMatrix src, int32_t full) noexcept {
  QVMatrix s;
  std::memcpy(s, src, sizeof s);  // dst may be src
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) dst[r][c] = s[c][r];
  }
  if (full) {
    for (int i = 0; i < 3; ++i) dst[i][3] = s[3][i];
    dst[3][3] = s[3][3];
  }
}

void TransposeMatrixGen(QVMatrix dst, const QVMatrix src, int32_t columns, int32_t rows) noexcept {
  // A 4x4 record has no room beyond four rows or columns.
  const int n_rows = std::clamp(rows, 0, 4);
  const int n_columns = std::clamp(columns, 0, 4);
  QVMatrix s;
  std::memcpy(s, src, sizeof s);
  for (int i = 0; i < n_rows; ++i) {
    for (int j = 0; j < n_columns; ++j) dst[i][j] = s[j][i];
  }
}

void ConcantenateMatrix(QVMatrix dst, const QVMatrix a, const QVMatrix b, int32_t full) noexcept {
  const int n = Size(full);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) dst[r][c] = a[r][c] + b[r][c];
  }
}

namespace {

// The product of the upper-left n × n parts, written with n known, so that it unrolls. Computed
// apart and then copied, so that dst may be a or b (an in-place product would otherwise read
// rows it has already overwritten).
template <int n>
void Product(QVMatrix dst, const QVMatrix a, const QVMatrix b) {
  double product[n][n];
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k) sum += a[r][k] * b[k][c];
      product[r][c] = sum;
    }
  }
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) dst[r][c] = product[r][c];
  }
}

}  // namespace

void MultMatrix(QVMatrix dst, const QVMatrix a, const QVMatrix b, int32_t full) noexcept {
  if (Size(full) == 4) {
    Product<4>(dst, a, b);
  } else {
    Product<3>(dst, a, b);
  }
}

void TranslateMatrix(QVMatrix m, double tx, double ty, double tz, int32_t full) noexcept {
  if (!full) return;
  double row3[4];
  for (int c = 0; c < 4; ++c) row3[c] = tx * m[0][c] + ty * m[1][c] + tz * m[2][c] + m[3][c];
  for (int c = 0; c < 4; ++c) m[3][c] = row3[c];
}

void ScaleMatrix(QVMatrix m, double sx, double sy, double sz, int32_t full) noexcept {
  const int n = Size(full);
  const double s[3] = {sx, sy, sz};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < n; ++c) m[r][c] *= s[r];
  }
}

namespace {

// m = R x m where R mixes rows i and j: row i' = cos·row i + sin·row j,
// row j' = −sin·row i + cos·row j.
void RotateRows(QVMatrix m, int i, int j, double angle_rad, int32_t full) {
  const int n = Size(full);
  const double c = std::cos(angle_rad);
  const double s = std::sin(angle_rad);
  for (int k = 0; k < n; ++k) {
    const double ri = m[i][k];
    const double rj = m[j][k];
    m[i][k] = c * ri + s * rj;
    m[j][k] = -s * ri + c * rj;
  }
}

}  // namespace

// R rows (1, 0, 0), (0, cos, sin), (0, −sin, cos).
void RotateXMatrix(QVMatrix m, double angle_rad, int32_t full) noexcept {
  RotateRows(m, 1, 2, angle_rad, full);
}

// R rows (cos, 0, −sin), (0, 1, 0), (sin, 0, cos).
void RotateYMatrix(QVMatrix m, double angle_rad, int32_t full) noexcept {
  RotateRows(m, 2, 0, angle_rad, full);
}

// R rows (cos, sin, 0), (−sin, cos, 0), (0, 0, 1).
void RotateZMatrix(QVMatrix m, double angle_rad, int32_t full) noexcept {
  RotateRows(m, 0, 1, angle_rad, full);
}

void Normalize(double v[3]) noexcept {
  // Zero stays zero; a non-finite length (infinite or NaN input) has no direction to keep.
  NormalizeInPlace(v);
}

void CalculateNormal(const double a[3], const double b[3], double out[3]) noexcept {
  double n[3];
  Cross3(b, a, n);
  out[0] = n[0];
  out[1] = n[1];
  out[2] = n[2];
}

void TransformPoint(const QVMatrix m, double out[3], const double in[3],
                    int32_t translate) noexcept {
  const double x = in[0], y = in[1], z = in[2];
  for (int c = 0; c < 3; ++c) {
    out[c] = x * m[0][c] + y * m[1][c] + z * m[2][c] + (translate ? m[3][c] : 0.0);
  }
}

void CreateObjectMatrix(QVMatrix m, const double channels[9], int32_t full) noexcept {
  double sines[3], cosines[3];
  SineCosine3(channels[3], channels[4], channels[5], sines, cosines);
  const double ch = cosines[0], sh = sines[0];
  const double cp = cosines[1], sp = sines[1];
  const double cb = cosines[2], sb = sines[2];
  const double sx = channels[6], sy = channels[7], sz = channels[8];
  // S x Rz(bank) x Rx(pitch) x Ry(heading), multiplied out.
  m[0][0] = (cb * ch + sb * sp * sh) * sx;
  m[0][1] = sb * cp * sx;
  m[0][2] = (sb * sp * ch - sh * cb) * sx;
  m[1][0] = (cb * sp * sh - sb * ch) * sy;
  m[1][1] = cb * cp * sy;
  m[1][2] = (sb * sh + cb * sp * ch) * sy;
  m[2][0] = cp * sh * sz;
  m[2][1] = -sp * sz;
  m[2][2] = cp * ch * sz;
  if (full) {
    m[0][3] = m[1][3] = m[2][3] = 0.0;
    m[3][0] = channels[0];
    m[3][1] = channels[1];
    m[3][2] = channels[2];
    m[3][3] = 1.0;
  }
}

void FilterObjectRow(double row[3]) noexcept {
  // A unit row is left bit for bit as it is, so filtering an already filtered matrix is exact.
  if (Dot3(row, row) != 1.0) NormalizeInPlace(row);
}

void FilterObjectMatrix(QVMatrix dst, const QVMatrix src, int32_t full) noexcept {
  for (int r = 0; r < 3; ++r) {
    double row[3] = {src[r][0], src[r][1], src[r][2]};
    FilterObjectRow(row);
    dst[r][0] = row[0];
    dst[r][1] = row[1];
    dst[r][2] = row[2];
  }
  if (full) {
    dst[0][3] = dst[1][3] = dst[2][3] = 0.0;
    dst[3][0] = dst[3][1] = dst[3][2] = 0.0;
    dst[3][3] = 1.0;
  }
}

void VectorToMatrix(QVMatrix m, const double direction[3], const double position[3],
                    int32_t full) noexcept {
  InitMatrix(m, 1);
  double z[3] = {0.0, 0.0, 0.0};
  if (direction) {
    z[0] = direction[0];
    z[1] = direction[1];
    z[2] = direction[2];
    Normalize(z);
  }
  // A zero direction points nowhere; the identity frame keeps every later product finite
  // instead of collapsing the matrix to zero rows.
  if (z[0] != 0.0 || z[1] != 0.0 || z[2] != 0.0) {
    double x[3];
    if (z[1] != 0.0) {
      const double up_y[3] = {0.0, 1.0, 0.0};
      const double up_x[3] = {1.0, 0.0, 0.0};
      Cross3(z, (z[2] == 0.0 && z[0] == 0.0) ? up_x : up_y, x);
      Normalize(x);
    } else {
      // Horizontal direction: the x axis is the direction turned a quarter about y.
      x[0] = z[2];
      x[1] = 0.0;
      x[2] = -z[0];
    }
    double y[3];
    Cross3(z, x, y);
    Normalize(y);
    for (int c = 0; c < 3; ++c) {
      m[0][c] = x[c];
      m[1][c] = y[c];
      m[2][c] = z[c];
    }
  }
  if (full && position) {
    m[3][0] = position[0];
    m[3][1] = position[1];
    m[3][2] = position[2];
    m[3][3] = 1.0;
  }
}

double* CreateGLMatrix(QVMatrix out, const QVMatrix m, const double* scale,
                       const double* translation) noexcept {
  if (!out) return nullptr;
  for (int r = 0; r < 3; ++r) {
    const double s = scale ? scale[r] : 1.0;
    for (int c = 0; c < 3; ++c) out[r][c] = scale ? m[r][c] * s : m[r][c];
    out[r][3] = 0.0;
  }
  out[3][0] = translation ? translation[0] : 0.0;
  out[3][1] = translation ? translation[1] : 0.0;
  out[3][2] = translation ? translation[2] : 0.0;
  out[3][3] = 1.0;
  return &out[0][0];
}
