/*
 * Maps the glow item's parameters onto fields inherited from the scene's glow effector, so what a
 * setter stores is what the effector holds. Numbers are kept as floats, and the source as an index
 * into a two-name list that the string getter, the string setter and the choice list share.
 * Requests for other strings go to the effector item base.
 */
#include "scene3d/items/effects/s3d_glow_effect_serializer.h"

#include <cwchar>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The class has more than one base; the cast names the one through which the BSLObject pointer is
// formed.
BSLObject *CreateGlow() { return static_cast<S3DScene::Item *>(new S3DGlowEffectSerializer); }

const C::ParameterDescriptor kGlowEntries[] = {
    {L"glow_source", C::typeSelector, 0x100d, L"ソース", L"グロー効果に使用する入力チャネル", 0, 0},
    {L"glow_gauss", C::typeScalar, 0x1040, L"ガウス", L"ぼかし係数", 0, 20},
    {L"gauss_sampling_scale", C::typeScalar, 0x1040, L"サンプリングスケール", L"ぼかし処理でのサンプリングスケール", 1,
     4},
    {L"glow_brightness", C::typeScalar, 0x1040, L"輝度", nullptr, 0, 2},
    {L"effect_alpha", C::typeScalar, 0x1040, L"描画適用度", nullptr, 0, 1},
};

// The position in this array is the value kept in source_, so the order matters: composed is 0 and
// emission is 1.
const wchar_t *const kSources[2] = {L"composed", L"emission"};

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DGlowEffectSerializer, "MovenaGL::S3DGlowEffectSerializer", CreateGlow,
                              S3DCommonEffectorItemSerializer, S3DScene::EmissiveGlowEffector)

const S3DSceneComposer::ParameterDescriptorTable S3DGlowEffectSerializer::kGlowTable{
    &S3DCommonEffectorItemSerializer::kEffectorTable, sizeof(kGlowEntries) / sizeof(kGlowEntries[0]), kGlowEntries};

// The fields set here belong to the effector base, so they are assigned in the body and not in the
// initialiser list. With source_ at 1 a new item starts on emission.
S3DGlowEffectSerializer::S3DGlowEffectSerializer()
    : S3DCommonEffectorItemSerializer(L"glow_effector", &kGlowTable, this, placeBelow) {
  layerOrder_ = 20;
  source_ = 1;
  blurRadius_ = 12.0f;
  samplingScale_ = 2.0f;
  brightness_ = 1.0f;
  effectAlpha_ = 1.0f;
  additive_ = true;
}

// Of the inherited real parameters only the transparency is passed on; the others read as 0.
double S3DGlowEffectSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexTransparency:
      return S3DCommonEffectorItemSerializer::GetRealValue(index);
    case indexGlowGauss:
      return blurRadius_;
    case indexSamplingScale:
      return samplingScale_;
    case indexGlowBrightness:
      return brightness_;
    case indexEffectAlpha:
      return effectAlpha_;
    default:
      return 0;
  }
}

// Values are narrowed to float, so 0.1 reads back as about 0.1000000015.
void S3DGlowEffectSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexTransparency:
      return S3DCommonEffectorItemSerializer::SetRealValue(index, value);
    case indexGlowGauss:
      blurRadius_ = static_cast<float>(value);
      return;
    case indexSamplingScale:
      samplingScale_ = static_cast<float>(value);
      return;
    case indexGlowBrightness:
      brightness_ = static_cast<float>(value);
      return;
    case indexEffectAlpha:
      effectAlpha_ = static_cast<float>(value);
      return;
    default:
      return;
  }
}

const wchar_t *S3DGlowEffectSerializer::GetStringValue(int64_t index) {
  if (index != indexGlowSource) return S3DCommonEffectorItemSerializer::GetStringValue(index);
  // An index outside the list gives null instead of a read past the array.
  return source_ == 0 || source_ == 1 ? kSources[source_] : nullptr;
}

void S3DGlowEffectSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexGlowSource) return S3DCommonEffectorItemSerializer::SetStringValue(index, text);
  // Null or an unknown name leaves the source as it was; the match below is exact and
  // case-sensitive.
  if (text == nullptr) return;
  for (int32_t i = 0; i < 2; ++i)
    if (std::wcscmp(kSources[i], text) == 0) source_ = i;
}

bool S3DGlowEffectSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexGlowSource) return S3DCommonEffectorItemSerializer::ListValueChoices(index, choices);
  for (const wchar_t *name : kSources) choices.AddCopy(SSystem::SString(name));
  return true;
}

const wchar_t *S3DGlowEffectSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 0) return L"基本設定";
  return category == 1 ? L"グロー設定" : nullptr;
}

}  // namespace MovenaGL
