// The controller that dresses a bullet item's bullets with whole sub-compositions: a warhead
// instance that rides on each bullet, a fire effect where a bullet is fired, a hit effect for
// every hit, and a trail of instances dropped behind each bullet at a fixed interval, each
// jittered in place, turn and size. The instances belong to their sub-composition items; the
// controller only hands them back.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/items/bullets/s3d_bullet_controller.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DSubCompositionSerializer;

class S3DBulletSubCompositionController : public S3DBulletItemInterface::BulletController {
  BSL_DECLARE_RUNTIME_CLASS(S3DBulletSubCompositionController)

 public:
  using Vector3 = S3DSceneComposer::Vector3;
  using Composition = S3DSceneComposer::Composition;

  enum Index : int64_t {
    indexBulletSubcomp,
    indexBulletMatrix,
    indexBulletSize,
    indexFireEffectSubcomp,
    indexFireEffectMatrix,
    indexFireEffectSize,
    indexHitEffectSubcomp,
    indexHitEffectMatrix,
    indexHitEffectSize,
    indexDropSubcomp,
    indexDropMatrix,
    indexDropSize,
    indexDropInterval,
    indexDropRndPos,
    indexDropRndZoom,
    indexDropRndAngle1,
    indexDropRndAngle2,
  };
  // The four kinds of instance, each named by its own item.
  enum Kind : int32_t { kindBullet, kindFireEffect, kindHitEffect, kindDrop, kindCount };
  enum Orientation : int32_t { orientIdentity = 0, orientDirection = 1 };

  // A bullet's hold on its warhead instance and its trail count, hung on the bullet and deleted
  // with it.
  class Container : public BSLObject {
    BSL_DECLARE_RUNTIME_CLASS(Container)

   public:
    Container() = default;
    ~Container() override;
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;

    // The warhead's item while it lives, else null.
    S3DSubCompositionSerializer *GetItem() const;

    SSystem::SSyncReference subcomp;
    S3DSubCompositionSerializer *item = nullptr;  // followed only while the reference holds
    Composition *instance = nullptr;              // compared only, until the item lists it
    uint64_t dropCount = 0;
  };

  S3DBulletSubCompositionController();
  ~S3DBulletSubCompositionController() override;

  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  void OnBulletFired(S3DBulletItemInterface *bullets, Bullet *bullet) override;
  void OnBulletHit(S3DBulletItemInterface *bullets, S3DSceneComposer::ItemSerializer *hitItem, void *colliderObject,
                   const float localPosition[3], const float localNormal[3], Bullet *bullet,
                   uint64_t trackIndex) override;
  void OnProgressBullets(S3DBulletItemInterface *bullets, Bullet **list, uint32_t count, float dt) override;

  // The item of a kind, null while unresolved, of another class or gone.
  S3DSubCompositionSerializer *GetSubComposition(Kind kind) const;
  // Fire, hit or trail instances still running (the warheads are held by their bullets).
  uint64_t GetRunningCount(Kind kind);
  Composition *GetRunningAt(Kind kind, uint64_t index);
  int32_t GetRandomState() const { return randomState_; }

 private:
  struct Link {
    SSystem::SString id;
    SSystem::SSyncReference reference;
    BSLObject *found = nullptr;  // followed only while the reference holds
    int32_t orientation = orientDirection;
    double size[3] = {1, 1, 1};
  };

  static S3DSubCompositionSerializer *ItemOf(const Link &link);
  void Resolve(Kind kind);
  std::vector<Composition *> *RunningOf(Kind kind);
  int32_t NextRandom();
  // Moves the instance to the bullet, in the item's own frame.
  static void Place(Composition *instance, S3DSubCompositionSerializer *item, const Bullet *bullet, const double B[9],
                    const double o[3], int32_t orientation, const double size[3]);
  void Spawn(Kind kind, S3DSubCompositionSerializer *item, const Bullet *bullet, const double B[9], const double o[3]);
  void Jitter(Composition *instance);
  static void ReleaseFinished(S3DSubCompositionSerializer *item, std::vector<Composition *> &list);

  Link links_[kindCount];
  double dropInterval_ = 0.2;
  double dropRndPos_[3] = {0, 0, 0};
  double dropRndZoom_ = 0;
  double dropRndAngle1_[3] = {0, 0, 0};
  double dropRndAngle2_[3] = {0, 0, 0};
  SSystem::SCriticalSection instanceLock_;
  std::vector<Composition *> fireEffectInstances_;
  std::vector<Composition *> hitEffectInstances_;
  std::vector<Composition *> dropInstances_;
  int32_t randomState_ = 1;
};

}  // namespace MovenaGL
