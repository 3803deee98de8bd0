// A controller that stands for one instance of its item: position, rotation, zoom, transparency
// and two colours, key-framed like any controller parameter, turned into one instance record.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"

namespace MovenaGL {

class S3DInstanceEntryController : public S3DSceneComposer::Controller, public S3DInstancingEntryInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DInstanceEntryController)

 public:
  enum Index : int64_t {
    indexPosition = 0,
    indexRotation,
    indexZoom,
    indexTransparency,
    indexColorMul,
    indexColorAdd,
  };

  S3DInstanceEntryController();

  S3DSceneComposer::Matrix3 GetMatrixValue(int64_t index) override;
  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  void SetMatrixValue(int64_t index, const S3DSceneComposer::Matrix3 &value) override;
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;

  uint64_t GetInstanceEntries(const S3DInstanceMatrix **matrices, const Color3D **colours) override;

 private:
  void RebuildMatrix();

  float position_[3] = {0, 0, 0};
  float rotation_[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  float zoom_[3] = {1, 1, 1};
  S3DInstanceMatrix matrix_ = S3DInstanceIdentity();
  Color3D colour_ = kInstanceDefaultColour;
};

}  // namespace MovenaGL
