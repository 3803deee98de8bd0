// A 3x3 transform split into a rotation quaternion and a per-column zoom, with a flag saying
// whether that split reproduces the matrix. Blends of bone and pose transforms interpolate the
// parts and carry what the split could not express as a residual.
#pragma once

#include <cstdint>

namespace MovenaGL {

struct S3DMatrixDecomposition {
  uint8_t isRotationZoom = 0;
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row
  double quaternion[4] = {1, 0, 0, 0};             // w, x, y, z
  double zoom[3] = {1, 1, 1};

  static void Decompose(S3DMatrixDecomposition &record, const double m[9]);
  static void Blend(S3DMatrixDecomposition &out, const S3DMatrixDecomposition &a,
                    const S3DMatrixDecomposition &b, double t);
};

// Spherical interpolation of two unit quaternions (w, x, y, z).
void S3DQuaternionSlerp(double out[4], const double q0[4], const double q1[4], double t);
// The rotation matrix (row by row) of a quaternion (w, x, y, z).
void S3DQuaternionToMatrix(double m[9], const double q[4]);

}  // namespace MovenaGL
