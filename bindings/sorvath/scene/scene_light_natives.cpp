// RuxalTez4.SceneLight: a light's kind, colour, brightness, fall-off, place, direction, spot
// cone and shadow settings. The serializer keeps what scripts and scene files see and the scene
// light the record the renderer receives; the serializer's setters keep both in step. The
// scene reads the record while it prepares a frame on its own thread, so writes hold the
// scene's lock.
#include <cstring>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "scene3d/composer/serializer/s3d_light_serializer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DSceneComposer;
using Light = S3DSceneComposer::LightSerializer;

constexpr uint64_t kVectorBytes = 3 * sizeof(double);
constexpr uint64_t kShadowParamBytes = sizeof(MovenaGL::S3DShadowMapParameter);
static_assert(kShadowParamBytes == 72, "scripts exchange the shadow parameters as 72 bytes");

Light *This(LNativeArgs &args) { return args.NeedEngineObject<Light>(); }

template <class Write>
void WriteReal(LContext &context, Write write) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  const double value = args.NextDouble();
  ParameterSceneHold hold(light);
  write(*light, value);
}

void ReadReal(LContext &context, int64_t index) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  ParameterSceneHold hold(light);
  context.SetResultDouble(light->GetRealValue(index));
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_SceneLight_init) {
  LNativeArgs args(context);
  // Held through the serializer part, as every scene object's reference is.
  S3DSceneComposer::Parameter *made = new Light();
  args.Construct<Light>(static_cast<SSystem::SObject *>(made));
}

SORVATH_NATIVE(RuxalTez4_SceneLight_getLightType) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  context.SetResultInteger(light->GetLightType());
}

// The renderer knows six kinds: any other type changes nothing.
SORVATH_NATIVE(RuxalTez4_SceneLight_setLightType) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  const int32_t type = args.NextInt32();
  if (type < 0 || type >= Light::kLightTypeCount) return;
  ParameterSceneHold hold(light);
  light->SetIntegerValue(Light::indexLightType, type);
}

SORVATH_NATIVE(RuxalTez4_SceneLight_getLightColor) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  const uint32_t color = light->GetLightColor();
  ReturnCopy(context, &color, sizeof color);
}

SORVATH_NATIVE(RuxalTez4_SceneLight_setLightColor) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  const void *bytes = args.NeedPointer(uint64_t{sizeof(uint32_t)});
  if (bytes == nullptr) return;
  uint32_t color;
  std::memcpy(&color, bytes, sizeof color);
  ParameterSceneHold hold(light);
  light->SetLightColorWord(color);
}

SORVATH_NATIVE(RuxalTez4_SceneLight_getLightBrightness) { ReadReal(context, Light::indexLightBrightness); }
SORVATH_NATIVE(RuxalTez4_SceneLight_setLightBrightness) {
  WriteReal(context, [](Light &light, double value) { light.SetRealValue(Light::indexLightBrightness, value); });
}
SORVATH_NATIVE(RuxalTez4_SceneLight_getAttenuationPower) { ReadReal(context, Light::indexLightAttenuation); }
SORVATH_NATIVE(RuxalTez4_SceneLight_setAttenuationPower) {
  WriteReal(context, [](Light &light, double value) { light.SetRealValue(Light::indexLightAttenuation, value); });
}

SORVATH_NATIVE(RuxalTez4_SceneLight_getLightPosition) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  double position[3];
  {
    ParameterSceneHold hold(light);
    std::memcpy(position, light->Info().position, sizeof position);
  }
  ReturnCopy(context, position, sizeof position);
}

// In place: the frame's position change flag stays as it was.
SORVATH_NATIVE(RuxalTez4_SceneLight_setLightPosition) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  const void *bytes = args.NeedPointer(kVectorBytes);
  if (bytes == nullptr) return;
  ParameterSceneHold hold(light);
  std::memcpy(light->Info().position, bytes, kVectorBytes);
}

SORVATH_NATIVE(RuxalTez4_SceneLight_getLightDirection) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  double direction[3];
  {
    ParameterSceneHold hold(light);
    for (int i = 0; i < 3; ++i) direction[i] = light->entry_.vecDirection[i];
  }
  ReturnCopy(context, direction, sizeof direction);
}

// Narrowed to floats, not normalised; the fourth component stays.
SORVATH_NATIVE(RuxalTez4_SceneLight_setLightDirection) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  const void *bytes = args.NeedPointer(kVectorBytes);
  if (bytes == nullptr) return;
  double direction[3];
  std::memcpy(direction, bytes, sizeof direction);
  ParameterSceneHold hold(light);
  for (int i = 0; i < 3; ++i) light->entry_.vecDirection[i] = static_cast<float>(direction[i]);
}

SORVATH_NATIVE(RuxalTez4_SceneLight_getLightAngle) { ReadReal(context, Light::indexLightAngle); }
SORVATH_NATIVE(RuxalTez4_SceneLight_setLightAngle) {
  WriteReal(context, [](Light &light, double value) { light.SetRealValue(Light::indexLightAngle, value); });
}
SORVATH_NATIVE(RuxalTez4_SceneLight_getLightGradation) { ReadReal(context, Light::indexLightGradation); }
SORVATH_NATIVE(RuxalTez4_SceneLight_setLightGradation) {
  WriteReal(context, [](Light &light, double value) { light.SetRealValue(Light::indexLightGradation, value); });
}

SORVATH_NATIVE(RuxalTez4_SceneLight_IsEnabledShadowMapping) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  context.SetResultBoolean(light->GetBooleanValue(Light::indexLightShadowMap));
}

SORVATH_NATIVE(RuxalTez4_SceneLight_enableShadowMapping) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  const bool enable = (args.NextInt64() & 1) != 0;
  ParameterSceneHold hold(light);
  light->SetBooleanValue(Light::indexLightShadowMap, enable);
}

SORVATH_NATIVE(RuxalTez4_SceneLight_getShadowMappingParam) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  void *out = args.NeedPointer(kShadowParamBytes);
  if (out == nullptr) return;
  ParameterSceneHold hold(light);
  std::memcpy(out, &light->shadowParameter_, kShadowParamBytes);
}

// Bit 0 of the flags is set again whatever the record held: every light of the composer has it.
SORVATH_NATIVE(RuxalTez4_SceneLight_setShadowMappingParam) {
  LNativeArgs args(context);
  Light *light = This(args);
  if (light == nullptr) return;
  const void *bytes = args.NeedPointer(kShadowParamBytes);
  if (bytes == nullptr) return;
  MovenaGL::S3DShadowMapParameter parameter;
  std::memcpy(&parameter, bytes, kShadowParamBytes);
  parameter.flags |= 1;
  ParameterSceneHold hold(light);
  light->shadowParameter_ = parameter;
}

namespace {

#define SCENE_LIGHT_NATIVE(method) {U"RuxalTez4_SceneLight_" #method, &SceneLocked<&sorvath_func_RuxalTez4_SceneLight_##method>, nullptr}

LNativeFuncEntry sceneLightNatives[] = {
    {U"RuxalTez4_SceneLight_<init>", &SceneLocked<&sorvath_func_RuxalTez4_SceneLight_init>, nullptr},
    SCENE_LIGHT_NATIVE(getLightType),           SCENE_LIGHT_NATIVE(setLightType),
    SCENE_LIGHT_NATIVE(getLightColor),          SCENE_LIGHT_NATIVE(setLightColor),
    SCENE_LIGHT_NATIVE(getLightBrightness),     SCENE_LIGHT_NATIVE(setLightBrightness),
    SCENE_LIGHT_NATIVE(getAttenuationPower),    SCENE_LIGHT_NATIVE(setAttenuationPower),
    SCENE_LIGHT_NATIVE(getLightPosition),       SCENE_LIGHT_NATIVE(setLightPosition),
    SCENE_LIGHT_NATIVE(getLightDirection),      SCENE_LIGHT_NATIVE(setLightDirection),
    SCENE_LIGHT_NATIVE(getLightAngle),          SCENE_LIGHT_NATIVE(setLightAngle),
    SCENE_LIGHT_NATIVE(getLightGradation),      SCENE_LIGHT_NATIVE(setLightGradation),
    SCENE_LIGHT_NATIVE(IsEnabledShadowMapping), SCENE_LIGHT_NATIVE(enableShadowMapping),
    SCENE_LIGHT_NATIVE(getShadowMappingParam),  SCENE_LIGHT_NATIVE(setShadowMappingParam),
};

const bool sceneLightRegistered = [] {
  for (LNativeFuncEntry &entry : sceneLightNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
