// "DELAY_LIGHT": one light added to a frame after the scene was drawn into several render
// targets, from the first pass's depth, normal and specular images (deferred lighting).
#pragma once

#include <cstdint>

#include "common/movenagl/opengl/effect/effect_uniforms.h"
#include "common/movenagl/opengl/effect/mgl_opengl_custom_shader.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"

namespace MovenaGL {

class MGLOpenGLDelayLightShader : public MGLOpenGLCustomShader, public S3DDelayLightShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLDelayLightShader)

 public:
  explicit MGLOpenGLDelayLightShader(MGLOpenGLContext *owner);
  // Only the sources: the context fills the rest of this member's description.
  static void DescribeSources(S3DRenderDevice::ShaderDescriptor *d);

  void OnProgramReady() override;
  void ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) override;
  void WriteParameters(S3DShaderParameterTable *table) override;
  void SetLight(const Light *light) override;
  void SetReflection(float diffusion, float specular) override;
  void SetAirScattering(float scattering, float unit) override;
  void SetSamplePerspective(const float *matrix) override;
  // Normal image = entry 2 (3 or more entries), specular = entry 5 (6 or more).
  void SetSourceImages(MGLImageObject *const *images, uint32_t count, MGLImageObject *depth) override;

  const EffectUniformList &GetUniformList() const { return uniforms_; }

 private:
  MGLImageObject *depthImage_ = nullptr;  // not owned, nor the two below
  MGLImageObject *normalImage_ = nullptr;
  MGLImageObject *specularImage_ = nullptr;
  float samplePerspective_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float diffusion_ = 1.0f;
  float specular_ = 0.0f;
  float airScattering_ = 0.0f;
  float airRcpUnit_ = 0.0f;
  int32_t lightType_ = 0;
  float position_[3] = {0, 0, 0};
  float direction_[3] = {0, 1, 0};
  float colour_[3] = {1, 1, 1};
  float brightness_ = 1.0f;
  float attenuationPower_ = 1.0f;
  float angle_ = 1.0f;
  float gradation_ = 1.0f;
  const void *values_[16];
  EffectUniformList uniforms_;
};

}  // namespace MovenaGL
