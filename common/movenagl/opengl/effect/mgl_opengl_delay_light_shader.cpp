#include "common/movenagl/opengl/effect/mgl_opengl_delay_light_shader.h"

#include <cmath>
#include <cstring>

#include "common/movenagl/opengl/effect/effect_shader_sources.h"
#include "common/movenagl/render/s3d_shader_value.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLDelayLightShader, "MovenaGL::MGLOpenGLDelayLightShader", MGLOpenGLCustomShader,
                            S3DDelayLightShaderInterface)

namespace {

const EffectUniform kDelayLightUniforms[16] = {
    {L"u_samplerDepth", uniformTexture, 1},       {L"u_samplerNormal", uniformTexture, 1},
    {L"u_samplerSpecular", uniformTexture, 1},    {L"u_mat4SamplePers", uniformMatrix4x4, 1},
    {L"u_fpDiffusion", uniformFloat, 1},          {L"u_fpSpecular", uniformFloat, 1},
    {L"u_fpAirScattering", uniformFloat, 1},      {L"u_fpAirRcpUnit", uniformFloat, 1},
    {L"u_typeDLighting", uniformInt, 1},          {L"u_vDLPosition", uniformVector3D, 1},
    {L"u_vDLDirection", uniformVector3D, 1},      {L"u_vDLColor", uniformVector3D, 1},
    {L"u_fpDLBrightness", uniformFloat, 1},       {L"u_fpDLAttenuationPower", uniformFloat, 1},
    {L"u_fpDLAngle", uniformFloat, 1},            {L"u_fpDLGradation", uniformFloat, 1}};
enum DelayLightUniform : uint32_t {
  delayLightDepth,
  delayLightNormal,
  delayLightSpecularImage,
  delayLightPerspective,
  delayLightDiffusion,
  delayLightSpecular,
  delayLightAirScattering,
  delayLightAirRcpUnit,
  delayLightType,
  delayLightPosition,
  delayLightDirection,
  delayLightColour,
  delayLightBrightness,
  delayLightAttenuation,
  delayLightAngle,
  delayLightGradation
};

}  // namespace

MGLOpenGLDelayLightShader::MGLOpenGLDelayLightShader(MGLOpenGLContext *owner)
    : MGLOpenGLCustomShader(owner),
      values_{&depthImage_,    &normalImage_, &specularImage_, samplePerspective_, &diffusion_, &specular_,
              &airScattering_, &airRcpUnit_,  &lightType_,     position_,          direction_,  colour_,
              &brightness_,    &attenuationPower_, &angle_,    &gradation_},
      uniforms_(kDelayLightUniforms, values_, 16) {}

void MGLOpenGLDelayLightShader::DescribeSources(S3DRenderDevice::ShaderDescriptor *d) {
  for (ShaderSourcePiece &piece : d->pieces) piece = {nullptr, nullptr, 0};
  d->pieces[S3DRenderDevice::ShaderDescriptor::stageFragment] = mglEffectShaderPiece(effectDelayLightFragment);
}

void MGLOpenGLDelayLightShader::OnProgramReady() { uniforms_.Declare(this); }
void MGLOpenGLDelayLightShader::ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) { uniforms_.Apply(buffer); }
void MGLOpenGLDelayLightShader::WriteParameters(S3DShaderParameterTable *table) { uniforms_.Export(table); }

void MGLOpenGLDelayLightShader::SetLight(const Light *light) {
  if (light == nullptr) return;
  lightType_ = static_cast<int32_t>(light->typeLight & 0xFF);
  uniforms_.Upload(this, delayLightType);
  const uint32_t rgb = light->rgbColor;
  colour_[0] = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
  colour_[1] = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
  colour_[2] = static_cast<float>(rgb & 0xFF) / 255.0f;
  uniforms_.Upload(this, delayLightColour);
  brightness_ = light->fpBrightness;
  uniforms_.Upload(this, delayLightBrightness);
  attenuationPower_ = light->fpAttenuationPower;
  uniforms_.Upload(this, delayLightAttenuation);
  std::memcpy(position_, light->vecPosition, sizeof(position_));
  uniforms_.Upload(this, delayLightPosition);
  const float *d = light->vecDirection;
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k) direction_[k] = length > 0.0f ? d[k] / length : d[k];
  uniforms_.Upload(this, delayLightDirection);
  angle_ = light->fpAngle + light->fpGradation;
  uniforms_.Upload(this, delayLightAngle);
  gradation_ = light->fpGradation;
  uniforms_.Upload(this, delayLightGradation);
}

void MGLOpenGLDelayLightShader::SetReflection(float diffusion, float specular) {
  diffusion_ = diffusion;
  specular_ = specular;
  uniforms_.Upload(this, delayLightDiffusion);
  uniforms_.Upload(this, delayLightSpecular);
}

void MGLOpenGLDelayLightShader::SetAirScattering(float scattering, float unit) {
  airScattering_ = scattering;
  airRcpUnit_ = 1.0f / unit;
  uniforms_.Upload(this, delayLightAirScattering);
  uniforms_.Upload(this, delayLightAirRcpUnit);
}

void MGLOpenGLDelayLightShader::SetSamplePerspective(const float *matrix) {
  if (matrix == nullptr) return;
  std::memcpy(samplePerspective_, matrix, sizeof(samplePerspective_));
  uniforms_.Upload(this, delayLightPerspective);
}

void MGLOpenGLDelayLightShader::SetSourceImages(MGLImageObject *const *images, uint32_t count, MGLImageObject *depth) {
  if (images == nullptr) count = 0;
  depthImage_ = depth;
  normalImage_ = count >= 3 ? images[2] : nullptr;
  specularImage_ = count >= 6 ? images[5] : nullptr;
  uniforms_.Upload(this, delayLightDepth);
  uniforms_.Upload(this, delayLightNormal);
  uniforms_.Upload(this, delayLightSpecularImage);
}

}  // namespace MovenaGL
