// The bullet engine of the scene: a list of bullet records moved every frame, tested against the
// scene's colliders, offered as collider shapes, and handed to listeners (the bullet
// controllers) for every fire, hit, step and draw. It draws nothing itself.
#pragma once

#include <cstdint>
#include <vector>

#include "system/object/s_object.h"
#include "system/thread/s_critical_section.h"

namespace Calmeth {
class CMObject;
}
namespace Sorvath {
class LObject;
}

namespace MovenaGL {

class S3DCalmethHooks;
class S3DCollider;
class S3DCollision;
class S3DScene;
class S3DSorvathHooks;

class S3DBulletItemInterface {
 public:
  enum SettingFlag : uint32_t {
    settingCollider = 0x1,
    settingCollision = 0x2,
    settingPierce = 0x100,
    settingDirection = 0x200,
    settingLaser = 0x400,
    settingMultiHit = 0x800,
    settingTransform = 0x1000,
  };
  enum BulletFlag : uint32_t {
    BulletFading = 0x2,
    BulletHitting = 0x4,
    BulletStopped = 0x8,
    BulletPreLaser = 0x10,
    BulletStepped = 0x100,
    BulletBeamUpdated = 0x200,
    BulletTrackChanged = 0x400,
    BulletNoCollisionOnce = 0x1000,
    BulletRemove = 0x2000,
  };
  static constexpr uint32_t kAttachedSlots = 8;
  // Budgets against scripts and hooks that fire without end: bullets one item holds, and the
  // track points a record may carry.
  static constexpr uint32_t kMaxBullets = 65536;
  static constexpr uint64_t kMaxTrackCount = 1024;

  struct Bullet {
    uint64_t attachedCount;
    BSLObject *attached[kAttachedSlots];  // owned
    Calmeth::CMObject *owner;             // one count held
    Sorvath::LObject *userData;           // one count held
    float age;
    float lifeTime;
    float phaseTime;
    float size;
    float thickness;
    float beamLength;
    double position[3];
    double velocity[3];
    uint32_t id;
    uint32_t flags;
    uint32_t alpha;
    uint32_t trackCount;
    // Track segments the record has room for (its size follows maxTrackCount when allocated).
    uint32_t trackCapacity;
    // trackCount + 1 points, newest first, inline after the record.
    double (*track)[3];
    // The hooks the counts were taken through, to drop them through the same.
    S3DCalmethHooks *ownerHooks;
    S3DSorvathHooks *userDataHooks;
  };

  class BulletListener;
  class BulletController;

  S3DBulletItemInterface();
  virtual ~S3DBulletItemInterface();
  S3DBulletItemInterface(const S3DBulletItemInterface &) = delete;
  S3DBulletItemInterface &operator=(const S3DBulletItemInterface &) = delete;

  virtual void FireBullets(const double positions[][3], const double velocities[][3], const float sizes[],
                           Calmeth::CMObject *const owners[], uint64_t count);
  // Null once the item holds its budget of bullets.
  virtual Bullet *FireBullet(const double position[3], const double velocity[3], Calmeth::CMObject *owner,
                             Sorvath::LObject *userData, float size);
  virtual Bullet *AllocateBullet();
  virtual void ReleaseBullet(Bullet *bullet);
  // From a hook inside a step or draw the bullets are only marked, and go at the next step.
  virtual void RemoveAllBullets();
  virtual void GetGlobalTransformation(double matrix[9], double translation[3]) = 0;
  virtual void ProgressBullets(S3DCollider *scene, const double matrix[9], const double translation[3], float dt);
  virtual void AddBulletsToCollision(S3DScene *context, S3DCollision *collision);
  virtual void DrawBullets(S3DScene *context);

  // 0 unchanged, 1 stepped, 2 to be released.
  uint32_t StepBullet(Bullet *bullet, double dt);
  void AddBulletListener(BulletListener *listener);
  void RemoveBulletListener(BulletListener *listener);

  // The engine is no object of its own, yet the items that embed it are found through it by
  // class: their run-time class queries reach these two.
  static const BSLClassRecord kClassRecord;
  bool IsKindOf(const BSLClassRecord *cls) const { return cls == &kClassRecord; }
  void *DynamicCast(const BSLClassRecord *cls) { return cls == &kClassRecord ? this : nullptr; }

  SSystem::SCriticalSection &GetBulletLock() { return lock_; }
  uint64_t GetBulletCount() const { return bullets_.size(); }
  Bullet *GetBulletAt(uint64_t index) const { return index < bullets_.size() ? bullets_[index] : nullptr; }
  bool HoldsBullet(const Bullet *bullet) const;
  uint64_t GetListenerCount() const { return listeners_.size(); }
  BulletListener *GetListenerAt(uint64_t index) const { return index < listeners_.size() ? listeners_[index] : nullptr; }

  uint32_t settingFlags = 0;
  uint64_t maxTrackCount = 2;
  uint64_t colliderTrackCount = 1;
  float colliderRadius = 0.1f;
  uint32_t colliderClasses = 0x41;
  uint32_t collisionClasses = 4;
  double bulletLife = 2.0;
  double bulletFadeout = 0.5;
  double laserPreTime = 0;
  double laserPreThickness = 0.2;
  double laserPreAlpha = 0.5;
  double laserFlashTime = 0.3;
  double laserFlashThickness = 2.0;
  double hitInterval = 0.033;
  double beamMaxLength = 100.0;

 protected:
  struct HitRecord {
    void *shape;
    void *colliderObject;
    float position[3];
    float normal[3];
    uint64_t trackIndex;
  };
  struct HitList;

  void HitTest(S3DCollider *scene, Bullet *bullet, const double M[9], const double T[3], const double inverse[9]);
  // Every listener in list order, the list re-read after each call.
  template <class Call>
  void ForEachListener(Call &&call);

  std::vector<Bullet *> bullets_;  // owned; null entries only inside a step
  uint32_t nextBulletId_ = 1;
  std::vector<BulletListener *> listeners_;
  int listenerWalkDepth_ = 0;  // nesting of ForEachListener walks in progress
  SSystem::SCriticalSection lock_;
  // Inside a step or a draw: a removal marks the bullets instead of freeing those in hand.
  int32_t walking_ = 0;
};

}  // namespace MovenaGL
