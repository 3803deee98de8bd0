// The two blur effects: "GAUSSIAN_BLUR_1X9" blurs along one direction with nine Gaussian
// weights (callers run it along x, then y); "GAUSSIAN_RADIAL_BLUR_X9" blurs along the lines
// through a centre point, its steps shaped by a blur scale and power.
#pragma once

#include <cstdint>

#include "common/movenagl/opengl/effect/effect_uniforms.h"
#include "common/movenagl/opengl/effect/mgl_opengl_custom_shader.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"

namespace MovenaGL {

// The nine weights of the centre sample and the samples 1-8 steps away on either side, summing
// to `scale` over the seventeen samples. A deviation that is not finite blurs as deviation 0
// (weight 1 at the centre, no blur).
void mglComputeGaussianBlurWeights(double deviation, double scale, float weights[9]);

class MGLOpenGLGaussianBlurShader : public MGLOpenGLCustomShader, public S3DGaussianBlurShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLGaussianBlurShader)

 public:
  explicit MGLOpenGLGaussianBlurShader(MGLOpenGLContext *owner);
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);

  void OnProgramReady() override;
  void ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) override;
  void WriteParameters(S3DShaderParameterTable *table) override;
  void SetDeviation(double deviation) override;
  void SetSamplingDirection(double x, double y) override;
  void SetWeightScale(double scale) override;

  const EffectUniformList &GetUniformList() const { return uniforms_; }
  const float *GetWeights() const { return weights_; }

 private:
  double deviation_ = 1.0;
  double weightScale_ = 1.0;
  float direction_[2] = {1.0f, 0.0f};
  float weights_[9] = {};
  const void *values_[2];
  EffectUniformList uniforms_;
};

class MGLOpenGLGaussianRadialBlurShader : public MGLOpenGLCustomShader, public S3DGaussianRadialBlurShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLGaussianRadialBlurShader)

 public:
  explicit MGLOpenGLGaussianRadialBlurShader(MGLOpenGLContext *owner);
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);

  void OnProgramReady() override;
  // The weights, centre, blur scale and power; the sampling unit reaches only the program.
  void ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) override;
  void WriteParameters(S3DShaderParameterTable *table) override;
  void SetDeviation(double deviation) override;
  void SetRadialCenter(double x, double y) override;
  void SetWeightScale(double scale) override;
  void SetSamplingUnit(float unit) override;
  void SetBlurScale(double length, double power) override;

  const EffectUniformList &GetUniformList() const { return uniforms_; }
  float GetBlurScale() const { return blurScale_; }
  float GetBlurPower() const { return blurPower_; }

 private:
  double deviation_ = 1.0;
  double weightScale_ = 1.0;
  float centre_[2] = {0.0f, 0.0f};
  float samplingUnit_ = 1.0f;
  float blurScale_ = 1.0f;
  float blurPower_ = 0.0f;
  float weights_[9] = {};
  const void *values_[5];
  EffectUniformList uniforms_;
};

}  // namespace MovenaGL
