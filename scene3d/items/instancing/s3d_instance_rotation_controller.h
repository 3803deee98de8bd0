// A controller that turns every instance of its instancing item together: a growing angle about
// a chosen axis, after a fixed base rotation, written into the record's base rotation.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"

namespace MovenaGL {

class S3DInstanceRotationController : public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DInstanceRotationController)

 public:
  using ItemSerializer = S3DSceneComposer::ItemSerializer;
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;

  enum Index : int64_t {
    indexRotation = 0,
    indexAxisType,
    indexAxisVector,
    indexAngle,
    indexSpeed,
    indexSpeedAmplitude,
    indexSpeedCycle,
  };
  enum AxisType : int32_t { axisX = 0, axisY, axisZ, axisVector };

  S3DInstanceRotationController();

  Matrix3 GetMatrixValue(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  void PrepareFrame(S3DScene *scene, ItemSerializer *item, double elapsedMs) override;
  void ProgressFrame(ItemSerializer *item, int32_t mode, double position) override;

  // The turn of the present angle (row-major), before the base rotation.
  void MakeTurnMatrix(double matrix[9], double degrees) const;
  double GetAccumulatedAngle() const { return accumulated_; }

 private:
  void ApplyRotation(ItemSerializer *item);

  double base_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int32_t axisType_ = axisY;
  double axis_[3] = {0, 0, 1};
  double angle_ = 0;
  double accumulated_ = 0;
  double elapsed_ = 0;
  double speed_ = 0;
  double amplitude_ = 0;
  double cycle_ = 1.0;
};

}  // namespace MovenaGL
