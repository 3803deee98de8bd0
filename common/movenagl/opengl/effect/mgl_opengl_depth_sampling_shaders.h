// The effects that read a depth image while they draw: "DRAW_WITH_DEPTH" gives each pixel of
// an image the depth stored for it; "DEPTH_BLENDER" draws a blurred image over the sharp frame
// by each pixel's distance from a focus depth.
#pragma once

#include "common/movenagl/opengl/effect/effect_uniforms.h"
#include "common/movenagl/opengl/effect/mgl_opengl_custom_shader.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"

namespace MovenaGL {

class MGLOpenGLDrawWithDepthShader : public MGLOpenGLCustomShader, public S3DDrawWithDepthShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLDrawWithDepthShader)

 public:
  explicit MGLOpenGLDrawWithDepthShader(MGLOpenGLContext *owner);
  // Only the sources: the context fills the rest of this member's description.
  static void DescribeSources(S3DRenderDevice::ShaderDescriptor *d);

  void OnProgramReady() override;
  void ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) override;
  void WriteParameters(S3DShaderParameterTable *table) override;
  void SetDepthTexture(MGLImageObject *image) override;
  void SetSamplePerspective(const float *matrix) override;

  const EffectUniformList &GetUniformList() const { return uniforms_; }

 private:
  MGLImageObject *depthImage_ = nullptr;  // not owned
  float samplePerspective_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const void *values_[2];
  EffectUniformList uniforms_;
};

class MGLOpenGLDepthBlenderShader : public MGLOpenGLCustomShader, public S3DDepthBlenderShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLDepthBlenderShader)

 public:
  explicit MGLOpenGLDepthBlenderShader(MGLOpenGLContext *owner);
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);

  void OnProgramReady() override;
  void ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) override;
  void WriteParameters(S3DShaderParameterTable *table) override;
  // The image as the sampler and (1 / width, 1 / height) as the depth texture scale, infinite
  // for a null image or one whose size cannot be read.
  void SetDepthTexture(MGLImageObject *image) override;
  void SetFocusDepth(float depth) override;
  // Stored as reciprocals.
  void SetFocusRange(double nearRange, double farRange) override;
  void SetPerspectiveZ(double m22, double m23) override;

  const EffectUniformList &GetUniformList() const { return uniforms_; }
  const float *GetDepthTextureScale() const { return depthScale_; }
  float GetFocusNearRange() const { return nearRange_; }
  float GetFocusFarRange() const { return farRange_; }

 private:
  MGLImageObject *depthImage_ = nullptr;  // not owned
  float depthScale_[2] = {1.0f, 1.0f};
  float focusDepth_ = 1.0f;
  float nearRange_ = 10.0f;
  float farRange_ = 0.01f;
  float m22_ = 1.0f;
  float m23_ = 1.0f;
  const void *values_[7];
  EffectUniformList uniforms_;
};

}  // namespace MovenaGL
