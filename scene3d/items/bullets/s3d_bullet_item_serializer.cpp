/*
 * Binds the bullet engine to a scene item. A parameter table publishes the engine's settings, and
 * the typed getters and setters turn a parameter index into an engine field or a bit of
 * settingFlags, passing indexes they do not know to the base class. The scene's callbacks drive
 * the engine: the update steps the bullets, the pre-render pass offers them as collision shapes,
 * and one render phase draws them. Controllers that are bullet listeners join the engine's list on
 * attach and leave it on detach. In these callbacks the engine acts first and the base class
 * follows.
 */
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/items/bullets/s3d_bullet_listener.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;

// The new item is handed out as a BSLObject through its S3DScene::Item base, which fixes the
// conversion path in a class with several bases.
BSLObject *CreateBulletItem() { return static_cast<S3DScene::Item *>(new S3DBulletItemSerializer); }

// Category 1 is packed into the attribute bits here and is the number GetParameterCategoryName
// gets a name for.
constexpr uint32_t kC1 = C::attrConstant | (1u << C::attrCategoryShift);
constexpr const wchar_t *kClassBits =
    L"当たり判定の対象を判別するためのビット集合を指定する。\n"
    L"システム既定値として 0x01 が形状、0x02 が移動障壁として定義済み。\n"
    L"0x04 は当たり判定（敵）、0x08 は（敵）攻撃当たり判定、0x10 はイベント発生判定として推奨。\n"
    L"0x10～0x80 は未定義の予約領域で、0x0100 以上がユーザー領域である。";

// Rows are matched to the Index enum by position: row n describes index 19 + n, so
// collider_radius, row 5, is indexColliderRadius, 24. A new row must go in at the same place as
// its enumerator.
const C::ParameterDescriptor kBulletEntries[] = {
    {L"enable_collider", C::typeBoolean, kC1, L"当たり判定", L"当たり判定を行います。", 0, 0},
    {L"collider_classes", C::typeInteger, kC1 | C::attrFlagSetInteger, L"衝突フラグ", kClassBits, 0, 0},
    {L"enable_collision", C::typeBoolean, kC1, L"被当たり判定", L"被当たり判定を設定します", 0, 0},
    {L"collision_classes", C::typeInteger, kC1 | C::attrFlagSetInteger, L"被衝突フラグ", kClassBits, 0, 0},
    {L"collider_track_count", C::typeInteger, kC1, L"当たり判定軌跡長", L"当たり判定に使用する軌跡頂点数", 0, 0},
    {L"collider_radius", C::typeScalar, kC1, L"当たり判定半径", L"当たり判定の半径を指定します", 0, 0},
    {L"enable_pierce", C::typeBoolean, kC1, L"貫通弾", L"貫通弾として処理します", 0, 0},
    {L"enable_direction", C::typeBoolean, kC1, L"指向ビーム", L"指向ビームとして処理します\n発射元の方向は発射後に変更できます",
     0, 0},
    {L"enable_laser", C::typeBoolean, kC1, L"レーザー", L"レーザーとして処理します\n速度が無限大の指向ビームです", 0, 0},
    {L"enable_multi_hit", C::typeBoolean, kC1, L"同時多数当たり判定", L"同時に多数のアイテムに当たり判定できます", 0,
     0},
    {L"enable_transform", C::typeBoolean, kC1, L"座標変換あり", L"弾の座標をローカル座標として座標変換を行います", 0,
     0},
    {L"max_track_count", C::typeInteger, kC1, L"軌跡最大数", L"軌跡描画のための記録する頂点数", 0, 0},
    {L"bullet_life", C::typeScalar, kC1, L"寿命", L"最大継続時間 [秒]", 0, 0},
    {L"beam_max_length", C::typeScalar, kC1, L"レーザー最大長", L"レーザーの最大到達距離", 0, 0},
    {L"laser_pre_time", C::typeScalar, kC1, L"レーザー予備時間", L"レーザー発射前のガイド表示時間 [秒]", 0, 0},
    {L"laser_pre_thickness", C::typeScalar, kC1 | C::attrUIScalarSlider, L"レーザー発射前幅",
     L"レーザー発射前のガイド表示幅（比率）", 0, 1},
    {L"laser_pre_alpha", C::typeScalar, kC1 | C::attrUIScalarSlider, L"レーザー発射前α", L"レーザー発射前の表示不透明度",
     0, 1},
    {L"laser_flash_time", C::typeScalar, kC1, L"レーザー発射閃光時間", L"レーザー発射直後の閃光時間 [秒]", 0, 0},
    {L"laser_flash_thickness", C::typeScalar, kC1 | C::attrUIScalarSlider, L"レーザー発射閃光幅",
     L"レーザー発射直後の閃光表示幅（比率）", 0, 1},
    {L"bullet_fadeout", C::typeScalar, kC1, L"フェードアウト時間", L"フェードアウト時間 [秒]", 0, 0},
    {L"hit_interval", C::typeScalar, kC1, L"衝突インターバル", L"貫通弾の当たり判定インターバル [秒]", 0, 0},
};
// Compares counts only, 40 - 19 = 21 rows. Two swapped rows would still pass and show one
// setting's text over another's value.
static_assert(sizeof(kBulletEntries) / sizeof(kBulletEntries[0]) ==
              S3DBulletItemSerializer::indexEnd - S3DBulletItemSerializer::indexEnableCollider);

// Zero means "not a flag of the engine" and sends the Boolean accessors to the base class; this
// works because no setting bit is zero.
uint32_t SettingOf(int64_t index) {
  switch (index) {
    case S3DBulletItemSerializer::indexEnableCollider: return S3DBulletItemInterface::settingCollider;
    case S3DBulletItemSerializer::indexEnableCollision: return S3DBulletItemInterface::settingCollision;
    case S3DBulletItemSerializer::indexEnablePierce: return S3DBulletItemInterface::settingPierce;
    case S3DBulletItemSerializer::indexEnableDirection: return S3DBulletItemInterface::settingDirection;
    case S3DBulletItemSerializer::indexEnableLaser: return S3DBulletItemInterface::settingLaser;
    case S3DBulletItemSerializer::indexEnableMultiHit: return S3DBulletItemInterface::settingMultiHit;
    case S3DBulletItemSerializer::indexEnableTransform: return S3DBulletItemInterface::settingTransform;
    default: return 0;
  }
}

// Null for a missing controller as well as for one that is no bullet listener, so the attach and
// detach hooks need a single test.
S3DBulletItemInterface::BulletListener *ListenerOf(S3DSceneComposer::Controller *controller) {
  return controller != nullptr ? BSLCast<S3DBulletItemInterface::BulletListener>(static_cast<BSLObject *>(controller))
                               : nullptr;
}

}  // namespace

// Listing the engine as a second base lets a run-time class query on the item find the engine
// inside it.
BSL_IMPLEMENT_CREATABLE_CLASS(S3DBulletItemSerializer, "MovenaGL::S3DBulletItemSerializer", CreateBulletItem,
                              S3DSceneComposer::ItemBasicSerializer, S3DBulletItemInterface)

const S3DSceneComposer::ParameterDescriptorTable S3DBulletItemSerializer::kBulletTable{
    &S3DSceneComposer::ItemCommonSerializer::kItemTable, sizeof(kBulletEntries) / sizeof(kBulletEntries[0]),
    kBulletEntries};

S3DBulletItemSerializer::S3DBulletItemSerializer() : ItemBasicSerializer(L"bullet", &kBulletTable) {
  SetRenderClass(11);  // "dynamic_item1"
  // The bit is added to what the base constructor has set, so the earlier flags survive.
  S3DScene::Item::SetItemFlags(S3DScene::Item::GetItemFlags() | sceneItemUpdate);
  // 0x4 is 1 << 2, the bit of phase 2, in which OnRenderPhase draws the bullets.
  SetExtraPhaseMask(GetExtraPhaseMask() | 0x4);
}

// The lock belongs to the engine base, which is destroyed after this body, so the guard can still
// release it on the way out.
S3DBulletItemSerializer::~S3DBulletItemSerializer() {
  SSystem::SCriticalSection::ScopedLock hold(&GetBulletLock());
  for (Bullet *bullet : bullets_)
    if (bullet != nullptr) ReleaseBullet(bullet);
  // Empties the list so that the base destructors find no pointers to released records. Listeners
  // are not owned: they are dropped from the list, not deleted.
  bullets_.clear();
  listeners_.clear();
}

// Answers the engine's pure virtual with the item's own transformation. The qualified call is not
// dispatched virtually, so it cannot come back here.
void S3DBulletItemSerializer::GetGlobalTransformation(double matrix[9], double translation[3]) {
  S3DScene::Item::GetGlobalTransformation(matrix, translation);
}

void S3DBulletItemSerializer::UpdateInScene(S3DScene *scene, double elapsed) {
  double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, T[3] = {0, 0, 0};
  S3DScene::Item::GetGlobalTransformation(M, T);
  // Time is cut to whole milliseconds: 16.7 becomes 16, a step of 0.016 s, and 0.5 becomes 0. The
  // range test comes before the cast because converting an out-of-range double to uint32_t is
  // undefined; negative, NaN and huge values give a step of 0.
  const double ms = elapsed > 0 && elapsed < 4294967295.0 ? static_cast<double>(static_cast<uint32_t>(elapsed)) : 0;
  ProgressBullets(scene, M, T, static_cast<float>(ms / 1000));
  // The base class receives the elapsed time uncut.
  ItemBasicSerializer::UpdateInScene(scene, elapsed);
}

void S3DBulletItemSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  // Phase 2 still reaches the base class, after the bullets are drawn.
  if (phase == 2) DrawBullets(scene);
  ItemBasicSerializer::OnRenderPhase(scene, phase);
}

void S3DBulletItemSerializer::OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) {
  // Stays null when there is no buffer or it is not a collision buffer; the engine is called in
  // either case and receives that null.
  auto *collision = buffer != nullptr ? BSLCast<S3DCollision>(static_cast<BSLObject *>(buffer)) : nullptr;
  AddBulletsToCollision(scene, collision);
  ItemBasicSerializer::OnPreRender(scene, buffer);
}

void S3DBulletItemSerializer::NotifyControllerAttached(S3DSceneComposer::Controller *controller, void *argument) {
  if (BulletListener *listener = ListenerOf(controller)) AddBulletListener(listener);
  ItemBasicSerializer::NotifyControllerAttached(controller, argument);
}

// The engine keeps plain listener pointers, so a controller has to leave the list here, before it
// can be destroyed.
void S3DBulletItemSerializer::NotifyControllerDetached(S3DSceneComposer::Controller *controller, void *argument) {
  if (BulletListener *listener = ListenerOf(controller)) RemoveBulletListener(listener);
  ItemBasicSerializer::NotifyControllerDetached(controller, argument);
}

// Reports the inherited parameters this item leaves inactive. Both range tests include their ends
// and depend on the order of the base class's indexes. The getters and setters do not consult
// this.
bool S3DBulletItemSerializer::IsParameterActive(int64_t index) {
  if ((index >= indexZoom && index <= indexColorAdd) || (index >= indexForceToon && index <= indexUseCollision) ||
      index == indexHideNear || index == indexHideFar) {
    return false;
  }
  return true;
}

// Touches the given bit alone: with flags 0x101, switching 0x100 off leaves 0x1.
void S3DBulletItemSerializer::SetSetting(uint32_t bit, bool on) {
  settingFlags = on ? settingFlags | bit : settingFlags & ~bit;
}

double S3DBulletItemSerializer::GetRealValue(int64_t index) {
  switch (index) {
    // Widened from float, so the default 0.1f reads back as about 0.1000000015.
    case indexColliderRadius: return colliderRadius;
    case indexBulletLife: return bulletLife;
    case indexBeamMaxLength: return beamMaxLength;
    case indexLaserPreTime: return laserPreTime;
    case indexLaserPreThickness: return laserPreThickness;
    case indexLaserPreAlpha: return laserPreAlpha;
    case indexLaserFlashTime: return laserFlashTime;
    case indexLaserFlashThickness: return laserFlashThickness;
    case indexBulletFadeout: return bulletFadeout;
    case indexHitInterval: return hitInterval;
    default: return ItemBasicSerializer::GetRealValue(index);
  }
}

void S3DBulletItemSerializer::SetRealValue(int64_t index, double value) {
  switch (index) {
    case indexColliderRadius: colliderRadius = static_cast<float>(value); return;
    case indexBulletLife: bulletLife = value; return;
    case indexBeamMaxLength: beamMaxLength = value; return;
    case indexLaserPreTime: laserPreTime = value; return;
    case indexLaserPreThickness: laserPreThickness = value; return;
    case indexLaserPreAlpha: laserPreAlpha = value; return;
    case indexLaserFlashTime: laserFlashTime = value; return;
    case indexLaserFlashThickness: laserFlashThickness = value; return;
    case indexBulletFadeout: bulletFadeout = value; return;
    case indexHitInterval: hitInterval = value; return;
    default: ItemBasicSerializer::SetRealValue(index, value); return;
  }
}

int32_t S3DBulletItemSerializer::GetIntegerValue(int64_t index) {
  switch (index) {
    // The class sets are bit patterns: one with bit 31 set reads as a negative number, and the
    // cast in SetIntegerValue restores the same bits.
    case indexColliderClasses: return static_cast<int32_t>(colliderClasses);
    case indexCollisionClasses: return static_cast<int32_t>(collisionClasses);
    case indexColliderTrackCount: return static_cast<int32_t>(colliderTrackCount);
    case indexMaxTrackCount: return static_cast<int32_t>(maxTrackCount);
    default: return ItemBasicSerializer::GetIntegerValue(index);
  }
}

void S3DBulletItemSerializer::SetIntegerValue(int64_t index, int32_t value) {
  switch (index) {
    case indexColliderClasses: colliderClasses = static_cast<uint32_t>(value); return;
    case indexCollisionClasses: collisionClasses = static_cast<uint32_t>(value); return;
    case indexColliderTrackCount:
      // A negative count would read as a huge unsigned one: refused.
      if (value >= 0) colliderTrackCount = static_cast<uint64_t>(value);
      return;
    case indexMaxTrackCount: {
      // The record size follows the count: refused outside 1..1024, every bullet goes on a change.
      if (value < 1 || static_cast<uint64_t>(value) > kMaxTrackCount) return;
      // Writing the current value again must not wipe the bullets in flight.
      if (static_cast<uint64_t>(value) == maxTrackCount) return;
      // The system lock, when there is one, spans both the removal and the new count, so another
      // thread that takes it cannot act between the two.
      SSystem::SSharableMutex *mutex = SSystem::SystemLock;
      if (mutex != nullptr) mutex->Lock(-1);
      // Called from a hook inside a step or draw, this merely marks the bullets, so records of the
      // old size can outlive the change; the trackCapacity in a record, not maxTrackCount, tells
      // how much room it has.
      RemoveAllBullets();
      maxTrackCount = static_cast<uint64_t>(value);
      if (mutex != nullptr) mutex->Unlock();
      return;
    }
    default: ItemBasicSerializer::SetIntegerValue(index, value); return;
  }
}

bool S3DBulletItemSerializer::GetBooleanValue(int64_t index) {
  const uint32_t bit = SettingOf(index);
  if (bit == 0) return ItemBasicSerializer::GetBooleanValue(index);
  return (settingFlags & bit) != 0;
}

// For enable_collision the setting bit and the item's pre-render flag change together; the other
// settings need the bit alone.
void S3DBulletItemSerializer::SetBooleanValue(int64_t index, bool value) {
  const uint32_t bit = SettingOf(index);
  if (bit == 0) return ItemBasicSerializer::SetBooleanValue(index, value);
  SetSetting(bit, value);
  if (index == indexEnableCollision) {
    // The scene's collision build includes the item only while bullets are shapes.
    const uint32_t flags = S3DScene::Item::GetItemFlags();
    // The enumerator is made a uint32_t before ~ so that the complement is a 32-bit unsigned mask
    // and the other item flags are kept.
    S3DScene::Item::SetItemFlags(value ? flags | sceneItemPreRender : flags & ~uint32_t{sceneItemPreRender});
  }
}

const wchar_t *S3DBulletItemSerializer::GetParameterCategoryName(uint32_t category) {
  switch (category) {
    case 0: return L"基本設定";
    case 1: return L"弾設定";
    // Null tells the caller that the category has no name here.
    default: return nullptr;
  }
}

}  // namespace MovenaGL
