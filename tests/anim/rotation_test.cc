#include "anim/rotation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "anim/matrix.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Angles recovered through acos/asin near their flat ends lose about half the digits of the
// matrix entries (error ~ sqrt(1e-16) only at exactly ±1, far less elsewhere); 1e-7 passes
// every sample away from the poles while any wrong sign or branch is off by 1e-1 or more.
constexpr double kAngleTol = 1e-7;

void ObjectMatrix(double h, double p, double b, QVMatrix m, double sx = 1, double sy = 1,
                  double sz = 1) {
  const double channels[9] = {0, 0, 0, h, p, b, sx, sy, sz};
  CreateObjectMatrix(m, channels, 1);
}

void ExpectRotationNear(const QVMatrix expected, const QVMatrix actual, double tol) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected[r][c], actual[r][c], tol) << r << "," << c;
  }
}

bool Finite3(const double v[3]) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// ---- GetHPBFromMatrix ---------------------------------------------------------------------

TEST(GetHPBFromMatrix, RecoversRandomAnglesOfAnObjectMatrix) {
  std::mt19937_64 rng(20240404);
  std::uniform_real_distribution<double> hb(-kPi * 0.999, kPi * 0.999);
  std::uniform_real_distribution<double> pitch(-kPi / 2 * 0.999, kPi / 2 * 0.999);
  std::uniform_real_distribution<double> scale(0.01, 100.0);
  for (int i = 0; i < 2000; ++i) {
    const double h = hb(rng), p = pitch(rng), b = hb(rng);
    SCOPED_TRACE(testing::Message() << "h " << h << " p " << p << " b " << b);
    QVMatrix m;
    // Scale is ignored: every third sample carries a different positive scale per axis.
    if (i % 3 == 0) {
      ObjectMatrix(h, p, b, m, scale(rng), scale(rng), scale(rng));
    } else {
      ObjectMatrix(h, p, b, m);
    }
    double hpb[3];
    GetHPBFromMatrix(m, hpb);
    EXPECT_NEAR(hpb[0], h, kAngleTol);
    EXPECT_NEAR(hpb[1], p, kAngleTol);
    EXPECT_NEAR(hpb[2], b, kAngleTol);
  }
}

TEST(GetHPBFromMatrix, VerticalZAxisGivesQuarterHeadingAndBankTakesTheRest) {
  for (double p : {kPi / 2, -kPi / 2}) {
    for (double h : {0.0, 0.7, -2.0}) {
      SCOPED_TRACE(testing::Message() << "p " << p << " h " << h);
      QVMatrix m;
      ObjectMatrix(h, p, 0.4, m);
      // cos(π/2) is 6e-17 in doubles, which still carries the heading; zero the cos(pitch)
      // terms so that the z axis is exactly vertical.
      m[0][1] = m[1][1] = m[2][0] = m[2][2] = 0.0;
      m[2][1] = p > 0 ? -1.0 : 1.0;
      double hpb[3];
      GetHPBFromMatrix(m, hpb);
      EXPECT_NEAR(hpb[0], kPi / 2, kAngleTol);
      // Whatever split of heading and bank comes back must rebuild the same orientation.
      QVMatrix rebuilt;
      ObjectMatrix(hpb[0], hpb[1], hpb[2], rebuilt);
      ExpectRotationNear(m, rebuilt, 1e-7);
    }
  }
}

TEST(GetHPBFromMatrix, ZeroScaleStillGivesTheOrientation) {
  const double h = 0.5, p = -0.3, b = 1.2;
  // One axis scaled to zero: the other two still fix the orientation.
  for (int zero_axis = 0; zero_axis < 3; ++zero_axis) {
    SCOPED_TRACE(zero_axis);
    QVMatrix m;
    ObjectMatrix(h, p, b, m, zero_axis == 0 ? 0 : 1, zero_axis == 1 ? 0 : 2,
                 zero_axis == 2 ? 0 : 3);
    double hpb[3];
    GetHPBFromMatrix(m, hpb);
    EXPECT_NEAR(hpb[0], h, kAngleTol);
    EXPECT_NEAR(hpb[1], p, kAngleTol);
    EXPECT_NEAR(hpb[2], b, kAngleTol);
  }
  // All axes gone: no orientation is left, and none is made up.
  QVMatrix zero;
  ObjectMatrix(h, p, b, zero, 0, 0, 0);
  double hpb[3];
  GetHPBFromMatrix(zero, hpb);
  EXPECT_EQ(hpb[0], 0.0);
  EXPECT_EQ(hpb[1], 0.0);
  EXPECT_EQ(hpb[2], 0.0);
}

TEST(GetHPBFromMatrix, RoundingPastUnitLengthGivesNoNaN) {
  // Heading π and pitch just off the pole: the normalised entries land on or beyond ±1.
  const double cases[][3] = {{kPi, 0, 0}, {0, kPi / 2, 0}, {0, 0, kPi}, {kPi, kPi / 2, kPi}};
  for (const auto& c : cases) {
    QVMatrix m;
    ObjectMatrix(c[0], c[1], c[2], m);
    double hpb[3];
    GetHPBFromMatrix(m, hpb);
    EXPECT_TRUE(Finite3(hpb)) << c[0] << " " << c[1] << " " << c[2];
  }
}

// ---- GetHeadingPitchFromObjectMatrix ------------------------------------------------------

// Bit for bit what FilterObjectMatrix and GetHPBFromMatrix give, on scaled random rotations and
// on the matrices that take the other branches: unit rows, zero rows, vertical z axes, a row
// too small to square, a non-finite row.
TEST(GetHeadingPitchFromObjectMatrix, EqualsFilteringAndTheFullAnglesBitForBit) {
  std::vector<std::array<double, 12>> rows;  // rows 0-2 of each matrix
  std::mt19937_64 rng(77);
  std::uniform_real_distribution<double> angle(-kPi, kPi);
  std::uniform_real_distribution<double> scale(0.5, 1.5);
  for (int i = 0; i < 2000; ++i) {
    QVMatrix m;
    ObjectMatrix(angle(rng), angle(rng) / 2, angle(rng), m, scale(rng), scale(rng),
                 i % 3 ? scale(rng) : 1.0);
    rows.push_back(
        {m[0][0], m[0][1], m[0][2], 0, m[1][0], m[1][1], m[1][2], 0, m[2][0], m[2][1], m[2][2], 0});
  }
  const double tiny = 1e-170, nan = std::nan("");
  rows.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  rows.push_back({0, 0, -2, 0, 0, 3, 0, 0, 0, 0, 0, 0});        // zero z: rebuilt from x and y
  rows.push_back({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});        // nothing at all
  rows.push_back({1, 0, 0, 0, 0, 0, -1, 0, 0, 2, 0, 0});       // z straight up
  rows.push_back({0, 0, 1, 0, 1, 0, 0, 0, 0, -0.5, 0, 0});     // z straight down
  rows.push_back({1, 0, 0, 0, 0, 1, 0, 0, tiny, 0, tiny, 0});  // z too small to square
  rows.push_back({1, 0, 0, 0, 0, 1, 0, 0, nan, 0, 1, 0});      // a NaN in z
  rows.push_back({0, 0, 0, 0, 0, 1, 0, 0, 0.6, 0.8, 0, 0});    // zero x
  for (size_t i = 0; i < rows.size(); ++i) {
    QVMatrix m;
    InitMatrix(m, 1);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] = rows[i][4 * r + c];
    }
    QVMatrix unit;
    FilterObjectMatrix(unit, m, 1);
    double hpb[3], hp[2];
    GetHPBFromMatrix(unit, hpb);
    GetHeadingPitchFromObjectMatrix(m, hp);
    for (int a = 0; a < 2; ++a) {
      // Equal bits, NaN included.
      EXPECT_EQ(std::memcmp(&hp[a], &hpb[a], sizeof(double)), 0)
          << "matrix " << i << " angle " << a << ": " << hp[a] << " against " << hpb[a];
    }
  }
}

TEST(GetHPBFromMatrix2PI, IdentityGivesTwoPiForEveryAngle) {
  QVMatrix identity;
  InitMatrix(identity, 1);
  double hpb[3];
  GetHPBFromMatrix2PI(identity, hpb);
  EXPECT_EQ(hpb[0], 6.2831853071796);
  EXPECT_EQ(hpb[1], 6.2831853071796);
  EXPECT_EQ(hpb[2], 6.2831853071796);

  QVMatrix m;
  ObjectMatrix(-1.0, 0.5, -0.25, m);
  GetHPBFromMatrix2PI(m, hpb);
  EXPECT_NEAR(hpb[0], 6.2831853071796 - 1.0, kAngleTol);
  EXPECT_NEAR(hpb[1], 0.5, kAngleTol);
  EXPECT_NEAR(hpb[2], 6.2831853071796 - 0.25, kAngleTol);
}

// ---- Quaternions --------------------------------------------------------------------------

TEST(MatrixFromQuat, AgreesWithTheObjectMatrixOfTheSameAngles) {
  const double cases[][3] = {{0.3, 0, 0}, {0, 0.4, 0}, {0, 0, -0.9}, {2.5, -1.1, 0.7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2]);
    double q[4];
    QuatFromHPB(c[0], c[1], c[2], q);
    QVMatrix from_quat, direct;
    MatrixFromQuat(q, from_quat);
    ObjectMatrix(c[0], c[1], c[2], direct);
    ExpectRotationNear(direct, from_quat, 1e-12);
  }
}

TEST(MatrixFromQuat, ZeroQuaternionIsTheIdentity) {
  const double zero[4] = {0, 0, 0, 0};
  QVMatrix m, identity;
  MatrixFromQuat(zero, m);
  InitMatrix(identity, 1);
  ExpectRotationNear(identity, m, 0.0);
}

TEST(SlerpQuat, IdenticalOrientationsReturnTheInput) {
  double q[4];
  QuatFromHPB(0.8, -0.4, 2.2, q);
  for (double t : {0.0, 0.3, 1.0}) {
    double out[4];
    SlerpQuat(q, q, t, out);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(out[i], q[i]) << "t " << t << " i " << i;
  }
}

TEST(QuatTweenRot, EndsAreTheInputsAndTheMiddleTakesTheShorterArc) {
  const double a[6] = {0, 0, 0, 0.2, -0.3, 0.4};
  const double b[6] = {0, 0, 0, 1.0, 0.5, -0.6};
  double hpb[3];
  EXPECT_EQ(QuatTweenRot(0.0, a, b, hpb), 1.0);
  EXPECT_NEAR(hpb[0], 0.2, kAngleTol);
  EXPECT_NEAR(hpb[1], -0.3, kAngleTol);
  EXPECT_NEAR(hpb[2], 0.4, kAngleTol);
  QuatTweenRot(1.0, a, b, hpb);
  EXPECT_NEAR(hpb[0], 1.0, kAngleTol);
  EXPECT_NEAR(hpb[1], 0.5, kAngleTol);
  EXPECT_NEAR(hpb[2], -0.6, kAngleTol);

  // Headings 3 and −3 are 0.28 apart through π, not 6 apart through 0.
  const double left[6] = {0, 0, 0, 3.0, 0, 0};
  const double right[6] = {0, 0, 0, -3.0, 0, 0};
  QuatTweenRot(0.5, left, right, hpb);
  EXPECT_NEAR(std::fabs(hpb[0]), kPi, kAngleTol);
  QuatTweenRot(0.25, left, right, hpb);
  EXPECT_NEAR(hpb[0], 3.0 + (2 * kPi - 6.0) / 4, kAngleTol);
}

// ---- CreateAlignmentHPB -------------------------------------------------------------------

TEST(CreateAlignmentHPB, TheRotationTurnsAIntoB) {
  const double cases[][6] = {
      {0, 0, 1, 1, 0, 0},   {0, 0, 1, 0, 1, 0},    {1, 2, 3, -3, 1, 0.5},
      {0, 0, 2, 0, 0, 5},   {0, 0, 1, 0, 0, -1},   {0, 1, 0, 0, -3, 0},
      {1, 1, 0, -1, -1, 0}, {2, -1, 4, -2, 1, -4}, {0, -2, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << c[0] << " " << c[1] << " " << c[2] << " b " << c[3]
                                    << " " << c[4] << " " << c[5]);
    double a[3] = {c[0], c[1], c[2]};
    double b[3] = {c[3], c[4], c[5]};
    double hpb[3];
    CreateAlignmentHPB(a, b, hpb);
    ASSERT_TRUE(Finite3(hpb));
    // a and b come back normalised.
    EXPECT_NEAR(a[0] * a[0] + a[1] * a[1] + a[2] * a[2], 1.0, 1e-12);
    EXPECT_NEAR(b[0] * b[0] + b[1] * b[1] + b[2] * b[2], 1.0, 1e-12);
    QVMatrix m;
    ObjectMatrix(hpb[0], hpb[1], hpb[2], m);
    double turned[3];
    TransformPoint(m, turned, a, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(turned[i], b[i], 1e-7);
  }
}

TEST(CreateAlignmentHPB, OppositeHorizontalDirectionsTurnByHeading) {
  double a[3] = {0, 0, 1}, b[3] = {0, 0, -1};
  double hpb[3];
  CreateAlignmentHPB(a, b, hpb);
  EXPECT_NEAR(std::fabs(hpb[0]), kPi, kAngleTol);
  EXPECT_NEAR(hpb[1], 0.0, kAngleTol);
  EXPECT_NEAR(hpb[2], 0.0, kAngleTol);
}

TEST(CreateAlignmentHPB, ZeroVectorGivesNoRotation) {
  double zero[3] = {0, 0, 0}, b[3] = {1, 2, 3};
  double hpb[3] = {9, 9, 9};
  CreateAlignmentHPB(zero, b, hpb);
  EXPECT_EQ(hpb[0], 0.0);
  EXPECT_EQ(hpb[1], 0.0);
  EXPECT_EQ(hpb[2], 0.0);
  double a[3] = {1, 2, 3};
  double zero_b[3] = {0, 0, 0};
  CreateAlignmentHPB(a, zero_b, hpb);
  EXPECT_TRUE(Finite3(hpb));
  EXPECT_EQ(hpb[0], 0.0);
}

}  // namespace
