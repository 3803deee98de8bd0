// Compute programs and the one compute member of the effect family. A compute shader is built
// from a description of program type compute and dispatched over a grid of work groups on the
// GL thread, with uniforms from a parameter table and a memory barrier after it. Compute is
// off unless the device's compute capability is set (the capability probe clears it): builds
// and dispatches then answer -1.
#pragma once

#include <cstdint>

#include "common/movenagl/opengl/effect/effect_uniforms.h"
#include "common/movenagl/opengl/shader/mgl_opengl_shader_program.h"
#include "common/movenagl/opengl/shader/s3d_compute_shader_interface.h"
#include "common/movenagl/opengl/shader/s3d_shader_descriptor.h"

namespace MovenaGL {

// Whether the context can build and run compute programs now.
bool mglHasComputeCapability(MGLOpenGLContext *context);
// The GL barrier bits of dispatch flags: bit 0 image access, 1 vertex attributes, 2 element
// arrays, 3 uniforms, 4 texture fetches.
uint32_t mglComputeBarrierBits(uint32_t flags);

class MGLOpenGLComputeShader : public MGLOpenGLShaderProgram, public S3DComputeShaderInterface {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLComputeShader)

 public:
  explicit MGLOpenGLComputeShader(MGLOpenGLContext *owner);
  ~MGLOpenGLComputeShader() override;

  // Header (version, precision, local size) and the description's compute source, compiled;
  // on success OnProgramReady. -1 without compute or for a description that is not a GLSL
  // compute program.
  int32_t BuildComputeShaderSource(const S3DRenderDevice::ShaderDescriptor *description, MGLCompileListener *listener);
  // The header alone (lines end in CR LF).
  static std::string ComputeShaderHeader(const S3DRenderDevice::ShaderDescriptor &description);

  // The binary with the local size ("local_size_x" ...); 1 when there is none.
  int32_t SaveProgramBinary(S3DShaderBinary *binary) override;
  // The program's load; then the local size (absent attributes keep theirs) and OnProgramReady.
  int32_t LoadProgramBinary(S3DShaderBinary *binary, MGLCompileListener *listener) override;
  void SetPerspectiveViewMatrix(const float *) override {}
  void SetViewportMetrics(const float *) override {}
  void SetModelViewMatrix(const float *) override {}

  using MGLOpenGLShaderProgram::GetWorkGroupSize;
  void GetWorkGroupSize(uint64_t size[3]) override;
  // On the GL thread: the table's values, glDispatchCompute, the barrier; the previous program
  // is current again afterwards. 0, 1 on a GL error (or a group count beyond 32 bits), -1
  // without compute.
  int32_t Dispatch(S3DRenderDevice *device, const DispatchParams *parameters) override;

 private:
  uint64_t localSize_[3] = {1, 1, 1};
};

// "SHADOWMAP_FILTER_5X5": a 5 x 5 filter of a shadow-map depth image into an image of the
// filtered depth and squared depth.
class S3DOpenGLShadowmapDepthFilter5x5Shader : public MGLOpenGLComputeShader,
                                               public S3DShadowmapDepthFilter5x5Interface {
  BSL_DECLARE_RUNTIME_CLASS(S3DOpenGLShadowmapDepthFilter5x5Shader)

 public:
  explicit S3DOpenGLShadowmapDepthFilter5x5Shader(MGLOpenGLContext *owner);
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);

  using MGLOpenGLComputeShader::Execute;
  using S3DShadowmapDepthFilter5x5Interface::Execute;

  void OnProgramReady() override;
  void ApplyToRenderBuffer(S3DRenderBufferInterface *) override {}
  void WriteParameters(S3DShaderParameterTable *table) override;
  void GetDispatchSize(uint64_t groups[3]) override;
  void SetInputImage(MGLImageObject *image) override;
  void SetOutputImage(MGLImageObject *image) override;
  void SetFilterKernel(const float kernel[25]) override;

  const float *GetKernel() const { return kernel_; }
  const EffectUniformList &GetUniformList() const { return uniforms_; }

 private:
  void ReadInputSize();

  MGLImageObject *input_ = nullptr;  // not owned
  MGLImageObject *output_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t layers_ = 0;
  float kernel_[25];
  const void *values_[6];
  EffectUniformList uniforms_;
};

}  // namespace MovenaGL
