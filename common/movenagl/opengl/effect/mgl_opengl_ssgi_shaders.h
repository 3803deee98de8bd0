// Screen-space illumination: "DEFAULT_SSGI_SAMPPLER" samples ambient occlusion and indirect
// light from the first pass's images into an illumination image; "DEFAULT_SSGI_COMPOSER"
// blends that image, smoothed, over the composed colour image. The first pass's targets are
// 0 composed colour, 1 emission, 2 normal, 3 diffusion, 4 ambient, 5 specular.
#pragma once

#include <cstdint>

#include "common/movenagl/opengl/effect/effect_uniforms.h"
#include "common/movenagl/opengl/effect/mgl_opengl_custom_shader.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"

namespace MovenaGL {

// Inputs arrive through the S3DSSGISamplerInterface setters and stay in members between draws. The
// member initialisers give a plain starting point: identity matrices, null images, eight samples
// for each of the two effects and a three-way flag of zero.
class MGLOpenGLSSGISamplingShader : public MGLOpenGLCustomShader, public S3DSSGISamplerInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLSSGISamplingShader)

 public:
  explicit MGLOpenGLSSGISamplingShader(MGLOpenGLContext *owner);
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);

  void OnProgramReady() override;
  void ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) override;
  void WriteParameters(S3DShaderParameterTable *table) override;
  void SetAORange(float reach, float reachByDepth) override;
  void SetAOSamplingCount(int32_t count) override;
  void SetGISamplingCount(int32_t count) override;
  void SetDiffusionLuminousness(float value) override;
  void SetSamplePerspective(const float *matrix) override;
  void SetSourceImages(MGLImageObject *const *images, uint32_t count, MGLImageObject *depth) override;
  void Set3WayMapping(int32_t flag) override;
  void Set3WayPerspective(const float *matrix) override;
  void Set3WaySourceImages(MGLImageObject *const *images, uint32_t count, MGLImageObject *depth) override;

  // Returns a reference to a member, so it must not be kept beyond the life of the shader object.
  const EffectUniformList &GetUniformList() const { return uniforms_; }

 private:
  // These start null, and since nothing here holds a reference, whoever sets an image must keep it
  // alive until the shader has stopped using it.
  MGLImageObject *depth_ = nullptr;  // images not owned
  MGLImageObject *normal_ = nullptr;
  MGLImageObject *emission_ = nullptr;
  MGLImageObject *diffusion_ = nullptr;
  MGLImageObject *specular_ = nullptr;
  // The identity reads the same by rows and by columns, so this default does not depend on the
  // storage order.
  float samplePerspective_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float reachAO_ = 1.0f;
  float reachAOByDepth_ = 1.0f;
  int32_t aoSamples_ = 8;
  int32_t giSamples_ = 8;
  float luminousness_ = 0.0f;
  // The three-way inputs have their own matrix and a smaller image set: there is no member for a
  // normal, diffusion or specular image.
  int32_t threeWay_ = 0;
  MGLImageObject *threeWayComposed_ = nullptr;
  MGLImageObject *threeWayEmission_ = nullptr;
  MGLImageObject *threeWayDepth_ = nullptr;
  float threeWayPerspective_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Untyped and without an initialiser, so an entry must be filled before it is read and must
  // point at storage that outlives its use.
  const void *values_[16];
  EffectUniformList uniforms_;
};

// Needs no matrix and no depth image, because it works on finished images only.
class MGLOpenGLSSGIComposerShader : public MGLOpenGLCustomShader, public S3DSSGIComposerInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLSSGIComposerShader)

 public:
  explicit MGLOpenGLSSGIComposerShader(MGLOpenGLContext *owner);
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);

  void OnProgramReady() override;
  void ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) override;
  void WriteParameters(S3DShaderParameterTable *table) override;
  void SetSamplingScale(const float *scale) override;
  void SetBlendRates(float occlusion, float indirect) override;
  void SetAOShadeColor(uint32_t colour) override;
  void SetSourceImages(MGLImageObject *const *images, uint32_t count) override;

  const EffectUniformList &GetUniformList() const { return uniforms_; }

 private:
  MGLImageObject *composed_ = nullptr;  // images not owned
  MGLImageObject *ambient_ = nullptr;
  float samplingScale_[2] = {1.0f, 1.0f};
  // Until SetBlendRates is called, occlusion starts at half strength and indirect light at full
  // strength.
  float blendAO_ = 0.5f;
  float blendGI_ = 1.0f;
  float shadeColour_[3] = {1.0f, 1.0f, 1.0f};
  const void *values_[6];
  EffectUniformList uniforms_;
};

}  // namespace MovenaGL
