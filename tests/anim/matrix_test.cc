/*
 * Tests the 4x4 matrix and 3-vector routines from anim/matrix.h, one routine or property per test,
 * with no state shared between tests. Most tests build inputs with CreateObjectMatrix from a
 * nine-value channel array, call the routine under test and compare element by element. Many
 * routines take a full flag. With full 0 the tests expect row 3 and column 3 of the destination to
 * be left as they were, so they first fill the destination with a sentinel value and check it
 * survives. Aliased calls, where the destination is also an operand, are checked against the
 * result of a separate destination.
 */
#include "anim/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Results of a few products of sines and cosines; 1e-12 is far above their rounding (~1e-16)
// and far below any wrong sign or swapped term (order 1e-1).
constexpr double kTol = 1e-12;

// Compares only the top-left n by n block: n = 3 checks the rotation and scale part alone. With
// tol 0 the elements must be exactly equal.
void ExpectMatrixNear(const QVMatrix expected, const QVMatrix actual, int n, double tol = kTol) {
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      EXPECT_NEAR(expected[r][c], actual[r][c], tol) << "element (" << r << ", " << c << ")";
    }
  }
}

// Fills all 16 entries, so a later check can tell which entries a routine did not write.
void FillWith(QVMatrix m, double value) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m[r][c] = value;
  }
}

// ---- CreateObjectMatrix ------------------------------------------------------------------

TEST(CreateObjectMatrix, ZeroAnglesAndUnitScaleIsTheIdentity) {
  const double channels[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
  QVMatrix m;
  // The 7s reveal any entry that CreateObjectMatrix with full 1 fails to overwrite; the comparison
  // below uses tolerance 0.
  FillWith(m, 7.0);
  CreateObjectMatrix(m, channels, 1);
  QVMatrix identity;
  InitMatrix(identity, 1);
  ExpectMatrixNear(identity, m, 4, 0.0);
}

TEST(CreateObjectMatrix, HeadingQuarterTurnMapsZOntoX) {
  const double channels[9] = {0, 0, 0, std::numbers::pi / 2, 0, 0, 1, 1, 1};
  QVMatrix m;
  CreateObjectMatrix(m, channels, 0);
  const double z_axis[3] = {0, 0, 1};
  double out[3];
  // Translate 0 leaves only the rotation acting. cos(pi/2) is about 6e-17 rather than 0, which
  // kTol absorbs.
  TransformPoint(m, out, z_axis, 0);
  EXPECT_NEAR(out[0], 1.0, kTol);
  EXPECT_NEAR(out[1], 0.0, kTol);
  EXPECT_NEAR(out[2], 0.0, kTol);
}

// The closed form must equal scale, then bank, then pitch, then heading, built one step at a
// time with the elementary operations; a swapped sign or factor order shows up here.
TEST(CreateObjectMatrix, EqualsScaleBankPitchHeadingComposition) {
  const double cases[][9] = {
      {0, 0, 0, 0.3, 0, 0, 1, 1, 1},
      {0, 0, 0, 0, -0.7, 0, 1, 1, 1},
      {0, 0, 0, 0, 0, 1.2, 1, 1, 1},
      {1, 2, 3, 0.4, -0.5, 2.6, 2, 0.5, -1},
      {-4, 0, 9, -3.0, 1.4, -0.2, 1, 3, 0.25},
  };
  for (const auto& ch : cases) {
    SCOPED_TRACE(testing::Message() << "hpb " << ch[3] << " " << ch[4] << " " << ch[5]);
    // Every step passes full 1, so row 3 of composed stays the identity's. Only the 3x3 block is
    // compared; translation is checked separately just below.
    QVMatrix composed;
    InitMatrix(composed, 1);
    RotateYMatrix(composed, ch[3], 1);
    RotateXMatrix(composed, ch[4], 1);
    RotateZMatrix(composed, ch[5], 1);
    ScaleMatrix(composed, ch[6], ch[7], ch[8], 1);
    QVMatrix direct;
    CreateObjectMatrix(direct, ch, 1);
    ExpectMatrixNear(composed, direct, 3);
    // Channels 0 to 2 are copied exactly into row 3, and column 3 keeps the identity's zeros.
    EXPECT_EQ(direct[3][0], ch[0]);
    EXPECT_EQ(direct[3][1], ch[1]);
    EXPECT_EQ(direct[3][2], ch[2]);
    EXPECT_EQ(direct[3][3], 1.0);
    EXPECT_EQ(direct[0][3], 0.0);
  }
}

TEST(CreateObjectMatrix, WithoutFullLeavesRowAndColumnThree) {
  // The translation channels are nonzero, so a write into row 3 with full 0 would not go
  // unnoticed.
  const double channels[9] = {5, 6, 7, 0.1, 0.2, 0.3, 1, 1, 1};
  QVMatrix m;
  FillWith(m, 9.0);
  CreateObjectMatrix(m, channels, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m[3][i], 9.0);
    EXPECT_EQ(m[i][3], 9.0);
  }
}

// ---- MultMatrix, TranslateMatrix, TransposeMatrix ----------------------------------------

TEST(MultMatrix, WithoutFullLeavesRowThreeAndColumnThreeOfTheDestination) {
  QVMatrix a, b, dst;
  const double ca[9] = {1, 2, 3, 0.2, 0.3, 0.4, 1, 2, 3};
  const double cb[9] = {4, 5, 6, -0.5, 0.1, 0.9, 2, 2, 1};
  CreateObjectMatrix(a, ca, 1);
  CreateObjectMatrix(b, cb, 1);
  FillWith(dst, -3.5);
  MultMatrix(dst, a, b, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dst[3][i], -3.5);
    EXPECT_EQ(dst[i][3], -3.5);
  }
  // The 3x3 part is the product of the 3x3 parts.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      // Row-major product: dst[r][c] is the sum over k of a[r][k] * b[k][c].
      for (int k = 0; k < 3; ++k) sum += a[r][k] * b[k][c];
      EXPECT_NEAR(dst[r][c], sum, kTol);
    }
  }
}

TEST(MultMatrix, DestinationMayBeAnOperand) {
  QVMatrix a, b, expected;
  const double ca[9] = {1, 2, 3, 0.2, 0.3, 0.4, 1, 2, 3};
  const double cb[9] = {4, 5, 6, -0.5, 0.1, 0.9, 2, 2, 1};
  CreateObjectMatrix(a, ca, 1);
  CreateObjectMatrix(b, cb, 1);
  MultMatrix(expected, a, b, 1);
  QVMatrix left;
  std::memcpy(left, a, sizeof left);
  // The destination aliases the left operand. Tolerance 0 requires the same bits as the unaliased
  // product in expected.
  MultMatrix(left, left, b, 1);
  ExpectMatrixNear(expected, left, 4, 0.0);
  QVMatrix right;
  std::memcpy(right, b, sizeof right);
  MultMatrix(right, a, right, 1);
  ExpectMatrixNear(expected, right, 4, 0.0);
}

TEST(TranslateMatrix, PremultipliesATranslation) {
  QVMatrix m, t, expected;
  const double cm[9] = {1, -2, 3, 0.7, -0.3, 0.4, 2, 1, 0.5};
  CreateObjectMatrix(m, cm, 1);
  InitMatrix(t, 1);
  // t is the identity with translation row (4, 5, -6), so expected is that translation
  // premultiplied onto m.
  t[3][0] = 4;
  t[3][1] = 5;
  t[3][2] = -6;
  MultMatrix(expected, t, m, 1);
  QVMatrix full;
  std::memcpy(full, m, sizeof full);
  TranslateMatrix(full, 4, 5, -6, 1);
  ExpectMatrixNear(expected, full, 4);
  // Without full the translation row is out of reach: nothing changes.
  QVMatrix partial;
  std::memcpy(partial, m, sizeof partial);
  TranslateMatrix(partial, 4, 5, -6, 0);
  // memcmp demands every byte unchanged, not just near values.
  EXPECT_EQ(0, std::memcmp(partial, m, sizeof m));
}

TEST(TransposeMatrix, FullMovesRowThreeIntoColumnThreeAndKeepsRowThree) {
  QVMatrix src, dst;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) src[r][c] = 10 * r + c;
  }
  FillWith(dst, -1);
  // With full 1, src's row 3 lands in dst's column 3, while dst's row 3 keeps its -1s except
  // [3][3].
  TransposeMatrix(dst, src, 1);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dst[r][c], src[c][r]);
    EXPECT_EQ(dst[r][3], src[3][r]);
    EXPECT_EQ(dst[3][r], -1);
  }
  EXPECT_EQ(dst[3][3], src[3][3]);
  // In place gives the same 3x3.
  QVMatrix in_place;
  std::memcpy(in_place, src, sizeof in_place);
  TransposeMatrix(in_place, in_place, 0);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(in_place[r][c], src[c][r]);
  }
}

TEST(TransposeMatrixGen, CopiesOnlyTheRequestedBlockAndStaysInsideTheMatrix) {
  QVMatrix src, dst;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) src[r][c] = 10 * r + c;
  }
  FillWith(dst, -1);
  // Only dst[r][c] with r < 2 and c < 3 is written, as src[c][r]; the rest keeps its -1.
  TransposeMatrixGen(dst, src, 3, 2);  // 2 rows of 3 columns
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(dst[r][c], (r < 2 && c < 3) ? src[c][r] : -1) << r << "," << c;
    }
  }
  // Counts beyond the 4x4 record are held to it.
  TransposeMatrixGen(dst, src, 100, 100);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(dst[r][c], src[c][r]);
  }
}

// ---- Vectors ------------------------------------------------------------------------------

TEST(Normalize, ZeroStaysZeroAndTinyOrHugeVectorsStillGetUnitLength) {
  double zero[3] = {0, 0, 0};
  // A zero-length vector comes back unchanged rather than divided by zero.
  Normalize(zero);
  EXPECT_EQ(zero[0], 0.0);
  EXPECT_EQ(zero[1], 0.0);
  EXPECT_EQ(zero[2], 0.0);
  // Squares of these under- or overflow; the direction must survive anyway.
  for (double scale : {1e-200, 1e200, 1.0}) {
    SCOPED_TRACE(scale);
    double v[3] = {3 * scale, 0, -4 * scale};
    Normalize(v);
    EXPECT_NEAR(v[0], 0.6, kTol);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_NEAR(v[2], -0.8, kTol);
  }
}

TEST(CalculateNormal, IsSecondCrossFirst) {
  const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  double out[3];
  // For x and y the result is -z, the second argument crossed with the first, so swapping the
  // arguments flips the sign.
  CalculateNormal(x, y, out);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(out[2], -1.0);
}

TEST(TransformPoint, AddsRowThreeOnlyWhenTranslating) {
  const double channels[9] = {10, 20, 30, 0, 0, 0, 2, 3, 4};
  QVMatrix m;
  CreateObjectMatrix(m, channels, 1);
  double p[3] = {1, 1, 1};
  double rotated[3];
  TransformPoint(m, rotated, p, 0);
  // The scale channels 2, 3, 4 act on (1, 1, 1). With translate 1, row 3 adds (10, 20, 30), giving
  // 12, 23, 34.
  EXPECT_EQ(rotated[0], 2.0);
  EXPECT_EQ(rotated[1], 3.0);
  EXPECT_EQ(rotated[2], 4.0);
  TransformPoint(m, p, p, 1);  // in place
  EXPECT_EQ(p[0], 12.0);
  EXPECT_EQ(p[1], 23.0);
  EXPECT_EQ(p[2], 34.0);
}

// ---- FilterObjectMatrix -------------------------------------------------------------------

TEST(FilterObjectMatrix, LeavesExactUnitRowsBitForBitAndScalesTheRest) {
  QVMatrix src, dst;
  FillWith(src, 5.0);
  // Row 0 has length exactly 1 though no entry is 0 or 1; row 1 is scaled; row 2 is zero.
  src[0][0] = 0.6;
  src[0][1] = 0.0;
  src[0][2] = 0.8;
  src[1][0] = 0.0;
  src[1][1] = -3.0;
  src[1][2] = 4.0;
  src[2][0] = src[2][1] = src[2][2] = 0.0;
  FillWith(dst, 9.0);
  FilterObjectMatrix(dst, src, 0);
  EXPECT_EQ(0, std::memcmp(dst[0], src[0], 3 * sizeof(double)));
  EXPECT_NEAR(dst[1][1], -0.6, kTol);
  EXPECT_NEAR(dst[1][2], 0.8, kTol);
  EXPECT_EQ(dst[2][0], 0.0);
  EXPECT_EQ(dst[2][2], 0.0);
  EXPECT_EQ(dst[3][0], 9.0);  // full 0 leaves row 3 and column 3
  EXPECT_EQ(dst[0][3], 9.0);

  // With full 1, row 3 and column 3 become the identity's: zeros with 1 at [3][3].
  FilterObjectMatrix(dst, src, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dst[i][3], 0.0);
    EXPECT_EQ(dst[3][i], 0.0);
  }
  EXPECT_EQ(dst[3][3], 1.0);
}

TEST(FilterObjectMatrix, FilteringTwiceChangesNothing) {
  const double channels[9] = {0, 0, 0, 0.3, -1.1, 2.0, 2.5, 0.1, 7.0};
  QVMatrix m, once, twice;
  CreateObjectMatrix(m, channels, 0);
  // The first pass scales each row to unit length, so a second pass may change rows only by
  // rounding, hence 1e-15.
  FilterObjectMatrix(once, m, 0);
  std::memcpy(twice, once, sizeof twice);
  FilterObjectMatrix(twice, twice, 0);  // in place
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(twice[r][c], once[r][c], 1e-15);
  }
}

// ---- VectorToMatrix -----------------------------------------------------------------------

double Det3(const QVMatrix m) {
  // Cofactor expansion along row 0. A value of +1 means a right-handed rotation; -1 would be a
  // reflection.
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

TEST(VectorToMatrix, BuildsAnOrthonormalRightHandedFrameAroundTheDirection) {
  // Covers each axis in both directions, off-axis directions, and 1e-300 components whose squares
  // underflow.
  const double directions[][3] = {
      {0, 0, 1}, {0, 0, -5}, {3, 0, 0}, {1, 0, 1}, {0, 2, 0}, {0, -1, 0},
      {1, 1, 0}, {0, 1, 1},  {-2, 3, 4}, {1e-300, 1e-300, 0},
  };
  for (const auto& d : directions) {
    SCOPED_TRACE(testing::Message() << d[0] << " " << d[1] << " " << d[2]);
    QVMatrix m;
    const double position[3] = {7, 8, 9};
    VectorToMatrix(m, d, position, 1);
    double unit[3] = {d[0], d[1], d[2]};
    Normalize(unit);
    // Row 2 of the frame is the normalized direction.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[2][c], unit[c], kTol);
    for (int r = 0; r < 3; ++r) {
      for (int s = 0; s < 3; ++s) {
        // Every pair of rows must be orthogonal and every row of unit length.
        const double dot = m[r][0] * m[s][0] + m[r][1] * m[s][1] + m[r][2] * m[s][2];
        EXPECT_NEAR(dot, r == s ? 1.0 : 0.0, kTol) << "rows " << r << ", " << s;
      }
    }
    EXPECT_NEAR(Det3(m), 1.0, kTol);
    // The position is copied into row 3 with 1 at [3][3].
    EXPECT_EQ(m[3][0], 7.0);
    EXPECT_EQ(m[3][2], 9.0);
    EXPECT_EQ(m[3][3], 1.0);
  }
}

TEST(VectorToMatrix, ZeroDirectionGivesTheIdentityFrame) {
  const double zero[3] = {0, 0, 0};
  QVMatrix m, identity;
  FillWith(m, 4.0);
  // A null position is accepted here. The tolerance-0 comparison means every sentinel 4 was
  // overwritten with the identity.
  VectorToMatrix(m, zero, nullptr, 1);
  InitMatrix(identity, 1);
  ExpectMatrixNear(identity, m, 4, 0.0);
}

// ---- CreateGLMatrix -----------------------------------------------------------------------

TEST(CreateGLMatrix, ScalesRowsAndSetsTranslation) {
  const double channels[9] = {0, 0, 0, 0.5, 0.25, -1, 1, 1, 1};
  QVMatrix m, out;
  CreateObjectMatrix(m, channels, 0);
  const double scale[3] = {2, 3, 4};
  const double translation[3] = {-1, -2, -3};
  FillWith(out, 9.0);
  // The return value is the address of out's first element.
  EXPECT_EQ(CreateGLMatrix(out, m, scale, translation), &out[0][0]);
  for (int r = 0; r < 3; ++r) {
    // Row r of the 3x3 block is multiplied by scale[r], exactly. Column 3 is zero and row 3 holds
    // the translation.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out[r][c], m[r][c] * scale[r]);
    EXPECT_EQ(out[r][3], 0.0);
    EXPECT_EQ(out[3][r], translation[r]);
  }
  EXPECT_EQ(out[3][3], 1.0);

  // Null scale and translation give an unscaled block and a zero translation row.
  CreateGLMatrix(out, m, nullptr, nullptr);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out[r][c], m[r][c]);
    EXPECT_EQ(out[3][r], 0.0);
  }
  // A null destination returns null.
  EXPECT_EQ(CreateGLMatrix(nullptr, m, scale, translation), nullptr);
}

}  // namespace
