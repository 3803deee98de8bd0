// The small frame arithmetic the mesh-editor item shares between its bone actions, skinning
// and render-target inverse: 3x3 double rotations with a position, and their 4x4 float form.
#pragma once

#include <cmath>

#include "common/movenagl/opengl/view/s3d_matrix.h"

namespace MovenaGL {

// The inverse of a 3x3 matrix (rows) by cofactors; a zero or infinite determinant gives zeros.
inline void S3DInverse3x3(double out[9], const double a[9]) {
  const double adj[9] = {
      a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
      a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
      a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3],
  };
  double d = 1.0 / (a[0] * adj[0] + a[1] * adj[3] + a[2] * adj[6]);
  if (!std::isfinite(d)) d = 0;
  for (int i = 0; i < 9; ++i) out[i] = d * adj[i];
}

inline void S3DApply3x3(double out[3], const double m[9], const double v[3]) {
  const double x = v[0], y = v[1], z = v[2];
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * x + m[3 * r + 1] * y + m[3 * r + 2] * z;
}

// out = a x b (both rows first; out may not be either).
inline void S3DMultiply3x3(double out[9], const double a[9], const double b[9]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
  }
}

// Rows of the rotation with the position as fourth column, last row 0 0 0 1.
inline S3DMatrix S3DFrameMatrix(const double m[9], const double p[3]) {
  S3DMatrix f{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) f.m[4 * r + c] = static_cast<float>(m[3 * r + c]);
    f.m[4 * r + 3] = static_cast<float>(p[r]);
  }
  f.m[15] = 1;
  return f;
}

}  // namespace MovenaGL
