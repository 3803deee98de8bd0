// The depth-of-field item: the item's position is the point in focus. Each frame it measures
// that point's distance from the camera along the view and hands it to the scene's depth of
// field, which blends a blurred frame over the sharp one by depth.
#pragma once

#include <cstdint>

#include "scene3d/items/effects/s3d_common_effector_item_serializer.h"
#include "scene3d/scene/effectors/s3d_depth_of_field_effector.h"

namespace MovenaGL {

class S3DDepthOfFieldEffectSerializer : public S3DCommonEffectorItemSerializer,
                                        public S3DScene::DepthOfFieldEffector {
  BSL_DECLARE_RUNTIME_CLASS(S3DDepthOfFieldEffectSerializer)

 public:
  enum Index : int64_t { indexBlurGauss = 21, indexNearDepth = 22, indexFarDepth = 23 };

  static const ParameterDescriptorTable kDepthOfFieldTable;

  S3DDepthOfFieldEffectSerializer();

  bool IsParameterActive(int64_t index) override;
  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  // In the registration phase, the focus distance from the camera drawn with first.
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;
};

}  // namespace MovenaGL
