/*
 * Evaluates a cubic Bezier spline by picking one segment and weighting its four points, and builds
 * an axis-angle rotation matrix with Rodrigues' formula. Both functions are stateless and write
 * through the output array.
 */
#include "scene3d/scene/s3d_scene_math.h"

#include <cmath>

namespace MovenaGL {

void EvaluateBezierCurve(float result[3], const float *curve, uint32_t count, double t) {
  result[0] = result[1] = result[2] = 0;
  if (curve == nullptr || count < 4) return;
  const uint32_t n = (count - 1) / 3;
  // t above 1 or not a number takes the last segment.
  uint32_t k = n - 1;
  for (uint32_t i = 0; i < n; ++i) {
    if (t <= static_cast<double>(i + 1) / n) {
      k = i;
      break;
    }
  }
  // The place within the segment: 7 points give n = 2, so t = 0.75 takes k = 1 and u = 0.5.
  // Outside 0..1, t is not clamped and extrapolates an end segment.
  const double u = (t - static_cast<double>(k) / n) * n;
  const double v = 1 - u;
  const double weights[4] = {v * v * v, 3 * u * v * v, 3 * u * u * v, u * u * u};
  // Neighbouring segments share a point, so each starts 9 floats after the last.
  const float *p = curve + 9 * static_cast<uint64_t>(k);
  for (int axis = 0; axis < 3; ++axis) {
    float sum = 0;
    for (int j = 0; j < 4; ++j) sum += static_cast<float>(weights[j] * p[3 * j + axis]);
    result[axis] = sum;
  }
}

void S3DMakeDirectionMatrix(double out[9], const double axis[3], double sine, double cosine) {
  double n[3] = {0, 0, 1};
  const double g = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  if (g > 1e-10) {
    for (int i = 0; i < 3; ++i) n[i] = axis[i] / g;
  }
  const double c = cosine, s = sine, k = 1 - cosine;
  out[0] = c + n[0] * n[0] * k;
  out[1] = n[0] * n[1] * k - n[2] * s;
  out[2] = n[0] * n[2] * k + n[1] * s;
  out[3] = n[1] * n[0] * k + n[2] * s;
  out[4] = c + n[1] * n[1] * k;
  out[5] = n[1] * n[2] * k - n[0] * s;
  out[6] = n[2] * n[0] * k - n[1] * s;
  out[7] = n[2] * n[1] * k + n[0] * s;
  out[8] = c + n[2] * n[2] * k;
}

}  // namespace MovenaGL
