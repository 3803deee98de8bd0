/*
 * Finds the segment of a cubic curve that holds a parameter, and evaluates one segment from its
 * four Bernstein weights.
 */
#include "scene3d/scene/animation/s3d_bezier_point.h"

#include <cmath>

namespace MovenaGL {

void SceneBezierWeights(double t, double w[4]) {
  const double u = 1.0 - t;
  w[0] = u * u * u;
  w[1] = 3.0 * t * u * u;
  w[2] = 3.0 * t * t * u;
  w[3] = t * t * t;
}

void S3DBezierPoint(const S3DBezierPoints &points, float out[3], uint32_t segment, double t) {
  if (uint64_t{segment} * 3 + 4 > points.count) return;
  double w[4];
  SceneBezierWeights(t, w);
  const float *p = points.points + uint64_t{segment} * 9;
  for (int k = 0; k < 3; ++k) {
    float sum = 0.0f;
    for (int j = 0; j < 4; ++j) sum += static_cast<float>(p[j * 3 + k] * w[j]);
    out[k] = sum;
  }
}

uint32_t SceneBezierSegment(uint64_t c, double x, double *t) {
  // The smallest i >= 1 with x <= i / c, less one, at most c - 1.
  const double cd = static_cast<double>(c);
  // The ceiling is a first guess, as x * c may round across a joint; the loops settle it against i
  // / c. With c = 2, x = 0.5 stays in segment 0 at t = 1 and x = 0.75 gives segment 1 at t = 0.5.
  // NaN fails the >= 1 test, so it is not cast.
  double guess = std::ceil(x * cd);
  uint64_t i = !(guess >= 1.0) ? 1 : guess >= cd ? c : static_cast<uint64_t>(guess);
  while (i > 1 && x <= static_cast<double>(i - 1) / cd) --i;
  while (i < c && x > static_cast<double>(i) / cd) ++i;
  const uint64_t s = i - 1;
  *t = (x - static_cast<double>(s) / cd) * cd;
  return static_cast<uint32_t>(s);
}

}  // namespace MovenaGL
