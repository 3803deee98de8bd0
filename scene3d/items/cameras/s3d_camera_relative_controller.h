// Keeps its item near the scene's camera on chosen axes: the item's global coordinate becomes a
// base plus the camera's, or plus the camera's snapped down to a whole multiple of a unit.
#pragma once

#include <cstdint>

#include "scene3d/composer/controller/s3d_controller.h"

namespace MovenaGL {

class S3DCameraRelativeController : public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DCameraRelativeController)

 public:
  enum Index : int64_t { indexPosition, indexMoveUnit, indexRelativeX, indexRelativeY, indexRelativeZ };

  S3DCameraRelativeController();

  S3DSceneComposer::Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const S3DSceneComposer::Vector3 &value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void PrepareFrame(S3DScene *scene, S3DSceneComposer::ItemSerializer *item, double elapsedMs) override;

 private:
  double base_[3] = {0, 0, 0};
  double unit_[3] = {1, 1, 1};
  bool follow_[3] = {true, false, true};
};

}  // namespace MovenaGL
