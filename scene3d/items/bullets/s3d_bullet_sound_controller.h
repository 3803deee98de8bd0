// The controller that gives a bullet item's bullets their sounds through sound items of the
// composition: a fire sound, a hit sound for every hit, and a wind noise that follows its bullet
// (for lasers, the beam's point nearest the camera) while it lives.
#pragma once

#include <cstdint>

#include "scene3d/items/bullets/s3d_bullet_controller.h"
#include "scene3d/items/sound/s3d_sound_item_serializer.h"
#include "system/object/s_reference.h"
#include "system/string/s_string.h"

namespace MovenaGL {

class S3DBulletSoundController : public S3DBulletItemInterface::BulletController {
  BSL_DECLARE_RUNTIME_CLASS(S3DBulletSoundController)

 public:
  enum Index : int64_t {
    indexFireSound,
    indexFireVolume,
    indexHitSound,
    indexHitVolume,
    indexWindNoiseSound,
    indexWindNoiseVolume,
  };

  // A bullet's hold on its wind noise, hung on the bullet and deleted with it.
  class SoundInstancePtr : public BSLObject {
    BSL_DECLARE_RUNTIME_CLASS(SoundInstancePtr)

   public:
    SoundInstancePtr() = default;
    ~SoundInstancePtr() override;

    SSystem::SSyncReference soundItem;
    S3DSoundItemSerializer *item = nullptr;  // followed only while the reference holds
    S3DSoundItemSerializer::Instance *instance = nullptr;  // followed only while the item holds it
    uint64_t serial = 0;                                    // and it is still the one started
  };

  S3DBulletSoundController();
  ~S3DBulletSoundController() override;

  double GetRealValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  void SetRealValue(int64_t index, double value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  uint32_t CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) override;

  void OnBulletFired(S3DBulletItemInterface *bullets, Bullet *bullet) override;
  void OnBulletHit(S3DBulletItemInterface *bullets, S3DSceneComposer::ItemSerializer *hitItem, void *colliderObject,
                   const float localPosition[3], const float localNormal[3], Bullet *bullet,
                   uint64_t trackIndex) override;
  void OnProgressBullets(S3DBulletItemInterface *bullets, Bullet **list, uint32_t count, float dt) override;

  // The sound item of one of the three ids, null while unresolved or of another class.
  S3DSoundItemSerializer *GetSoundItem(int64_t index) const;

 private:
  struct Link {
    SSystem::SString id;
    SSystem::SSyncReference reference;
    BSLObject *found = nullptr;  // followed only while the reference holds
    double volume = 1;
  };

  Link *LinkOf(int64_t index);
  void Resolve(Link &link);
  static S3DSoundItemSerializer *SoundOf(const Link &link);
  S3DSoundItemSerializer::Instance *StartSound(S3DSoundItemSerializer *item, const double world[3], double factor);

  Link fire_, hit_, windNoise_;
};

}  // namespace MovenaGL
