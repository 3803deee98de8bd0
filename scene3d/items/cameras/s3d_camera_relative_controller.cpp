/*
 * Keeps an item placed relative to the scene's main camera, axis by axis. PrepareFrame reads the
 * camera's global position, works out a global target from the base position and the move unit,
 * converts it into the frame the item is linked to and writes it to the item's position parameter.
 * The parameter accessors only store and return the values it uses.
 */
#include "scene3d/items/cameras/s3d_camera_relative_controller.h"

#include <cmath>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_common_serializer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateRelativeController() {
  return static_cast<C::Controller *>(new S3DCameraRelativeController);
}

const C::ParameterDescriptor kRelativeControllerEntries[] = {
    {L"position", C::typePosition, C::attrNoLocalTransform, L"基準座標", nullptr, 0, 1},
    {L"move_unit", C::typePosition, 0, L"移動単位",
     L"カメラ座標に従って、基準座標 + 移動単位 * N（整数）となる座標がアイテムに適用されます。\n"
     L"0.0 の場合には 基準座標 + カメラ座標 が適用されます。",
     0, 1},
    {L"relative_x", C::typeBoolean, C::attrConstant, L"ｘ座標追従", nullptr, 0, 1},
    {L"relative_y", C::typeBoolean, C::attrConstant, L"ｙ座標追従", nullptr, 0, 1},
    {L"relative_z", C::typeBoolean, C::attrConstant, L"ｚ座標追従", nullptr, 0, 1},
};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DCameraRelativeController, "MovenaGL::S3DCameraRelativeController",
                              CreateRelativeController, S3DSceneComposer::Controller)

S3DCameraRelativeController::S3DCameraRelativeController() : Controller(L"rel_camera_controller") {
  for (const C::ParameterDescriptor &entry : kRelativeControllerEntries) AppendParameter(entry);
}

S3DSceneComposer::Vector3 S3DCameraRelativeController::GetVectorValue(int64_t index) {
  if (index == indexPosition) return C::Vector3{{base_[0], base_[1], base_[2]}};
  if (index == indexMoveUnit) return C::Vector3{{unit_[0], unit_[1], unit_[2]}};
  return C::Vector3{};
}

void S3DCameraRelativeController::SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) {
  // An index that is neither vector parameter gives null and the call is ignored.
  double *to = index == indexPosition ? base_ : index == indexMoveUnit ? unit_ : nullptr;
  if (to == nullptr) return;
  for (int i = 0; i < 3; ++i) to[i] = value.v[i];
}

bool S3DCameraRelativeController::GetBooleanValue(int64_t index) {
  // Both boolean accessors subtract indexRelativeX, so the three indices must stay consecutive in
  // x, y, z order.
  return index >= indexRelativeX && index <= indexRelativeZ && follow_[index - indexRelativeX];
}

void S3DCameraRelativeController::SetBooleanValue(int64_t index, bool value) {
  if (index >= indexRelativeX && index <= indexRelativeZ) follow_[index - indexRelativeX] = value;
}

void S3DCameraRelativeController::PrepareFrame(S3DScene *scene, S3DSceneComposer::ItemSerializer *item,
                                               double /*elapsedMs*/) {
  // With no axis followed the item's position is not written at all.
  if (scene == nullptr || item == nullptr || !(follow_[0] || follow_[1] || follow_[2])) return;
  auto *owner = BSLCast<C::CommonSerializer>(static_cast<BSLObject *>(item));
  S3DScene::Camera *camera = scene->GetMainCamera();
  if (owner == nullptr || camera == nullptr) return;
  double cm[9], c[3];
  camera->GetGlobalTransformation(cm, c);
  C::Matrix3 gm;
  C::Vector3 g;
  owner->GetGlobalTransformation(gm, g);
  double target[3];
  for (int i = 0; i < 3; ++i) {
    // An axis that is not followed keeps its global coordinate. With unit 10 and base 3, a camera
    // at 27 gives floor(2.7) * 10 + 3 = 23, and one at -4 gives -7; floor keeps the steps even
    // across zero. A unit of almost zero skips the division and follows smoothly.
    if (!follow_[i])
      target[i] = g.v[i];
    else if (std::fabs(unit_[i]) > 1e-7)
      target[i] = std::floor(c[i] / unit_[i]) * unit_[i] + base_[i];
    else
      target[i] = base_[i] + c[i];
  }
  C::Matrix3 lm;
  C::Vector3 l;
  owner->GetItemLinkTransformation(lm, l);
  double inverse[9];
  SceneInverse(inverse, lm.m);
  // Undoes the link transformation: first its translation, then its matrix. A turned link mixes
  // the axes, so all three target coordinates are needed even if only one is followed.
  const double d[3] = {target[0] - l.v[0], target[1] - l.v[1], target[2] - l.v[2]};
  C::Vector3 p;
  SceneApply(p.v, inverse, d);
  // Replaces the item's own position parameter, so a value set there earlier does not outlast this
  // call.
  owner->SetVectorValue(C::CommonSerializer::indexPosition, p);
}

}  // namespace MovenaGL
