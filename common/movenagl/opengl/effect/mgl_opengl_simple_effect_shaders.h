// The simple members of the effect-shader family: the two wire frames, the mosaic and the two
// stereo composers. Each fills the shader description it is built from.
#pragma once

#include <cstdint>

#include "common/movenagl/opengl/effect/effect_uniforms.h"
#include "common/movenagl/opengl/effect/mgl_opengl_custom_shader.h"

namespace MovenaGL {

class S3DRenderBufferInterface;
class S3DShaderParameterTable;

// "SIMPLE_WIRE_FRAME": the edges of each triangle as lines (a geometry stage where the device
// has one).
class MGLOpenGLSimpleTriangle2LineShader : public MGLOpenGLCustomShader {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLSimpleTriangle2LineShader)

 public:
  using MGLOpenGLCustomShader::MGLOpenGLCustomShader;
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);
};

// "SIMPLE_UV_WIRE_FRAME": the same lines drawn at the mesh's texture coordinates.
class MGLOpenGLSimpleTriangle2UVLineShader : public MGLOpenGLCustomShader {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLSimpleTriangle2UVLineShader)

 public:
  using MGLOpenGLCustomShader::MGLOpenGLCustomShader;
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);
};

// "SIMPLE_MOSAIC": the viewport image behind the surface in cells of "u_vMosaicSize".
class MGLOpenGLSimpleMosaicShader : public MGLOpenGLCustomShader {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLSimpleMosaicShader)

 public:
  explicit MGLOpenGLSimpleMosaicShader(MGLOpenGLContext *owner);
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);
  void OnProgramReady() override;
  // The stored size by name (there is no setter: users change it on the render context).
  void ApplyToRenderBuffer(S3DRenderBufferInterface *buffer);
  void WriteParameters(S3DShaderParameterTable *table);
  const EffectUniformList &GetUniformList() const { return uniforms_; }

 private:
  float mosaicSize_[2] = {0.05f, 0.05f};
  const void *values_[1];
  EffectUniformList uniforms_;
};

// "ANAGLYPH": the right view (material texture) and the left view (luminous texture) in one
// red-cyan image.
class MGLOpenGLAnaglyphShader : public MGLOpenGLCustomShader {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLAnaglyphShader)

 public:
  using MGLOpenGLCustomShader::MGLOpenGLCustomShader;
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);
};

// "INTERLEAVE": the two views line by line, rows or columns ("u_bVertical"), optionally
// swapped ("u_bOddLine").
class MGLOpenGLInterleaveShader : public MGLOpenGLCustomShader {
  BSL_DECLARE_RUNTIME_CLASS(MGLOpenGLInterleaveShader)

 public:
  using MGLOpenGLCustomShader::MGLOpenGLCustomShader;
  static void Describe(S3DRenderDevice::ShaderDescriptor *d);
  void OnProgramReady() override;
  // Bit 0 of the stereo option: columns; bit 1: swapped.
  void SetLineOption(uint32_t option);
};

}  // namespace MovenaGL
