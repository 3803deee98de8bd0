// One instance that an instancing item draws for this controller: a base placement and colour,
// spun endlessly about an axis and carried round a Bezier path in a loop (restarting, or
// running back and forth). The matrix is rebuilt every frame and handed out by address.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/items/meshes/data/s3d_path_curve.h"

namespace MovenaGL {

// Joins two roles in one object: as a controller it takes its settings through the indexed
// accessors and is driven by PrepareFrame and ProgressFrame, and as an entry provider it lends a
// matrix and a colour to an instancing item through GetInstanceEntries. The settings, the running
// phase and time, and the finished entry all live in members, so what gets drawn is whatever the
// last rebuild left there.
class S3DCyclicInstanceController : public S3DSceneComposer::Controller, public S3DInstancingEntryInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DCyclicInstanceController)

 public:
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;
  using ItemSerializer = S3DSceneComposer::ItemSerializer;
  enum AxisType : int32_t { axisX, axisY, axisZ, axisVector };
  // The values count up from zero in this order, so indexPathCurve is 13. An entry inserted in the
  // middle shifts those after it, and everything that relies on the numbers must move with it.
  enum Index : int64_t {
    indexPosition,
    indexRotation,
    indexZoom,
    indexTransparency,
    indexColorMul,
    indexColorAdd,
    indexRotAxisType,
    indexRotAxisVec,
    indexRotAngle0,
    indexRotSpeed,
    indexMoveLoopTurn,
    indexMoveInit,
    indexMoveDuration,
    indexPathCurve,
  };

  S3DCyclicInstanceController();
  ~S3DCyclicInstanceController() override;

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

  // The out parameters receive pointers to const data: ownership stays here, and the pointers must
  // not be used once this object is gone.
  uint64_t GetInstanceEntries(const S3DInstanceMatrix **matrices, const Color3D **colours) override;

  const S3DInstanceMatrix &GetEntryMatrix() const { return entryMatrix_; }
  const Color3D &GetEntryColour() const { return entryColour_; }
  double GetRotationPhase() const { return rotPhase_; }
  double GetMoveTime() const { return moveTime_; }
  S3DPathCurve &GetCurve() { return pathCurve_; }

 private:
  void RebuildEntryMatrix();

  float position_[3] = {0, 0, 0};
  float rotation_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float zoom_[3] = {1, 1, 1};
  S3DInstanceMatrix entryMatrix_;
  Color3D entryColour_{0xFFFFFFFFu, 0};  // multiplier (alpha from the transparency), addend
  // Starts at axisX, whereas S3DCyclicMatrixController starts at axisY; the two sets of defaults
  // are separate.
  int32_t rotAxisType_ = axisX;
  float rotAxisVec_[3] = {0, 0, 1};
  double rotAngle0_ = 0.0;
  double rotSpeed_ = 0.0;
  // Running state rather than a setting: no Index value names it, unlike rotAngle0_ and rotSpeed_.
  double rotPhase_ = 0.0;
  bool moveLoopTurn_ = true;
  double moveInit_ = 0.0;
  double moveDuration_ = 10.0;
  double moveTime_ = 0.0;
  S3DPathCurve pathCurve_;
};

}  // namespace MovenaGL
