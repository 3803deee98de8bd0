// The controller that makes a bullet item's bullets emit particles through a particle item: a
// burst when a bullet fires or hits, or a stream while bullets fly, placed on the hit point, the
// bullet or its recent track, with directions taken from the bullet, the hit or fixed vectors.
#pragma once

#include <cstdint>

#include "scene3d/items/bullets/s3d_bullet_controller.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DParticleSerializer;

class S3DBulletParticleController : public S3DBulletItemInterface::BulletController {
  BSL_DECLARE_RUNTIME_CLASS(S3DBulletParticleController)

 public:
  using Vector3 = S3DSceneComposer::Vector3;

  enum Index : int64_t {
    indexParticleTarget,
    indexGenCount,
    indexGenCountByThickness,
    indexTiming,
    indexFlightTracks,
    indexDirType,
    indexDirection,
    indexSpeedDirType,
    indexGenSpeed,
    indexGenSpeedScale,
    indexSpeedByThickness,
    indexZoomScale,
    indexZoomByThickness,
    indexFaceDirType,
    indexUseColor,
    indexColorMul,
    indexColorAdd,
    indexColorAlpha,
  };
  enum Timing : int32_t { timingFire, timingBeamFire, timingHit, timingHitPre, timingHitNoPre, timingFlight, timingPreMove };
  enum DirectionType : int32_t { dirDefault, dirFront, dirBack, dirHitNormal, dirHitReflect, dirOption };
  // One event emits at most this many particles, and all events between two steps of the
  // bullets at most the second figure (a volley of thousands each emitting thousands).
  static constexpr uint64_t kMaxEventParticles = 4096;
  static constexpr uint64_t kMaxFrameParticles = 65536;

  S3DBulletParticleController();
  ~S3DBulletParticleController() override;

  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  void OnBulletFired(S3DBulletItemInterface *bullets, Bullet *bullet) override;
  void OnBulletHit(S3DBulletItemInterface *bullets, S3DSceneComposer::ItemSerializer *hitItem, void *colliderObject,
                   const float localPosition[3], const float localNormal[3], Bullet *bullet,
                   uint64_t trackIndex) override;
  void OnPrepareBullets(S3DBulletItemInterface *bullets, Bullet **list, uint32_t count, float dt) override;
  void OnProgressBullets(S3DBulletItemInterface *bullets, Bullet **list, uint32_t count, float dt) override;

  // Emits for one bullet: about count x |thickness|^gen_count_by_thickness particles.
  void EmitParticles(uint64_t count, S3DBulletItemInterface *bullets, Bullet *bullet, const float *fixedPosition,
                     const float *reference, float dt);

  S3DParticleSerializer *GetParticleTarget() const;

 private:
  bool Resolve();

  SSystem::SSyncReference particleTarget_;
  BSLObject *target_ = nullptr;  // followed only while the reference holds
  SSystem::SString particleTargetId_;
  int64_t genCount_ = 0;
  int64_t flightTracks_ = 1;
  int32_t timing_ = timingFire;
  int32_t dirType_ = dirFront;
  int32_t speedDirType_ = dirBack;
  int32_t faceDirType_ = dirDefault;
  float direction_[3] = {0, -1, 0};
  double genCountByThickness_ = 0;
  double zoomByThickness_ = 1;
  double speedByThickness_ = 1;
  double genSpeed_ = 1;
  double genSpeedScale_ = 0;
  double zoomScale_ = 1;
  bool useColor_ = false;
  S3DSceneColorPair colour_{0xFFFFFFFFu, 0};
  uint64_t frameBudget_ = kMaxFrameParticles;
};

}  // namespace MovenaGL
