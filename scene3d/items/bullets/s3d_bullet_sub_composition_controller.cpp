/*
 * Shows sub-composition instances for bullets: a warhead that travels with its bullet, and fire,
 * hit and trail effects that are placed once and left to play out. Firing starts the fire effect
 * and attaches a container with the warhead and the trail count. Progress calls then drop trail
 * instances, move warheads and give finished effects back to their items, holding instanceLock_
 * throughout. Running effects are listed per kind, while warheads belong to the containers. An
 * item may take an instance back on its own, so a remembered one is checked against the item
 * before it is moved or asked whether it plays.
 */
#include "scene3d/items/bullets/s3d_bullet_sub_composition_controller.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "scene3d/composer/parameter/s3d_parameter_descriptor.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {

namespace {

using C = S3DSceneComposer;
using Bullet = S3DBulletItemInterface::Bullet;
using Lock = SSystem::SCriticalSection::ScopedLock;

BSLObject *CreateBulletSubCompositionController() {
  return static_cast<C::Controller *>(new S3DBulletSubCompositionController);
}
BSLObject *CreateSubCompositionContainer() { return new S3DBulletSubCompositionController::Container; }

// A link's orientation is a position in this array, so reordering the names would change what
// stored values mean.
const wchar_t *const kOrientations[2] = {L"identity", L"direction"};
// Maps a signed 32-bit random number to the range from -1 up to but not including 1: 1073741824
// becomes 0.5.
constexpr double kRandomScale = 1.0 / 2147483648.0;  // 2^-31
constexpr double kDegree = 0.017453292519943295;

bool SameText(const SSystem::SString &a, const wchar_t *b) { return a.Compare(b != nullptr ? b : L"") == 0; }

// The kind whose id, orientation or size sits at the index; kindCount for the trail's own.
S3DBulletSubCompositionController::Kind KindAt(int64_t index) {
  // Each kind owns three consecutive indexes, so 7 gives kind 2 with remainder 1, which is
  // hit_effect_matrix. Negative values must be caught first, because -1 / 3 rounds to 0 and would
  // pass for the first kind.
  if (index < 0 || index > S3DBulletSubCompositionController::indexDropSize) {
    return S3DBulletSubCompositionController::kindCount;
  }
  return static_cast<S3DBulletSubCompositionController::Kind>(index / 3);
}

S3DBulletSubCompositionController::Container *ContainerOf(Bullet *bullet) {
  for (uint64_t i = 0; i < bullet->attachedCount && i < S3DBulletItemInterface::kAttachedSlots; ++i) {
    BSLObject *object = bullet->attached[i];
    if (object != nullptr && object->IsKindOf(&S3DBulletSubCompositionController::Container::kClassRecord)) {
      return BSLCast<S3DBulletSubCompositionController::Container>(object);
    }
  }
  return nullptr;
}

// The bullets' frame: identity, or the item's when bullets live in its own space.
void BulletFrame(S3DBulletItemInterface *bullets, double B[9], double o[3]) {
  SceneIdentity(B);
  o[0] = o[1] = o[2] = 0;
  if ((bullets->settingFlags & S3DBulletItemInterface::settingTransform) != 0) bullets->GetGlobalTransformation(B, o);
}

void RotationX(double m[9], double a) {
  const double c = std::cos(a), s = std::sin(a);
  // Columns are the turned axes. The third one, (0, s, c), shows that a positive angle tips +z
  // towards +y, the same sense as the pitch in Place.
  const double r[9] = {1, 0, 0, 0, c, s, 0, -s, c};
  std::copy(r, r + 9, m);
}
void RotationY(double m[9], double a) {
  const double c = std::cos(a), s = std::sin(a);
  const double r[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  std::copy(r, r + 9, m);
}
void RotationZ(double m[9], double a) {
  const double c = std::cos(a), s = std::sin(a);
  const double r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  std::copy(r, r + 9, m);
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DBulletSubCompositionController, "MovenaGL::S3DBulletSubCompositionController",
                              CreateBulletSubCompositionController, S3DBulletItemInterface::BulletController)
BSL_IMPLEMENT_CREATABLE_CLASS(S3DBulletSubCompositionController::Container,
                              "MovenaGL::S3DBulletSubCompositionController::Container", CreateSubCompositionContainer,
                              BSLObject)

// ---- The bullet's hold ----

S3DSubCompositionSerializer *S3DBulletSubCompositionController::Container::GetItem() const {
  return subcomp.GetTarget() != nullptr ? item : nullptr;
}

S3DBulletSubCompositionController::Container::~Container() {
  // The item ignores an instance it does not list, so a stale one is only compared.
  if (S3DSubCompositionSerializer *owner = GetItem(); owner != nullptr && instance != nullptr) {
    owner->ReleaseInstance(instance);
  }
  subcomp.Detach();
}

// ---- Controller ----

S3DBulletSubCompositionController::S3DBulletSubCompositionController() : BulletController(L"bullet_subcomp") {
  const uint32_t item = C::attrConstant | C::attrStringEnumeration;
  const uint32_t choice = C::attrConstant | C::attrStringEnumeration | C::attrUIOnlyEnumeration;
  const uint32_t plain = C::attrConstant;
  // The first twelve parameters must stay in groups of id, orientation and size, in the order of
  // Kind, because KindAt and the remainder tests rely on it. The trail's own parameters follow
  // after them.
  AppendParameter({L"bullet_subcomp", C::typeSelector, item, L"弾頭コンポジション", nullptr, 0, 1});
  AppendParameter({L"bullet_matrix", C::typeSelector, choice, L"弾頭向き", nullptr, 0, 1});
  AppendParameter({L"bullet_size", C::typeZoom, plain, L"弾頭拡大率", nullptr, 0, 1});
  AppendParameter({L"fire_effect_subcomp", C::typeSelector, item, L"発射効果コンポジション", nullptr, 0, 1});
  AppendParameter({L"fire_effect_matrix", C::typeSelector, choice, L"発射効果向き", nullptr, 0, 1});
  AppendParameter({L"fire_effect_size", C::typeZoom, plain, L"発射効果拡大率", nullptr, 0, 1});
  AppendParameter({L"hit_effect_subcomp", C::typeSelector, item, L"着弾効果コンポジション", nullptr, 0, 1});
  AppendParameter({L"hit_effect_matrix", C::typeSelector, choice, L"着弾効果向き", nullptr, 0, 1});
  AppendParameter({L"hit_effect_size", C::typeZoom, plain, L"着弾効果拡大率", nullptr, 0, 1});
  AppendParameter({L"drop_subcomp", C::typeSelector, item, L"移動軌跡コンポジション", nullptr, 0, 1});
  AppendParameter({L"drop_matrix", C::typeSelector, choice, L"移動軌跡向き", nullptr, 0, 1});
  AppendParameter({L"drop_size", C::typeZoom, plain, L"移動軌跡拡大率", nullptr, 0, 1});
  AppendParameter({L"drop_interval", C::typeScalar, plain, L"移動軌跡間隔",
                   L"移動軌跡に発生するコンポジションの時間間隔[秒]", 0, 1});
  AppendParameter({L"drop_rnd_pos", C::typePosition, plain, L"移動軌跡位置乱数", nullptr, 0, 1});
  AppendParameter({L"drop_rnd_zoom", C::typeScalar, C::attrConstant | C::attrUIScalarSlider, L"移動軌跡拡大乱数",
                   L"移動軌跡に発生するコンポジションの拡大率の乱数影響度", 0, 1});
  AppendParameter({L"drop_rnd_angle1", C::typePosition, plain, L"移動軌跡回転角乱数1", L"回転のランダム成分 [deg]", 0, 1});
  AppendParameter({L"drop_rnd_angle2", C::typePosition, plain, L"移動軌跡回転角乱数2", L"回転のランダム成分 [deg]", 0, 1});
  links_[kindHitEffect].orientation = orientIdentity;
}

S3DBulletSubCompositionController::~S3DBulletSubCompositionController() {
  // Effects still running go back to items that are still there.
  for (Kind kind : {kindFireEffect, kindHitEffect, kindDrop}) {
    // kindBullet is left out of the loop because it has no list: RunningOf would give null for it,
    // and warheads are released by their containers.
    std::vector<Composition *> &list = *RunningOf(kind);
    if (S3DSubCompositionSerializer *item = ItemOf(links_[kind])) {
      for (Composition *instance : list) item->ReleaseInstance(instance);
    }
    list.clear();
  }
  for (Link &link : links_) link.reference.Detach();
}

S3DSubCompositionSerializer *S3DBulletSubCompositionController::ItemOf(const Link &link) {
  if (link.reference.GetTarget() == nullptr || link.found == nullptr) return nullptr;
  return BSLCast<S3DSubCompositionSerializer>(link.found);
}

S3DSubCompositionSerializer *S3DBulletSubCompositionController::GetSubComposition(Kind kind) const {
  return kind >= 0 && kind < kindCount ? ItemOf(links_[kind]) : nullptr;
}

std::vector<S3DSceneComposer::Composition *> *S3DBulletSubCompositionController::RunningOf(Kind kind) {
  switch (kind) {
    case kindFireEffect: return &fireEffectInstances_;
    case kindHitEffect: return &hitEffectInstances_;
    case kindDrop: return &dropInstances_;
    // Warheads are held by the bullets' containers, so kindBullet ends here, as does kindCount.
    // Callers that pass a kind from outside must allow for null.
    default: return nullptr;
  }
}

uint64_t S3DBulletSubCompositionController::GetRunningCount(Kind kind) {
  Lock hold(&instanceLock_);
  const std::vector<Composition *> *list = RunningOf(kind);
  return list != nullptr ? list->size() : 0;
}

S3DSceneComposer::Composition *S3DBulletSubCompositionController::GetRunningAt(Kind kind, uint64_t index) {
  Lock hold(&instanceLock_);
  const std::vector<Composition *> *list = RunningOf(kind);
  // The list may have shrunk since GetRunningCount was called, so an index past the end gives
  // null. The lock ends with the return, and a later progress call may release the instance.
  return list != nullptr && index < list->size() ? (*list)[index] : nullptr;
}

void S3DBulletSubCompositionController::Resolve(Kind kind) {
  Link &link = links_[kind];
  // Must be read before the reference is cleared; afterwards the former item could no longer be
  // reached to take its instances back.
  S3DSubCompositionSerializer *before = ItemOf(link);
  ScenePointReference(link.reference, nullptr);
  link.found = nullptr;
  C::ItemSerializer *owner = GetOwner();
  C::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr;
  if (link.id.GetLength() != 0 && composition != nullptr) {
    BSLObject *found = composition->FindItemByPath(link.id.GetWideCharArray());
    auto *target = found != nullptr ? BSLCast<SSystem::SObject>(found) : nullptr;
    ScenePointReference(link.reference, target);
    link.found = target != nullptr ? found : nullptr;
  }
  // Instances of an item no longer named go back to it, or they would run there unheld.
  std::vector<Composition *> *list = RunningOf(kind);
  // Resolving to the same item again leaves its effects running, so a mere refresh does not cut
  // them off. If the former item is already gone there is nobody to return them to, and
  // ReleaseFinished later removes the stale entries.
  if (list == nullptr || before == nullptr || before == ItemOf(link)) return;
  Lock hold(&instanceLock_);
  for (Composition *instance : *list) before->ReleaseInstance(instance);
  list->clear();
}

// ---- Parameters ----

S3DSceneComposer::Vector3 S3DBulletSubCompositionController::GetVectorValue(int64_t index) {
  const double *v = nullptr;
  switch (index) {
    case indexBulletSize:
    case indexFireEffectSize:
    case indexHitEffectSize:
    case indexDropSize: v = links_[KindAt(index)].size; break;
    case indexDropRndPos: v = dropRndPos_; break;
    case indexDropRndAngle1: v = dropRndAngle1_; break;
    case indexDropRndAngle2: v = dropRndAngle2_; break;
    default: return Vector3{};
  }
  return Vector3{{v[0], v[1], v[2]}};
}

void S3DBulletSubCompositionController::SetVectorValue(int64_t index, const Vector3 &value) {
  double *v = nullptr;
  switch (index) {
    case indexBulletSize:
    case indexFireEffectSize:
    case indexHitEffectSize:
    case indexDropSize: v = links_[KindAt(index)].size; break;
    case indexDropRndPos: v = dropRndPos_; break;
    case indexDropRndAngle1: v = dropRndAngle1_; break;
    case indexDropRndAngle2: v = dropRndAngle2_; break;
    default: return;
  }
  // Values are stored unclamped. A new bullet size shows on flying warheads at the next progress
  // call, since they are placed again each time; effects keep the size they were spawned with.
  for (int i = 0; i < 3; ++i) v[i] = value.v[i];
}

double S3DBulletSubCompositionController::GetRealValue(int64_t index) {
  if (index == indexDropInterval) return dropInterval_;
  if (index == indexDropRndZoom) return dropRndZoom_;
  return 0;
}

void S3DBulletSubCompositionController::SetRealValue(int64_t index, double value) {
  // An interval of 0 lets a trail instance drop on every progress call, because any age from 0 up
  // then passes the test.
  if (index == indexDropInterval) dropInterval_ = value;
  if (index == indexDropRndZoom) dropRndZoom_ = value;
}

const wchar_t *S3DBulletSubCompositionController::GetStringValue(int64_t index) {
  const Kind kind = KindAt(index);
  if (kind == kindCount) return nullptr;
  Link &link = links_[kind];
  // The remainder selects the member within a group: 0 is the id, 1 the orientation, and 2 the
  // size, which has no text form and gives null.
  if (index % 3 == 0) return link.id.GetLength() != 0 ? link.id.GetWideCharArray() : nullptr;
  if (index % 3 == 1) return link.orientation >= 0 && link.orientation < 2 ? kOrientations[link.orientation] : nullptr;
  return nullptr;
}

void S3DBulletSubCompositionController::SetStringValue(int64_t index, const wchar_t *text) {
  const Kind kind = KindAt(index);
  if (kind == kindCount) return;
  Link &link = links_[kind];
  if (index % 3 == 1) {
    for (int32_t i = 0; text != nullptr && i < 2; ++i)
      if (std::wcscmp(text, kOrientations[i]) == 0) link.orientation = i;
    return;
  }
  // Returning on an unchanged id avoids a needless lookup. Orientation names were handled above,
  // where an unknown name or null leaves the old choice in place.
  if (index % 3 != 0 || SameText(link.id, text)) return;
  link.id.AssignWide(text != nullptr ? text : L"");
  Resolve(kind);
}

bool S3DBulletSubCompositionController::ListValueChoices(int64_t index, SSystem::SStringArray &choices) {
  const Kind kind = KindAt(index);
  if (kind == kindCount) return false;
  if (index % 3 == 1) {
    for (const wchar_t *name : kOrientations) choices.AddCopy(SSystem::SString(name));
    return true;
  }
  if (index % 3 != 0) return false;
  C::ItemSerializer *owner = GetOwner();
  if (C::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr) {
    composition->ListItemIDs(choices, &S3DSubCompositionSerializer::kClassRecord, nullptr);
  }
  return true;
}

uint32_t S3DBulletSubCompositionController::CollectSequenceFlags(int32_t frame, BSLObject *item, uint32_t request) {
  const uint32_t flags = BulletController::CollectSequenceFlags(frame, item, request);
  if ((request & 2) != 0) {
    for (Kind kind : {kindBullet, kindFireEffect, kindHitEffect, kindDrop}) Resolve(kind);
  }
  return flags;
}

// ---- Placing ----

int32_t S3DBulletSubCompositionController::NextRandom() {
  // The arithmetic is unsigned because it is meant to wrap, and signed overflow would be
  // undefined. From state 0 the next value is 9685387; the one after is 2440717524, which reads as
  // -1854249772 when signed.
  randomState_ = static_cast<int32_t>(static_cast<uint32_t>(randomState_) * 251u + 9685387u);
  return randomState_;
}

// Converts from the bullets' frame (B, o) through the scene into the item's own space, where its
// instances live. Position and matrix are both set anew from the bullet, so repeated calls do not
// accumulate.
void S3DBulletSubCompositionController::Place(Composition *instance, S3DSubCompositionSerializer *item,
                                              const Bullet *bullet, const double B[9], const double o[3],
                                              int32_t orientation, const double size[3]) {
  double Ms[9], Ps[3], inverse[9];
  item->S3DScene::Item::GetGlobalTransformation(Ms, Ps);
  SceneInverse(inverse, Ms);
  double R[9];
  SceneIdentity(R);
  if (orientation == orientDirection) {
    // Builds a yaw and a pitch that bring +z onto the velocity. For (3, 4, 0), h is 3 and l is 5,
    // so sinY = 1, cosY = 0, cosP = 0.6 and sinP = 0.8, and the third column of r becomes (0.6,
    // 0.8, 0).
    const double x = bullet->velocity[0], y = bullet->velocity[1], z = bullet->velocity[2];
    const double h = std::sqrt(x * x + z * z), l = std::sqrt(x * x + y * y + z * z);
    // These defaults cover the cases where a division is skipped: a vertical velocity keeps zero
    // yaw but still pitches, and a bullet at rest keeps the identity.
    double sinY = 0, cosY = 1, sinP = 0, cosP = 1;
    if (h > 1e-10) {
      sinY = x / h;
      cosY = z / h;
    }
    if (l > 1e-10) {
      cosP = h / l;
      sinP = y / l;
    }
    const double r[9] = {cosY, -sinY * sinP, sinY * cosP, 0, cosP, sinP, -sinY, -cosY * sinP, cosY * cosP};
    std::copy(r, r + 9, R);
  }
  const double t = bullet->thickness;
  double m[9];
  // Read from right to left: turn the instance, go from the bullets' frame to the scene, then into
  // the item's space. The next call uses m as both input and output, so SceneMultiply has to allow
  // that.
  SceneMultiply(m, inverse, B);
  SceneMultiply(m, m, R);
  // Scaling column j stretches the instance along its own axis j, before any turning. Size (2, 1,
  // 1) with thickness 0.5 multiplies the columns by 1, 0.5 and 0.5.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i * 3 + j] *= size[j] * t;
  double p[3];
  SceneApply(p, B, bullet->position);
  // The item's origin is subtracted while p is still in scene axes; the inverse matrix below
  // carries no offset of its own.
  for (int i = 0; i < 3; ++i) p[i] += o[i] - Ps[i];
  SceneApply(p, inverse, p);
  // Through the serializer, so its rotation and zoom agree with what is placed.
  instance->CommitPosition(C::Vector3{{p[0], p[1], p[2]}});
  C::Matrix3 matrix;
  std::copy(m, m + 9, matrix.m);
  instance->DecomposeMatrix(matrix);
}

void S3DBulletSubCompositionController::Spawn(Kind kind, S3DSubCompositionSerializer *item, const Bullet *bullet,
                                              const double B[9], const double o[3]) {
  Composition *instance = item->NewInstance();
  if (instance == nullptr) return;
  Place(instance, item, bullet, B, o, links_[kind].orientation, links_[kind].size);
  // Only the list needs the lock, so it is taken after the instance has been placed. The kind must
  // be one with a list, as the result of RunningOf is used unchecked.
  Lock hold(&instanceLock_);
  RunningOf(kind)->push_back(instance);
}

// Works on what Place has just written, so it must run after it, and once per instance: a second
// call would add to the first. Each call draws ten random numbers in a fixed order, three for
// position, six for angles and one for zoom.
void S3DBulletSubCompositionController::Jitter(Composition *instance) {
  const double *p = instance->S3DScene::Space::GetPosition();
  double M[9];
  std::copy(instance->S3DScene::Space::GetMatrix(), instance->S3DScene::Space::GetMatrix() + 9, M);
  double j[3];
  for (int i = 0; i < 3; ++i) j[i] = NextRandom() * dropRndPos_[i] * kRandomScale;
  double shift[3];
  // M turns and scales the offset, so it runs along the instance's own axes and grows with its
  // size.
  SceneApply(shift, M, j);
  instance->CommitPosition(C::Vector3{{p[0] + shift[0], p[1] + shift[1], p[2] + shift[2]}});
  double a[6];
  // A setting of 90 with a random fraction of 0.5 gives 45 degrees, about 0.785 radians.
  for (int i = 0; i < 3; ++i) a[i] = NextRandom() * dropRndAngle1_[i] * kDegree * kRandomScale;
  for (int i = 0; i < 3; ++i) a[3 + i] = NextRandom() * dropRndAngle2_[i] * kDegree * kRandomScale;
  // A setting of 0.3 gives factors from 0.7 up to just under 1.3.
  const double zoom = 1 + NextRandom() * dropRndZoom_ * kRandomScale;
  // Z(c2) Y(b2) X(a2) Z(c1) Y(b1) X(a1), the first angles applied first.
  double r[9], turn[9];
  // Each further factor is multiplied on the right, so the product is built from the last turn
  // back to the first.
  RotationZ(r, a[5]);
  RotationY(turn, a[4]);
  SceneMultiply(r, r, turn);
  RotationX(turn, a[3]);
  SceneMultiply(r, r, turn);
  RotationZ(turn, a[2]);
  SceneMultiply(r, r, turn);
  RotationY(turn, a[1]);
  SceneMultiply(r, r, turn);
  RotationX(turn, a[0]);
  SceneMultiply(r, r, turn);
  SceneMultiply(M, M, r);
  C::Matrix3 matrix;
  for (int i = 0; i < 9; ++i) matrix.m[i] = M[i] * zoom;
  instance->DecomposeMatrix(matrix);
}

// The caller must hold instanceLock_, since the list is changed here without taking it.
void S3DBulletSubCompositionController::ReleaseFinished(S3DSubCompositionSerializer *item,
                                                        std::vector<Composition *> &list) {
  if (item == nullptr) {
    list.clear();
    return;
  }
  // An instance the item no longer lists was taken back (or deleted) by it: only compared.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [item](Composition *instance) {
                              // Membership is tested before IsPlaying, because an instance the
                              // item has dropped may no longer exist and must not be dereferenced.
                              if (instance == nullptr || !item->IsDynamicInstance(instance)) return true;
                              if (instance->IsPlaying()) return false;
                              // Releasing inside the predicate is sound because remove_if applies
                              // it exactly once to each element.
                              item->ReleaseInstance(instance);
                              return true;
                            }),
             list.end());
}

// ---- Bullet hooks ----

void S3DBulletSubCompositionController::OnBulletFired(S3DBulletItemInterface *bullets, Bullet *bullet) {
  if (bullets == nullptr || bullet == nullptr) return;
  double B[9], o[3];
  BulletFrame(bullets, B, o);
  if (S3DSubCompositionSerializer *fire = ItemOf(links_[kindFireEffect])) Spawn(kindFireEffect, fire, bullet, B, o);
  S3DSubCompositionSerializer *warhead = ItemOf(links_[kindBullet]);
  // A container is also needed for a trail without a warhead, since it keeps the drop count. A
  // bullet fired while neither item resolves gets none, and starts no trail if one is chosen
  // later.
  if (warhead == nullptr && ItemOf(links_[kindDrop]) == nullptr) return;
  // A bullet with every slot taken could hold neither the warhead nor the trail count: no
  // instance is started for it.
  if (bullet->attachedCount >= S3DBulletItemInterface::kAttachedSlots) return;
  auto *container = new Container;
  if (warhead != nullptr) {
    container->instance = warhead->NewInstance();
    if (container->instance != nullptr) {
      // A pooled instance comes back as the same object: a bullet that held it before lost it
      // when the item took it back, and must neither follow nor release it.
      for (uint64_t i = 0; i < bullets->GetBulletCount(); ++i) {
        Bullet *other = bullets->GetBulletAt(i);
        Container *held = other != nullptr && other != bullet ? ContainerOf(other) : nullptr;
        if (held != nullptr && held->instance == container->instance) held->instance = nullptr;
      }
      // Placed right away, so the warhead does not wait for the first progress call to reach its
      // bullet.
      Place(container->instance, warhead, bullet, B, o, links_[kindBullet].orientation, links_[kindBullet].size);
    }
    container->item = warhead;
    ScenePointReference(container->subcomp, static_cast<S3DScene::Item *>(warhead));
  }
  bullet->attached[bullet->attachedCount++] = container;
}

void S3DBulletSubCompositionController::OnBulletHit(S3DBulletItemInterface *bullets, S3DSceneComposer::ItemSerializer *,
                                                    void *, const float[3], const float[3], Bullet *bullet, uint64_t) {
  // The effect is placed from the bullet itself; the hit position and normal passed in are not
  // used.
  S3DSubCompositionSerializer *hit = ItemOf(links_[kindHitEffect]);
  if (hit == nullptr || bullets == nullptr || bullet == nullptr) return;
  double B[9], o[3];
  BulletFrame(bullets, B, o);
  Spawn(kindHitEffect, hit, bullet, B, o);
}

void S3DBulletSubCompositionController::OnProgressBullets(S3DBulletItemInterface *bullets, Bullet **list,
                                                          uint32_t count, float) {
  if (bullets == nullptr) return;
  // Held to the end because trail instances are added and all three lists are pruned below. That
  // is also why the trail is pushed directly here instead of through Spawn, which takes the same
  // lock.
  Lock hold(&instanceLock_);
  S3DSubCompositionSerializer *drop = ItemOf(links_[kindDrop]);
  double B[9], o[3];
  BulletFrame(bullets, B, o);
  // A null or empty list skips only the loop; finished effects are still collected after the last
  // bullet is gone.
  for (uint32_t i = 0; list != nullptr && i < count; ++i) {
    Bullet *bullet = list[i];
    if (bullet == nullptr || bullet->attachedCount == 0) continue;
    // The container's count times the interval is the age at which the next drop is due: with an
    // interval of 0.1 and three drops made, that is 0.3. After a long frame the bullet catches up
    // by one drop per call.
    Container *c = ContainerOf(bullet);
    if (c == nullptr) continue;
    // One trail instance a bullet and frame; NaN never drops.
    if (drop != nullptr && static_cast<double>(bullet->age) >= static_cast<double>(c->dropCount) * dropInterval_) {
      if (Composition *instance = drop->NewInstance()) {
        Place(instance, drop, bullet, B, o, links_[kindDrop].orientation, links_[kindDrop].size);
        Jitter(instance);
        dropInstances_.push_back(instance);
      }
      // Counted even when no instance was available, so a missed drop is skipped rather than tried
      // again.
      c->dropCount += 1;
    }
    // The warhead is followed only while its item still lists it.
    S3DSubCompositionSerializer *warhead = c->GetItem();
    if (warhead != nullptr && c->instance != nullptr) {
      // Once taken back it is never this bullet's again, even if the pool hands it out anew.
      if (!warhead->IsDynamicInstance(c->instance)) {
        c->instance = nullptr;
      } else {
        Place(c->instance, warhead, bullet, B, o, links_[kindBullet].orientation, links_[kindBullet].size);
      }
    }
  }
  // The items are looked up again through their links; if one is gone, null is passed and its list
  // is simply emptied.
  ReleaseFinished(ItemOf(links_[kindFireEffect]), fireEffectInstances_);
  ReleaseFinished(ItemOf(links_[kindHitEffect]), hitEffectInstances_);
  ReleaseFinished(drop, dropInstances_);
}

}  // namespace MovenaGL
