/*
 * Takes the four magnitudes from the diagonal, the signs from the off-diagonal pairs, then
 * normalizes.
 */
#include "scene3d/scene/graph/s3d_matrix_to_quaternion.h"

#include <algorithm>
#include <cmath>

namespace MovenaGL {

float *S3DMatrixToQuaternion(float q[4], const float m[12]) {
  const float m00 = m[0], m01 = m[1], m02 = m[2];
  const float m10 = m[4], m11 = m[5], m12 = m[6];
  const float m20 = m[8], m21 = m[9], m22 = m[10];
  // Rounding can push a sum slightly below zero, and max keeps sqrt from giving NaN.
  float w = std::sqrt(std::max(0.0f, (m00 + m11 + m22 + 1) / 4));
  float x = std::sqrt(std::max(0.0f, (m00 - m11 - m22 + 1) / 4));
  float y = std::sqrt(std::max(0.0f, (m11 - m00 - m22 + 1) / 4));
  float z = std::sqrt(std::max(0.0f, (m22 - m00 - m11 + 1) / 4));
  if (static_cast<double>(w) >= 1e-10) {
    // For a rotation this difference is 4wx, so with w positive it carries the sign of x.
    if (m21 - m12 < 0) x = -x;
    if (m02 - m20 < 0) y = -y;
    if (m10 - m01 < 0) z = -z;
  } else {
    // Half turns: the signs come from the symmetric parts.
    w = 0;
    if (static_cast<double>(x) >= 1e-10) {
      // The sum is 4xy, and x is kept positive.
      if (m01 + m10 < 0) y = -y;
      if (m02 + m20 < 0) z = -z;
    } else {
      x = 0;
      if (m21 + m12 < 0) z = -z;
    }
  }
  const float n = std::sqrt(w * w + x * x + y * y + z * z);
  if (static_cast<double>(n) >= 1e-10) {
    w /= n;
    x /= n;
    y /= n;
    z /= n;
  }
  q[0] = w;
  q[1] = x;
  q[2] = y;
  q[3] = z;
  return q;
}

}  // namespace MovenaGL
