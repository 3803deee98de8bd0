/*
 * Checks the camera matrix, the 3x3 inverse and the matrix-to-quaternion conversion against
 * numbers worked out by hand or against a property the result must have. The 3x3 matrices are nine
 * doubles, row by row, while S3DMatrix holds four floats per row. Points are multiplied as
 * columns, so each row of the camera matrix is one screen axis in world coordinates. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/movenagl/opengl/view/s3d_matrix.h"
#include "common/movenagl/render/context/s3d_camera.h"
#include "common/movenagl/render/context/s3d_quaternion.h"

namespace {

TEST(CameraAngleVector, LooksDownDepthWithUpOnNegativeY) {
  struct CameraRow {
    const char *name;
    double eye[3], target[3], up[3];
    // For the view along +x the last row is (1, 0, 0), so the target (5, 0, 0) maps to (0, 0, 5):
    // five units of depth and nothing sideways.
    double matrix[9], position[3];
  } rows[] = {
      {"straight ahead, up is -y", {0, 0, 0}, {0, 0, 10}, {0, -1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}},
      {"up is +y: rolled half a turn", {0, 0, 0}, {0, 0, 10}, {0, 1, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0}},
      {"eye moved: position is C eye", {1, 2, 3}, {1, 2, 13}, {0, -1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 2, 3}},
      {"eye on target: roll still applies", {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0}},
      {"looking along +x", {0, 0, 0}, {5, 0, 0}, {0, -1, 0}, {0, 0, -1, 0, 1, 0, 1, 0, 0}, {0, 0, 0}},
  };
  for (const auto &row : rows) {
    double position[3], matrix[9];
    // The outputs come first and the target stands before the eye. The call returns its first
    // argument, so it can be used inside an expression.
    EXPECT_EQ(MovenaGL::mglMakeCameraAngleVector(position, matrix, row.target, row.eye, row.up), position);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(matrix[i], row.matrix[i], 1e-12) << row.name << " m" << i;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(position[i], row.position[i], 1e-12) << row.name << " p" << i;
  }
}

TEST(CameraAngleVector, MapsTargetOntoPositiveDepthAxis) {
  const double eye[3] = {3, -2, 7}, target[3] = {-4, 5, 1}, up[3] = {0.2, -1, 0.1};
  double position[3], m[9];
  MovenaGL::mglMakeCameraAngleVector(position, m, target, eye, up);
  double mapped[3];
  // Since position is the matrix times the eye, subtracting it after the rotation equals rotating
  // target - eye.
  for (int r = 0; r < 3; ++r) mapped[r] = m[r * 3] * target[0] + m[r * 3 + 1] * target[1] + m[r * 3 + 2] * target[2] - position[r];
  // target - eye is (-7, 7, -6), whose length is sqrt(134), about 11.58. A rotation keeps that
  // length, so all of it has to land on the depth axis.
  const double distance = std::sqrt(49.0 + 49.0 + 36.0);
  EXPECT_NEAR(mapped[0], 0, 1e-9);
  EXPECT_NEAR(mapped[1], 0, 1e-9);
  EXPECT_NEAR(mapped[2], distance, 1e-9);
  // The up vector ends with no screen-x part and a negative screen-y part.
  const double upX = m[0] * up[0] + m[1] * up[1] + m[2] * up[2];
  // The up vector is not at right angles to the view here, so it also has a depth part, which is
  // left unchecked.
  const double upY = m[3] * up[0] + m[4] * up[1] + m[5] * up[2];
  EXPECT_NEAR(upX, 0, 1e-9);
  EXPECT_LT(upY, 0);
}

TEST(MatrixInverse3x3, InvertsUpperBlockAndZeroesSingular) {
  MovenaGL::S3DMatrix a{{2, 0, 1, 99, 1, 3, 0, 98, 0, 1, 4, 97, 5, 6, 7, 8}};
  MovenaGL::S3DMatrix inverse{};
  // A value the inverse does not produce marks the floats that the call must not write.
  for (float &f : inverse.m) f = -7;
  MovenaGL::S3DMatrix::Inverse3x3(&inverse, &a);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      float sum = 0;
      // Multiplies back instead of comparing with a written-out inverse. The block's determinant
      // is 25, so the inverse exists; 99, 98 and 97 would spoil the product if the fourth column
      // were read as part of it.
      for (int k = 0; k < 3; ++k) sum += a.m[r * 4 + k] * inverse.m[k * 4 + c];
      EXPECT_NEAR(sum, r == c ? 1 : 0, 1e-6) << r << "," << c;
    }
  }
  // The fourth float of each row and the fourth row are left alone.
  for (int i : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(inverse.m[i], -7) << i;

  // The second row is twice the first, so the determinant is exactly 0. Source and destination are
  // the same object, which covers the call in place as well.
  MovenaGL::S3DMatrix singular{{1, 2, 3, 0, 2, 4, 6, 0, 1, 1, 1, 0, 0, 0, 0, 1}};
  MovenaGL::S3DMatrix::Inverse3x3(&singular, &singular);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(singular.m[r * 4 + c], 0.0f) << r << "," << c;
  }
}

TEST(QuaternionFromMatrix, HalfTurnsAndIdentity) {
  struct QuaternionRow {
    const char *name;
    double axis[3];  // half turn about this unit axis; zero axis means the identity
    double expected[4];
  } rows[] = {
      {"identity", {0, 0, 0}, {1, 0, 0, 0}},
      {"about (0, 0.6, 0.8)", {0, 0.6, 0.8}, {0, 0, 0.6, 0.8}},
      {"about (0.8, 0.6, 0)", {0.8, 0.6, 0}, {0, 0.8, 0.6, 0}},
      {"about (0.6, -0.48, 0.64)", {0.6, -0.48, 0.64}, {0, 0.6, -0.48, 0.64}},
  };
  for (const auto &row : rows) {
    double m[9];
    const bool identity = row.axis[0] == 0 && row.axis[1] == 0 && row.axis[2] == 0;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        // A half turn about the unit axis a is 2 * a * aT - I. For (0, 0.6, 0.8) the diagonal is
        // -1, -0.28, 0.28 and the y-z elements are 0.96. Its quaternion is (0, a), because cos 90°
        // is 0 and sin 90° is 1.
        m[r * 3 + c] = identity ? (r == c ? 1 : 0) : 2 * row.axis[r] * row.axis[c] - (r == c ? 1 : 0);
      }
    }
    MovenaGL::S3DQuaternion q{};
    MovenaGL::S3DQuaternion::FromMatrix(&q, m);
    EXPECT_NEAR(q.w, row.expected[0], 1e-7) << row.name;
    EXPECT_NEAR(q.x, row.expected[1], 1e-7) << row.name;
    EXPECT_NEAR(q.y, row.expected[2], 1e-7) << row.name;
    EXPECT_NEAR(q.z, row.expected[3], 1e-7) << row.name;
  }
}

// Half turns whose w is exactly 0, so the sign of z comes from the off-diagonal sums: about
// (1, 0, -1) / sqrt 2 with x leading, about (0, 1, -1) / sqrt 2 with x 0 as well.
TEST(QuaternionFromMatrix, HalfTurnsWithoutWTakeZsSignFromTheOffDiagonal) {
  // In a rotation matrix m[2] + m[6] is 4xz. The first row gives -2 with x = h, so z is -h; in the
  // second, m[5] + m[7] = 4yz does the same for y.
  const double h = std::sqrt(0.5);
  const struct {
    const char *name;
    double m[9];
    double expected[4];
  } rows[] = {
      {"x leads", {0, 0, -1, 0, -1, 0, -1, 0, 0}, {0, h, 0, -h}},
      {"y leads", {-1, 0, 0, 0, 0, -1, 0, -1, 0}, {0, 0, h, -h}},
  };
  for (const auto &row : rows) {
    MovenaGL::S3DQuaternion q{};
    MovenaGL::S3DQuaternion::FromMatrix(&q, row.m);
    EXPECT_NEAR(q.w, row.expected[0], 1e-12) << row.name;
    EXPECT_NEAR(q.x, row.expected[1], 1e-12) << row.name;
    EXPECT_NEAR(q.y, row.expected[2], 1e-12) << row.name;
    EXPECT_NEAR(q.z, row.expected[3], 1e-12) << row.name;
  }
}

// The trace is 6 here, and taking w as sqrt(1 + trace) / 2 without regard to the scale would give
// about 1.32 instead of 1.
TEST(QuaternionFromMatrix, AScaledMatrixGivesAUnitQuaternion) {
  const double m[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  MovenaGL::S3DQuaternion q{};
  MovenaGL::S3DQuaternion::FromMatrix(&q, m);
  EXPECT_NEAR(q.w, 1, 1e-12);
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z, 0, 1e-24);
}

// Pins the row order: m[3] - m[1] is 4wz = 2, so z is positive when w is. Reading the matrix by
// columns would turn z negative.
TEST(QuaternionFromMatrix, QuarterTurnKeepsSign) {
  // A quarter turn about z: (cos 45°, 0, 0, sin 45°).
  const double m[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  MovenaGL::S3DQuaternion q{};
  MovenaGL::S3DQuaternion::FromMatrix(&q, m);
  EXPECT_NEAR(q.w, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(q.x, 0, 1e-12);
  EXPECT_NEAR(q.y, 0, 1e-12);
  EXPECT_NEAR(q.z, std::sqrt(0.5), 1e-12);
}

}  // namespace
