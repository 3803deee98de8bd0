// The vector and 3x3 matrix helpers the skeleton solvers share: matrices are stored row by row
// and act on column vectors, as the scene graph's frames do.
#pragma once

#include <cmath>
#include <cstring>

#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/scene/graph/s3d_frame.h"

namespace MovenaGL {
namespace Skeleton {

inline double Dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double Norm3(const double a[3]) { return std::sqrt(Dot3(a, a)); }

// out = m v; out may alias v.
inline void Apply3(const double m[9], const double v[3], double out[3]) { SceneApply(out, m, v); }

// out = a b; out may alias either.
inline void Product3(const double a[9], const double b[9], double out[9]) { SceneMultiply(out, a, b); }

// The adjugate over the determinant; a reciprocal that is not finite gives zeros.
inline void Inverse3(const double m[9], double out[9]) { SceneInverse(out, m); }

inline void QuaternionOfMatrix(const double m[9], double q[4]) {
  S3DMatrixDecomposition d;
  S3DMatrixDecomposition::Decompose(d, m);
  std::memcpy(q, d.quaternion, sizeof(d.quaternion));
}

}  // namespace Skeleton
}  // namespace MovenaGL
