// Heading/pitch/bank and quaternion operations: turning matrices back into angles, aligning
// directions and interpolating orientations. Conventions as in anim/matrix.h; quaternions are
// 4 doubles in the order x, y, z, w.
#pragma once

#include <cstdint>

#include "tovarin/types.h"

// Heading, pitch, bank of a rotation matrix (the inverse of CreateObjectMatrix for unit scale;
// rows are normalised first, so scale is ignored). Results lie in [−π, π] for heading and bank
// and [−π/2, π/2] for pitch. A row 2 pointing straight up or down gives heading π/2, with bank
// taking the remaining turn.
QV_EXTERN_C void GetHPBFromMatrix(const QVMatrix m, double hpb[3]) noexcept;
// Heading and pitch of FilterObjectMatrix(m) as GetHPBFromMatrix gives them, bit for bit, without
// the bank: for callers that take only those two from an object's world matrix.
void GetHeadingPitchFromObjectMatrix(const QVMatrix m, double hp[2]) noexcept;
// As GetHPBFromMatrix, then every angle a ≤ 0 becomes a + 2π: results lie in (0, 2π].
QV_EXTERN_C void GetHPBFromMatrix2PI(const QVMatrix m, double hpb[3]) noexcept;
// Turns v in place: x' = x·d − z·c; s = x·c + z·d; y' = s·a + y·b; z' = s·b − y·a.
QV_EXTERN_C void FindBank(double v[3], double a, double b, double c, double d) noexcept;
// Heading, pitch, bank of the shortest rotation that turns direction a into direction b;
// normalises a and b in place. A zero a or b gives no rotation; opposite directions give a half
// turn about an axis square to a (about y when a is not vertical).
QV_EXTERN_C void CreateAlignmentHPB(double a[3], double b[3], double hpb[3]) noexcept;

// The rotation (row-vector matrix) that turns unit direction a onto unit direction b the
// shortest way, built through the quaternion of axis a x b; opposite directions turn half way
// round an axis square to a.
void AlignmentMatrix(const double a[3], const double b[3], QVMatrix r);
// Spherical interpolation between the orientations held in entries 3-5 (heading, pitch, bank)
// of the channel arrays a and b: t = 0 gives a, t = 1 gives b. Returns 1.0.
QV_EXTERN_C double QuatTweenRot(double t, const double* a, const double* b,
                                double hpb[3]) noexcept;

// Quaternion of the orientation S x Rz(bank) x Rx(pitch) x Ry(heading) without scale.
void QuatFromHPB(double heading_rad, double pitch_rad, double bank_rad, double q[4]);
// Spherical interpolation along the shorter arc; nearly equal orientations are blended linearly.
void SlerpQuat(const double a[4], const double b[4], double t, double out[4]);
// Rotation matrix of q (need not be unit length); column 3 and row 3 as the identity. A zero
// quaternion gives the identity.
void MatrixFromQuat(const double q[4], QVMatrix m);
