// A single-precision rotation matrix (three rows of four floats, the fourth unused) as a
// quaternion w, x, y, z.
#pragma once

namespace MovenaGL {

float *S3DMatrixToQuaternion(float quaternion[4], const float matrix[12]);

}  // namespace MovenaGL
