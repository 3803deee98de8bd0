#include "common/movenagl/opengl/effect/mgl_opengl_depth_sampling_shaders.h"

#include <cstring>
#include <limits>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/effect/effect_shader_sources.h"
#include "common/movenagl/render/s3d_shader_value.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLDrawWithDepthShader, "MovenaGL::MGLOpenGLDrawWithDepthShader",
                            MGLOpenGLCustomShader, S3DDrawWithDepthShaderInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLDepthBlenderShader, "MovenaGL::MGLOpenGLDepthBlenderShader", MGLOpenGLCustomShader,
                            S3DDepthBlenderShaderInterface)

namespace {

using DepthDescriptor = S3DRenderDevice::ShaderDescriptor;

const EffectUniform kDrawWithDepthUniforms[2] = {{L"u_samplerDepth", uniformTexture, 1},
                                                 {L"u_mat4SamplePers", uniformMatrix4x4, 1}};
enum DrawWithDepthUniform : uint32_t { drawDepthSampler, drawDepthPerspective };

const EffectUniform kDepthBlenderUniforms[7] = {
    {L"u_samplerDepth", uniformTexture, 1},    {L"u_vDepthTextureScale", uniformVector2D, 1},
    {L"u_fpFocusDepth", uniformFloat, 1},      {L"u_fpFocusNearRange", uniformFloat, 1},
    {L"u_fpFocusFarRange", uniformFloat, 1},   {L"u_fpPersM22", uniformFloat, 1},
    {L"u_fpPersM23", uniformFloat, 1}};
enum DepthBlenderUniform : uint32_t {
  blendDepthSampler,
  blendDepthScale,
  blendFocusDepth,
  blendNearRange,
  blendFarRange,
  blendM22,
  blendM23
};

}  // namespace

// --- Draw with depth ---

MGLOpenGLDrawWithDepthShader::MGLOpenGLDrawWithDepthShader(MGLOpenGLContext *owner)
    : MGLOpenGLCustomShader(owner),
      values_{&depthImage_, samplePerspective_},
      uniforms_(kDrawWithDepthUniforms, values_, 2) {}

void MGLOpenGLDrawWithDepthShader::DescribeSources(DepthDescriptor *d) {
  for (ShaderSourcePiece &piece : d->pieces) piece = {nullptr, nullptr, 0};
  d->pieces[DepthDescriptor::stageFragment] = mglEffectShaderPiece(effectDrawWithDepthFragment);
}

void MGLOpenGLDrawWithDepthShader::OnProgramReady() { uniforms_.Declare(this); }
void MGLOpenGLDrawWithDepthShader::ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) { uniforms_.Apply(buffer); }
void MGLOpenGLDrawWithDepthShader::WriteParameters(S3DShaderParameterTable *table) { uniforms_.Export(table); }

void MGLOpenGLDrawWithDepthShader::SetDepthTexture(MGLImageObject *image) {
  depthImage_ = image;
  uniforms_.Upload(this, drawDepthSampler);
}

void MGLOpenGLDrawWithDepthShader::SetSamplePerspective(const float *matrix) {
  if (matrix == nullptr) return;
  std::memcpy(samplePerspective_, matrix, sizeof(samplePerspective_));
  uniforms_.Upload(this, drawDepthPerspective);
}

// --- Depth blender ---

MGLOpenGLDepthBlenderShader::MGLOpenGLDepthBlenderShader(MGLOpenGLContext *owner)
    : MGLOpenGLCustomShader(owner),
      values_{&depthImage_, depthScale_, &focusDepth_, &nearRange_, &farRange_, &m22_, &m23_},
      uniforms_(kDepthBlenderUniforms, values_, 7) {}

void MGLOpenGLDepthBlenderShader::Describe(DepthDescriptor *d) {
  d->programType = 0;
  d->language = 1;
  d->version = 0;
  d->baseShader = baseNonShading;
  d->features = customLimitBone | customLimitLight;
  d->renderTargets = 0;
  d->boneLimit = d->lightLimit = d->shadowMapLimit = 0;
  d->subShaderFlags = 0;
  for (ShaderSourcePiece &piece : d->pieces) piece = {nullptr, nullptr, 0};
  d->pieces[DepthDescriptor::stageFragment] = mglEffectShaderPiece(effectDepthBlenderFragment);
}

void MGLOpenGLDepthBlenderShader::OnProgramReady() { uniforms_.Declare(this); }
void MGLOpenGLDepthBlenderShader::ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) { uniforms_.Apply(buffer); }
void MGLOpenGLDepthBlenderShader::WriteParameters(S3DShaderParameterTable *table) { uniforms_.Export(table); }

void MGLOpenGLDepthBlenderShader::SetDepthTexture(MGLImageObject *image) {
  depthImage_ = image;
  uniforms_.Upload(this, blendDepthSampler);
  const float infinite = std::numeric_limits<float>::infinity();
  depthScale_[0] = depthScale_[1] = infinite;
  MGLImageBufferInfo info{};
  if (image != nullptr && image->GetImageInfo(&info) == 0) {
    depthScale_[0] = 1.0f / static_cast<float>(info.width);
    depthScale_[1] = 1.0f / static_cast<float>(info.height);
  }
  uniforms_.Upload(this, blendDepthScale);
}

void MGLOpenGLDepthBlenderShader::SetFocusDepth(float depth) {
  focusDepth_ = depth;
  uniforms_.Upload(this, blendFocusDepth);
}

void MGLOpenGLDepthBlenderShader::SetFocusRange(double nearRange, double farRange) {
  nearRange_ = 1.0f / static_cast<float>(nearRange);
  farRange_ = 1.0f / static_cast<float>(farRange);
  uniforms_.Upload(this, blendNearRange);
  uniforms_.Upload(this, blendFarRange);
}

void MGLOpenGLDepthBlenderShader::SetPerspectiveZ(double m22, double m23) {
  m22_ = static_cast<float>(m22);
  m23_ = static_cast<float>(m23);
  uniforms_.Upload(this, blendM22);
  uniforms_.Upload(this, blendM23);
}

}  // namespace MovenaGL
