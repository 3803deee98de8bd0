/*
 * Keeps eight directional waves and the master values that scale them, and hands them to the
 * "SIMPLE_WATER" effect at each draw. In simple mode the waves follow from the seed and only the
 * fixed parameters exist; otherwise 32 more parameters, four per wave, expose them for editing.
 * PrepareFrame or ProgressFrame moves the time on, depending on the time method, unless a
 * parameter sets it. ApplyShading then packs the current values into a record and passes it to the
 * effect under the effect's lock.
 */
#include "scene3d/composer/shaders/s3d_simple_water_shader_controller.h"

#include <cmath>
#include <cstring>
#include <cwchar>
#include <numbers>
#include <string>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "system/platform/local_time.h"
#include "system/string/s_string_array.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Self = S3DSimpleWaterShaderController;

BSLObject *CreateSimpleWaterShaderController() { return static_cast<C::Controller *>(new Self); }

constexpr uint32_t kConst = C::attrConstant;
// "master_amplitube" is the scene files' spelling.
// Behind "target_class".
const C::ParameterDescriptor kFixed[Self::kFixedCount - 1] = {
    {L"simple_param", C::typeBoolean, kConst | C::attrDynamicValidation, L"シンプルパラメータ", nullptr, 0, 1.0},
    {L"simple_param_seed", C::typeInteger, kConst, L"シンプルパラメータ種", nullptr, 0, 1.0},
    {L"master_amplitube", C::typeScalar, kConst, L"振幅", L"全体の振幅", 0, 1.0},
    {L"master_scale", C::typeScalar, kConst, L"スケール", L"全体の波長スケール", 0, 1.0},
    {L"master_time_speed", C::typeScalar, kConst, L"波速", L"全体の波速スケール", 0, 1.0},
    {L"cascade_far_z", C::typeScalar, kConst, L"遠方位相距離", nullptr, 0, 1.0},
    {L"cascade_phase1", C::typeScalar, kConst, L"追加位相スケール", nullptr, 0, 1.0},
    {L"cascade_amp1", C::typeScalar, kConst, L"追加位相振幅", nullptr, 0, 1.0},
    {L"rotation", C::typeRotation, kConst, L"回転", nullptr, 0, 1.0},
    {L"time_method", C::typeSelector,
     kConst | C::attrStringEnumeration | C::attrUIOnlyEnumeration | C::attrDynamicValidation, L"時間駆動方法",
     nullptr, 0, 1.0},
    {L"time", C::typeScalar, 0, L"時間", nullptr, 0, 1.0},
};

// Same order as TimeMethod, because SetStringValue stores the position of the matching name.
const wchar_t *const kTimeMethodNames[] = {L"by_timer", L"by_frame", L"by_parameter"};

// The 32 descriptors of the edited waves, and the texts they point at.
struct WaveTable {
  std::wstring keys[Self::kWaveCount * Self::kWaveParameters];
  std::wstring captions[Self::kWaveCount * Self::kWaveParameters];
  C::ParameterDescriptor descriptors[Self::kWaveCount * Self::kWaveParameters];

  // Fills the table wave by wave. Wave 2, field 1 lands in slot 9 with the key "frequency2", which
  // is the layout WaveOf undoes.
  WaveTable() {
    // "amplitube" is the scene files' spelling.
    const wchar_t *const keyStems[] = {L"amplitube", L"frequency", L"phase_speed", L"direction"};
    const wchar_t *const captionStems[] = {L"振幅", L"周波数", L"位相速度", L"方向"};
    // The direction is the one vector, so it travels through GetValue and SetValue while the other
    // three fields use the real-number accessors.
    const int32_t kinds[] = {C::typeScalar, C::typeScalar, C::typeScalar, C::typeVector2};
    for (uint32_t w = 0; w < Self::kWaveCount; ++w) {
      for (uint32_t f = 0; f < Self::kWaveParameters; ++f) {
        const uint32_t i = w * Self::kWaveParameters + f;
        keys[i] = keyStems[f] + std::to_wstring(w);
        captions[i] = std::wstring(captionStems[f]) + L"[" + std::to_wstring(w) + L"]";
        // The descriptor borrows the text of both strings, so they must have their final value by
        // now and must not be changed or moved later.
        descriptors[i] = {keys[i].c_str(), static_cast<uint32_t>(kinds[f]), C::attrConstant1, captions[i].c_str(), nullptr, 0, 1.0};
      }
    }
  }
};

const WaveTable &Waves() {
  // Built in place on the first call and kept for the rest of the run, so the pointers inside the
  // descriptors stay good for every controller.
  static const WaveTable table;
  return table;
}

// One step of a linear congruential generator; the unsigned arithmetic wraps modulo 2^32 by
// definition.
constexpr uint32_t Step(uint32_t r) { return r * 251u + 9685387u; }

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DSimpleWaterShaderController, "MovenaGL::S3DSimpleWaterShaderController",
                              CreateSimpleWaterShaderController, S3DCommonShaderController)

S3DSimpleWaterShaderController::S3DSimpleWaterShaderController() : S3DCommonShaderController(L"wave8_shader") {
  flags_ = flagAroundRenderModel | 0x20;
  skipInShadowPass_ = false;
  SSystem::DateTime now{};
  SSystem::CurrentLocalDate(&now);
  // Gives a seed from 0 to 99: 42 seconds and 873 milliseconds make 915, hence 15.
  seed_ = (now.second + now.milliSecond) % 100;
  // Has to come before the fixed table, since target_class is index 0 and the entries of kFixed
  // follow from index 1.
  AppendTargetParameter();
  for (const C::ParameterDescriptor &d : kFixed) AppendParameter(d);
  // simple_ starts out true, so the waves must match the seed from the beginning and no wave
  // parameters are appended yet.
  GenerateWaves(seed_, waves_);
}

S3DSimpleWaterShaderController::~S3DSimpleWaterShaderController() = default;

uint32_t S3DSimpleWaterShaderController::InitialState(int32_t seed) {
  const uint32_t s = static_cast<uint32_t>(seed);
  // A negative seed is taken modulo 2^32. Seed 0 gives 2744427879 and seed 1 gives 2760241131.
  return (s * 15813251u + 2744427879u) ^ s;
}

// The same seed always gives the same eight waves, so a scene needs to keep only the seed in
// simple mode. Each wave uses four generator steps, in the order angle, amplitude, frequency,
// phase speed; adding or reordering a step would change the look of every stored seed.
void S3DSimpleWaterShaderController::GenerateWaves(int32_t seed, Wave waves[kWaveCount]) {
  uint32_t r = InitialState(seed);
  for (uint32_t i = 0; i < kWaveCount; ++i) {
    // The values are used shifted right by 8 because the low bits of a generator modulo a power of
    // two repeat after short periods.
    const uint32_t c1 = Step(r), c2 = Step(c1), c3 = Step(c2), c4 = Step(c3);
    r = c4;
    const bool bump = i >= 4;
    // Each group of four covers the circle, one wave per quarter, with the second group turned by
    // 45 degrees. Wave 1 falls between 90 and 179 degrees, wave 5 between 495 and 584, which is
    // 135 to 224.
    const double angle = (c1 >> 8) % 90 + 90.0 * i + (bump ? 45 : 0);
    const double radians = angle * std::numbers::pi / 180;
    Wave &w = waves[i];
    // Sine goes first, so 0 degrees points along the second component and 90 degrees along the
    // first.
    w.direction[0] = static_cast<float>(std::sin(radians));
    w.direction[1] = static_cast<float>(std::cos(radians));
    // The first four waves get amplitudes from 0.30 to 0.99, the last four from 0.15 to 0.64.
    w.amplitude = bump ? static_cast<float>((c2 >> 8) % 99 + 30) / 200.0f
                       : static_cast<float>(((c2 >> 8) % 70 + 30) * 0.01);
    // The last four are the finer ones: about 4.03 to 12, against about 1.003 to 3 for the first
    // four.
    w.frequency = static_cast<float>(bump ? 600.0 / ((c3 >> 8) % 100 + 50) : 300.0 / ((c3 >> 8) % 200 + 100));
    w.phaseSpeed =
        static_cast<float>((1 + ((c4 >> 8) % 100) * 0.01) * std::numbers::pi * (bump ? 0.5 : 0.25));
  }
}

void S3DSimpleWaterShaderController::FillWaveParameter(SimpleWaveParameter &record) const {
  const float scale = static_cast<float>(masterScale_);
  // Shared by all waves: at time 2 with a master speed of 1.5 the phase is 3, and a wave with
  // phase speed 0.8 is handed 2.4.
  const float phase = static_cast<float>(time_ * masterTimeSpeed_);
  for (uint32_t i = 0; i < kWaveCount; ++i) {
    // Waves 0 to 3 go to the record's waves and 4 to 7 to its bumps, the same split GenerateWaves
    // makes.
    SimpleWaveParameter::Wave &out = i < 4 ? record.waves[i] : record.bumps[i - 4];
    const Wave &w = waves_[i];
    out.amplitude = w.amplitude;
    out.frequency = w.frequency * scale;
    out.time = w.phaseSpeed * phase;
    out.direction[0] = w.direction[0];
    out.direction[1] = w.direction[1];
  }
  // Takes the first and third columns of the row-ordered matrix. The identity gives (1, 0, 0) and
  // (0, 0, 1); the middle column is not passed on.
  for (int k = 0; k < 3; ++k) {
    record.axisX[k] = static_cast<float>(rotation_[3 * k]);
    record.axisY[k] = static_cast<float>(rotation_[3 * k + 2]);
  }
  record.amplitude = static_cast<float>(masterAmplitude_);
  record.normalAmplitude = 1.0f;
  record.cascadeFarZ = static_cast<float>(cascadeFarZ_);
  record.cascadePhase = static_cast<float>(cascadePhase_);
  record.cascadeAmplitude = static_cast<float>(cascadeAmplitude_);
}

bool S3DSimpleWaterShaderController::WaveOf(int64_t index, uint32_t &wave, uint32_t &field) const {
  // In simple mode no index stands for a wave, which makes the wave accessors ignore reads and
  // writes alike. The outputs are left alone on false.
  if (simple_ || index < kFixedCount || index >= kFullCount) return false;
  // There are 12 fixed parameters, so index 21 is offset 9: wave 2, field 1.
  wave = static_cast<uint32_t>((index - kFixedCount) / kWaveParameters);
  field = static_cast<uint32_t>((index - kFixedCount) % kWaveParameters);
  return true;
}

void S3DSimpleWaterShaderController::RebuildTable() {
  // The argument is 11, the index of "time", the last fixed parameter.
  ExtendParameterTable(kFixedCount - 1);
  if (simple_) return;
  for (const C::ParameterDescriptor &d : Waves().descriptors) AppendRuntimeParameter(d);
}

C::Matrix3 S3DSimpleWaterShaderController::GetMatrixValue(int64_t index) {
  C::Matrix3 m;
  if (index == indexRotation) std::memcpy(m.m, rotation_, sizeof(rotation_));
  return m;
}

double S3DSimpleWaterShaderController::GetRealValue(int64_t index) {
  switch (index) {
    case indexMasterAmplitude: return masterAmplitude_;
    case indexMasterScale: return masterScale_;
    case indexMasterTimeSpeed: return masterTimeSpeed_;
    case indexCascadeFarZ: return cascadeFarZ_;
    case indexCascadePhase: return cascadePhase_;
    case indexCascadeAmplitude: return cascadeAmplitude_;
    case indexTime: return time_;
    default: break;
  }
  uint32_t w = 0, f = 0;
  // The direction is field 3 and would read past the three values below.
  if (!WaveOf(index, w, f) || f == 3) return 0;
  const float values[3] = {waves_[w].amplitude, waves_[w].frequency, waves_[w].phaseSpeed};
  return values[f];
}

int32_t S3DSimpleWaterShaderController::GetIntegerValue(int64_t index) {
  return index == indexSeed ? seed_ : 0;
}

bool S3DSimpleWaterShaderController::GetBooleanValue(int64_t index) {
  return index == indexSimpleParam ? simple_ : Controller::GetBooleanValue(index);
}

const wchar_t *S3DSimpleWaterShaderController::GetStringValue(int64_t index) {
  if (index == indexTimeMethod) {
    return timeMethod_ >= 0 && timeMethod_ < 3 ? kTimeMethodNames[timeMethod_] : nullptr;
  }
  if (IsTargetIndex(index)) return GetTargetName();
  return Controller::GetStringValue(index);
}

uint32_t S3DSimpleWaterShaderController::GetValue(void *buffer, uint32_t size, int64_t index) {
  uint32_t w = 0, f = 0;
  if (!WaveOf(index, w, f) || f != 3) return 0;
  // A null buffer asks for the size needed; a real one must be exactly that size.
  if (buffer == nullptr) return 16;
  if (size != 16) return 0;
  // Stored as floats but exchanged as two doubles, 16 bytes in all.
  const double d[2] = {waves_[w].direction[0], waves_[w].direction[1]};
  std::memcpy(buffer, d, sizeof(d));
  return 16;
}

void S3DSimpleWaterShaderController::SetMatrixValue(int64_t index, const Matrix3 &value) {
  if (index == indexRotation) std::memcpy(rotation_, value.m, sizeof(rotation_));
}

void S3DSimpleWaterShaderController::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexMasterAmplitude: masterAmplitude_ = value; return;
    case indexMasterScale: masterScale_ = value; return;
    case indexMasterTimeSpeed: masterTimeSpeed_ = value; return;
    case indexCascadeFarZ: cascadeFarZ_ = value; return;
    case indexCascadePhase: cascadePhase_ = value; return;
    case indexCascadeAmplitude: cascadeAmplitude_ = value; return;
    case indexTime: time_ = value; return;
    default: break;
  }
  uint32_t w = 0, f = 0;
  if (!WaveOf(index, w, f) || f == 3) return;
  float *values[3] = {&waves_[w].amplitude, &waves_[w].frequency, &waves_[w].phaseSpeed};
  *values[f] = static_cast<float>(value);
}

void S3DSimpleWaterShaderController::SetIntegerValue(int64_t index, int32_t value) {
  if (index != indexSeed) return;
  seed_ = value;
  // While the waves are edited a new seed is only remembered, so it does not overwrite the edits;
  // it takes effect when simple mode is next switched on.
  if (!simple_) return;
  RebuildTable();
  GenerateWaves(seed_, waves_);
}

void S3DSimpleWaterShaderController::SetBooleanValue(int64_t index, bool value) {
  if (index != indexSimpleParam) return;
  // Must be set first, since RebuildTable reads it to decide whether the wave parameters are
  // appended.
  simple_ = value;
  RebuildTable();
  // Switching simple mode on replaces any edited waves. Switching it off keeps the current ones as
  // the starting point for editing.
  if (simple_) GenerateWaves(seed_, waves_);
}

void S3DSimpleWaterShaderController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index == indexTimeMethod) {
    if (text == nullptr) return;
    for (int32_t i = 0; i < 3; ++i) {
      if (std::wcscmp(text, kTimeMethodNames[i]) == 0) timeMethod_ = i;
    }
  } else if (IsTargetIndex(index)) {
    SetTargetName(text);
  }
}

// Returns the bytes taken, 16 or 0. The vector is stored as given, without being normalised.
uint32_t S3DSimpleWaterShaderController::SetValue(int64_t index, const void *buffer, uint32_t size) {
  uint32_t w = 0, f = 0;
  if (!WaveOf(index, w, f) || f != 3 || buffer == nullptr || size != 16) return 0;
  double d[2];
  std::memcpy(d, buffer, sizeof(d));
  waves_[w].direction[0] = static_cast<float>(d[0]);
  waves_[w].direction[1] = static_cast<float>(d[1]);
  return 16;
}

bool S3DSimpleWaterShaderController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index == indexTimeMethod) {
    for (const wchar_t *name : kTimeMethodNames) choices.AddCopy(name);
    return true;
  }
  if (IsTargetIndex(index)) {
    ListTargetNames(choices);
    return true;
  }
  return false;
}

bool S3DSimpleWaterShaderController::IsParameterActive(int64_t index) {
  // In the other two methods the time is driven by the frame callbacks.
  if (index == indexTime) return timeMethod_ == timeByParameter;
  if (index >= kFixedCount && simple_) return false;
  return true;
}

const wchar_t *S3DSimpleWaterShaderController::GetParameterCategoryName(uint32_t category) {
  return category == 0 ? L"基本設定" : category == 1 ? L"詳細設定" : nullptr;
}

void S3DSimpleWaterShaderController::PrepareFrame(S3DScene *, ItemSerializer *, double elapsedMs) {
  // Milliseconds to seconds: a step of 16 adds 0.016.
  if (timeMethod_ == timeByTimer) time_ += elapsedMs / 1000.0;
}

void S3DSimpleWaterShaderController::ProgressFrame(ItemSerializer *item, int32_t mode, double position) {
  if (timeMethod_ == timeByFrame) {
    S3DSceneComposer::Composition *composition = item != nullptr ? item->GetComposition() : nullptr;
    if (composition == nullptr) return;
    const S3DSceneComposer::CompositionInfo *info = composition->GetDescriptor();
    // Frame position to seconds: position 60 with scale 1001 and rate 30000 gives 2.002. A missing
    // descriptor or a zero rate gives 0, whereas a missing composition leaves the time as it was.
    time_ = info != nullptr && info->framesPerSecond != 0
                ? position * info->frameScale / info->framesPerSecond
                : 0.0;
  } else if (timeMethod_ == timeByTimer && mode == 3) {
    // In timer mode a call with mode 3 starts the time over; other modes let it run on.
    time_ = 0;
  }
}

void S3DSimpleWaterShaderController::ApplyShading(S3DScene *, int32_t, S3DRenderContextInterface *context) {
  if (context == nullptr) return;
  S3DCustomShader *effect =
      effect_.Get(context->GetRenderDeviceObject(), [](S3DRenderDevice *d) { return d->CreateEffectShader(L"SIMPLE_WATER"); });
  // Without the effect, or without its water interface, the draw goes ahead with the context
  // unchanged.
  if (effect == nullptr) return;
  auto *water = static_cast<S3DSimpleWaterShaderInterface *>(
      effect->DynamicCast(&S3DSimpleWaterShaderInterface::kClassRecord));
  if (water == nullptr) return;
  SimpleWaveParameter record{};
  // Filled from this controller's own values before the lock is taken, so the lock covers only the
  // work on the effect.
  FillWaveParameter(record);
  {
    // One effect may serve every water controller on the device.
    SSystem::SCriticalSection::ScopedLock hold(&water->GetLock());
    // Setting and applying share one lock; otherwise another controller could put its record in
    // between and this draw would use the wrong waves.
    water->SetWaveParameter(&record);
    water->ApplyToRenderBuffer(context);
  }
  context->AttachCustomShader(effect);
}

}  // namespace MovenaGL
