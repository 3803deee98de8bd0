// The parameter interfaces of the effect shaders: what a scene effect, sprite filter or
// controller sets on an effect before it applies the values to a render context. Each effect
// class implements one; BSLCast (or DynamicCast) from the shader object finds it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/movenagl/opengl/shader/s3d_compute_shader_interface.h"
#include "common/movenagl/render/context/s3d_render_context_types.h"

namespace MovenaGL {

// Images cross these interfaces only as pointers, so a forward declaration is enough and the image
// header stays out.
class MGLImageObject;

// A Gaussian is separable, so a caller can blur along x with direction (1, 0) and then along y
// with (0, 1), instead of sampling a whole square in one pass.
class S3DGaussianBlurShaderInterface : public S3DShaderParameterInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DGaussianBlurShaderInterface)

 public:
  virtual void SetDeviation(double deviation) = 0;
  virtual void SetSamplingDirection(double x, double y) = 0;
  virtual void SetWeightScale(double scale) = 0;
};

// Unlike the straight blur, the direction is not set as a vector: the caller gives a centre, and
// the step and length of the sampling have setters of their own.
class S3DGaussianRadialBlurShaderInterface : public S3DShaderParameterInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DGaussianRadialBlurShaderInterface)

 public:
  virtual void SetDeviation(double deviation) = 0;
  virtual void SetRadialCenter(double x, double y) = 0;
  virtual void SetWeightScale(double scale) = 0;
  virtual void SetSamplingUnit(float unit) = 0;
  virtual void SetBlurScale(double length, double power) = 0;
};

class S3DDrawWithDepthShaderInterface : public S3DShaderParameterInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DDrawWithDepthShaderInterface)

 public:
  virtual void SetDepthTexture(MGLImageObject *image) = 0;
  // 16 floats, row by row.
  virtual void SetSamplePerspective(const float *matrix) = 0;
};

// Only two matrix elements are passed through SetPerspectiveZ, not the sixteen floats that the
// other depth-reading interfaces take.
class S3DDepthBlenderShaderInterface : public S3DShaderParameterInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DDepthBlenderShaderInterface)

 public:
  virtual void SetDepthTexture(MGLImageObject *image) = 0;
  virtual void SetFocusDepth(float depth) = 0;
  virtual void SetFocusRange(double nearRange, double farRange) = 0;
  virtual void SetPerspectiveZ(double m22, double m23) = 0;
};

// The light is set on its own, apart from the source images, so a caller can change it and leave
// the images as they are.
class S3DDelayLightShaderInterface : public S3DShaderParameterInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DDelayLightShaderInterface)

 public:
  virtual void SetLight(const Light *light) = 0;
  virtual void SetReflection(float diffusion, float specular) = 0;
  virtual void SetAirScattering(float scattering, float unit) = 0;
  virtual void SetSamplePerspective(const float *matrix) = 0;
  // The first pass's render targets in order, and its depth image.
  virtual void SetSourceImages(MGLImageObject *const *images, uint32_t count, MGLImageObject *depth) = 0;
};

// All setters are pure virtual and none returns a status, so a caller learns nothing here about a
// rejected value. The two SetSourceImages forms take the image array with its length, and the
// depth image apart from that count.
class S3DSSGISamplerInterface : public S3DShaderParameterInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DSSGISamplerInterface)

 public:
  virtual void SetAORange(float reach, float reachByDepth) = 0;
  virtual void SetAOSamplingCount(int32_t count) = 0;
  virtual void SetGISamplingCount(int32_t count) = 0;
  virtual void SetDiffusionLuminousness(float value) = 0;
  virtual void SetSamplePerspective(const float *matrix) = 0;
  virtual void SetSourceImages(MGLImageObject *const *images, uint32_t count, MGLImageObject *depth) = 0;
  // The three-way setters mirror the ordinary matrix and image setters and add a flag, so the
  // second view can be supplied without disturbing the first.
  virtual void Set3WayMapping(int32_t flag) = 0;
  virtual void Set3WayPerspective(const float *matrix) = 0;
  virtual void Set3WaySourceImages(MGLImageObject *const *images, uint32_t count, MGLImageObject *depth) = 0;
};

// Takes no depth image and no matrix, unlike the sampler, since blending is done on images alone.
class S3DSSGIComposerInterface : public S3DShaderParameterInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DSSGIComposerInterface)

 public:
  virtual void SetSamplingScale(const float *scale) = 0;
  virtual void SetBlendRates(float occlusion, float indirect) = 0;
  // 0xAARRGGBB (bytes blue, green, red, alpha).
  virtual void SetAOShadeColor(uint32_t colour) = 0;
  virtual void SetSourceImages(MGLImageObject *const *images, uint32_t count) = 0;
};

// The wave parameters of the water controller (204 bytes, all floats).
struct SimpleWaveParameter {
  // Five floats, 20 bytes. Keep it free of members with stricter alignment, because padding would
  // move all that follows.
  struct Wave {
    float amplitude;
    float frequency;
    float time;
    float direction[2];
  };
  // Four waves fill bytes 0 to 79 and four bumps bytes 80 to 159. The two axes then take 12 bytes
  // each, which puts amplitude at 184.
  Wave waves[4];
  Wave bumps[4];
  float axisX[3];
  float axisY[3];
  float amplitude;
  float normalAmplitude;
  float cascadeFarZ;
  float cascadePhase;
  float cascadeAmplitude;
};
// These checks pin the layout at build time, so adding or reordering a member stops the build
// instead of shifting the floats silently.
static_assert(sizeof(SimpleWaveParameter) == 204);
static_assert(offsetof(SimpleWaveParameter, bumps) == 80);
static_assert(offsetof(SimpleWaveParameter, axisX) == 160);
static_assert(offsetof(SimpleWaveParameter, amplitude) == 184);
static_assert(offsetof(SimpleWaveParameter, cascadeAmplitude) == 200);

// Times have a setter of their own, apart from the full parameter block, so the animation can
// advance without a new SimpleWaveParameter. The array lengths are not passed, so caller and
// implementer must agree on them.
class S3DSimpleWaterShaderInterface : public S3DShaderParameterInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DSimpleWaterShaderInterface)

 public:
  virtual void SetWaveParameter(const SimpleWaveParameter *parameter) = 0;
  virtual void SetWaveTime(const float *waveTimes, const float *bumpTimes) = 0;
};

}  // namespace MovenaGL
