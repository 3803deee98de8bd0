// Draws the items of one render class as water with the device's "SIMPLE_WATER" effect: eight
// directional waves, made from a seed or edited one by one, scaled by master values, turned by
// a rotation, their phase moved by a time that runs by the clock, the frame or a parameter.
#pragma once

#include <cstdint>

#include "common/movenagl/opengl/device/kept_table_shader.h"
#include "common/movenagl/opengl/effect/s3d_effect_shader_interfaces.h"
#include "scene3d/composer/shaders/s3d_common_shader_controller.h"

namespace MovenaGL {

class S3DCustomShader;

class S3DSimpleWaterShaderController : public S3DCommonShaderController {
  BSL_DECLARE_RUNTIME_CLASS(S3DSimpleWaterShaderController)

 public:
  using Matrix3 = S3DSceneComposer::Matrix3;
  enum Index : int64_t {
    indexTargetClass,
    indexSimpleParam,
    indexSeed,
    indexMasterAmplitude,
    indexMasterScale,
    indexMasterTimeSpeed,
    indexCascadeFarZ,
    indexCascadePhase,
    indexCascadeAmplitude,
    indexRotation,
    indexTimeMethod,
    indexTime,
    kFixedCount,
    kWaveCount = 8,
    kWaveParameters = 4,
    kFullCount = kFixedCount + kWaveCount * kWaveParameters,
  };
  enum TimeMethod : int32_t { timeByTimer, timeByFrame, timeByParameter };

  struct Wave {
    float amplitude;
    float frequency;
    float phaseSpeed;
    float direction[2];
  };

  S3DSimpleWaterShaderController();
  ~S3DSimpleWaterShaderController() override;

  Matrix3 GetMatrixValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;

  void PrepareFrame(S3DScene *scene, ItemSerializer *item, double elapsedMs) override;
  void ProgressFrame(ItemSerializer *item, int32_t mode, double position) override;
  void ApplyShading(S3DScene *scene, int32_t renderClass, S3DRenderContextInterface *context) override;

  // The generator's state before its first step for a seed.
  static uint32_t InitialState(int32_t seed);
  static void GenerateWaves(int32_t seed, Wave waves[kWaveCount]);
  // What the effect is handed for the current values.
  void FillWaveParameter(SimpleWaveParameter &record) const;

  const Wave &GetWave(uint32_t i) const { return waves_[i % kWaveCount]; }
  double GetTime() const { return time_; }
  int32_t GetTimeMethod() const { return timeMethod_; }

 private:
  // Which wave and which of its values a wave parameter index stands for; false for others.
  bool WaveOf(int64_t index, uint32_t &wave, uint32_t &field) const;
  // Back to the fixed parameters, then the wave parameters when the waves are edited.
  void RebuildTable();

  Wave waves_[kWaveCount] = {};
  // The device's water effect, looked up again at each draw while it is missing.
  S3DKeptTableShader effect_{S3DKeptTableShader::Missing::lookUpAgain};
  bool simple_ = true;
  int32_t seed_ = 0;
  int32_t timeMethod_ = timeByTimer;
  double time_ = 0;
  double rotation_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double masterAmplitude_ = 1.0;
  double masterScale_ = 1.0;
  double masterTimeSpeed_ = 1.0;
  double cascadeFarZ_ = 300.0;
  double cascadePhase_ = 0.05;
  double cascadeAmplitude_ = 0.5;
};

}  // namespace MovenaGL
