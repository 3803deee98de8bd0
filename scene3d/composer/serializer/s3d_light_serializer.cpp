/*
 * Implements a composition's light as a set of numbered parameters, read and written through typed
 * getters and setters that split by index between this class and ItemCommonSerializer. Edited
 * values such as the type, the colour and the spot angles stay in members of their own, while
 * entry_ holds what is derived from them: a kind code, an effective colour and cone cosines. A
 * setter that changes such a member also runs the matching helper, so that entry_ follows.
 * OnCollectRenderResources later takes the shadow bit from entry_ and the sizes from
 * shadowParameter_ to create the shadow-map images.
 */
#include "scene3d/composer/serializer/s3d_light_serializer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The new object is converted to MGLObject first and from there to BSLObject, which fixes the path
// taken through a class with two bases.
BSLObject *CreateLightSerializer() { return static_cast<MGLObject *>(new C::LightSerializer); }

constexpr uint32_t kC1 = C::attrCategory1;
// Shadow rows are all constant as well as category 2; the light rows add attrConstant one by one,
// on the type and the attenuation.
constexpr uint32_t kS = C::attrConstant | C::attrCategory2;

// A row's position is its parameter index minus 19, so the rows must stay in the order of the
// index enum below: light_type is row 0 and index 19, light_shadowmap is row 7 and index 26. A row
// added or moved here needs the same change there. The trailing numbers, such as 0 and 180 for
// light_angle, are not enforced by SetRealValue, which stores what it is given.
const C::ParameterDescriptor kLightEntries[] = {
    {L"light_type", C::typeSelector,
     C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration | C::attrDynamicValidation | kC1, L"光源タイプ",
     nullptr, 0, 0},
    {L"light_color", C::typeColor, kC1, L"光源色", nullptr, 0, 0},
    {L"light_brightness", C::typeScalar, C::attrUIScalarSlider | kC1, L"光源輝度", nullptr, 0, 1},
    {L"light_direction", C::typeDirection, kC1, L"光源向き", nullptr, 0, 0},
    {L"light_attenuation", C::typeScalar, C::attrConstant | kC1, L"距離減衰次元", nullptr, 0, 0},
    {L"light_angle", C::typeScalar, C::attrUIScalarSlider | kC1, L"スポット範囲角", L"スポットライトの範囲角[deg]", 0, 180},
    {L"light_gradation", C::typeScalar, kC1, L"スポットぼかし角", L"スポットライトのぼかし幅[deg]", 0, 180},
    {L"light_shadowmap", C::typeBoolean, kS, L"シャドウマッピング有効", nullptr, 0, 0},
    {L"shadowmap_width", C::typeInteger, kS, L"フレーム幅", nullptr, 0, 0},
    {L"shadowmap_height", C::typeInteger, kS, L"フレーム高", nullptr, 0, 0},
    {L"shadowmap_pixel_density", C::typeScalar, kS, L"ピクセル密度",
     L"投影空間距離／ピクセル（シャドウマップ１ピクセルのサイズ）", 0, 0},
    {L"shadowmap_distance", C::typeScalar, kS, L"投影距離", nullptr, 0, 0},
    {L"shadowmap_adj_by_camera", C::typeBoolean, kS, L"適応投影有効", L"カメラ注視点距離に応じて投影距離を変化させる", 0, 0},
    {L"shadowmap_camera_std_distance", C::typeScalar, kS, L"適応投影基準距離",
     L"適応投影時の基準となるカメラ注視点距離（この距離の場合、投影距離、最小ｚ、最大ｚが1.0倍となる）", 0, 0},
    {L"shadowmap_pers_near", C::typeScalar, kS, L"投影最小ｚ", nullptr, 0, 0},
    {L"shadowmap_pers_far", C::typeScalar, kS, L"投影最大ｚ", nullptr, 0, 0},
    {L"shadowmap_error_precision", C::typeScalar, kS, L"誤差精度", nullptr, 0, 0},
    {L"shadowmap_error_sub_precision", C::typeScalar, kS, L"誤差精度２", nullptr, 0, 0},
    {L"shadowmap_filter_gauss", C::typeScalar, kS, L"ガウス", L"深度を処理するガウス係数", 0, 0},
    {L"shadowmap_cascade_count", C::typeInteger, kS, L"カスケード最大数",
     L"追加的に行うシャドウマッピングの数（実際に使用されるシャドウマッピングの数はこの数＋１となる）", 0, 0},
    {L"shadowmap_cascade_ratio", C::typeScalar, kS, L"カスケード比",
     L"カスケードシャドウマッピングの2段目以降のピクセル密度に対する比率", 0, 0},
    {L"shadowmap_cascade_length", C::typeScalar, kS, L"カスケード距離比",
     L"カスケードシャドウマッピングの2段目以降の注視点距離の1段目との比", 0, 0},
    {L"shadowmap_cascade_length_offset", C::typeScalar, kS, L"カスケード距離オフセット",
     L"カスケードシャドウマッピングの2段目以降の注視点距離オフセット（カメラ注視点までとの距離によらない）", 0, 0},
    {L"shadowmap_cascade_depth", C::typeScalar, kS, L"カスケード投影深度比",
     L"カスケードシャドウマッピングの2段目以降の投影深度の比率", 0, 0},
    {L"shadowmap_cascade_distance", C::typeScalar, kS, L"カスケード投影距離オフセット",
     L"カスケードシャドウマッピングの2段目以降の投影距離のオフセット", 0, 0},
};

// Indexed by LightType, like kKindCodes, so both arrays must keep the enum's order. These texts
// are also what SetStringValue matches exactly, case included.
const wchar_t *const kTypeNames[C::LightSerializer::kLightTypeCount] = {L"ambient", L"ambient_mul", L"vector",
                                                                         L"point",   L"spot",        L"fog"};
// The codes do not follow the order of the types: ambient_mul is type 1 but code 9, and fog is
// type 5 but code 8. A type must therefore go through this array before it reaches entry_.
constexpr uint32_t kKindCodes[C::LightSerializer::kLightTypeCount] = {1, 9, 2, 4, 6, 8};

enum : int64_t {
  iType = 19,
  iColor,
  iBrightness,
  iDirection,
  iAttenuation,
  iAngle,
  iGradation,
  iShadowMap,
  iWidth,
  iHeight,
  iPixelDensity,
  iDistance,
  iAdjustByCamera,
  iCameraStdDistance,
  iPersNear,
  iPersFar,
  iErrorPrecision,
  iErrorSubPrecision,
  iFilterGauss,
  iCascadeCount,
  iCascadeRatio,
  iCascadeLength,
  iCascadeLengthOffset,
  iCascadeDepth,
  iCascadeDistance,
};

// Pins only two points, 19 and 26. An enumerator slipped in between them stops the build, but the
// indices after iShadowMap and the order of the table rows have to be kept in step by hand.
static_assert(int64_t{iType} == int64_t{C::LightSerializer::indexLightType} &&
                  int64_t{iShadowMap} == int64_t{C::LightSerializer::indexLightShadowMap},
              "the public indices name the table's entries");

double Radians(double degrees) { return degrees * 3.14159265358979323846 / 180.0; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSceneComposer::LightSerializer, "MovenaGL::S3DSceneComposer::LightSerializer",
                              CreateLightSerializer, S3DScene::Light, S3DSceneComposer::ItemCommonSerializer)

const S3DSceneComposer::ParameterDescriptorTable S3DSceneComposer::LightSerializer::kLightTable{
    &ItemCommonSerializer::kItemTable, sizeof(kLightEntries) / sizeof(kLightEntries[0]), kLightEntries};

S3DSceneComposer::LightSerializer::LightSerializer() : ItemCommonSerializer(L"light", &kLightTable, this) {
  SetEventListener(this);
  // Bit 0 stays set for the life of the light; SetBooleanValue writes it again whenever it
  // replaces the flags.
  shadowParameter_.flags |= 1;
}

S3DSceneComposer::LightSerializer::~LightSerializer() { SetEventListener(nullptr); }

void S3DSceneComposer::LightSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  PrepareFrameControllers(scene, elapsed);
}

// Rebuilds the whole word from the type and the shadow switch, so either can change without losing
// the other. A spot light with shadows gives 6 | 0x80000000 = 0x80000006. lightType_ must be
// within 0 to 5, which both type setters ensure.
void S3DSceneComposer::LightSerializer::WriteKindCode() {
  entry_.typeLight = kKindCodes[lightType_] | (shadowMapping_ ? kShadowBit : 0u);
}

// Only the plain ambient type has its brightness multiplied into the colour; other types pass the
// colour on unchanged and leave the brightness in fpBrightness. lightColor_ is never scaled
// itself, so repeated brightness changes do not add up rounding losses.
void S3DSceneComposer::LightSerializer::UpdateEffectiveColor() {
  if (lightType_ != typeAmbient) {
    entry_.rgbColor = lightColor_;
    return;
  }
  const float b = entry_.fpBrightness;
  // Brightness becomes a fixed-point factor from 0 to 256. The negated test also sends NaN to 0,
  // which keeps it away from the integer conversion, and values of 1 or more stop at 256, so a
  // channel cannot overflow into its neighbour.
  const uint32_t factor = !(b > 0) ? 0u : (b >= 1 ? 256u : static_cast<uint32_t>(b * 256));
  uint32_t color = 0;
  // Scales the four bytes separately, the top one included. At brightness 0.5 the factor is 128,
  // and 0xFF becomes 255 * 128 / 256 = 127, so 0xFFFFFF turns into 0x7F7F7F.
  for (int shift = 0; shift <= 24; shift += 8) color |= (((lightColor_ >> shift) & 0xFF) * factor / 256) << shift;
  entry_.rgbColor = color;
}

// Turns the cone angles, kept in degrees, into an outer cosine and the width of the soft edge
// measured in cosines. With an angle of 60 and a gradation of 30, the outer cosine is 0.5, the
// inner one is cos 30 = 0.866, and fpGradation gets 0.366. With both false only the edge width is
// written, since the outer cosine does not depend on the gradation.
void S3DSceneComposer::LightSerializer::UpdateSpotCosines(bool both) {
  const double outer = std::cos(Radians(spotAngle_));
  // A gradation wider than the cone would make the inner angle negative, and its cosine would fall
  // again as the angle moved away from 0. Stopping at 0 lets the soft edge reach the axis at most.
  const double inner = std::max(spotAngle_ - spotGradation_, 0.0);
  if (both) entry_.fpAngle = static_cast<float>(outer);
  entry_.fpGradation = static_cast<float>(std::cos(Radians(inner)) - outer);
}

void S3DSceneComposer::LightSerializer::SetLightColorWord(uint32_t color) {
  lightColor_ = color;
  UpdateEffectiveColor();
}

// One mapping serves both GetRealValue and SetRealValue, so a new float setting needs just one
// case here. The pointer leads into shadowParameter_ and is valid as long as the light itself.
float *S3DSceneComposer::LightSerializer::RealSetting(int64_t index) {
  S3DShadowMapParameter &p = shadowParameter_;
  switch (index) {
    case iPixelDensity: return &p.pixelDensity;
    case iDistance: return &p.distance;
    case iCameraStdDistance: return &p.cameraStdDistance;
    case iPersNear: return &p.persNear;
    case iPersFar: return &p.persFar;
    case iErrorPrecision: return &p.errorPrecision;
    case iErrorSubPrecision: return &p.errorSubPrecision;
    case iFilterGauss: return &p.filterGauss;
    case iCascadeRatio: return &p.cascadeRatio;
    case iCascadeLength: return &p.cascadeLength;
    case iCascadeLengthOffset: return &p.cascadeLengthOffset;
    case iCascadeDepth: return &p.cascadeDepth;
    case iCascadeDistance: return &p.cascadeDistance;
    default: return nullptr;
  }
}

// The answer depends on the current type, so it can change whenever the type does. It does not
// guard the values: this class's own setters store a setting even while it is inactive, and it is
// still there when the type changes back.
bool S3DSceneComposer::LightSerializer::IsParameterActive(int64_t index) {
  const int32_t t = lightType_;
  const bool vector = t == typeVectorLight, point = t == typePoint, spot = t == typeSpot;
  if ((index >= 1 && index <= 5) || (index >= 7 && index <= 11) || index == indexItemClass) return false;
  if (index == iBrightness) return t != typeAmbientMul;
  if (index == iDirection) return vector || spot || t == typeFog;
  if (index == iAttenuation) return point || spot;
  if (index == iAngle || index == iGradation) return spot;
  if ((index >= iShadowMap && index <= iHeight) || (index >= iPersNear && index <= iCascadeCount)) {
    return vector || point || spot;
  }
  // The projection size, its camera adaptation and the cascade shape apply to vector lights alone,
  // whereas the map size, depth range, error and filter settings above also serve point and spot
  // lights.
  if ((index >= iPixelDensity && index <= iCameraStdDistance) || (index >= iCascadeRatio && index <= iCascadeDistance)) {
    return vector;
  }
  return true;
}

S3DSceneComposer::Vector3 S3DSceneComposer::LightSerializer::GetVectorValue(int64_t index) {
  if (index == iColor) {
    // Channels come out as red, green, blue on a scale of 0 to 255, so 0xFF8000 reads as 255, 128,
    // 0. The top byte is left out.
    return Vector3{{double((lightColor_ >> 16) & 0xFF), double((lightColor_ >> 8) & 0xFF), double(lightColor_ & 0xFF)}};
  }
  if (index == iDirection) return Vector3{{entry_.vecDirection[0], entry_.vecDirection[1], entry_.vecDirection[2]}};
  if (index == indexPosition || index == indexZoom || index == indexColorMul || index == indexColorAdd) {
    return ItemCommonSerializer::GetVectorValue(index);
  }
  return Vector3{};
}

void S3DSceneComposer::LightSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == iColor) {
    lightColor_ = PackColor(value);
    UpdateEffectiveColor();
  } else if (index == iDirection) {
    for (int i = 0; i < 3; ++i) entry_.vecDirection[i] = static_cast<float>(value.v[i]);
  } else {
    ItemCommonSerializer::SetVectorValue(index, value);
  }
}

double S3DSceneComposer::LightSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexTransparency: return ItemCommonSerializer::GetRealValue(index);
    case iBrightness: return entry_.fpBrightness;
    case iAttenuation: return entry_.fpAttenuationPower;
    case iAngle: return spotAngle_;
    case iGradation: return spotGradation_;
    default: break;
  }
  // An index that is no real parameter of the light reads as 0, and SetRealValue ignores it in the
  // same way.
  const float *setting = RealSetting(index);
  return setting != nullptr ? *setting : 0;
}

void S3DSceneComposer::LightSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexTransparency: ItemCommonSerializer::SetRealValue(index, value); return;
    case iBrightness:
      entry_.fpBrightness = static_cast<float>(value);
      // The ambient colour has the brightness baked in and must be computed again; for other types
      // it does not depend on the brightness.
      if (lightType_ == typeAmbient) UpdateEffectiveColor();
      return;
    case iAttenuation: entry_.fpAttenuationPower = static_cast<float>(value); return;
    case iAngle:
      spotAngle_ = value;
      UpdateSpotCosines(true);
      return;
    case iGradation:
      spotGradation_ = value;
      UpdateSpotCosines(false);
      return;
    default: break;
  }
  if (float *setting = RealSetting(index)) *setting = static_cast<float>(value);
}

int32_t S3DSceneComposer::LightSerializer::GetIntegerValue(int64_t index) {
  switch (index) {
    case indexRenderPriority: return ItemCommonSerializer::GetIntegerValue(index);
    case iType: return lightType_;
    case iWidth: return shadowParameter_.width;
    case iHeight: return shadowParameter_.height;
    case iCascadeCount: return shadowParameter_.cascadeCount;
    default: return 0;
  }
}

void S3DSceneComposer::LightSerializer::SetIntegerValue(int64_t index, int32_t value) {
  switch (index) {
    case indexRenderPriority: ItemCommonSerializer::SetIntegerValue(index, value); break;
    case iType:
      // The kind table has six entries.
      if (value < 0 || value >= kLightTypeCount) return;
      lightType_ = value;
      WriteKindCode();
      break;
    case iWidth: shadowParameter_.width = value; break;
    case iHeight: shadowParameter_.height = value; break;
    case iCascadeCount: shadowParameter_.cascadeCount = value; break;
    default: break;
  }
}

bool S3DSceneComposer::LightSerializer::GetBooleanValue(int64_t index) {
  if (index == iShadowMap) return shadowMapping_;
  if (index == iAdjustByCamera) return (shadowParameter_.flags & 0x2) != 0;
  return ItemCommonSerializer::GetBooleanValue(index);
}

void S3DSceneComposer::LightSerializer::SetBooleanValue(int64_t index, bool value) {
  if (index == iShadowMap) {
    shadowMapping_ = value;
    WriteKindCode();
  } else if (index == iAdjustByCamera) {
    // Replaces the whole flag word: 3 is bit 0 plus the adaptive-projection bit that
    // GetBooleanValue tests, 1 is bit 0 alone.
    shadowParameter_.flags = value ? 3u : 1u;
  } else {
    ItemCommonSerializer::SetBooleanValue(index, value);
  }
}

const wchar_t *S3DSceneComposer::LightSerializer::GetStringValue(int64_t index) {
  if (index == indexItemClass) return ItemCommonSerializer::GetStringValue(index);
  // No range check is needed, because neither type setter lets a value outside the array through.
  if (index == iType) return kTypeNames[lightType_];
  return nullptr;
}

void S3DSceneComposer::LightSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != iType) {
    ItemCommonSerializer::SetStringValue(index, text);
    return;
  }
  // A null or unknown name matches nothing and leaves the type as it was. The names are distinct,
  // so running on after a match changes nothing.
  for (int32_t i = 0; text != nullptr && i < kLightTypeCount; ++i) {
    if (std::wcscmp(text, kTypeNames[i]) == 0) lightType_ = i;
  }
  WriteKindCode();
}

bool S3DSceneComposer::LightSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != iType) return ItemCommonSerializer::ListValueChoices(index, choices);
  for (const wchar_t *name : kTypeNames) choices.AddCopy(SSystem::SString(name));
  return true;
}

const wchar_t *S3DSceneComposer::LightSerializer::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"光源設定";
    case 2: return L"シャドウマッピング設定";
    default: return nullptr;
  }
}

// The base class runs first and unconditionally, so its work is done even when shadows are off or
// the map size is refused.
void S3DSceneComposer::LightSerializer::OnCollectRenderResources(S3DRenderDevice *device, uint64_t flags) {
  ItemCommonSerializer::OnCollectRenderResources(device, flags);
  if ((entry_.typeLight & kShadowBit) == 0) return;
  const int32_t cascades = shadowParameter_.cascadeCount;
  // One frame for the base map plus one per cascade, up to 8: a count of 3 gives 4 frames and 7
  // gives 8. Negative counts also land on 8, and the test comes before the cast so that they never
  // become huge unsigned values.
  const uint32_t frames = cascades < 0 || cascades >= 7 ? 8u : static_cast<uint32_t>(cascades) + 1;
  const int32_t width = shadowParameter_.width, height = shadowParameter_.height;
  // A side the scene cannot hold makes no maps, as a failed buffer does.
  if (width < 1 || width > kMaxShadowMapSide || height < 1 || height > kMaxShadowMapSide) return;
  MGLImageBufferInfo info{};
  info.depth = 32;
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  if (colorImage_.CreateBuffer(&info, 0x2140, frames, 0) != 0) return;
  // The format is set between the two calls so that it applies to the depth image only; the colour
  // image is created with the zero left by the initialiser. If either creation fails, neither
  // image is named or committed.
  info.format = 0x12005;
  if (depthImage_.CreateBuffer(&info, 0x2140, frames, 0) != 0) return;
  colorImage_.SetImageName(U"shadow map color");
  depthImage_.SetImageName(U"shadow map depth");
  // Without a device the images are still created and named, but not committed.
  if (device == nullptr) return;
  device->CommitImage(&colorImage_, 1);
  device->CommitImage(&depthImage_, 1);
}

}  // namespace MovenaGL
