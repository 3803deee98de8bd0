#include "scene3d/composer/vr/s3d_vr_item_set_space.h"

#include <cstring>

#include "common/movenagl/render/context/s3d_camera.h"
#include "common/movenaglx/sprite/multiview/mglx_vr_view_producer.h"
#include "scene3d/composer/vr/s3d_camera_hmd_position.h"
#include "scene3d/composer/vr/s3d_vr_hand_controller.h"
#include "scene3d/items/cameras/s3d_camera_controllers.h"
#include "scene3d/items/cameras/s3d_dynamic_camera.h"
#include "scene3d/scene/graph/s3d_frame.h"

namespace MovenaGL {

namespace {

BSLObject *CreateItemSetSpace() { return static_cast<MGLObject *>(new S3DVRItemSetSpace); }

S3DCameraHMDPosition *HMDControllerOf(S3DScene::Camera *camera) {
  auto *dynamic = BSLCast<S3DDynamicCamera>(static_cast<BSLObject *>(static_cast<MGLObject *>(camera)));
  if (dynamic == nullptr) return nullptr;
  const int64_t index = dynamic->FindNextControllerOfClass(&S3DCameraHMDPosition::kClassRecord, 0);
  S3DSceneComposer::Controller *controller = index >= 0 ? dynamic->GetControllerAt(index) : nullptr;
  return controller != nullptr ? BSLCast<S3DCameraHMDPosition>(static_cast<BSLObject *>(controller)) : nullptr;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DVRItemSetSpace, "MovenaGL::S3DVRItemSetSpace", CreateItemSetSpace,
                              S3DCameraRelativeSpace)

S3DVRItemSetSpace::S3DVRItemSetSpace() {
  ownFlags_ |= sceneItemAbsolute;
  for (uint32_t i = 0; i < kHandCount; ++i) {
    hands_[i] = new S3DVRHandController;
    models_[i].AddController(hands_[i]);
    AddItem(static_cast<S3DScene::Item *>(&models_[i]));
  }
}

S3DVRItemSetSpace::~S3DVRItemSetSpace() {
  for (S3DVRControllerModelSerializer &model : models_) DetachItem(static_cast<S3DScene::Item *>(&model));
  if (S3DCameraRelationController *relation = GetRelationController()) {
    if (S3DSceneComposer::ItemSerializer *owner = relation->GetOwner())
      owner->RemoveControllerAt(owner->IndexOfController(relation));
  }
  relation_.Detach();
}

S3DCameraRelationController *S3DVRItemSetSpace::GetRelationController() const {
  SSystem::SObject *target = relation_.GetTarget();
  return target != nullptr ? BSLCast<S3DCameraRelationController>(static_cast<BSLObject *>(target)) : nullptr;
}

S3DVRControllerModelSerializer *S3DVRItemSetSpace::GetHandModel(uint32_t hand) {
  return hand < kHandCount ? &models_[hand] : nullptr;
}

S3DVRHandController *S3DVRItemSetSpace::GetHandController(uint32_t hand) const {
  return hand < kHandCount ? hands_[hand] : nullptr;
}

void S3DVRItemSetSpace::SetReferenceCamera(S3DScene::Camera *camera, const wchar_t *id, bool modified) {
  S3DCameraRelativeSpace::SetReferenceCamera(camera, id, modified);
  if (S3DCameraRelationController *previous = GetRelationController()) {
    if (S3DSceneComposer::ItemSerializer *owner = previous->GetOwner())
      owner->RemoveControllerAt(owner->IndexOfController(previous));
  }
  relation_.Detach();
  auto *dynamic = camera != nullptr
                      ? BSLCast<S3DDynamicCamera>(static_cast<BSLObject *>(static_cast<MGLObject *>(camera)))
                      : nullptr;
  if (dynamic == nullptr) return;
  auto *relation = new S3DCameraRelationController;
  relation->LinkSpace(this);
  dynamic->AddController(relation);
  relation_.Attach(static_cast<SSystem::SObject *>(static_cast<S3DSceneComposer::Controller *>(relation)));
}

void S3DVRItemSetSpace::GetReferenceCameraView(double matrix[9], double position[3], S3DScene::Camera *camera) {
  S3DCameraHMDPosition *hmd = camera != nullptr ? HMDControllerOf(camera) : nullptr;
  if (hmd == nullptr) {
    S3DCameraRelativeSpace::GetReferenceCameraView(matrix, position, camera);
    return;
  }
  double eye[3], target[3], top[3];
  {
    const bool locked = camera->LockScene(-1) == 0;
    if (hmd->HasApplied()) {
      const S3DCameraHMDPosition::SavedCamera &saved = hmd->GetSavedCamera();
      std::memcpy(eye, saved.position, sizeof eye);
      std::memcpy(target, saved.target, sizeof target);
      std::memcpy(top, saved.top, sizeof top);
    } else {
      // The camera's present view, after whatever controllers ran.
      std::memcpy(eye, camera->Info().position, sizeof eye);
      std::memcpy(target, camera->target_, sizeof target);
      std::memcpy(top, camera->top_, sizeof top);
    }
    if (locked) camera->UnlockScene();
  }
  const uint32_t flags = hmd->GetHMDFlags();
  if ((flags & S3DCameraHMDPosition::hmdEyeHeight) != 0) {
    const double h = producer_ != nullptr && producer_->CheckTrackingOrigin() == 0 ? hmd->GetEyeHeight() : 0.0;
    target[1] += h - eye[1];
    eye[1] = h;
  }
  if ((flags & S3DCameraHMDPosition::hmdLevelView) != 0) {
    target[1] = eye[1];
    top[1] = top[1] < 0 ? -1.0 : 1.0;
    top[0] = top[2] = 0;
  }
  double l[9], o[3], e[3], t[3], u[3];
  camera->GetLinkTransformation(l, o);
  SceneApply(e, l, eye);
  SceneApply(t, l, target);
  SceneApply(u, l, top);
  for (int i = 0; i < 3; ++i) {
    e[i] += o[i];
    t[i] += o[i];
  }
  mglMakeCameraAngleVector(position, matrix, t, e, u);
}

}  // namespace MovenaGL
