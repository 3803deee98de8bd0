/*
 * Separates a camera's base values from the live eye, target and top that controllers may change.
 * PrepareInScene resets the live values to the base and then runs the enabled camera controllers
 * in list order. S3DLiveCameraView builds a view basis from the live values, so it shows the
 * controllers' changes once PrepareInScene has run.
 */
#include "scene3d/items/cameras/s3d_dynamic_camera.h"

#include <algorithm>
#include <cstring>

#include "common/movenagl/render/context/s3d_camera.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/scene/graph/s3d_frame.h"

namespace MovenaGL {

namespace {

BSLObject *CreateDynamicCamera() { return static_cast<MGLObject *>(new S3DDynamicCamera); }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DDynamicCamera, "MovenaGL::S3DDynamicCamera", CreateDynamicCamera,
                              S3DSceneComposer::CameraSerializer)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DDynamicCamera::CameraController, "MovenaGL::S3DDynamicCamera::CameraController",
                    S3DSceneComposer::Controller)

S3DDynamicCamera::S3DDynamicCamera() {
  itemFlags_ |= sceneItemUpdate | sceneItemPrepare;
}

// Unlike the target and top setters this writes the base alone; the live eye follows at the next
// PrepareInScene.
void S3DDynamicCamera::SetCameraPosition(const double position[3]) {
  std::memcpy(basePosition_, position, sizeof basePosition_);
}

void S3DDynamicCamera::SetCameraTarget(const double target[3]) {
  std::memcpy(baseTarget_, target, sizeof baseTarget_);
  std::memcpy(target_, target, sizeof target_);
}

void S3DDynamicCamera::SetCameraTop(const double top[3]) {
  std::memcpy(baseTop_, top, sizeof baseTop_);
  std::memcpy(top_, top, sizeof top_);
}

void S3DDynamicCamera::PrepareInScene(S3DScene *scene) {
  // Starting from the base keeps changes from adding up: a controller that moves the eye by 1
  // gives base + 1 every frame, not 1, 2, 3.
  std::memcpy(info_.position, basePosition_, sizeof basePosition_);
  std::memcpy(target_, baseTarget_, sizeof baseTarget_);
  std::memcpy(top_, baseTop_, sizeof baseTop_);
  // Held across every ModifyCamera call, so a controller must not wait for another thread that
  // needs this lock.
  SSystem::SCriticalSection::ScopedLock hold(&GetSerializerLock());
  const uint64_t count = GetControllerCount();
  for (uint64_t i = 0; i < count; ++i) {
    S3DSceneComposer::Controller *controller = GetControllerAt(static_cast<int64_t>(i));
    if (controller == nullptr || controller->IsDisabled()) continue;
    auto *camera = BSLCast<CameraController>(static_cast<BSLObject *>(controller));
    if (camera != nullptr) camera->ModifyCamera(scene, this);
  }
}

void S3DLiveCameraView(S3DScene::Camera *camera, double matrix[9], double position[3]) {
  double l[9], o[3], target[3], eye[3], top[3];
  camera->GetLinkTransformation(l, o);
  SceneApply(target, l, camera->target_);
  SceneApply(eye, l, camera->Info().position);
  // The top is a direction: the link rotates it, but the offset o is added to the two points only.
  // With o = (5, 0, 0) the eye moves by 5 while an unrotated top stays (0, -1, 0).
  SceneApply(top, l, camera->top_);
  for (int i = 0; i < 3; ++i) {
    target[i] += o[i];
    eye[i] += o[i];
  }
  mglMakeCameraAngleVector(position, matrix, target, eye, top);
}

}  // namespace MovenaGL
