/*
 * Turns a rotation matrix into a unit quaternion: the diagonal gives the four magnitudes, the
 * other elements their signs.
 */
#include "common/movenagl/render/context/s3d_quaternion.h"

#include <algorithm>
#include <cmath>

namespace MovenaGL {

S3DQuaternion *S3DQuaternion::FromMatrix(S3DQuaternion *q, const double m[9]) {
  const double m11 = m[0], m12 = m[1], m13 = m[2];
  const double m21 = m[3], m22 = m[4], m23 = m[5];
  const double m31 = m[6], m32 = m[7], m33 = m[8];
  // Rounding can push a sum slightly below zero, hence the max. A quarter turn about z gives w = z
  // = sqrt(2 / 4), about 0.707.
  double w = std::sqrt(std::max(0.0, (1 + m11 + m22 + m33) / 4));
  double x = std::sqrt(std::max(0.0, (1 + m11 - m22 - m33) / 4));
  double y = std::sqrt(std::max(0.0, (1 - m11 + m22 - m33) / 4));
  double z = std::sqrt(std::max(0.0, (1 - m11 - m22 + m33) / 4));
  if (w >= 1e-10) {
    if (m32 - m23 < 0) x = -x;
    if (m13 - m31 < 0) y = -y;
    if (m21 - m12 < 0) z = -z;
  } else if (x >= 1e-10) {
    w = 0;
    if (m12 + m21 < 0) y = -y;
    if (m13 + m31 < 0) z = -z;
  } else {
    w = x = 0;
    if (m23 + m32 < 0) z = -z;
  }
  const double length = std::sqrt(w * w + x * x + y * y + z * z);
  if (length >= 1e-10) {
    w /= length;
    x /= length;
    y /= length;
    z /= length;
  }
  q->w = w;
  q->x = x;
  q->y = y;
  q->z = z;
  return q;
}

}  // namespace MovenaGL
