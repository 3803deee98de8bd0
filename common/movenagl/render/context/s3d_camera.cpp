/*
 * Builds a camera rotation from eye, target and up, first turning to the view direction and then
 * rolling about it, and expresses the eye in the rotated axes.
 */
#include "common/movenagl/render/context/s3d_camera.h"

#include <cmath>

#include "common/movenagl/render/context/s3d_shadow_mapping.h"

namespace MovenaGL {

double *mglMakeCameraAngleVector(double position[3], double matrix[9], const double target[3],
                                 const double eye[3], const double up[3]) {
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  RotateToDirection(m, d);
  const double a = m[0] * up[0] + m[1] * up[1] + m[2] * up[2];
  const double b = m[3] * up[0] + m[4] * up[1] + m[5] * up[2];
  const double w = std::sqrt(a * a + b * b);
  // With up along the view direction there is no roll to find, and dividing by w would fail.
  if (w > 1e-8) {
    // Rolls up onto negative row 1: a = 3, b = 4 give w = 5, c = -0.8, s = -0.6, so up becomes 0
    // and -5.
    const double c = -b / w, s = -a / w;
    for (int i = 0; i < 3; ++i) {
      const double r1 = m[i], r2 = m[3 + i];
      m[i] = c * r1 - s * r2;
      m[3 + i] = s * r1 + c * r2;
    }
  }
  for (int i = 0; i < 9; ++i) matrix[i] = m[i];
  for (int r = 0; r < 3; ++r) {
    position[r] = m[r * 3] * eye[0] + m[r * 3 + 1] * eye[1] + m[r * 3 + 2] * eye[2];
  }
  return position;
}

}  // namespace MovenaGL
