// 4x4 matrix and 3-vector operations shared by object transforms, inverse kinematics, the edit
// tools and the views.
//
// Conventions: row-major storage (element (r, c) is m[r][c]); points are row vectors, so
// p' = p x M and rows 0-2 are the images of the x, y and z axes while row 3 is the translation.
// Angles are radians; heading turns about y, pitch about x, bank about z, and an object's
// rotation-and-scale matrix is S x Rz(bank) x Rx(pitch) x Ry(heading): a point is scaled, banked,
// pitched, then headed.
//
// `full` = 0 touches only the upper-left 3x3 part (rotation and scale); non-zero the whole 4x4.
#pragma once

#include <cstdint>

#include "tovarin/types.h"

// 3x3 identity; with full also column 3 = (0, 0, 0) and row 3 = (0, 0, 0, 1).
QV_EXTERN_C void InitMatrix(QVMatrix m, int32_t full) noexcept;
// Rows 0-2 (3 or 4 columns) and, with full, row 3.
QV_EXTERN_C void CopyMatrix(QVMatrix dst, const QVMatrix src, int32_t full) noexcept;
// dst 3x3 = transpose of src 3x3; with full also dst(i, 3) = src(3, i) for i < 3 and
// dst(3, 3) = src(3, 3); dst(3, 0..2) stay as they were. dst may be src.
QV_EXTERN_C void TransposeMatrix(QVMatrix dst, const QVMatrix src, int32_t full) noexcept;
// dst(i, j) = src(j, i) for i < rows and j < columns (each at most 4). dst may be src.
QV_EXTERN_C void TransposeMatrixGen(QVMatrix dst, const QVMatrix src, int32_t columns,
                                    int32_t rows) noexcept;
// Element-wise sum dst = a + b over 3x3 or 4x4.
QV_EXTERN_C void ConcantenateMatrix(QVMatrix dst, const QVMatrix a, const QVMatrix b,
                                    int32_t full) noexcept;
// dst = a x b over 3x3 or 4x4; with full 0 row 3 and column 3 of dst are untouched. dst may be
// a or b.
QV_EXTERN_C void MultMatrix(QVMatrix dst, const QVMatrix a, const QVMatrix b,
                            int32_t full) noexcept;
// m = T x m, T the identity with row 3 = (tx, ty, tz, 1); only row 3 of m can change, so with
// full 0 nothing happens.
QV_EXTERN_C void TranslateMatrix(QVMatrix m, double tx, double ty, double tz,
                                 int32_t full) noexcept;
// m = diag(sx, sy, sz, 1) x m.
QV_EXTERN_C void ScaleMatrix(QVMatrix m, double sx, double sy, double sz, int32_t full) noexcept;
// m = R x m with R the rotation about x, y or z by angle_rad.
QV_EXTERN_C void RotateXMatrix(QVMatrix m, double angle_rad, int32_t full) noexcept;
QV_EXTERN_C void RotateYMatrix(QVMatrix m, double angle_rad, int32_t full) noexcept;
QV_EXTERN_C void RotateZMatrix(QVMatrix m, double angle_rad, int32_t full) noexcept;

// v = v / |v|; a zero vector stays zero.
QV_EXTERN_C void Normalize(double v[3]) noexcept;
// out = b x a (not normalised). out may be a or b.
QV_EXTERN_C void CalculateNormal(const double a[3], const double b[3], double out[3]) noexcept;
// out = in x M (3x3), plus row 3 when translate is non-zero. out may be in.
QV_EXTERN_C void TransformPoint(const QVMatrix m, double out[3], const double in[3],
                                int32_t translate) noexcept;

// Object matrix from channels (x, y, z, heading, pitch, bank, xscale, yscale, zscale); with full
// the position goes into row 3. Pivots play no part here.
QV_EXTERN_C void CreateObjectMatrix(QVMatrix m, const double channels[9], int32_t full) noexcept;
// Rows 0-2 of src scaled to unit length; a row of length exactly 0 or 1 is copied unchanged.
// With full, column 3 and row 3 become (0, 0, 0, 1). dst may be src.
QV_EXTERN_C void FilterObjectMatrix(QVMatrix dst, const QVMatrix src, int32_t full) noexcept;
// One row as FilterObjectMatrix leaves it.
void FilterObjectRow(double row[3]) noexcept;
// Orthonormal frame whose z axis (row 2) is the direction; with full row 3 = position (null:
// the origin). A zero or null direction gives the identity frame.
QV_EXTERN_C void VectorToMatrix(QVMatrix m, const double direction[3], const double position[3],
                                int32_t full) noexcept;
// A matrix ready for the graphics library's matrix load: rows 0-2 of m's 3x3 each multiplied by
// scale[row] (copied when scale is null), column 3 zero, row 3 = (translation, 1) or
// (0, 0, 0, 1). Returns the first element of out, or null when out is null.
QV_EXTERN_C double* CreateGLMatrix(QVMatrix out, const QVMatrix m, const double* scale,
                                   const double* translation) noexcept;
