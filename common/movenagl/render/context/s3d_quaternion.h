// A rotation as a unit quaternion, components in the order w, x, y, z.
#pragma once

namespace MovenaGL {

struct S3DQuaternion {
  double w, x, y, z;

  // Converts a 3x3 row-major rotation matrix; returns q.
  static S3DQuaternion *FromMatrix(S3DQuaternion *q, const double m[9]);
};

}  // namespace MovenaGL
