/*
 * Builds the matrix that places, scales, rotates and skews an image, joins two such matrices and
 * tells whether one does more than move.
 */
#include "common/movenagl/paint/mgl_paint_types.h"

#include <cmath>

namespace MovenaGL {

void MGLPaintParam::SetAffineTransform(MGLPaintParam *param, MGLAffine *storage, double x, double y,
                                       double originX, double originY, double scaleX,
                                       double scaleY, double angle, double axisAngle) {
  const double theta = angle * M_PI / 180.0;
  // Direction of the source's y axis on the target: with angle 0, axisAngle 90 and scale 1, a12 is
  // about 0 and a22 is 1.
  const double phi = theta + axisAngle * M_PI / 180.0;
  const double a11 = scaleX * std::cos(theta), a21 = scaleX * std::sin(theta);
  const double a12 = scaleY * std::cos(phi), a22 = scaleY * std::sin(phi);
  storage->a11 = static_cast<float>(a11);
  storage->a21 = static_cast<float>(a21);
  storage->a12 = static_cast<float>(a12);
  storage->a22 = static_cast<float>(a22);
  storage->a13 = static_cast<float>(x - a11 * originX - a12 * originY);
  storage->a23 = static_cast<float>(y - a21 * originX - a22 * originY);
  // Only the address is kept, so storage must outlive param's use of it.
  param->pAffine = storage;
}

MGLAffine mglMultiplyAffine(const MGLAffine &a, const MGLAffine &b) {
  // The initialisers follow the member order of MGLAffine, which runs down the columns: a11, a21,
  // then a12, a22.
  return MGLAffine{a.a11 * b.a11 + a.a12 * b.a21,
                   a.a21 * b.a11 + a.a22 * b.a21,
                   a.a11 * b.a12 + a.a12 * b.a22,
                   a.a21 * b.a12 + a.a22 * b.a22,
                   a.a11 * b.a13 + a.a12 * b.a23 + a.a13,
                   a.a21 * b.a13 + a.a22 * b.a23 + a.a23};
}

bool mglIsAffineTransformed(const MGLAffine &a) {
  return std::fabs(a.a11 - 1) > 1e-5f || std::fabs(a.a21) > 1e-5f || std::fabs(a.a12) > 1e-5f ||
         std::fabs(a.a22 - 1) > 1e-5f;
}

}  // namespace MovenaGL
