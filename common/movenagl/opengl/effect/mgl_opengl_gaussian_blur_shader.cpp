/*
 * Computes nine Gaussian weights and feeds them, with each effect's other settings, to a
 * directional and a radial blur shader. The settings live in members, and values_ holds the
 * addresses of those members in the order of the uniform table, so uniforms_ can find a current
 * value by index. OnProgramReady declares the uniforms and then uploads the weights. From then on
 * a setter stores its value and uploads the matching index, while ApplyToRenderBuffer and
 * WriteParameters recompute the weights and hand the list to a render buffer or a parameter table.
 */
#include "common/movenagl/opengl/effect/mgl_opengl_gaussian_blur_shader.h"

#include <cmath>

#include "common/movenagl/opengl/effect/effect_shader_sources.h"
#include "common/movenagl/render/s3d_shader_value.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLGaussianBlurShader, "MovenaGL::MGLOpenGLGaussianBlurShader", MGLOpenGLCustomShader,
                            S3DGaussianBlurShaderInterface)
// The one member whose class name is written without the namespace.
BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLGaussianRadialBlurShader, "MGLOpenGLGaussianRadialBlurShader",
                            MGLOpenGLCustomShader, S3DGaussianRadialBlurShaderInterface)

namespace {

using BlurDescriptor = S3DRenderDevice::ShaderDescriptor;

// The 9 matches the length of weights_. The rows must keep the order of GaussianBlurUniform and of
// the addresses in values_, because Upload is given just an index.
const EffectUniform kGaussianBlurUniforms[2] = {{L"u_fpGaussianWeight", uniformFloat, 9},
                                                {L"u_vSamplingDirection", uniformVector2D, 1}};
enum GaussianBlurUniform : uint32_t { blurWeight, blurDirection };

// Row, enum constant and address share one position: radialScale is 3, u_fpBlurScale is row 3 and
// &blurScale_ is slot 3 of values_. A new uniform has to go into the same place in all three.
const EffectUniform kRadialBlurUniforms[5] = {{L"u_fpGaussianWeight", uniformFloat, 9},
                                              {L"u_vRadialCenter", uniformVector2D, 1},
                                              {L"u_fpSamplingUnit", uniformFloat, 1},
                                              {L"u_fpBlurScale", uniformFloat, 1},
                                              {L"u_fpBlurPower", uniformFloat, 1}};
enum RadialBlurUniform : uint32_t { radialWeight, radialCenter, radialUnit, radialScale, radialPower };
// What a render context or a table receives: everything but the sampling unit.
const uint32_t kRadialBlurPassed[4] = {radialWeight, radialCenter, radialScale, radialPower};

void DescribeBlur(BlurDescriptor *d, EffectShaderPiece fragment) {
  d->programType = 0;
  d->language = 1;
  d->version = 0;
  d->baseShader = baseNonShading;
  d->features = customLimitBone | customLimitLight;
  d->renderTargets = 0;
  d->boneLimit = d->lightLimit = d->shadowMapLimit = 0;
  d->subShaderFlags = 0;
  // Clear the stages before setting the fragment piece, so that the other slots hold null and not
  // what the caller's description contained.
  for (ShaderSourcePiece &piece : d->pieces) piece = {nullptr, nullptr, 0};
  d->pieces[BlurDescriptor::stageFragment] = mglEffectShaderPiece(fragment);
}

}  // namespace

// Sample k gets exp(-(2k + 1)^2 / (2 * deviation^2)), and one common factor then brings the sum to
// scale. With deviation 1 and scale 1 the raw values start 0.6065, 0.0111, the total is about
// 0.6288, and the weights start 0.9647, 0.0177. The sign of the deviation has no effect, as it is
// squared.
void mglComputeGaussianBlurWeights(double deviation, double scale, float weights[9]) {
  if (!std::isfinite(deviation)) deviation = 0.0;
  const auto s = static_cast<float>(deviation);
  const float s2 = s * s;
  float raw[9];
  for (int k = 0; k < 9; ++k) {
    const double odd = 2.0 * k + 1.0;
    raw[k] = static_cast<float>(std::exp(-(odd * odd / 2.0) / static_cast<double>(s2)));
  }
  float total = raw[0] + 0.0f;
  // The centre counts once and the other samples twice, since each of their weights serves both
  // sides.
  for (int k = 1; k < 9; ++k) {
    total += raw[k];
    total += raw[k];
  }
  // Reached when the raw values are all 0 as floats: at deviation 0 the exponent is minus
  // infinity, and at 0.05 the centre term exp(-200) already underflows. There is nothing to divide
  // by, so the centre gets 1 and scale is not applied.
  if (total <= 0.0f) {
    weights[0] = 1.0f;
    for (int k = 1; k < 9; ++k) weights[k] = raw[k];
    return;
  }
  const auto f = static_cast<float>(scale / static_cast<double>(total));
  for (int k = 0; k < 9; ++k) weights[k] = raw[k] * f;
}

// --- Gaussian 1 x 9 ---

MGLOpenGLGaussianBlurShader::MGLOpenGLGaussianBlurShader(MGLOpenGLContext *owner)
    : MGLOpenGLCustomShader(owner), values_{weights_, direction_}, uniforms_(kGaussianBlurUniforms, values_, 2) {
  // Member initializers have run by now, so the default deviation and scale are in place and
  // weights_ is filled before a setter is called. values_ points into this object, so a memberwise
  // copy would still refer to the source object's members.
  mglComputeGaussianBlurWeights(deviation_, weightScale_, weights_);
}

void MGLOpenGLGaussianBlurShader::Describe(BlurDescriptor *d) { DescribeBlur(d, effectGaussianBlurFragment); }

void MGLOpenGLGaussianBlurShader::OnProgramReady() {
  uniforms_.Declare(this);
  // Goes through the setter although the deviation is unchanged, because the weights have to be
  // uploaded once the uniforms are declared.
  SetDeviation(deviation_);
}

void MGLOpenGLGaussianBlurShader::ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) {
  mglComputeGaussianBlurWeights(deviation_, weightScale_, weights_);
  uniforms_.Apply(buffer);
}

void MGLOpenGLGaussianBlurShader::WriteParameters(S3DShaderParameterTable *table) {
  mglComputeGaussianBlurWeights(deviation_, weightScale_, weights_);
  uniforms_.Export(table);
}

void MGLOpenGLGaussianBlurShader::SetDeviation(double deviation) {
  deviation_ = deviation;
  mglComputeGaussianBlurWeights(deviation_, weightScale_, weights_);
  uniforms_.Upload(this, blurWeight);
}

void MGLOpenGLGaussianBlurShader::SetSamplingDirection(double x, double y) {
  direction_[0] = static_cast<float>(x);
  direction_[1] = static_cast<float>(y);
  uniforms_.Upload(this, blurDirection);
}

void MGLOpenGLGaussianBlurShader::SetWeightScale(double scale) {
  if (scale == weightScale_) return;
  weightScale_ = scale;
  // The scale is part of the weights, so a new scale means computing and uploading them again;
  // SetDeviation does both.
  SetDeviation(deviation_);
}

// --- Radial X9 ---

MGLOpenGLGaussianRadialBlurShader::MGLOpenGLGaussianRadialBlurShader(MGLOpenGLContext *owner)
    : MGLOpenGLCustomShader(owner),
      values_{weights_, centre_, &samplingUnit_, &blurScale_, &blurPower_},
      uniforms_(kRadialBlurUniforms, values_, 5) {
  mglComputeGaussianBlurWeights(deviation_, weightScale_, weights_);
}

void MGLOpenGLGaussianRadialBlurShader::Describe(BlurDescriptor *d) { DescribeBlur(d, effectRadialBlurFragment); }

void MGLOpenGLGaussianRadialBlurShader::OnProgramReady() {
  uniforms_.Declare(this);
  SetDeviation(deviation_);
}

void MGLOpenGLGaussianRadialBlurShader::ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) {
  mglComputeGaussianBlurWeights(deviation_, weightScale_, weights_);
  uniforms_.Apply(buffer, kRadialBlurPassed, 4);
}

void MGLOpenGLGaussianRadialBlurShader::WriteParameters(S3DShaderParameterTable *table) {
  mglComputeGaussianBlurWeights(deviation_, weightScale_, weights_);
  uniforms_.Export(table, kRadialBlurPassed, 4);
}

void MGLOpenGLGaussianRadialBlurShader::SetDeviation(double deviation) {
  deviation_ = deviation;
  mglComputeGaussianBlurWeights(deviation_, weightScale_, weights_);
  uniforms_.Upload(this, radialWeight);
}

void MGLOpenGLGaussianRadialBlurShader::SetRadialCenter(double x, double y) {
  centre_[0] = static_cast<float>(x);
  centre_[1] = static_cast<float>(y);
  uniforms_.Upload(this, radialCenter);
}

void MGLOpenGLGaussianRadialBlurShader::SetWeightScale(double scale) {
  if (scale == weightScale_) return;
  weightScale_ = scale;
  SetDeviation(deviation_);
}

void MGLOpenGLGaussianRadialBlurShader::SetSamplingUnit(float unit) {
  samplingUnit_ = unit;
  uniforms_.Upload(this, radialUnit);
}

// The length is stored as its reciprocal, divided in double before narrowing: 4 becomes 0.25, and
// 0 becomes infinity. The power is stored as given.
void MGLOpenGLGaussianRadialBlurShader::SetBlurScale(double length, double power) {
  blurScale_ = static_cast<float>(1.0 / length);
  uniforms_.Upload(this, radialScale);
  blurPower_ = static_cast<float>(power);
  uniforms_.Upload(this, radialPower);
}

}  // namespace MovenaGL
