// Rotation matrices of the mesh shaper built from directions.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace {

using MovenaGL::MGLMatrix3x4;
using MovenaGL::S3DMeshShaper;

// The identity with recognisable fourth floats, which no operation may touch.
MGLMatrix3x4 RotationTestIdentity() {
  // 7.5, -8.25 and 9.125 are exact in binary, so a test can later compare them with plain
  // equality.
  return MGLMatrix3x4{{{1, 0, 0, 7.5f}, {0, 1, 0, -8.25f}, {0, 0, 1, 9.125f}}};
}

// Treats v as a column vector and leaves out the fourth float of a row, so the marker values
// cannot shift the result. out must not be the same array as v, because out[0] is written before
// the second row reads v[0].
void RotationTestApply(const MGLMatrix3x4 &m, const float v[3], float out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m.m[r][0] * v[0] + m.m[r][1] * v[1] + m.m[r][2] * v[2];
}

void ExpectRotatedVector(const float got[3], float x, float y, float z, float tolerance) {
  EXPECT_NEAR(got[0], x, tolerance);
  EXPECT_NEAR(got[1], y, tolerance);
  EXPECT_NEAR(got[2], z, tolerance);
}

// Fits matrices that started as RotationTestIdentity. The comparison is exact, so an operation
// that rounds or recomputes these floats fails even if it lands close.
void ExpectRotationFourthFloatsKept(const MGLMatrix3x4 &m) {
  EXPECT_EQ(m.m[0][3], 7.5f);
  EXPECT_EQ(m.m[1][3], -8.25f);
  EXPECT_EQ(m.m[2][3], 9.125f);
}

void ExpectRotationOrthonormal(const MGLMatrix3x4 &m, float tolerance) {
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      // Dot products of rows are the entries of the matrix times its transpose, which is the
      // identity when the rows are unit length and perpendicular.
      const float dot = m.m[a][0] * m.m[b][0] + m.m[a][1] * m.m[b][1] + m.m[a][2] * m.m[b][2];
      EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, tolerance) << "rows " << a << ", " << b;
    }
  }
  // Row products cannot tell a mirror from a rotation: diag(-1, 1, 1) passes the loop above but
  // has determinant -1. This expands the determinant along the first row.
  const float det = m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
                    m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
                    m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
  EXPECT_NEAR(det, 1.0f, tolerance) << "a rotation, not a reflection";
}

TEST(DirectionRotation, ToDirectionCarriesZOntoTheDirectionAndFromDirectionBack) {
  // The directions have various lengths while the expected vectors are unit length: (1, 2, 3) has
  // length 3.7417, which gives 0.26726, 0.53452 and 0.80178.
  const struct {
    const char *name;
    float direction[3];
    float expected[3];  // where +Z goes
  } cases[] = {
      {"oblique", {1, 2, 3}, {0.26726f, 0.53452f, 0.80178f}},
      {"straight up: only the pitch", {0, 1, 0}, {0, 1, 0}},
      {"straight down", {0, -4, 0}, {0, -1, 0}},
      {"horizontal: only the yaw", {-2, 0, 0}, {-1, 0, 0}},
      {"backwards", {0, 0, -3}, {0, 0, -1}},
  };
  const float z[3] = {0, 0, 1};
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    MGLMatrix3x4 to = RotationTestIdentity();
    S3DMeshShaper::RotateToDirection(to, row.direction);
    float mapped[3];
    RotationTestApply(to, z, mapped);
    ExpectRotatedVector(mapped, row.expected[0], row.expected[1], row.expected[2], 1e-4f);
    ExpectRotationOrthonormal(to, 1e-5f);
    ExpectRotationFourthFloatsKept(to);
    // The X axis stays horizontal.
    float x[3];
    // For the vertical directions the yaw is not determined by +Z alone, so this condition also
    // limits which rotation is accepted there. The value checked is simply the entry in the second
    // row, first column.
    const float unitX[3] = {1, 0, 0};
    RotationTestApply(to, unitX, x);
    EXPECT_NEAR(x[1], 0.0f, 1e-6f);

    // Built from its own identity rather than from to, so the way back is tested as a rotation in
    // its own right before the two are combined.
    MGLMatrix3x4 from = RotationTestIdentity();
    S3DMeshShaper::RotateFromDirection(from, row.direction);
    float back[3];
    RotationTestApply(from, mapped, back);
    ExpectRotatedVector(back, 0, 0, 1, 1e-4f);
    ExpectRotationFourthFloatsKept(from);
    // Applying both in turn gives the identity again.
    S3DMeshShaper::RotateToDirection(from, row.direction);
    // Shows that the call multiplies onto what the matrix already holds. If it overwrote the 3x3
    // part, the plain rotation would remain, and that is not the identity for any direction in the
    // table, since none points along +Z.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(from.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
    }
  }
}

TEST(DirectionRotation, DirectionsTooShortLeaveTheMatrixAlone) {
  // The 3x3 part is neither the identity nor a rotation, so multiplying by a rotation or resetting
  // the matrix would show up.
  const MGLMatrix3x4 start{{{0.5f, 2, 3, 7.5f}, {4, 5, 6, -8.25f}, {7, 8, 9.5f, 9.125f}}};
  // The second direction is not zero: its squares, about 1e-24, are still nonzero floats. A bare
  // comparison with zero would let it through, so the length needs a threshold.
  const float directions[][3] = {{0, 0, 0}, {1e-12f, 0, -1e-12f}};
  for (const auto &d : directions) {
    MGLMatrix3x4 to = start, from = start;
    S3DMeshShaper::RotateToDirection(to, d);
    S3DMeshShaper::RotateFromDirection(from, d);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(to.m[r][c], start.m[r][c]);
        EXPECT_EQ(from.m[r][c], start.m[r][c]);
      }
    }
  }
}

TEST(DirectionRotation, AxisRotationTurnsCounterClockwiseAboutTheAxis) {
  const struct {
    const char *name;
    // The angle is given as a sine and cosine pair, which must satisfy sine² + cosine² = 1 as 0.6
    // and 0.8 do. Otherwise the orthonormal check below could not hold.
    double sine, cosine;
    // Axes such as (2, 0, 0) and (0, 3, 0) are deliberately not unit length: the length must not
    // affect the rotation.
    float axis[3];
    float input[3];
    float expected[3];
  } cases[] = {
      {"quarter turn about Z", 1, 0, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {"quarter turn about X", 1, 0, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"quarter turn about Y", 1, 0, {0, 3, 0}, {0, 0, 1}, {1, 0, 0}},
      {"about -Z the other way", 1, 0, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
      {"a zero axis turns about Z", 1, 0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {"a third of a turn about the diagonal", std::sqrt(3.0) / 2, -0.5, {1, 1, 1}, {1, 0, 0},
       {0, 1, 0}},
      {"the axis itself stays", 0.6, 0.8, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    MGLMatrix3x4 m = RotationTestIdentity();
    S3DMeshShaper::MakeAxisRotation(row.sine, row.cosine, m, row.axis);
    float got[3];
    RotationTestApply(m, row.input, got);
    ExpectRotatedVector(got, row.expected[0], row.expected[1], row.expected[2], 1e-5f);
    ExpectRotationOrthonormal(m, 1e-5f);
    ExpectRotationFourthFloatsKept(m);
  }
}

TEST(DirectionRotation, RotationBetweenParallelDirections) {
  const struct {
    const char *name;
    float from[3], to[3];
    // Opposite directions leave the axis of the half turn open, so the table pins it. A half turn
    // has +1 on its axis and -1 on the other two: (-1, 1, -1) turns about Y, (-1, -1, 1) about Z.
    float diagonal[3];  // the expected matrix is diagonal
  } cases[] = {
      {"equal", {1, 2, 3}, {1, 2, 3}, {1, 1, 1}},
      {"same way, other length", {0, 0, 1}, {0, 0, 5}, {1, 1, 1}},
      {"+Z onto -Z", {0, 0, 1}, {0, 0, -1}, {-1, 1, -1}},
      {"+X onto -X", {1, 0, 0}, {-2, 0, 0}, {-1, 1, -1}},
      {"+Y onto -Y", {0, 1, 0}, {0, -1, 0}, {-1, -1, 1}},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    MGLMatrix3x4 m = RotationTestIdentity();
    S3DMeshShaper::MakeRotationBetween(m, row.from, row.to);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], r == c ? row.diagonal[r] : 0.0f, 1e-6f);
    }
    ExpectRotationFourthFloatsKept(m);
  }
}

TEST(DirectionRotation, SeededRandomPairs) {
  // The fixed seed makes runs repeatable with one standard library. The distribution's algorithm
  // is not fixed by the C++ standard, so another library may draw other floats.
  std::mt19937 generator(20261218);
  std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
  auto draw = [&](float v[3]) {
    // Redraws vectors shorter than 0.05, which keeps toLength well away from zero in the division
    // below and the directions well defined.
    do {
      for (int i = 0; i < 3; ++i) v[i] = coordinate(generator);
    } while (std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) < 0.05f);
  };
  for (int pair = 0; pair < 100; ++pair) {
    SCOPED_TRACE(pair);
    float from[3], to[3];
    draw(from);
    draw(to);
    // Pairs 9, 19, up to 99 are replaced, ten of the hundred. Independent draws would practically
    // never be exactly opposite, the case where the cross product vanishes and gives no axis.
    if (pair % 10 == 9) {
      // Some opposite directions among them.
      for (int i = 0; i < 3; ++i) to[i] = -2 * from[i];
    }
    MGLMatrix3x4 m = RotationTestIdentity();
    S3DMeshShaper::MakeRotationBetween(m, from, to);
    ExpectRotationOrthonormal(m, 1e-4f);
    ExpectRotationFourthFloatsKept(m);
    float mapped[3];
    RotationTestApply(m, from, mapped);
    const float fromLength = std::sqrt(from[0] * from[0] + from[1] * from[1] + from[2] * from[2]);
    const float toLength = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
    // A rotation keeps lengths, so from must land on to's direction with its own length: (0, 0, 1)
    // turned towards (0, 5, 0) becomes (0, 1, 0).
    ExpectRotatedVector(mapped, to[0] / toLength * fromLength, to[1] / toLength * fromLength,
                 to[2] / toLength * fromLength, 1e-4f);
  }
}

}  // namespace
