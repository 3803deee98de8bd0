/*
 * Holds the inputs of two shaders: a sampler that reads depth, normal, emission, diffusion and
 * specular images, and a composer that takes a composed and an ambient image with two blend rates.
 * Both pick their images from a caller's list by fixed positions, and a position beyond the count
 * becomes null. Setters write members and then upload by index, with uniforms_ reaching the
 * members through values_. OnProgramReady declares the uniforms, and ApplyToRenderBuffer and
 * WriteParameters pass on the full set.
 */
#include "common/movenagl/opengl/effect/mgl_opengl_ssgi_shaders.h"

#include <cstring>

#include "common/movenagl/opengl/effect/effect_shader_sources.h"
#include "common/movenagl/render/s3d_shader_value.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLSSGISamplingShader, "MovenaGL::MGLOpenGLSSGISamplingShader", MGLOpenGLCustomShader,
                            S3DSSGISamplerInterface)
BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLSSGIComposerShader, "MovenaGL::MGLOpenGLSSGIComposerShader", MGLOpenGLCustomShader,
                            S3DSSGIComposerInterface)

namespace {

using SSGIDescriptor = S3DRenderDevice::ShaderDescriptor;

// In the order they are declared; the three-way images as composed, emission, depth.
const EffectUniform kSSGISamplerUniforms[16] = {
    {L"u_samplerDepth", uniformTexture, 1},          {L"u_samplerNormal", uniformTexture, 1},
    {L"u_samplerEmission", uniformTexture, 1},       {L"u_samplerDiffusion", uniformTexture, 1},
    {L"u_samplerSpecular", uniformTexture, 1},       {L"u_mat4SamplePers", uniformMatrix4x4, 1},
    {L"u_fpReachAO", uniformFloat, 1},               {L"u_fpReachAObyZ", uniformFloat, 1},
    {L"u_nAOSamplingCount", uniformInt, 1},          {L"u_nGISamplingCount", uniformInt, 1},
    {L"u_fpDiffusionLuminousness", uniformFloat, 1}, {L"u_bWith3WayMapping", uniformInt, 1},
    {L"u_sampler3WayComposed", uniformTexture, 1},   {L"u_sampler3WayEmission", uniformTexture, 1},
    {L"u_sampler3WayDepth", uniformTexture, 1},      {L"u_mat4Sample3WayPers", uniformMatrix4x4, 1}};
// Row numbers of kSSGISamplerUniforms and slots of values_. For an image, the slot holds the
// address of the pointer member and not the image itself, so assigning depth_ is enough for the
// list to see the new image.
enum SSGISamplerUniform : uint32_t {
  ssgiDepth,
  ssgiNormal,
  ssgiEmission,
  ssgiDiffusion,
  ssgiSpecular,
  ssgiPerspective,
  ssgiReach,
  ssgiReachByDepth,
  ssgiAOCount,
  ssgiGICount,
  ssgiLuminousness,
  ssgiThreeWay,
  ssgiThreeWayComposed,
  ssgiThreeWayEmission,
  ssgiThreeWayDepth,
  ssgiThreeWayPerspective
};
// Applied and exported with the three-way images as composed, depth, emission.
const uint32_t kSSGISamplerPassed[16] = {ssgiDepth,        ssgiNormal,          ssgiEmission,
                                         ssgiDiffusion,    ssgiSpecular,        ssgiPerspective,
                                         ssgiReach,        ssgiReachByDepth,    ssgiAOCount,
                                         ssgiGICount,      ssgiLuminousness,    ssgiThreeWay,
                                         ssgiThreeWayComposed, ssgiThreeWayDepth, ssgiThreeWayEmission,
                                         ssgiThreeWayPerspective};

// The scale is a pair and the shade colour a triple, matching the number of floats that
// SetSamplingScale and SetAOShadeColor write.
const EffectUniform kSSGIComposerUniforms[6] = {
    {L"u_samplerComposed", uniformTexture, 1}, {L"u_samplerAmbient", uniformTexture, 1},
    {L"u_vSamplingScale", uniformVector2D, 1}, {L"u_fpBlendAO", uniformFloat, 1},
    {L"u_fpBlendGI", uniformFloat, 1},         {L"u_rgbAOShadeColor", uniformVector3D, 1}};
// Must follow the row order above and the order of the addresses in the composer's values_.
enum SSGIComposerUniform : uint32_t { composeComposed, composeAmbient, composeScale, composeAO, composeGI, composeShade };

// Common to both effects, which differ in extra flags, target count and fragment piece. The bone,
// light and shadow-map limit flags go with limits of 0.
void DescribeSSGI(SSGIDescriptor *d, uint32_t extraFlags, int32_t targets, EffectShaderPiece fragment) {
  d->programType = 0;
  d->language = 1;
  d->version = 0;
  d->baseShader = baseNonShading;
  d->features = customLimitBone | customLimitLight | customLimitShadowMap | extraFlags;
  d->renderTargets = targets;
  d->boneLimit = d->lightLimit = d->shadowMapLimit = 0;
  d->subShaderFlags = 0;
  // Null the stages first, so that the fragment piece is the one source left in the description.
  for (ShaderSourcePiece &piece : d->pieces) piece = {nullptr, nullptr, 0};
  d->pieces[SSGIDescriptor::stageFragment] = mglEffectShaderPiece(fragment);
}

}  // namespace

// --- Sampler ---

MGLOpenGLSSGISamplingShader::MGLOpenGLSSGISamplingShader(MGLOpenGLContext *owner)
    : MGLOpenGLCustomShader(owner),
      values_{&depth_,       &normal_,         &emission_,      &diffusion_,          &specular_,
              samplePerspective_, &reachAO_,   &reachAOByDepth_, &aoSamples_,         &giSamples_,
              &luminousness_, &threeWay_,      &threeWayComposed_, &threeWayEmission_, &threeWayDepth_,
              threeWayPerspective_},
      uniforms_(kSSGISamplerUniforms, values_, 16) {}

// The sampler adds no flags and leaves the render-target count at 0, unlike the composer.
void MGLOpenGLSSGISamplingShader::Describe(SSGIDescriptor *d) { DescribeSSGI(d, 0, 0, effectSSGISamplerFragment); }

void MGLOpenGLSSGISamplingShader::OnProgramReady() { uniforms_.Declare(this); }
// The index list changes the order in which the uniforms are handed over, not their values. It
// names all sixteen, so a new uniform has to be added to it as well, or neither the buffer nor the
// table would receive it.
void MGLOpenGLSSGISamplingShader::ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) {
  uniforms_.Apply(buffer, kSSGISamplerPassed, 16);
}
void MGLOpenGLSSGISamplingShader::WriteParameters(S3DShaderParameterTable *table) {
  uniforms_.Export(table, kSSGISamplerPassed, 16);
}

void MGLOpenGLSSGISamplingShader::SetAORange(float reach, float reachByDepth) {
  reachAO_ = reach;
  reachAOByDepth_ = reachByDepth;
  uniforms_.Upload(this, ssgiReach);
  uniforms_.Upload(this, ssgiReachByDepth);
}

// The list reads aoSamples_ through an untyped pointer and treats it as uniformInt, so the
// member's type has to stay in line with the table row. The same holds for giSamples_ and
// threeWay_.
void MGLOpenGLSSGISamplingShader::SetAOSamplingCount(int32_t count) {
  aoSamples_ = count;
  uniforms_.Upload(this, ssgiAOCount);
}

void MGLOpenGLSSGISamplingShader::SetGISamplingCount(int32_t count) {
  giSamples_ = count;
  uniforms_.Upload(this, ssgiGICount);
}

void MGLOpenGLSSGISamplingShader::SetDiffusionLuminousness(float value) {
  luminousness_ = value;
  uniforms_.Upload(this, ssgiLuminousness);
}

void MGLOpenGLSSGISamplingShader::SetSamplePerspective(const float *matrix) {
  // A null matrix keeps the previous one and uploads nothing. Otherwise the caller must supply as
  // many bytes as samplePerspective_ holds; they are copied, so its array need not outlive the
  // call.
  if (matrix == nullptr) return;
  std::memcpy(samplePerspective_, matrix, sizeof(samplePerspective_));
  uniforms_.Upload(this, ssgiPerspective);
}

// Positions are fixed: 1 is emission, 2 normal, 3 diffusion and 5 specular, while 0 and 4 are not
// read here. With a count of 4 the first three are set and specular is null; a count of 5 gives
// the same result.
void MGLOpenGLSSGISamplingShader::SetSourceImages(MGLImageObject *const *images, uint32_t count, MGLImageObject *depth) {
  // A null list counts as empty, so the count checks below also keep it from being read.
  if (images == nullptr) count = 0;
  depth_ = depth;
  // Cleared before the checks, so a shorter list does not leave images from an earlier call in the
  // members.
  normal_ = emission_ = diffusion_ = specular_ = nullptr;
  if (count >= 2) emission_ = images[1];
  if (count >= 3) normal_ = images[2];
  if (count >= 4) diffusion_ = images[3];
  if (count >= 6) specular_ = images[5];
  // All five are uploaded, not just those found in the list, so that an image that has become null
  // is passed on too.
  for (uint32_t i : {ssgiDepth, ssgiNormal, ssgiEmission, ssgiDiffusion, ssgiSpecular}) uniforms_.Upload(this, i);
}

// The flag is independent of the three-way images and matrix: turning it off leaves them stored.
void MGLOpenGLSSGISamplingShader::Set3WayMapping(int32_t flag) {
  threeWay_ = flag;
  uniforms_.Upload(this, ssgiThreeWay);
}

void MGLOpenGLSSGISamplingShader::Set3WayPerspective(const float *matrix) {
  if (matrix == nullptr) return;
  std::memcpy(threeWayPerspective_, matrix, sizeof(threeWayPerspective_));
  uniforms_.Upload(this, ssgiThreeWayPerspective);
}

// This list has its own layout, with the composed image at 0 and emission at 1; depth comes as a
// separate argument. With a count of 1 the emission image becomes null.
void MGLOpenGLSSGISamplingShader::Set3WaySourceImages(MGLImageObject *const *images, uint32_t count,
                                                      MGLImageObject *depth) {
  if (images == nullptr) count = 0;
  threeWayComposed_ = count >= 1 ? images[0] : nullptr;
  threeWayEmission_ = count >= 2 ? images[1] : nullptr;
  threeWayDepth_ = depth;
  for (uint32_t i : {ssgiThreeWayComposed, ssgiThreeWayDepth, ssgiThreeWayEmission}) uniforms_.Upload(this, i);
}

// --- Composer ---

MGLOpenGLSSGIComposerShader::MGLOpenGLSSGIComposerShader(MGLOpenGLContext *owner)
    : MGLOpenGLCustomShader(owner),
      values_{&composed_, &ambient_, samplingScale_, &blendAO_, &blendGI_, shadeColour_},
      uniforms_(kSSGIComposerUniforms, values_, 6) {}

// The two render targets go together with the multi-target flag.
void MGLOpenGLSSGIComposerShader::Describe(SSGIDescriptor *d) {
  DescribeSSGI(d, customMultiRenderTarget, 2, effectSSGIComposerFragment);
}

void MGLOpenGLSSGIComposerShader::OnProgramReady() { uniforms_.Declare(this); }
void MGLOpenGLSSGIComposerShader::ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) { uniforms_.Apply(buffer); }
void MGLOpenGLSSGIComposerShader::WriteParameters(S3DShaderParameterTable *table) { uniforms_.Export(table); }

void MGLOpenGLSSGIComposerShader::SetSamplingScale(const float *scale) {
  // Null keeps the stored scale; otherwise two floats are read.
  if (scale == nullptr) return;
  samplingScale_[0] = scale[0];
  samplingScale_[1] = scale[1];
  uniforms_.Upload(this, composeScale);
}

void MGLOpenGLSSGIComposerShader::SetBlendRates(float occlusion, float indirect) {
  blendAO_ = occlusion;
  blendGI_ = indirect;
  uniforms_.Upload(this, composeAO);
  uniforms_.Upload(this, composeGI);
}

// Takes bits 16-23, 8-15 and 0-7 as the three components and scales each by about 1/255. 0xFF8000
// becomes roughly 1.0, 0.502 and 0.0, and bits 24-31 are ignored.
void MGLOpenGLSSGIComposerShader::SetAOShadeColor(uint32_t colour) {
  shadeColour_[0] = static_cast<float>((colour >> 16) & 0xFF) * 0.003921569f;
  shadeColour_[1] = static_cast<float>((colour >> 8) & 0xFF) * 0.003921569f;
  shadeColour_[2] = static_cast<float>(colour & 0xFF) * 0.003921569f;
  uniforms_.Upload(this, composeShade);
}

// Reads positions 0 and 4, the two that the sampler's SetSourceImages skips, so one list can serve
// both shaders. The ambient image needs a count of at least 5; with 4 it becomes null while the
// composed image is still set.
void MGLOpenGLSSGIComposerShader::SetSourceImages(MGLImageObject *const *images, uint32_t count) {
  if (images == nullptr) count = 0;
  composed_ = count >= 1 ? images[0] : nullptr;
  ambient_ = count >= 5 ? images[4] : nullptr;
  uniforms_.Upload(this, composeComposed);
  uniforms_.Upload(this, composeAmbient);
}

}  // namespace MovenaGL
