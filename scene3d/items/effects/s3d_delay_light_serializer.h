// A deferred point or spot light: a full-screen pass over the frame's normal, diffusion and
// specular targets, skipped beyond a cutoff distance from the camera and faded near it. It
// also reports itself to the scene's exposure like an ordinary light.
#pragma once

#include <cstdint>

#include "common/movenagl/render/context/s3d_render_context_types.h"
#include "scene3d/items/effects/s3d_common_effector_item_serializer.h"

namespace MovenaGL {

class S3DDelayLightSerializer : public S3DCommonEffectorItemSerializer, public S3DScene::Effector {
  BSL_DECLARE_RUNTIME_CLASS(S3DDelayLightSerializer)

 public:
  enum Index : int64_t {
    indexLightType = 21,
    indexWriteEmission = 22,
    indexCutoffDistance = 23,
    indexFadeoutDistance = 24,
    indexDiffusion = 25,
    indexSpecular = 26,
    indexAirScattering = 27,
    indexAirUnitLength = 28,
    indexLightColor = 29,
    indexBrightness = 30,
    indexDirection = 31,
    indexAttenuation = 32,
    indexAngle = 33,
    indexGradation = 34,
  };
  // Normal, diffusion and specular.
  static constexpr uint32_t kRequiredTargets = 44;

  static const ParameterDescriptorTable kDelayLightTable;

  S3DDelayLightSerializer();

  bool IsParameterActive(int64_t index) override;
  double GetRealValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  int32_t GetIntegerValue(int64_t index) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  bool GetBooleanValue(int64_t index) override;
  void SetBooleanValue(int64_t index, bool value) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  Vector3 GetVectorValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  // The light's share of the frame's exposure.
  void PrepareInScene(S3DScene *scene) override;
  // In the registration phase: the distance test, then the registration.
  void OnRenderPhase(S3DScene *scene, int32_t phase) override;

  uint32_t GetLayerMask() override { return kRequiredTargets; }
  int32_t Apply(S3DScene *scene, S3DRenderContextInterface *context, MGLImageObject *const *images, uint32_t count,
                MGLImageObject *depth) override;

  // 0x00RRGGBB from components rounded (from single precision) and held to 0..255.
  static uint32_t PackColor(const Vector3 &colour);

  const Light &GetLightRecord() const { return light_; }
  double GetFadeFactor() const { return fade_; }

 private:
  void UpdateCone(bool angleChanged);

  double diffusion_ = 1.0;
  double specular_ = 1.0;
  double airScattering_ = 0.1;
  double airUnitLength_ = 10.0;
  Light light_{};
  double angle_ = 30.0;
  double gradation_ = 30.0;
  bool writeEmission_ = false;
  double cutoff_ = 10000.0;
  double fadeout_ = 100.0;
  double fade_ = 1.0;
};

}  // namespace MovenaGL
