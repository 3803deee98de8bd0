// The particle shooter item ("particle_shooter"): no particles of its own; every frame it
// makes an emitter chosen by id emit from the shooter's place, orientation, scale and colour.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_basic_serializer.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DParticleSerializer;

class S3DParticleShootSerializer : public S3DSceneComposer::ItemBasicSerializer {
  BSL_DECLARE_RUNTIME_CLASS(S3DParticleShootSerializer)

 public:
  using Vector3 = S3DSceneComposer::Vector3;
  using ParameterDescriptorTable = S3DSceneComposer::ParameterDescriptorTable;
  enum Index : int64_t {
    // Leaves 0 to 18 to the inherited parameters. The values after it count on from 19 up to
    // indexEnd, 33, which is no parameter but the bound checked against the table's size.
    indexParticleItem = 19,
    indexGenCount,
    indexCountPerFrame,
    indexUseSpaceScale,
    indexSizeScale,
    indexSpeedScale,
    indexEmissionSpeed,
    indexUseDirection,
    indexDirection,
    indexUseSpeed,
    indexSpeedDir,
    indexSpeed,
    indexUseFaceDir,
    indexFaceDir,
    indexEnd,
  };

  static const ParameterDescriptorTable kShooterTable;

  S3DParticleShootSerializer();
  ~S3DParticleShootSerializer() override;
  S3DParticleShootSerializer(const S3DParticleShootSerializer &) = delete;
  S3DParticleShootSerializer &operator=(const S3DParticleShootSerializer &) = delete;

  // The elapsed time is passed on to Shoot as milliseconds, after the base class update has run.
  void UpdateInScene(S3DScene *scene, double elapsed) override;
  // The emission of one frame of that many milliseconds.
  void Shoot(double elapsedMs);

  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, uint32_t mask) override;

  // Links the emitter directly (the id is kept as it is).
  void SetTarget(SSystem::SObject *target);
  S3DParticleSerializer *GetTargetEmitter() const;

 private:
  void ResolveTarget();

  // Kept even when it finds no emitter, so that a later lookup can succeed once one with this id
  // exists.
  SSystem::SString targetId_;
  // Can be null while targetId_ is set, and can be set by SetTarget while targetId_ is empty.
  SSystem::SSyncReference target_;
  // Chooses the unit of genCount_: particles per second when false, per frame when true.
  bool countPerFrame_ = false;
  bool useSpaceScale_ = true;
  bool useDirection_ = false;
  bool useSpeed_ = false;
  bool useFaceDirection_ = false;
  // Zero at first, so a new shooter emits nothing until a count is set.
  double genCount_ = 0;
  double sizeScale_ = 1;
  double speedScale_ = 1;
  double emissionSpeed_ = 0;
  // Passed to the emitter while useDirection_ is true; the value is kept while it is off.
  double direction_[3] = {0, 0, 1};
  double speedDirection_[3] = {0, 0, 1};
  // Factor on speedDirection_. At 0 the base velocity is a zero vector, which useSpeed_ still
  // passes on instead of null.
  double speed_ = 0;
  double faceDirection_[3] = {0, 0, -1};
};

}  // namespace MovenaGL
