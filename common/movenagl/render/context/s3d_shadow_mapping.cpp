/*
 * Derives an eye point and ray direction from the light, builds a rotation whose third row is the
 * ray, and stores both in the record. The context is set last, from the same values, so the map
 * and the record agree. Clip range and scale are read back from the record, so its fields must be
 * filled first.
 */
#include "common/movenagl/render/context/s3d_shadow_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/geometry/mgl_direction_frame.h"

namespace MovenaGL {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A zero vector stays zero instead of becoming NaN.
void Normalise(double d[3]) {
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length > 0) {
    for (int i = 0; i < 3; ++i) d[i] /= length;
  }
}

// Writes directly into out, so out must not overlap a or b.
void Multiply(const double a[9], const double b[9], double out[9]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
  }
}

}  // namespace

void RotateToDirection(double m[9], const double d[3]) { mglApplyInverseDirectionFrame<double, 3>(m, d); }

int32_t SetShadowMappingInfo(ShadowMapInfo *info, S3DRenderContextInterface *context, const Light *light,
                             const double target[3], const int32_t size[2], double screenDistance,
                             double directionalDistance, double directionalScale, double nearLimit,
                             double zFar, double fixErrorExponent, double varErrorExponent,
                             double tiltDegrees, double turnDegrees) {
  if (context == nullptr || info == nullptr || target == nullptr || size == nullptr) return 3;
  std::memset(info, 0, sizeof(*info));
  if (light == nullptr) return 1;
  double P[3], D[3];
  double z;
  switch (light->typeLight & lightTypeMask) {
    case lightTypePoint:
    case lightTypeSpot:
      for (int i = 0; i < 3; ++i) {
        P[i] = light->vecPosition[i];
        // A point light has no direction of its own, so it is aimed at the target.
        D[i] = (light->typeLight & lightTypeMask) == lightTypePoint ? target[i] - P[i] : light->vecDirection[i];
      }
      Normalise(D);
      z = screenDistance;
      info->zPersScale = 1.0f;
      break;
    case lightTypeVector:
      for (int i = 0; i < 3; ++i) D[i] = light->vecDirection[i];
      Normalise(D);
      // A directional light has no position, so the eye is backed away from the target against the
      // rays.
      for (int i = 0; i < 3; ++i) P[i] = target[i] - D[i] * directionalDistance;
      // Zero screen distance selects parallel projection, with the scale taking over:
      // directionalScale 4 gives 0.25.
      z = 0;
      info->zPersScale = 1.0f / static_cast<float>(directionalScale);
      break;
    default:
      return 1;
  }
  info->zPersScreen = static_cast<float>(z);

  double C[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (tiltDegrees != 0 || turnDegrees != 0) {
    const double t = tiltDegrees * kPi / 180, u = turnDegrees * kPi / 180;
    const double rx[9] = {1, 0, 0, 0, std::cos(t), std::sin(t), 0, -std::sin(t), std::cos(t)};
    const double ry[9] = {std::cos(u), 0, std::sin(u), 0, 1, 0, -std::sin(u), 0, std::cos(u)};
    // World vectors are first aligned to the ray, then tilted about X, then turned about Y.
    Multiply(ry, rx, C);
  }
  RotateToDirection(C, D);

  const double halfW = size[0] / 2.0, halfH = size[1] / 2.0;
  for (int i = 0; i < 3; ++i) {
    info->vLight[i] = static_cast<float>(P[i]);
    info->vAxisX[i] = static_cast<float>(C[i]);
    info->vAxisY[i] = static_cast<float>(C[3 + i]);
    info->vRay[i] = static_cast<float>(C[6 + i]);
    // Steps back half the map along both axes, from the centre to its corner.
    info->vTarget[i] = static_cast<float>(P[i] - halfW * C[i] - halfH * C[3 + i]);
  }
  info->fpFixErrorGap = static_cast<float>(std::pow(2.0, fixErrorExponent));
  info->fpVarErrorGap = static_cast<float>(std::pow(2.0, varErrorExponent));
  info->zPersFar = static_cast<float>(zFar);

  // With z = 512 and nearLimit = 100 this gives 100; a target 200 away makes d = 50, which then
  // replaces it. A NaN limit fails the later comparison, so z / 4 stands.
  double zNear = std::isnan(nearLimit) ? z / 4 : std::min(z / 4, nearLimit);
  const double dx = target[0] - P[0], dy = target[1] - P[1], dz = target[2] - P[2];
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz) / 4;
  if (nearLimit > d) zNear = std::max(zFar * 1e-6, d);
  info->zPersNear = static_cast<float>(zNear);

  const float screen[3] = {static_cast<float>(halfW), static_cast<float>(halfH), static_cast<float>(z)};
  context->SetProjectionScreen(screen, info->zPersScale, 1.0);
  context->SetZClipRange(info->zPersNear, info->zPersFar);
  double position[3];
  // SetCamera takes the position in view axes, hence C * P.
  for (int r = 0; r < 3; ++r) position[r] = C[r * 3] * P[0] + C[r * 3 + 1] * P[1] + C[r * 3 + 2] * P[2];
  context->SetCamera(C, position);
  return 0;
}

}  // namespace MovenaGL
