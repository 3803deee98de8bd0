// The light that reaches the view camera, from which the frame's exposure is derived.
#include <cmath>

#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

namespace {

enum : uint32_t { kVectorLight = 2, kPointLight = 4, kSpotLight = 6 };

// Rows times a column vector, the layout the scene's frames use, but from float input widened to
// double.
void Transform(const double m[9], const float v[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
}

}  // namespace

void S3DScene::AccumulateViewLight(const double R[9], const double p[3], Light *light) {
  if (light == nullptr) return;
  AccumulateViewLight(R, p, light->entry_);
}

// Adds this light's share to the running lightTotal_, with the effector lock held throughout
// because that sum is shared. A type other than the three known ones adds nothing.
void S3DScene::AccumulateViewLight(const double R[9], const double p[3], const MovenaGL::Light &entry) {
  SSystem::SCriticalSection::ScopedLock hold(&effectorLock_);
  const uint32_t type = entry.typeLight & 0xFF;
  double view[3] = {0, 0, 0};
  if (viewCamera_ != nullptr) {
    double matrix[9];
    viewCamera_->GetGlobalTransformation(matrix, view);
  }
  if (type == kVectorLight) {
    lightTotal_ += entry.fpBrightness;
    return;
  }
  if (type != kPointLight && type != kSpotLight) return;
  double at[3], d[3];
  Transform(R, entry.vecPosition, at);
  // Points from the light to the camera.
  for (int i = 0; i < 3; ++i) d[i] = view[i] - (at[i] + p[i]);
  const double dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The floor on the distance keeps pow finite when the camera sits on the light. At distance 2
  // with power 2 the factor is 0.25.
  const double falloff = std::pow(std::fmax(dist, 1e-8), -static_cast<double>(entry.fpAttenuationPower));
  if (type == kPointLight) {
    lightTotal_ += entry.fpAttenuationPower > 0 ? entry.fpBrightness * falloff : entry.fpBrightness;
    return;
  }
  if (dist <= 1e-8) return;  // a spot at the camera has no direction to it
  double axis[3];
  Transform(R, entry.vecDirection, axis);
  const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  if (length > 0)
    for (double &a : axis) a /= length;
  const double c = (d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]) / dist;
  // c is the cosine off the axis. Written as a negation so that a NaN is turned away too.
  if (!(c > entry.fpAngle + entry.fpGradation)) return;
  // With angle 0.8 and gradation -0.2, c = 0.7 gives 0.1 / -0.2 + 1 = 0.5. A zero gradation never
  // divides, since c then exceeds the angle.
  const double factor = c < entry.fpAngle ? (entry.fpAngle - c) / entry.fpGradation + 1 : 1.0;
  lightTotal_ += entry.fpBrightness * factor * falloff;
}

}  // namespace MovenaGL
