// The glow item: the settings of the scene's emissive glow as parameters; the glow blurs the
// emission output (or the composed picture) and adds it back over the frame.
#pragma once

#include <cstdint>

#include "scene3d/items/effects/s3d_common_effector_item_serializer.h"
#include "scene3d/scene/effectors/s3d_emissive_glow_effector.h"

namespace MovenaGL {

class S3DGlowEffectSerializer : public S3DCommonEffectorItemSerializer, public S3DScene::EmissiveGlowEffector {
  BSL_DECLARE_RUNTIME_CLASS(S3DGlowEffectSerializer)

 public:
  enum Index : int64_t {
    indexGlowSource = 21,
    indexGlowGauss = 22,
    indexSamplingScale = 23,
    indexGlowBrightness = 24,
    indexEffectAlpha = 25,
  };

  static const ParameterDescriptorTable kGlowTable;

  S3DGlowEffectSerializer();

  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
};

}  // namespace MovenaGL
