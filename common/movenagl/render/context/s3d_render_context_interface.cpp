/*
 * Derives the inverse of the current camera through GetCamera and installs it as the matrix
 * transformation, so that later coordinates count as view coordinates.
 */
#include "common/movenagl/render/context/s3d_render_context_interface.h"

#include <cmath>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DRenderContextInterface, "MovenaGL::S3DRenderContextInterface",
                            MGLPaintContextInterface, S3DRenderBufferInterface)

int32_t S3DRenderContextInterface::SetInverseCameraTransformation(const Color3D *colour, uint32_t transparency) {
  // Identity and zero stay in force for whatever GetCamera leaves unwritten.
  double c[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, p[3] = {0, 0, 0};
  GetCamera(c, p);
  const double c00 = c[4] * c[8] - c[5] * c[7];
  const double c01 = c[5] * c[6] - c[3] * c[8];
  const double c02 = c[3] * c[7] - c[4] * c[6];
  double s = 1.0 / (c[0] * c00 + c[1] * c01 + c[2] * c02);
  // A zero determinant gives an infinite reciprocal; zero instead makes the inverse all zeros
  // rather than infinities or NaN.
  if (std::isinf(s)) s = 0;
  const double inverse[9] = {c00 * s, (c[2] * c[7] - c[1] * c[8]) * s, (c[1] * c[5] - c[2] * c[4]) * s,
                             c01 * s, (c[0] * c[8] - c[2] * c[6]) * s, (c[2] * c[3] - c[0] * c[5]) * s,
                             c02 * s, (c[1] * c[6] - c[0] * c[7]) * s, (c[0] * c[4] - c[1] * c[3]) * s};
  double position[3];
  // The position is in the rotated frame, so the inverse turns it back: a matrix of 2 on the
  // diagonal and p = (0, 0, 10) give 0.5 and (0, 0, 5).
  for (int r = 0; r < 3; ++r) position[r] = inverse[r * 3] * p[0] + inverse[r * 3 + 1] * p[1] + inverse[r * 3 + 2] * p[2];
  return static_cast<S3DRenderBufferInterface *>(this)->SetMatrixTransformation(inverse, position, colour, transparency);
}

}  // namespace MovenaGL
