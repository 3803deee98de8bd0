/*
 * Fills the shader descriptions of five small effects and handles the uniforms of the two that
 * declare their own. Each Describe starts, directly or through another one, from SimpleEffectBase,
 * which resets the description, and then adds the limits and source pieces its effect needs. The
 * mosaic keeps its cell size in a member that uniforms_ declares, applies and exports, while the
 * interleave shader declares two integers itself and sets them by name from an option mask.
 */
#include "common/movenagl/opengl/effect/mgl_opengl_simple_effect_shaders.h"

#include "common/movenagl/opengl/effect/effect_shader_sources.h"
#include "common/movenagl/render/s3d_shader_value.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLSimpleTriangle2LineShader, "MovenaGL::MGLOpenGLSimpleTriangle2LineShader",
                            MGLOpenGLCustomShader)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLSimpleTriangle2UVLineShader, "MovenaGL::MGLOpenGLSimpleTriangle2UVLineShader",
                            MGLOpenGLCustomShader)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLSimpleMosaicShader, "MovenaGL::MGLOpenGLSimpleMosaicShader", MGLOpenGLCustomShader)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLAnaglyphShader, "MovenaGL::MGLOpenGLAnaglyphShader", MGLOpenGLCustomShader)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLInterleaveShader, "MovenaGL::MGLOpenGLInterleaveShader", MGLOpenGLCustomShader)

namespace {

using SimpleDescriptor = S3DRenderDevice::ShaderDescriptor;

// Version 0, GLSL, a draw shader; no render-target request, limits 0, no sources.
void SimpleEffectBase(SimpleDescriptor *d, int32_t base, uint32_t flags) {
  d->programType = 0;
  d->language = 1;
  d->version = 0;
  d->baseShader = base;
  d->features = flags;
  d->renderTargets = 0;
  // An effect that needs a limit other than 0 must set it after this call, as the wire frame does
  // with its 16 bones.
  d->boneLimit = d->lightLimit = d->shadowMapLimit = 0;
  d->subShaderFlags = 0;
  for (ShaderSourcePiece &piece : d->pieces) piece = {nullptr, nullptr, 0};
}

const EffectUniform kMosaicUniforms[1] = {{L"u_vMosaicSize", uniformVector2D, 1}};

}  // namespace

void MGLOpenGLSimpleTriangle2LineShader::Describe(SimpleDescriptor *d) {
  SimpleEffectBase(d, baseNonShading, customHasBaseShader | customLimitBone | customLimitLight | customGeometrySource);
  d->boneLimit = 16;
  d->pieces[SimpleDescriptor::stageGeometry] = mglEffectShaderPiece(effectWireFrameGeometry);
  d->pieces[SimpleDescriptor::stageFragment] = mglEffectShaderPiece(effectWireFrameFragment);
}

void MGLOpenGLSimpleTriangle2UVLineShader::Describe(SimpleDescriptor *d) {
  // This call resets the pieces, so the vertex piece has to be added after it. The flags, bone
  // limit, geometry and fragment pieces are shared, and a change to them there affects both wire
  // frames.
  MGLOpenGLSimpleTriangle2LineShader::Describe(d);
  d->pieces[SimpleDescriptor::stageVertex] = mglEffectShaderPiece(effectUVWireFrameVertex);
}

MGLOpenGLSimpleMosaicShader::MGLOpenGLSimpleMosaicShader(MGLOpenGLContext *owner)
    : MGLOpenGLCustomShader(owner), values_{mosaicSize_}, uniforms_(kMosaicUniforms, values_, 1) {}

void MGLOpenGLSimpleMosaicShader::Describe(SimpleDescriptor *d) {
  // Phong pieces without the lighting ones (no base-shader flag); the environment flags only
  // matter for a named base shader.
  SimpleEffectBase(d, basePhong,
                   customLimitBone | customLimitLight | customLimitShadowMap | customEnvironment | customRefraction |
                       customViewportMap);
  d->lightLimit = 1;
  d->pieces[SimpleDescriptor::stageFragment] = mglEffectShaderPiece(effectMosaicFragment);
}

// The list reads mosaicSize_ through the address in values_, and its two floats travel as one
// two-component value.
void MGLOpenGLSimpleMosaicShader::OnProgramReady() { uniforms_.Declare(this); }
void MGLOpenGLSimpleMosaicShader::ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) { uniforms_.Apply(buffer); }
void MGLOpenGLSimpleMosaicShader::WriteParameters(S3DShaderParameterTable *table) { uniforms_.Export(table); }

void MGLOpenGLAnaglyphShader::Describe(SimpleDescriptor *d) {
  SimpleEffectBase(d, baseNonShading, customLuminousTexture | customLimitBone | customLimitLight);
  d->pieces[SimpleDescriptor::stageFragment] = mglEffectShaderPiece(effectAnaglyphFragment);
}

// Differs from the anaglyph description in the fragment piece alone.
void MGLOpenGLInterleaveShader::Describe(SimpleDescriptor *d) {
  SimpleEffectBase(d, baseNonShading, customLuminousTexture | customLimitBone | customLimitLight);
  d->pieces[SimpleDescriptor::stageFragment] = mglEffectShaderPiece(effectInterleaveFragment);
}

// The names and the integer type must match those used in SetLineOption, which finds the uniforms
// by name.
void MGLOpenGLInterleaveShader::OnProgramReady() {
  DeclareUniform(L"u_bVertical", uniformInt, 1);
  DeclareUniform(L"u_bOddLine", uniformInt, 1);
}

// Each bit is reduced to 0 or 1: option 2 gives vertical 0 and odd 1, option 3 gives 1 for both.
// The option is not kept in a member and OnProgramReady does not send it, so call this once the
// uniforms are declared.
void MGLOpenGLInterleaveShader::SetLineOption(uint32_t option) {
  const int32_t vertical = (option & 1) ? 1 : 0;
  const int32_t odd = (option & 2) ? 1 : 0;
  SetUniform(FindUniform(L"u_bVertical"), uniformInt, &vertical, 1);
  SetUniform(FindUniform(L"u_bOddLine"), uniformInt, &odd, 1);
}

}  // namespace MovenaGL
