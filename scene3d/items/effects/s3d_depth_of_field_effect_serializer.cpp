/*
 * Exposes the depth-of-field effector's blur radius and depth ranges as item parameters and turns
 * the item's position into a focus depth. Parameter writes go straight into fields inherited from
 * the effector, while the focus depth has no parameter and is measured again in OnRenderPhase.
 * That is done before the base class handles the phase, so the base already sees this frame's
 * value. Without a view camera the last focus depth stays.
 */
#include "scene3d/items/effects/s3d_depth_of_field_effect_serializer.h"

#include <cmath>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateDepthOfField() { return static_cast<S3DScene::Item *>(new S3DDepthOfFieldEffectSerializer); }

// The rows follow the order of Index: blur_gauss is 21, dof_near_depth 22, dof_far_depth 23.
// Moving or adding a row means changing the enum with it.
const C::ParameterDescriptor kDepthOfFieldEntries[] = {
    {L"blur_gauss", C::typeScalar, 0x1040, L"ガウス", L"ぼかし係数", 0, 20},
    {L"dof_near_depth", C::typeScalar, 0x1000, L"手前深度", nullptr, 0, 0},
    {L"dof_far_depth", C::typeScalar, 0x1000, L"奥深度", nullptr, 0, 0},
};

void Place(double out[3], const double m[9], const double v[3], const double offset[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2] + offset[i];
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DDepthOfFieldEffectSerializer, "MovenaGL::S3DDepthOfFieldEffectSerializer",
                              CreateDepthOfField, S3DCommonEffectorItemSerializer, S3DScene::DepthOfFieldEffector)

const S3DSceneComposer::ParameterDescriptorTable S3DDepthOfFieldEffectSerializer::kDepthOfFieldTable{
    &S3DCommonEffectorItemSerializer::kEffectorTable, sizeof(kDepthOfFieldEntries) / sizeof(kDepthOfFieldEntries[0]),
    kDepthOfFieldEntries};

// The item base is constructed before the effector base, so `this` is handed over while the
// effector part does not exist yet.
S3DDepthOfFieldEffectSerializer::S3DDepthOfFieldEffectSerializer()
    : S3DCommonEffectorItemSerializer(L"dof_effector", &kDepthOfFieldTable, this, placeBelow) {
  layerOrder_ = 22;
  blurRadius_ = 4.0f;
  focusDepth_ = 1000.0f;
  nearRange_ = 1000.0f;
  farRange_ = 2000.0f;
}

// Position counts as active whatever the base says, because it sets the focus.
bool S3DDepthOfFieldEffectSerializer::IsParameterActive(int64_t index) {
  return index == indexPosition || S3DCommonEffectorItemSerializer::IsParameterActive(index);
}

double S3DDepthOfFieldEffectSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexTransparency:
      return S3DCommonEffectorItemSerializer::GetRealValue(index);
    case indexBlurGauss:
      return blurRadius_;
    case indexNearDepth:
      return nearRange_;
    case indexFarDepth:
      return farRange_;
    default:
      return 0;
  }
}

void S3DDepthOfFieldEffectSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexTransparency:
      return S3DCommonEffectorItemSerializer::SetRealValue(index, value);
    case indexBlurGauss:
      blurRadius_ = static_cast<float>(value);
      return;
    case indexNearDepth:
      // The far depth is its own: an animated near depth would wipe it every frame.
      nearRange_ = static_cast<float>(value);
      return;
    case indexFarDepth:
      farRange_ = static_cast<float>(value);
      return;
    default:
      return;
  }
}

const wchar_t *S3DDepthOfFieldEffectSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 0) return L"基本設定";
  return category == 1 ? L"被写界深度" : nullptr;
}

void S3DDepthOfFieldEffectSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  S3DScene::Camera *camera = scene != nullptr && phase == kRegistrationPhase ? scene->GetViewCamera() : nullptr;
  if (camera != nullptr) {
    double L[9], l[3], eye[3], target[3], m[9], g[3];
    // The camera's position and target are relative to its link; both go through the link's
    // transformation to be comparable with the item's global position.
    camera->GetLinkTransformation(L, l);
    Place(eye, L, camera->GetCameraPosition(), l);
    Place(target, L, camera->GetCameraTarget(), l);
    double d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Eye and target at the same point leave d zero, so the focus depth becomes 0 instead of the
    // result of a division by zero.
    if (length > 0)
      for (double &x : d) x /= length;
    S3DScene::Item::GetGlobalTransformation(m, g);
    // Projects the line from eye to item onto the unit view direction: with the eye at (0, 0,
    // -1000) looking along +z, an item at (300, 0, 200) gives 1200, and the sideways 300 does not
    // count. With fabs, a point behind the camera gives a positive depth too.
    focusDepth_ = static_cast<float>(std::fabs(d[0] * (g[0] - eye[0]) + d[1] * (g[1] - eye[1]) + d[2] * (g[2] - eye[2])));
  }
  S3DCommonEffectorItemSerializer::OnRenderPhase(scene, phase);
}

}  // namespace MovenaGL
