/*
 * Builds the description of a Phong-based water shader and keeps its fifteen wave uniforms in step
 * with the members. Describe reads the OpenGL settings, so its result depends on what they hold at
 * the time of the call. SetWaveParameter replaces the whole wave state from one record, and
 * SetWaveTime changes just the two sets of times; both write the members first and then upload by
 * index. uniforms_ reads the members through the addresses in values_, for these uploads as well
 * as for a render buffer or a parameter table.
 */
#include "common/movenagl/opengl/effect/mgl_opengl_simple_water_shader.h"

#include <cstring>

#include "common/movenagl/opengl/effect/effect_shader_sources.h"
#include "common/movenagl/opengl/shader/default/default_shader_limits.h"
#include "common/movenagl/render/s3d_shader_value.h"
#include "system/graphics/graphics_hooks.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(MGLOpenGLSimpleWaterShader, "MovenaGL::MGLOpenGLSimpleWaterShader", MGLOpenGLCustomShader,
                            S3DSimpleWaterShaderInterface)

namespace {

// The two direction rows are four pairs each, matching the eight floats of waveDirection_ and
// bumpDirection_. The four-component rows carry one component for each wave.
const EffectUniform kWaterUniforms[15] = {
    {L"u_fpAmplitude", uniformFloat, 1},       {L"u_fpNormalAmp", uniformFloat, 1},
    {L"u_vAmplitude", uniformVector4D, 1},     {L"u_vBumpAmplitude", uniformVector4D, 1},
    {L"u_vFrequency", uniformVector4D, 1},     {L"u_vBumpFrequency", uniformVector4D, 1},
    {L"u_vTime", uniformVector4D, 1},          {L"u_vBumpTime", uniformVector4D, 1},
    {L"u_vDirection", uniformVector2D, 4},     {L"u_vBumpDirection", uniformVector2D, 4},
    {L"u_vWaterAxisX", uniformVector3D, 1},    {L"u_vWaterAxisY", uniformVector3D, 1},
    {L"u_fpCascadeFarZ", uniformFloat, 1},     {L"u_fpCascadePhase1", uniformFloat, 1},
    {L"u_fpCascadeAmplitude1", uniformFloat, 1}};
// Row numbers of kWaterUniforms and slots of values_. The three have to change together, or an
// upload would send one member's data under another's name.
enum WaterUniform : uint32_t {
  waterAmplitude,
  waterNormalAmplitude,
  waterWaveAmplitude,
  waterBumpAmplitude,
  waterWaveFrequency,
  waterBumpFrequency,
  waterWaveTime,
  waterBumpTime,
  waterWaveDirection,
  waterBumpDirection,
  waterAxisX,
  waterAxisY,
  waterCascadeFarZ,
  waterCascadePhase,
  waterCascadeAmplitude
};

}  // namespace

MGLOpenGLSimpleWaterShader::MGLOpenGLSimpleWaterShader(MGLOpenGLContext *owner)
    : MGLOpenGLCustomShader(owner),
      values_{&amplitude_,     &normalAmplitude_, waveAmplitude_, bumpAmplitude_, waveFrequency_,
              bumpFrequency_,  waveTime_,         bumpTime_,      waveDirection_, bumpDirection_,
              axisX_,          axisY_,            &cascadeFarZ_,  &cascadePhase_, &cascadeAmplitude_},
      uniforms_(kWaterUniforms, values_, 15) {}

void MGLOpenGLSimpleWaterShader::Describe(S3DRenderDevice::ShaderDescriptor *d) {
  const BVSMovena2::OpenGLSettings &settings = BVSMovena2::GetOpenGLSettings();
  const DefaultShaderLimits limits = mglDefaultShaderLimits();
  uint32_t flags = customHasBaseShader | customLuminousTexture | customLimitBone | customLimitShadowMap |
                   customMultiRenderTarget | customNoStdGeometry | customRefraction | customViewportMap;
  // A setting of 4 lights adds the light-limit flag, and a setting of 8 or more does not.
  // lightLimit is filled in either case.
  if (settings.limitLight < 8) flags |= customLimitLight;
  const struct {
    bool disabled;
    uint32_t flag;
  } kinds[] = {{settings.envMappingDisabled, customEnvironment},
               {settings.envCubeMappingDisabled, customCubeMap},
               {settings.envSphereMappingDisabled, customSphereMap},
               {settings.normalMappingDisabled, customNormalTexture},
               {settings.heightMappingDisabled, customHeightTexture},
               {settings.specularMappingDisabled, customSpecularTexture},
               {settings.globalAoLightmapDisabled, customGlobalAOTexture}};
  // The settings say what is turned off, so a flag is added when its setting is false: with height
  // mapping alone disabled, the other six flags are added.
  for (const auto &kind : kinds) {
    if (!kind.disabled) flags |= kind.flag;
  }
  d->programType = 0;
  d->language = 1;
  d->version = 0;
  d->baseShader = basePhong;
  d->features = flags;
  d->renderTargets = 4;
  d->boneLimit = 0;
  // Both limits come from mglDefaultShaderLimits, not from the limitLight setting tested above.
  d->lightLimit = static_cast<int32_t>(limits.light);
  d->shadowMapLimit = static_cast<int32_t>(limits.shadowMap);
  d->subShaderFlags = 0;
  for (ShaderSourcePiece &piece : d->pieces) piece = {nullptr, nullptr, 0};
  d->pieces[S3DRenderDevice::ShaderDescriptor::stageVertex] = mglEffectShaderPiece(effectWaterVertex);
  d->pieces[S3DRenderDevice::ShaderDescriptor::stageFragment] = mglEffectShaderPiece(effectWaterFragment);
}

void MGLOpenGLSimpleWaterShader::OnProgramReady() { uniforms_.Declare(this); }
void MGLOpenGLSimpleWaterShader::ApplyToRenderBuffer(S3DRenderBufferInterface *buffer) { uniforms_.Apply(buffer); }
void MGLOpenGLSimpleWaterShader::WriteParameters(S3DShaderParameterTable *table) { uniforms_.Export(table); }

void MGLOpenGLSimpleWaterShader::SetWaveParameter(const SimpleWaveParameter *p) {
  // A null record leaves the members and the uniforms as they were.
  if (p == nullptr) return;
  // Regroups the record so that each array gathers one quantity from the four waves. The amplitude
  // of wave 2 lands in waveAmplitude_[2], and its direction in waveDirection_[4] and [5].
  for (int i = 0; i < 4; ++i) {
    waveAmplitude_[i] = p->waves[i].amplitude;
    waveFrequency_[i] = p->waves[i].frequency;
    waveTime_[i] = p->waves[i].time;
    waveDirection_[i * 2] = p->waves[i].direction[0];
    waveDirection_[i * 2 + 1] = p->waves[i].direction[1];
    bumpAmplitude_[i] = p->bumps[i].amplitude;
    bumpFrequency_[i] = p->bumps[i].frequency;
    bumpTime_[i] = p->bumps[i].time;
    bumpDirection_[i * 2] = p->bumps[i].direction[0];
    bumpDirection_[i * 2 + 1] = p->bumps[i].direction[1];
  }
  std::memcpy(axisX_, p->axisX, sizeof(axisX_));
  std::memcpy(axisY_, p->axisY, sizeof(axisY_));
  amplitude_ = p->amplitude;
  normalAmplitude_ = p->normalAmplitude;
  cascadeFarZ_ = p->cascadeFarZ;
  cascadePhase_ = p->cascadePhase;
  cascadeAmplitude_ = p->cascadeAmplitude;
  // Names each of the fifteen uniforms once, in an order of its own, which works because uploads
  // go by index. A uniform added to the record needs an entry here too, or this method would
  // change its member without uploading it.
  static const uint32_t kOrder[] = {waterWaveAmplitude, waterWaveFrequency,   waterWaveTime,      waterWaveDirection,
                                    waterBumpAmplitude, waterBumpFrequency,   waterBumpTime,      waterBumpDirection,
                                    waterAxisX,         waterAxisY,           waterAmplitude,     waterNormalAmplitude,
                                    waterCascadeFarZ,   waterCascadePhase,    waterCascadeAmplitude};
  for (uint32_t i : kOrder) uniforms_.Upload(this, i);
}

// A non-null argument must supply four floats. A null one keeps the stored times, so passing null
// for bumpTimes moves the waves and leaves the bumps where they are; both uniforms are uploaded
// either way.
void MGLOpenGLSimpleWaterShader::SetWaveTime(const float *waveTimes, const float *bumpTimes) {
  if (waveTimes != nullptr) std::memcpy(waveTime_, waveTimes, sizeof(waveTime_));
  if (bumpTimes != nullptr) std::memcpy(bumpTime_, bumpTimes, sizeof(bumpTime_));
  uniforms_.Upload(this, waterWaveTime);
  uniforms_.Upload(this, waterBumpTime);
}

}  // namespace MovenaGL
