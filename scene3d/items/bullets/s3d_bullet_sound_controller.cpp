/*
 * Starts sound instances for a bullet item's bullets and keeps one kind of them moving with its
 * bullet. Three links each pair a path id with the sound item it resolves to. Firing and hitting
 * read those links and start instances at the bullet's position. The wind noise alone is
 * remembered, in a holder attached to the bullet, so that progress calls can move and fade it and
 * the holder's destructor can release it. A remembered instance is followed only after its item
 * confirms that it still holds it and the serial matches.
 */
#include "scene3d/items/bullets/s3d_bullet_sound_controller.h"

#include <algorithm>
#include <cmath>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Bullet = S3DBulletItemInterface::Bullet;

BSLObject *CreateBulletSoundController() { return static_cast<C::Controller *>(new S3DBulletSoundController); }
BSLObject *CreateSoundInstancePtr() { return new S3DBulletSoundController::SoundInstancePtr; }

bool SameText(const SSystem::SString &a, const wchar_t *b) { return a.Compare(b != nullptr ? b : L"") == 0; }

// The bullet's point in the scene: its own coordinates, or the item's when they are local.
void WorldOf(S3DBulletItemInterface *bullets, const double p[3], double out[3]) {
  double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, T[3] = {0, 0, 0};
  if ((bullets->settingFlags & S3DBulletItemInterface::settingTransform) != 0) bullets->GetGlobalTransformation(M, T);
  SceneApply(out, M, p);
  for (int i = 0; i < 3; ++i) out[i] += T[i];
}

// Searches by class, since the slots can carry other kinds of object too. The first holder is
// returned; null means the bullet carries no wind noise. The walk is bounded by both the filled
// count and the size of the array.
S3DBulletSoundController::SoundInstancePtr *HolderOf(Bullet *bullet) {
  for (uint64_t i = 0; i < bullet->attachedCount && i < S3DBulletItemInterface::kAttachedSlots; ++i) {
    BSLObject *object = bullet->attached[i];
    if (object != nullptr && object->IsKindOf(&S3DBulletSoundController::SoundInstancePtr::kClassRecord)) {
      return BSLCast<S3DBulletSoundController::SoundInstancePtr>(object);
    }
  }
  return nullptr;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DBulletSoundController, "MovenaGL::S3DBulletSoundController",
                              CreateBulletSoundController, S3DBulletItemInterface::BulletController)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DBulletSoundController::SoundInstancePtr,
                              "MovenaGL::S3DBulletSoundController::SoundInstancePtr", CreateSoundInstancePtr, BSLObject)

S3DBulletSoundController::SoundInstancePtr::~SoundInstancePtr() {
  if (soundItem.GetTarget() != nullptr && item != nullptr) {
    // The item may have pushed the instance out and started another at its address.
    SSystem::SCriticalSection::ScopedLock hold(&item->GetInstanceLock());
    // HoldsInstance has to come first: the serial may be read only from an instance the item still
    // holds. On a mismatch the address belongs to a later sound, which must go on playing.
    if (item->HoldsInstance(instance) && instance->serial == serial) item->ReleaseInstance(instance);
  }
  soundItem.Detach();
}

S3DBulletSoundController::S3DBulletSoundController() : BulletController(L"bullet_sound") {
  const uint32_t selector = C::attrConstant | C::attrStringEnumeration;
  const uint32_t slider = C::attrConstant | C::attrUIScalarSlider;
  // The order of these calls has to match Index, since the accessors pick a link by that number:
  // fire_sound is 0, hit_sound 2 and wind_noise_volume 5.
  AppendParameter({L"fire_sound", C::typeSelector, selector, L"発射サウンド", nullptr, 0, 1});
  AppendParameter({L"fire_volume", C::typeScalar, slider, L"発射音量", nullptr, 0, 1});
  AppendParameter({L"hit_sound", C::typeSelector, selector, L"着弾サウンド", nullptr, 0, 1});
  AppendParameter({L"hit_volume", C::typeScalar, slider, L"着弾音量", nullptr, 0, 1});
  AppendParameter({L"wind_noise_sound", C::typeSelector, selector, L"風切り音", nullptr, 0, 1});
  AppendParameter({L"wind_noise_volume", C::typeScalar, slider, L"風切り音量", nullptr, 0, 1});
}

S3DBulletSoundController::~S3DBulletSoundController() {
  fire_.reference.Detach();
  hit_.reference.Detach();
  windNoise_.reference.Detach();
}

// The sound and volume of one pair share a link, so indexes 2 and 3 both give hit_. Callers check
// the index before they dereference the result, because other values give null.
S3DBulletSoundController::Link *S3DBulletSoundController::LinkOf(int64_t index) {
  switch (index) {
    case indexFireSound:
    case indexFireVolume: return &fire_;
    case indexHitSound:
    case indexHitVolume: return &hit_;
    case indexWindNoiseSound:
    case indexWindNoiseVolume: return &windNoise_;
    default: return nullptr;
  }
}

S3DSoundItemSerializer *S3DBulletSoundController::SoundOf(const Link &link) {
  // found is a plain pointer to the object behind the reference, so the target is tested before
  // the cast touches it.
  if (link.reference.GetTarget() == nullptr || link.found == nullptr) return nullptr;
  return BSLCast<S3DSoundItemSerializer>(link.found);
}

S3DSoundItemSerializer *S3DBulletSoundController::GetSoundItem(int64_t index) const {
  switch (index) {
    case indexFireSound: return SoundOf(fire_);
    case indexHitSound: return SoundOf(hit_);
    case indexWindNoiseSound: return SoundOf(windNoise_);
    default: return nullptr;
  }
}

void S3DBulletSoundController::Resolve(Link &link) {
  // The old target is dropped before the lookup, so a failed lookup leaves the link unresolved
  // instead of bound to the previous item.
  ScenePointReference(link.reference, nullptr);
  link.found = nullptr;
  C::ItemSerializer *owner = GetOwner();
  C::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr;
  if (link.id.GetLength() == 0 || composition == nullptr) return;
  BSLObject *found = composition->FindItemByPath(link.id.GetWideCharArray());
  auto *target = found != nullptr ? BSLCast<SSystem::SObject>(found) : nullptr;
  ScenePointReference(link.reference, target);
  link.found = target != nullptr ? found : nullptr;
}

double S3DBulletSoundController::GetRealValue(int64_t index) {
  if (index != indexFireVolume && index != indexHitVolume && index != indexWindNoiseVolume) return 0;
  return LinkOf(index)->volume;
}

void S3DBulletSoundController::SetRealValue(int64_t index, double value) {
  // Nothing is clamped. A volume of zero or less, or NaN, fails the greater-than-zero tests, so no
  // sound is started with it.
  if (index == indexFireVolume || index == indexHitVolume || index == indexWindNoiseVolume) LinkOf(index)->volume = value;
}

const wchar_t *S3DBulletSoundController::GetStringValue(int64_t index) {
  if (index != indexFireSound && index != indexHitSound && index != indexWindNoiseSound) return nullptr;
  SSystem::SString &id = LinkOf(index)->id;
  return id.GetLength() != 0 ? id.GetWideCharArray() : nullptr;
}

void S3DBulletSoundController::SetStringValue(int64_t index, const wchar_t *text) {
  if (index != indexFireSound && index != indexHitSound && index != indexWindNoiseSound) return;
  Link &link = *LinkOf(index);
  // Setting the same id does not repeat the lookup; an item that appears later is picked up
  // through CollectSequenceFlags.
  if (SameText(link.id, text)) return;
  link.id.AssignWide(text != nullptr ? text : L"");
  Resolve(link);
}

bool S3DBulletSoundController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  if (index != indexFireSound && index != indexHitSound && index != indexWindNoiseSound) return false;
  C::ItemSerializer *owner = GetOwner();
  if (C::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr) {
    composition->ListItemIDs(choices, &S3DSoundItemSerializer::kClassRecord, nullptr);
  }
  return true;
}

uint32_t S3DBulletSoundController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = BulletController::CollectSequenceFlags(frame, item, request);
  // Only bit value 2 triggers the lookup: request 3 resolves all three links, request 1 none.
  if ((request & 2) != 0) {
    Resolve(fire_);
    Resolve(hit_);
    Resolve(windNoise_);
  }
  return flags;
}

// Converts the scene point into the sound item's own space before the instance is created. The
// caller must pass a resolved item. The item keeps the returned instance and may drop it later, so
// the pointer alone is no lasting hold.
S3DSoundItemSerializer::Instance *S3DBulletSoundController::StartSound(S3DSoundItemSerializer *item,
                                                                        const double world[3], double factor) {
  double Ms[9], Ps[3], inverse[9], local[3];
  item->S3DScene::Item::GetGlobalTransformation(Ms, Ps);
  SceneInverse(inverse, Ms);
  // Offset first, then inverse matrix: for an item at (10, 0, 0) scaled by 2, world (14, 0, 0)
  // becomes local (2, 0, 0).
  const double d[3] = {world[0] - Ps[0], world[1] - Ps[1], world[2] - Ps[2]};
  SceneApply(local, inverse, d);
  // Held across both calls, so no other user of this lock can get between creating the instance
  // and playing it.
  SSystem::SCriticalSection::ScopedLock hold(&item->GetInstanceLock());
  S3DSoundItemSerializer::Instance *instance = item->NewInstance(1, nullptr, nullptr, local, factor);
  item->PlayInstance(instance);
  return instance;
}

void S3DBulletSoundController::OnBulletFired(S3DBulletItemInterface *bullets, Bullet *bullet) {
  if (bullets == nullptr || bullet == nullptr) return;
  double world[3];
  WorldOf(bullets, bullet->position, world);
  if (S3DSoundItemSerializer *item = SoundOf(fire_); item != nullptr && fire_.volume > 0) {
    StartSound(item, world, fire_.volume);
  }
  S3DSoundItemSerializer *noise = SoundOf(windNoise_);
  // A bullet gets one wind noise: a holder already attached, by whichever controller, prevents a
  // second.
  if (noise == nullptr || !(windNoise_.volume > 0) || HolderOf(bullet) != nullptr) return;
  // A bullet with every slot taken could not hold the instance: none is started.
  if (bullet->attachedCount >= S3DBulletItemInterface::kAttachedSlots) return;
  auto *holder = new SoundInstancePtr;
  holder->instance = StartSound(noise, world, windNoise_.volume);
  holder->serial = holder->instance != nullptr ? holder->instance->serial : 0;
  holder->item = noise;
  ScenePointReference(holder->soundItem, static_cast<S3DScene::Item *>(noise));
  bullet->attached[bullet->attachedCount++] = holder;
}

void S3DBulletSoundController::OnBulletHit(S3DBulletItemInterface *bullets, S3DSceneComposer::ItemSerializer *, void *,
                                           const float[3], const float[3], Bullet *bullet, uint64_t) {
  // The sound is placed at the bullet's own position; the hit position and normal passed in are
  // not used. The instance is not remembered, so each hit sounds independently.
  S3DSoundItemSerializer *item = SoundOf(hit_);
  if (item == nullptr || !(hit_.volume > 0) || bullets == nullptr || bullet == nullptr) return;
  double world[3];
  WorldOf(bullets, bullet->position, world);
  StartSound(item, world, hit_.volume);
}

void S3DBulletSoundController::OnProgressBullets(S3DBulletItemInterface *bullets, Bullet **list, uint32_t count,
                                                 float) {
  S3DSoundItemSerializer *noise = SoundOf(windNoise_);
  if (noise == nullptr || bullets == nullptr || list == nullptr) return;
  C::ItemSerializer *owner = GetOwner();
  S3DScene *scene = owner != nullptr ? owner->GetScene() : nullptr;
  S3DScene::Camera *camera = scene != nullptr ? scene->GetMainCamera() : nullptr;
  if (camera == nullptr) return;
  double L[9], LT[3], c[3];
  camera->GetLinkTransformation(L, LT);
  // The live eye: a dynamic camera's accessor answers its base position.
  SceneApply(c, L, camera->Info().position);
  for (int i = 0; i < 3; ++i) c[i] += LT[i];
  double Ms[9], Ps[3], inverse[9];
  noise->S3DScene::Item::GetGlobalTransformation(Ms, Ps);
  SceneInverse(inverse, Ms);
  const bool laser = (bullets->settingFlags & S3DBulletItemInterface::settingLaser) != 0;
  for (uint32_t i = 0; i < count; ++i) {
    Bullet *bullet = list[i];
    if (bullet == nullptr) continue;
    SoundInstancePtr *holder = HolderOf(bullet);
    // After the id has changed, holders started on the former item are passed over and keep their
    // last position and volume until they are deleted.
    if (holder == nullptr || holder->item != noise || holder->soundItem.GetTarget() == nullptr) continue;
    SSystem::SCriticalSection::ScopedLock hold(&noise->GetInstanceLock());
    if (!noise->HoldsInstance(holder->instance) || holder->instance->serial != holder->serial) continue;
    double q[3];
    WorldOf(bullets, bullet->position, q);
    if (laser && bullet->trackCount != 0 && bullet->trackCapacity != 0) {
      double a[3], b[3], d[3];
      WorldOf(bullets, bullet->track[1], a);
      WorldOf(bullets, bullet->track[0], b);
      for (int k = 0; k < 3; ++k) d[k] = b[k] - a[k];
      const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // A beam this short has no usable direction, and length zero would divide by zero; q then
      // stays at the bullet's position.
      if (l > 1e-5) {
        const double u[3] = {d[0] / l, d[1] / l, d[2] / l};
        // Projects the camera onto the beam: with a = (0, 0, 0) and b = (10, 0, 0), a camera at
        // (4, 3, 0) gives s = 4 and the point (4, 0, 0).
        double s = u[0] * (c[0] - a[0]) + u[1] * (c[1] - a[1]) + u[2] * (c[2] - a[2]);
        // Keeps the point on the beam: a camera at x = 15 gives s = 15, which becomes 10, the end
        // at b.
        s = std::clamp(s, 0.0, l);
        for (int k = 0; k < 3; ++k) q[k] = a[k] + s * u[k];
      }
    }
    const double dq[3] = {q[0] - Ps[0], q[1] - Ps[1], q[2] - Ps[2]};
    // The same conversion as in StartSound. The volume set next follows alpha, capped at 255:
    // alpha 51 leaves a fifth of the link's volume.
    SceneApply(holder->instance->position, inverse, dq);
    // The noise fades with its bullet, at the volume it was started with.
    holder->instance->volumeFactor = windNoise_.volume * std::min<uint32_t>(bullet->alpha, 255) / 255.0;
  }
}

}  // namespace MovenaGL
