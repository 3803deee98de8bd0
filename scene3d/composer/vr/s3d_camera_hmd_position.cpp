/*
 * Lays a VR runtime's head pose onto a dynamic camera and passes the two eye views on with it.
 * ModifyCamera saves the incoming camera, replaces its height if asked, reads the head pose, gives
 * the producer a tracking transform, and then offsets the camera by the head motion that transform
 * did not take up. The stored head pose and position are working state for these steps, so their
 * order matters. Without a scene the camera still moves, but no eye record is written.
 */
#include "scene3d/composer/vr/s3d_camera_hmd_position.h"

#include <cmath>
#include <cstring>

#include "common/movenaglx/sprite/multiview/mglx_vr_view_producer.h"
#include "scene3d/items/cameras/s3d_camera_controllers.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

namespace {

BSLObject *CreateHMDPosition() { return static_cast<S3DSceneComposer::Controller *>(new S3DCameraHMDPosition); }

bool AllFinite(const float *values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// a ∘ b of two 3 x 4 transforms: rotation a·b, translation a·t_b + t_a.
void Compose(float out[12], const float a[12], const float b[12]) {
  // Both inputs are read with an implied last row of 0 0 0 1. The product is built in r first, so
  // out may be the same array as a or b.
  float r[12];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = j == 3 ? a[i * 4 + 3] : 0.0f;
      for (int k = 0; k < 3; ++k) sum += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = sum;
    }
  }
  std::memcpy(out, r, sizeof r);
}

// Leaves the fourth column, the translation, as it is.
void ResetRotation(float pose[12]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) pose[i * 4 + j] = i == j ? 1.0f : 0.0f;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCameraHMDPosition, "MovenaGL::S3DCameraHMDPosition", CreateHMDPosition,
                              S3DDynamicCamera::CameraController)

S3DCameraHMDPosition::S3DCameraHMDPosition() : CameraController(L"camera_hmd_position") {}

void S3DCameraHMDPosition::SetEyeHeight(double height) {
  if (std::isfinite(height)) eyeHeight_ = height;
}

bool S3DCameraHMDPosition::SetBaseTransform(const float matrix[12]) {
  // The whole matrix is tested before any of it is stored, so a refusal never leaves a mix of old
  // and new values.
  if (!AllFinite(matrix, 12)) return false;
  std::memcpy(baseTransform_, matrix, sizeof baseTransform_);
  return true;
}

bool S3DCameraHMDPosition::SetBaseOffset(const float offset[3]) {
  if (!AllFinite(offset, 3)) return false;
  std::memcpy(baseOffset_, offset, sizeof baseOffset_);
  return true;
}

void S3DCameraHMDPosition::ModifyCamera(S3DScene *scene, S3DDynamicCamera *camera) {
  MGLVRViewProducer *producer = producer_;
  if (producer == nullptr || camera == nullptr) return;
  double *eye = camera->LivePosition();
  double *target = camera->LiveTarget();
  double *top = camera->LiveTop();
  // Written in the scene's frame preparation, which holds the scene lock the item-set space
  // reads it under; taking it here, inside the camera's controller lock, would order the two
  // locks against the frame walk.
  applied_ = true;
  // Taken before the first write to the camera, and again on each call, so GetSavedCamera gives
  // the camera as it came into the latest call.
  std::memcpy(saved_.position, eye, sizeof saved_.position);
  std::memcpy(saved_.target, target, sizeof saved_.target);
  std::memcpy(saved_.top, top, sizeof saved_.top);

  if ((hmdFlags_ & hmdEyeHeight) != 0 && (hmdFlags_ & hmdRelativeHeight) == 0) {
    const double h = producer->CheckTrackingOrigin() == 0 ? eyeHeight_ : 0.0;
    // The target moves first because it needs the old eye height. With eye 2, target 3 and h -1.1
    // the target becomes -0.1 and the eye -1.1, so the view keeps its slope.
    target[1] += h - eye[1];
    eye[1] = h;
  }

  // A runtime that reports non-finite values leaves the head where it was.
  const MGLVRViewProducer::DevicePose head = producer->GetHeadPose();
  if (AllFinite(head.pose, 12) && AllFinite(head.position, 3)) {
    headStatus_ = head.status;
    std::memcpy(headPose_, head.pose, sizeof headPose_);
    std::memcpy(headPosition_, head.position, sizeof headPosition_);
  }

  float tracking[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  if ((hmdFlags_ & hmdFoldRotation) != 0) {
    Compose(tracking, headPose_, baseTransform_);
    // The head rotation now sits in the tracking transform. Clearing it here reduces the product
    // further down to the base rotation, so the camera is not turned by the head a second time.
    ResetRotation(headPose_);
  }
  if ((hmdFlags_ & hmdRelativeHeight) != 0) {
    const float height = static_cast<float>(eye[1]);
    // Replaces any translation Compose left. The camera height is taken off along the transform's
    // own Y column: with no rotation, height -1.5 and head (0.1, -0.2, 0.3) give (0.1, 1.3, 0.3).
    // The head position is then zeroed so that the camera offset does not add it again.
    for (int i = 0; i < 3; ++i) tracking[i * 4 + 3] = headPosition_[i] - height * tracking[i * 4 + 1];
    headPosition_[0] = headPosition_[1] = headPosition_[2] = 0;
  }
  producer->SetTrackingTransform(tracking);

  double rotation[9], offset[3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float sum = 0;
      for (int k = 0; k < 3; ++k) sum += headPose_[i * 4 + k] * baseTransform_[k * 4 + j];
      rotation[i * 3 + j] = sum;
    }
    offset[i] = static_cast<double>(headPosition_[i]) - baseOffset_[i];
  }
  const bool level = (hmdFlags_ & hmdLevelView) != 0;
  ApplyCameraOffset(eye, target, top, rotation, offset, level, level);

  if (scene == nullptr) return;
  S3DScene::ProjectionScreen screen{};
  scene->GetProjectionScreen(&screen);
  const float centre[4] = {screen.centerX, screen.centerY, screen.focalDistance, screen.horizontalAspect};
  S3DSceneViewRecord record;
  for (int32_t view = 0; view < 2; ++view) {
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Starts at the screen's own values, as matrix starts at identity, so whatever GetEyeView
    // leaves untouched yields a zero delta. A view with non-finite numbers is skipped and keeps
    // its default record.
    float position[4] = {centre[0], centre[1], centre[2], centre[3]};
    producer->GetEyeView(view, matrix, position);
    if (!AllFinite(matrix, 16) || !AllFinite(position, 4)) continue;
    S3DScene::ParallaxParam &eyeView = record.views[view];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) eyeView.rotation[i * 3 + j] = matrix[i * 4 + j];
      // The eye translation is in the fourth row of the matrix, unlike the 3 x 4 poses, which hold
      // it in the fourth column.
      eyeView.eyeOffset[i] = matrix[12 + i];
    }
    eyeView.screenShift[0] = position[0] - centre[0];
    eyeView.screenShift[1] = position[1] - centre[1];
    eyeView.focalDeltas[0] = position[2] - centre[2];
    eyeView.focalDeltas[1] = position[3] - centre[3];
  }
  // Keyed as the secondary view the scene draws for, so that view finds its eyes.
  camera->SetViewRecord(static_cast<MGLSecondaryViewProducer *>(producer), record);
  scene->OnSpaceTimers();
}

}  // namespace MovenaGL
