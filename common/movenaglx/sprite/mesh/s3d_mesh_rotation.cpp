// Rotation matrices from directions.
#include <cmath>

#include "common/movenagl/opengl/view/s3d_matrix.h"
#include "common/movenagl/render/geometry/mgl_direction_frame.h"
#include "common/movenaglx/sprite/mesh/s3d_mesh_shaper.h"

namespace MovenaGL {

namespace {

// The 3x3 rows of the identity, fourth floats left alone.
void RotationSetIdentity(MGLMatrix3x4 &m) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.m[r][c] = r == c ? 1.0f : 0.0f;
  }
}

S3DMatrix RotationToS3DMatrix(const MGLMatrix3x4 &m) {
  S3DMatrix out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out.m[r * 4 + c] = m.m[r][c];
  }
  out.m[15] = 1.0f;
  return out;
}

// output <- inverse(B) x middle x B, where middle is a 3x3 row-major block and B is the frame
// matrix; the product middle x B is taken in double precision (the angle step).
void RotationConjugate(MGLMatrix3x4 &output, const MGLMatrix3x4 &b, const double middle[9]) {
  S3DMatrix source = RotationToS3DMatrix(b), inverse{};
  S3DMatrix::Inverse3x3(&inverse, &source);
  float turned[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      turned[r][c] = static_cast<float>(middle[r * 3] * b.m[0][c] + middle[r * 3 + 1] * b.m[1][c] +
                                        middle[r * 3 + 2] * b.m[2][c]);
    }
  }
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      output.m[r][c] = inverse.m[r * 4] * turned[0][c] + inverse.m[r * 4 + 1] * turned[1][c] +
                       inverse.m[r * 4 + 2] * turned[2][c];
    }
  }
}

void RotationApply(const MGLMatrix3x4 &m, const float v[3], float out[3]) {
  for (int r = 0; r < 3; ++r) out[r] = m.m[r][0] * v[0] + m.m[r][1] * v[1] + m.m[r][2] * v[2];
}

void RotationNormaliseInPlace(float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0) {
    for (int i = 0; i < 3; ++i) v[i] /= length;
  }
}

}  // namespace

void S3DMeshShaper::RotateToDirection(MGLMatrix3x4 &matrix, const float direction[3]) {
  mglApplyDirectionFrame<float, 4>(&matrix.m[0][0], direction);
}

void S3DMeshShaper::RotateFromDirection(MGLMatrix3x4 &matrix, const float direction[3]) {
  mglApplyInverseDirectionFrame<float, 4>(&matrix.m[0][0], direction);
}

void S3DMeshShaper::MakeAxisRotation(double sine, double cosine, MGLMatrix3x4 &output,
                                     const float axis[3]) {
  MGLMatrix3x4 frame{};
  RotationSetIdentity(frame);
  RotateFromDirection(frame, axis);
  const double turn[9] = {cosine, -sine, 0, sine, cosine, 0, 0, 0, 1};
  RotationConjugate(output, frame, turn);
}

void S3DMeshShaper::MakeRotationBetween(MGLMatrix3x4 &output, const float from[3],
                                        const float to[3]) {
  float n[3] = {from[1] * to[2] - from[2] * to[1], from[2] * to[0] - from[0] * to[2],
                from[0] * to[1] - from[1] * to[0]};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  MGLMatrix3x4 frame{};
  RotationSetIdentity(frame);
  if (!(length > 1e-8f)) {
    // Parallel (or degenerate) directions: nothing to turn, or a half turn about the Y axis
    // of from's own frame.
    if (from[0] * to[0] + from[1] * to[1] + from[2] * to[2] >= 0) {
      RotationSetIdentity(output);
      return;
    }
    RotateFromDirection(frame, from);
    const double halfTurn[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    RotationConjugate(output, frame, halfTurn);
    return;
  }
  for (float &value : n) value /= length;
  RotateFromDirection(frame, n);
  // Both directions now lie in the XY plane of the frame.
  float a[3], b[3];
  RotationApply(frame, from, a);
  RotationApply(frame, to, b);
  RotationNormaliseInPlace(a);
  RotationNormaliseInPlace(b);
  const float cosine = a[0] * b[0] + a[1] * b[1];
  const float sine = a[0] * b[1] - a[1] * b[0];
  const double turn[9] = {cosine, -sine, 0, sine, cosine, 0, 0, 0, 1};
  RotationConjugate(output, frame, turn);
}

}  // namespace MovenaGL
