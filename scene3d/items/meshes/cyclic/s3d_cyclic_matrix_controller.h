// Drives the transformation of its item: an endless spin about an axis, optionally turned
// towards the camera or along the direction of travel, and a movement along a Bezier path in
// a loop or to a position a parameter gives. Every frame it replaces the item's rotation (or,
// with "instance_rot", the base rotation of the item's instances) and, with a curve, moves it.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/meshes/data/s3d_path_curve.h"

namespace MovenaGL {

class S3DCyclicMatrixController : public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DCyclicMatrixController)

 public:
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;
  using ItemSerializer = S3DSceneComposer::ItemSerializer;
  enum AxisType : int32_t { axisX, axisY, axisZ, axisVector };
  enum DynamicRotation : int32_t { dynamicNone, dynamicByCamera, dynamicAlongTangent };
  enum Index : int64_t {
    indexRotAxisType,
    indexDynamicRotation,
    indexRotAxisVec,
    indexBaseRotate,
    indexInstanceRot,
    indexRotAngle0,
    indexRotSpeed,
    indexBasePosition,
    indexMoveCurve,
    indexMoveLoopTurn,
    indexMoveManual,
    indexMovePos,
    indexMoveDuration,
    indexPathCurve,
  };

  S3DCyclicMatrixController();
  ~S3DCyclicMatrixController() override;

  Matrix3 GetMatrixValue(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  void PrepareFrame(S3DScene *scene, ItemSerializer *item, double elapsedMs) override;
  void ProgressFrame(ItemSerializer *item, int32_t mode, double position) override;

  double GetRotationPhase() const { return rotPhase_; }
  double GetMoveTime() const { return moveTime_; }
  const double *GetTangent() const { return tangent_; }
  S3DPathCurve &GetCurve() { return pathCurve_; }

 private:
  // Writes the transformation of the current phase and time into the item.
  void ApplyTransformation(S3DScene *scene, S3DSceneComposer::CommonSerializer &target);

  bool instanceRot_ = false;
  double basePosition_[3] = {0, 0, 0};
  double baseRotate_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int32_t rotAxisType_ = axisY;
  int32_t dynamicRotation_ = dynamicNone;
  double rotAxisVec_[3] = {0, 0, 1};
  double rotAngle0_ = 0.0;
  double rotSpeed_ = 0.0;
  double rotPhase_ = 0.0;
  bool moveCurve_ = false;
  bool moveLoopTurn_ = true;
  bool moveManual_ = false;
  double movePos_ = 0.0;
  double moveDuration_ = 10.0;
  double moveTime_ = 0.0;
  S3DPathCurve pathCurve_;
  double tangent_[3] = {0, 0, 1};
};

}  // namespace MovenaGL
