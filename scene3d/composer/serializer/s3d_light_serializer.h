// The light item of a composition: type, colour, brightness, spot cone and the shadow-map
// settings, with the shadow-map images it prepares when the scene asks for render resources.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/scene/graph/s3d_scene_light.h"

namespace MovenaGL {

class S3DSceneComposer::LightSerializer : public S3DScene::Light, public S3DSceneComposer::ItemCommonSerializer {
  BSL_DECLARE_RUNTIME_CLASS(LightSerializer)

 public:
  enum LightType : int32_t { typeAmbient, typeAmbientMul, typeVectorLight, typePoint, typeSpot, typeFog };
  static constexpr int32_t kLightTypeCount = 6;
  // The light's own parameters, after the item table's.
  enum LightIndex : int64_t {
    indexLightType = 19,
    indexLightColor,
    indexLightBrightness,
    indexLightDirection,
    indexLightAttenuation,
    indexLightAngle,
    indexLightGradation,
    indexLightShadowMap,
  };
  static constexpr uint32_t kShadowBit = 0x80000000u;
  // Shadow maps larger than this on a side are not made.
  static constexpr int32_t kMaxShadowMapSide = 4096;

  static const ParameterDescriptorTable kLightTable;

  LightSerializer();
  ~LightSerializer() override;

  void UpdateInScene(S3DScene *scene, double elapsed) override;

  bool IsParameterActive(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  // A type outside the six is refused.
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  // The controllers' prepare hooks, then the shadow-map images while shadow mapping is on.
  void OnCollectRenderResources(S3DRenderDevice *device, uint64_t flags) override;

  int32_t GetLightType() const { return lightType_; }
  uint32_t GetLightColor() const { return lightColor_; }
  // The whole word, its top byte carried along (the colour parameter keeps 0xRRGGBB only);
  // the renderer's colour follows it.
  void SetLightColorWord(uint32_t color);

  uint32_t GetItemFlags() override { return S3DScene::Item::GetItemFlags(); }
  void SetItemFlags(uint32_t flags) override { S3DScene::Item::SetItemFlags(flags); }
  using ItemCommonSerializer::GetGlobalTransformation;
  using S3DScene::Item::GetGlobalTransformation;
  using ItemCommonSerializer::GetViewTransformation;
  using S3DScene::Item::GetViewTransformation;
  using ItemCommonSerializer::GetGlobalColorEffect;
  using S3DScene::Item::GetGlobalColorEffect;
  using ItemCommonSerializer::OnRenderPhase;

  const wchar_t *GetScriptClassName() const override { return L"RuxalTez4.SceneLight"; }

 private:
  void WriteKindCode();
  void UpdateEffectiveColor();
  void UpdateSpotCosines(bool both);
  // The float setting of a real parameter index, or null.
  float *RealSetting(int64_t index);

  int32_t lightType_ = typeVectorLight;
  uint32_t lightColor_ = 0xFFFFFF;
  bool shadowMapping_ = false;
  double spotAngle_ = 30;
  double spotGradation_ = 30;
};

}  // namespace MovenaGL
