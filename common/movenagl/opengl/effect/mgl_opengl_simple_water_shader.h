// "SIMPLE_WATER": a Phong material shader for water surfaces, moved by four travelling waves
// and shaded with normals tilted by four bump waves and a cascade term for distant water.
#pragma once

#include "common/movenagl/opengl/effect/effect_uniforms.h"
#include "common/movenagl/opengl/effect/mgl_opengl_custom_shader.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"

namespace MovenaGL {

class MGLOpenGLSimpleWaterShader : public MGLOpenGLCustomShader, public S3DSimpleWaterShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLSimpleWaterShader)

 public:
  explicit MGLOpenGLSimpleWaterShader(MGLOpenGLContext *owner);
  // From the default shader's "opengl" settings (lights, shadow maps, texture kinds).
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);

  void OnProgramReady() override;
  void ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) override;
  void WriteParameters(S3DShaderParameterTable *table) override;
  // The record's wave-major layout becomes component-major uniforms.
  void SetWaveParameter(const SimpleWaveParameter *parameter) override;
  void SetWaveTime(const float *waveTimes, const float *bumpTimes) override;

  const EffectUniformList &GetUniformList() const { return uniforms_; }

 private:
  float amplitude_ = 1.0f;
  float normalAmplitude_ = 1.0f;
  float waveAmplitude_[4] = {};
  float bumpAmplitude_[4] = {};
  float waveFrequency_[4] = {1, 1, 1, 1};
  float bumpFrequency_[4] = {1, 1, 1, 1};
  float waveTime_[4] = {};
  float bumpTime_[4] = {};
  float waveDirection_[8] = {};
  float bumpDirection_[8] = {};
  float axisX_[3] = {1, 0, 0};
  float axisY_[3] = {0, 0, 1};
  float cascadeFarZ_ = 300.0f;
  float cascadePhase_ = 0.05f;
  float cascadeAmplitude_ = 0.5f;
  const void *values_[15];
  EffectUniformList uniforms_;
};

}  // namespace MovenaGL
