/*
 * Adds a light to the scene and draws its effect as a shader pass over images already rendered.
 * Parameters fill light_ and a few values beside it. PrepareInScene hands light_ to the scene's
 * view lights, OnRenderPhase turns the camera distance into fade_ in the registration phase, and
 * Apply moves a copy of the light into view space and draws with that fade. Apply relies on the
 * fade_ last measured, so a change to the phase logic also changes what it draws.
 */
#include "scene3d/items/effects/s3d_delay_light_serializer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

BSLObject *CreateDelayLight() { return static_cast<S3DScene::Item *>(new S3DDelayLightSerializer); }

constexpr uint32_t kC1 = 0x1000;
constexpr double kRadians = 3.14159265358979323846 / 180;

const C::ParameterDescriptor kDelayLightEntries[] = {
    {L"light_type", C::typeSelector, 0x101d, L"光源タイプ", nullptr, 0, 0},
    {L"write_emission", C::typeBoolean, kC1 | C::attrConstant, L"発光出力", L"発光フレームバッファにも書き出す", 0, 0},
    {L"cutoff_distance", C::typeScalar, kC1 | C::attrConstant, L"影響消失距離",
     L"カメラからの距離がこれ以上の時に遅延シェーダーは省略されます", 0, 0},
    {L"fadeout_distance", C::typeScalar, kC1 | C::attrConstant, L"影響消失フェード",
     L"カメラからの距離が影響消失距離以内でも、影響消失距離からフェード距離の区間では遅延シェーダーの影響は補完フェード"
     L"します",
     0, 0},
    {L"light_diffusion", C::typeScalar, 0x1041, L"拡散反射", nullptr, 0, 1},
    {L"light_specular", C::typeScalar, 0x1041, L"鏡面反射", nullptr, 0, 1},
    {L"air_scattering", C::typeScalar, 0x1040, L"大気散乱効果", nullptr, 0, 1},
    {L"air_unit_length", C::typeScalar, kC1 | C::attrConstant, L"散乱単位距離", nullptr, 0, 0},
    {L"light_color", C::typeColor, kC1, L"光源色", nullptr, 0, 255},
    {L"light_brightness", C::typeScalar, 0x1040, L"光源輝度", nullptr, 0, 1},
    {L"light_direction", C::typeDirection, kC1, L"光源向き", nullptr, 0, 0},
    {L"light_attenuation", C::typeScalar, 0x1041, L"距離減衰次元", nullptr, 0, 2},
    {L"light_angle", C::typeScalar, 0x1040, L"スポット範囲角", nullptr, 0, 180},
    {L"light_gradation", C::typeScalar, 0x1040, L"スポットぼかし角", nullptr, 0, 180},
};

// Used for the direction parameter, which has no meaning for a point light.
bool IsSpotLike(uint32_t type) { return type == lightTypeVector || type == lightTypeSpot; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DDelayLightSerializer, "MovenaGL::S3DDelayLightSerializer", CreateDelayLight,
                              S3DCommonEffectorItemSerializer, S3DScene::Effector)

const S3DSceneComposer::ParameterDescriptorTable S3DDelayLightSerializer::kDelayLightTable{
    &S3DCommonEffectorItemSerializer::kEffectorTable, sizeof(kDelayLightEntries) / sizeof(kDelayLightEntries[0]),
    kDelayLightEntries};

S3DDelayLightSerializer::S3DDelayLightSerializer()
    : S3DCommonEffectorItemSerializer(L"delay_light", &kDelayLightTable, this, placeAbove) {
  layerOrder_ = 10;
  // OR-ed in, so that flags set by the base constructors stay.
  S3DScene::Item::SetItemFlags(S3DScene::Item::GetItemFlags() | sceneItemPrepare);
  light_.typeLight = lightTypePoint;
  light_.fpAttenuationPower = 1.0f;
  // The cone values stay 0 until an angle or gradation is set: the default angles are what the
  // editor shows, not what a new light draws with.
}

// Packs the first component highest and leaves the top byte 0: 255, 128, 64 becomes 0xFF8040.
// Rounding comes before the limits and, in the default rounding mode, takes halves to the even
// number, so 0.5 gives 0 and 1.5 gives 2.
uint32_t S3DDelayLightSerializer::PackColor(const Vector3 &colour) {
  uint32_t word = 0;
  for (int i = 0; i < 3; ++i) {
    const float rounded = std::nearbyint(static_cast<float>(colour.v[i]));
    // Not a number counts as black.
    const uint32_t byte = !(rounded >= 1) ? 0 : rounded > 255 ? 255 : static_cast<uint32_t>(rounded);
    word = (word << 8) | byte;
  }
  return word;
}

// Turns the angles in degrees into the cosines kept in light_. fpGradation is the cosine at the
// inner edge minus the one at the outer edge: angle 60 and gradation 15 give cos 45 - cos 60,
// about 0.207. A gradation wider than the angle puts the inner edge at 0 degrees, so 20 and 30
// give 1 - 0.940, about 0.060. When only the gradation changes, fpAngle is left as it was.
void S3DDelayLightSerializer::UpdateCone(bool angleChanged) {
  const double outer = std::cos(angle_ * kRadians);
  if (angleChanged) light_.fpAngle = static_cast<float>(outer);
  light_.fpGradation = static_cast<float>(std::cos(std::max(angle_ - gradation_, 0.0) * kRadians) - outer);
}

// Which parameters apply depends on the light type: a vector light has a direction but no
// attenuation, a point light the reverse, and a spot has both along with its cone. Position is
// active for every type, without asking the base.
bool S3DDelayLightSerializer::IsParameterActive(int64_t index) {
  const uint32_t type = light_.typeLight;
  switch (index) {
    case indexPosition:
      return true;
    case indexBrightness:
      return type == lightTypeVector || type == lightTypePoint || type == lightTypeSpot;
    case indexDirection:
      return IsSpotLike(type);
    case indexAttenuation:
      return type == lightTypePoint || type == lightTypeSpot;
    case indexAngle:
    case indexGradation:
      return type == lightTypeSpot;
    default:
      return S3DCommonEffectorItemSerializer::IsParameterActive(index);
  }
}

// Angle and gradation come from the degrees kept beside the cosines, so they read back as set.
// Brightness and attenuation are held as floats in light_, so a double may come back slightly
// rounded.
double S3DDelayLightSerializer::GetRealValue(int64_t index) {
  switch (index) {
    case indexTransparency:
      return S3DCommonEffectorItemSerializer::GetRealValue(index);
    case indexCutoffDistance:
      return cutoff_;
    case indexFadeoutDistance:
      return fadeout_;
    case indexDiffusion:
      return diffusion_;
    case indexSpecular:
      return specular_;
    case indexAirScattering:
      return airScattering_;
    case indexAirUnitLength:
      return airUnitLength_;
    case indexBrightness:
      return light_.fpBrightness;
    case indexAttenuation:
      return light_.fpAttenuationPower;
    case indexAngle:
      return angle_;
    case indexGradation:
      return gradation_;
    default:
      return 0;
  }
}

void S3DDelayLightSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexTransparency:
      return S3DCommonEffectorItemSerializer::SetRealValue(index, value);
    case indexCutoffDistance:
      cutoff_ = value;
      return;
    case indexFadeoutDistance:
      fadeout_ = value;
      return;
    case indexDiffusion:
      diffusion_ = value;
      return;
    case indexSpecular:
      specular_ = value;
      return;
    case indexAirScattering:
      airScattering_ = value;
      return;
    case indexAirUnitLength:
      airUnitLength_ = value;
      return;
    case indexBrightness:
      light_.fpBrightness = static_cast<float>(value);
      return;
    case indexAttenuation:
      light_.fpAttenuationPower = static_cast<float>(value);
      return;
    case indexAngle:
      angle_ = value;
      // angle_ has to be stored first, since UpdateCone reads it. Both setters call it because the
      // gradation's cosine width depends on both angles.
      UpdateCone(true);
      return;
    case indexGradation:
      gradation_ = value;
      UpdateCone(false);
      return;
    default:
      return;
  }
}

int32_t S3DDelayLightSerializer::GetIntegerValue(int64_t index) {
  if (index == indexLightType) return static_cast<int32_t>(light_.typeLight);
  return S3DCommonEffectorItemSerializer::GetIntegerValue(index);
}

void S3DDelayLightSerializer::SetIntegerValue(int64_t index, int32_t value) {
  if (index == indexLightType) {
    // Takes the number as it is, so types that have no name in SetStringValue can be set this way.
    light_.typeLight = static_cast<uint32_t>(value);
    return;
  }
  S3DCommonEffectorItemSerializer::SetIntegerValue(index, value);
}

bool S3DDelayLightSerializer::GetBooleanValue(int64_t index) {
  if (index == indexWriteEmission) return writeEmission_;
  return S3DCommonEffectorItemSerializer::GetBooleanValue(index);
}

void S3DDelayLightSerializer::SetBooleanValue(int64_t index, bool value) {
  if (index == indexWriteEmission) {
    writeEmission_ = value;
    return;
  }
  S3DCommonEffectorItemSerializer::SetBooleanValue(index, value);
}

const wchar_t *S3DDelayLightSerializer::GetStringValue(int64_t index) {
  if (index != indexLightType) return S3DCommonEffectorItemSerializer::GetStringValue(index);
  if (light_.typeLight == lightTypePoint) return L"point";
  if (light_.typeLight == lightTypeSpot) return L"spot";
  // A type other than point or spot, such as the vector light, has no name here and gives null.
  return nullptr;
}

void S3DDelayLightSerializer::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexLightType) return S3DCommonEffectorItemSerializer::SetStringValue(index, text);
  // Null or unknown text leaves the type unchanged.
  if (text == nullptr) return;
  if (std::wcscmp(text, L"point") == 0) light_.typeLight = lightTypePoint;
  if (std::wcscmp(text, L"spot") == 0) light_.typeLight = lightTypeSpot;
}

bool S3DDelayLightSerializer::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexLightType) return S3DCommonEffectorItemSerializer::ListValueChoices(index, choices);
  // These are the names SetStringValue accepts and GetStringValue returns; a new one has to be
  // added in all three places.
  choices.AddCopy(SSystem::SString(L"point"));
  choices.AddCopy(SSystem::SString(L"spot"));
  return true;
}

S3DSceneComposer::Vector3 S3DDelayLightSerializer::GetVectorValue(int64_t index) {
  switch (index) {
    case indexPosition:
    case indexZoom:
    case indexColorMul:
    case indexColorAdd:
      return S3DCommonEffectorItemSerializer::GetVectorValue(index);
    case indexLightColor:
      return Vector3{{static_cast<double>((light_.rgbColor >> 16) & 0xFF),
                      static_cast<double>((light_.rgbColor >> 8) & 0xFF), static_cast<double>(light_.rgbColor & 0xFF)}};
    case indexDirection:
      return Vector3{{light_.vecDirection[0], light_.vecDirection[1], light_.vecDirection[2]}};
    default:
      return Vector3{{0, 0, 0}};
  }
}

void S3DDelayLightSerializer::SetVectorValue(int64_t index, const Vector3 &value) {
  if (index == indexLightColor) {
    light_.rgbColor = PackColor(value);
    return;
  }
  if (index == indexDirection) {
    // Stored as given, without bringing it to unit length; Apply only rotates it, so its length
    // carries through to the shader.
    for (int i = 0; i < 3; ++i) light_.vecDirection[i] = static_cast<float>(value.v[i]);
    return;
  }
  S3DCommonEffectorItemSerializer::SetVectorValue(index, value);
}

const wchar_t *S3DDelayLightSerializer::GetParameterCategoryName(uint32_t category) {
  if (category == 0) return L"基本設定";
  return category == 1 ? L"光源設定" : nullptr;
}

// Passes light_ unchanged along with the item's global transformation. An item without the render
// flag adds no light. The distance fade plays no part here; it acts on the drawn pass only.
void S3DDelayLightSerializer::PrepareInScene(S3DScene *scene) {
  if (scene == nullptr || (S3DScene::Item::GetItemFlags() & sceneItemRender) == 0) return;
  double matrix[9], position[3];
  S3DScene::Item::GetGlobalTransformation(matrix, position);
  scene->AccumulateViewLight(matrix, position, light_);
}

void S3DDelayLightSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  // The distance is measured only in the registration phase and with a view camera present. In
  // other cases fade_ keeps its last value and the base handles the phase.
  S3DScene::Camera *camera = scene != nullptr && phase == kRegistrationPhase ? scene->GetViewCamera() : nullptr;
  if (camera != nullptr) {
    double m[9], at[3], eye[3];
    S3DScene::Item::GetGlobalTransformation(m, at);
    // Overwrites the light's matrix in m, which is fine because only the two positions are used.
    camera->GetGlobalTransformation(m, eye);
    const double d = std::sqrt((at[0] - eye[0]) * (at[0] - eye[0]) + (at[1] - eye[1]) * (at[1] - eye[1]) +
                               (at[2] - eye[2]) * (at[2] - eye[2]));
    // A distance equal to the cutoff already counts as out of reach. The zero left in fade_ makes
    // Apply return early too.
    if (cutoff_ <= d) {
      fade_ = 0;
      // The controllers still hear of the phase; the effector sits this frame out.
      ItemBasicSerializer::ItemSerializer::OnRenderPhase(scene, phase);
      return;
    }
    // Full strength up to cutoff_ - fadeout_, then a straight fall to 0 at the cutoff. With cutoff
    // 100 and fade-out 20, a distance of 85 gives 1 - 5 / 20 = 0.75. A fade-out of 0 never reaches
    // the division, since d is below cutoff_ by now. A fade-out longer than the cutoff dims the
    // light even at distance 0: 100 and 200 give 0.5 there.
    fade_ = cutoff_ - fadeout_ < d ? 1 - (d - (cutoff_ - fadeout_)) / fadeout_ : 1.0;
  }
  S3DCommonEffectorItemSerializer::OnRenderPhase(scene, phase);
}

int32_t S3DDelayLightSerializer::Apply(S3DScene *scene, S3DRenderContextInterface *context,
                                       MGLImageObject *const *images, uint32_t count, MGLImageObject *depth) {
  // At least four images are needed because images[3] is the one drawn below. The negated
  // brightness test also stops on not-a-number.
  if (scene == nullptr || context == nullptr || images == nullptr || fade_ == 0 || count < 4 ||
      !(light_.fpBrightness > 0))
    return 0;
  S3DRenderDevice *device = context->GetRenderDeviceObject();
  S3DCustomShader *shader = device != nullptr ? device->CreateEffectShader(L"DELAY_LIGHT") : nullptr;
  auto *parameters = shader != nullptr ? static_cast<S3DDelayLightShaderInterface *>(
                                             shader->DynamicCast(&S3DDelayLightShaderInterface::kClassRecord))
                                       : nullptr;
  // Leaves before anything on the context has changed, so there is nothing to put back.
  if (parameters == nullptr) return 0;

  double M[9], P[3];
  S3DScene::Item::GetGlobalTransformation(M, P);
  const double *R = scene->viewMatrix_, *t = scene->viewPosition_;
  // Works on a copy: scaling light_ itself would multiply the scene's intensity factor in again at
  // each call.
  Light shown = light_;
  shown.fpBrightness = static_cast<float>(light_.fpBrightness * scene->GetIntensityFactor());
  double world[3], turned[3];
  for (int i = 0; i < 3; ++i) {
    // The origin offset applies to the position alone, as a shift does not alter a direction. The
    // next loop reads all three components of world and turned for each result, so the two loops
    // cannot be merged.
    world[i] = P[i] + scene->originOffset_[i];
    turned[i] = M[3 * i] * light_.vecDirection[0] + M[3 * i + 1] * light_.vecDirection[1] +
                M[3 * i + 2] * light_.vecDirection[2];
  }
  for (int i = 0; i < 3; ++i) {
    // The y axis is flipped for position and direction alike. With an identity view at the origin,
    // a light at 1, 2, 3 reaches the shader as 1, -2, 3.
    const double sign = i == 1 ? -1 : 1;
    shown.vecPosition[i] =
        static_cast<float>(sign * (R[3 * i] * world[0] + R[3 * i + 1] * world[1] + R[3 * i + 2] * world[2] - t[i]));
    shown.vecDirection[i] =
        static_cast<float>(sign * (R[3 * i] * turned[0] + R[3 * i + 1] * turned[1] + R[3 * i + 2] * turned[2]));
  }

  uint64_t ownCount = 0;
  MGLImageObject **own = context->GetMultiTargetImages(&ownCount);
  // Copies the list of extra targets before it is replaced, so that it can be attached again after
  // the draw. A null list gives an empty copy.
  const std::vector<MGLImageObject *> saved(own, own != nullptr ? own + ownCount : own);
  // With emission on, images[1] becomes the one extra target. Otherwise the list is emptied, so
  // that the draw does not reach targets attached earlier.
  if (writeEmission_)
    context->AttachMultiTargetImages(images + 1, 1);
  else
    context->AttachMultiTargetImages(nullptr, 0);

  parameters->SetLight(&shown);
  parameters->SetReflection(static_cast<float>(diffusion_), static_cast<float>(specular_));
  parameters->SetAirScattering(static_cast<float>(airScattering_), static_cast<float>(airUnitLength_));
  parameters->SetSamplePerspective(scene->perspectiveMatrix_.m);
  // Hands over at most six images, however many came in.
  parameters->SetSourceImages(images, std::min(count, 6u), depth);

  // Kept so that the context gets its former shader back after the draw.
  S3DCustomShader *previous = context->GetCustomShader();
  context->AttachCustomShader(shader);
  MGLPaintParam param{};
  // Transparency runs opposite to the fade, in 256ths: a fade of 1 gives 0 and a fade of 0.75
  // gives 64.
  param.nTransparency = static_cast<int32_t>(std::clamp(std::lround((1 - fade_) * 256), 0L, 256L));
  context->DrawImage(&param, images[3], nullptr);
  // Called while the light's shader and targets are still attached; both are put back only after
  // it.
  context->Finish();
  context->AttachMultiTargetImages(saved.data(), static_cast<uint32_t>(saved.size()));
  context->AttachCustomShader(previous);
  return 0;
}

}  // namespace MovenaGL
