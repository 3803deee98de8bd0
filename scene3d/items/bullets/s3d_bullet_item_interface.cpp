/*
 * Holds the live bullets of an item, steps them, tests them against a collider scene and tells
 * listeners what happens. FireBullet appends a record, and ProgressBullets lets the listeners act
 * first, then moves, tests and ages the bullets and releases those that have faded or whose trail
 * has worn out. Drawing and collision building pass the same list on. One lock guards it all, and
 * two counters cover changes made from callbacks: while walking_ is above 0 RemoveAllBullets marks
 * records instead of freeing them, and while listenerWalkDepth_ is above 0 a removed listener is
 * cleared, not erased.
 */
#include "scene3d/items/bullets/s3d_bullet_item_interface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "scene3d/composer/s3d_calmeth_hooks.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_controller.h"
#include "scene3d/items/bullets/s3d_bullet_listener.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_physics_object.h"

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DBulletItemInterface::BulletListener, "MovenaGL::S3DBulletItemInterface::BulletListener",
                            SSystem::SObject)
BSL_IMPLEMENT_RUNTIME_CLASS(S3DBulletItemInterface::BulletController,
                            "MovenaGL::S3DBulletItemInterface::BulletController", S3DSceneComposer::Controller,
                            S3DBulletItemInterface::BulletListener)

// The primary base is the root: only the embedding item's queries look at it.
const BSLClassRecord S3DBulletItemInterface::kClassRecord{"MovenaGL::S3DBulletItemInterface", &BSLObject::kClassRecord,
                                                          nullptr};

namespace {

using Bullet = S3DBulletItemInterface::Bullet;
// A bullet with one of these bits set is left out of the hit test in ProgressBullets.
constexpr uint32_t kUntestedBits = 0x1F & ~0x10u;  // bits 0x1-0x8
// Bits that last for one pass: ProgressBullets clears them once the bullet has been stepped and
// tested, so whoever wants to see them must look before that.
constexpr uint32_t kFrameBits = 0x100 | 0x200 | 0x400 | 0x800;

double Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void ToWorld(double out[3], const double M[9], const double T[3], const double p[3]) {
  SceneApply(out, M, p);
  for (int i = 0; i < 3; ++i) out[i] += T[i];
}

// Divided by its length when that is above 0, else left as it is.
void Normalise(float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// Cuts instead of rounding: 0.5 gives 127. Negative and NaN input gives 0. Input above 1 goes past
// 255 and is not limited here; the upper check only keeps the conversion to 32 bits defined.
uint32_t AlphaOf(double opacity) {
  const double a = std::trunc(opacity * 255);
  if (!(a > 0)) return 0;
  return a >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(a);
}

}  // namespace

// The records one bullet's hit test collects.
struct S3DBulletItemInterface::HitList {
  std::vector<HitRecord> records;
  float direction[3] = {0, 0, 0};
  uint64_t trackIndex = 0;
  bool manyHits = false;

  // Records are told apart by their collider object, so an object touched at several places yields
  // one record.
  HitRecord *FindObject(const void *object) {
    for (HitRecord &record : records)
      if (record.colliderObject == object) return &record;
    return nullptr;
  }

  // The point and normal of a candidate in the space of the set that was queried.
  static void ToQueried(const S3DCollider::Result &result, S3DCollider::ColliderObject *object, const float point[3],
                        const float normal[3], float worldPoint[3], float worldNormal[3]) {
    // The candidate comes in the space of the object that was hit. The point gets rotation and
    // translation, the normal only the rotation part.
    S3DCollision::HitObjectFrame frame;
    S3DCollision::GetHitObjectFrame(frame, result, object);
    for (int i = 0; i < 3; ++i) {
      const float *row = frame.frame + 4 * i;
      worldPoint[i] = row[0] * point[0] + row[1] * point[1] + row[2] * point[2] + frame.translation[i];
      worldNormal[i] = row[0] * normal[0] + row[1] * normal[1] + row[2] * normal[2];
    }
  }

  static int SegmentCandidate(S3DCollider::Result &result, const float point[3], const float normal[3],
                              S3DCollider::ColliderObject *object, uint64_t) {
    auto *list = static_cast<HitList *>(result.filterContext);
    float p[3], n[3];
    ToQueried(result, object, point, normal, p, n);
    const float *d = list->direction;
    // Drops surfaces that face away from the flight: for direction (0,0,1) a normal of (0,0,-1)
    // gives -1 and is kept, (0,0,1) is dropped. A zero direction gives 0, so a segment without
    // length records nothing.
    if (n[0] * d[0] + n[1] * d[1] + n[2] * d[2] >= 0) return 1;
    HitRecord record{object, object, {p[0], p[1], p[2]}, {n[0], n[1], n[2]}, 0};
    // A later candidate on the same object overwrites the earlier one. On another object it is
    // added with manyHits, and otherwise takes the place of the single record.
    if (HitRecord *same = list->FindObject(object)) {
      std::copy(p, p + 3, same->position);
      std::copy(n, n + 3, same->normal);
    } else if (list->manyHits) {
      list->records.push_back(record);
    } else {
      list->records.assign(1, record);
    }
    return 0;
  }

  static int SphereCandidate(S3DCollider::Result &result, const float point[3], const float normal[3],
                             S3DCollider::ColliderObject *object, uint64_t) {
    auto *list = static_cast<HitList *>(result.filterContext);
    float p[3], n[3];
    ToQueried(result, object, point, normal, p, n);
    float unit[3] = {n[0], n[1], n[2]};
    Normalise(unit);
    const float *d = list->direction;
    // Looser than the segment's test, so surfaces almost parallel to the trail still count. The
    // normal is brought to unit length first, since the limit 0.1 is a cosine. A zero direction
    // passes here.
    if (unit[0] * d[0] + unit[1] * d[1] + unit[2] * d[2] >= 0.1f) return 1;
    // Here the first record of an object stands, one left by the segment test included.
    if (list->FindObject(object) != nullptr) return 2;
    list->records.push_back(HitRecord{object, object, {p[0], p[1], p[2]}, {n[0], n[1], n[2]}, list->trackIndex});
    return list->manyHits ? 2 : 0;
  }
};

template <class Call>
void S3DBulletItemInterface::ForEachListener(Call &&call) {
  // A listener may remove itself (or another) from its callback: removal during a walk only
  // clears the entry, so no listener is skipped; the walk that started first compacts.
  ++listenerWalkDepth_;
  // Indexed, with the size read again each time: a callback may add a listener, which can move the
  // vector's storage. The new one is then called in this same walk.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    if (listeners_[i] != nullptr) call(listeners_[i]);
  }
  if (--listenerWalkDepth_ == 0)
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
}

S3DBulletItemInterface::S3DBulletItemInterface() = default;

S3DBulletItemInterface::~S3DBulletItemInterface() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // The derived part of the object is already gone at this point, so the base's own release is
  // named outright.
  for (Bullet *bullet : bullets_)
    if (bullet != nullptr) S3DBulletItemInterface::ReleaseBullet(bullet);
  bullets_.clear();
  listeners_.clear();
}

// Compares addresses without reading the record, so a pointer to a freed bullet can be asked
// about. A new record at the same address also answers true; whoever keeps pointers must compare
// the id as well.
bool S3DBulletItemInterface::HoldsBullet(const Bullet *bullet) const {
  return bullet != nullptr && std::find(bullets_.begin(), bullets_.end(), bullet) != bullets_.end();
}

void S3DBulletItemInterface::AddBulletListener(BulletListener *listener) {
  if (listener == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // Neither owned nor checked for duplicates: a listener added twice is called twice and must be
  // removed twice.
  listeners_.push_back(listener);
}

void S3DBulletItemInterface::RemoveBulletListener(BulletListener *listener) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  auto at = std::find(listeners_.begin(), listeners_.end(), listener);
  if (at == listeners_.end()) return;
  if (listenerWalkDepth_ > 0)
    *at = nullptr;
  else
    listeners_.erase(at);
}

// Record and trail share one block, so a single free releases both. The trail has one point more
// than its capacity, because n segments need n + 1 points: a maxTrackCount of 8 gives 9 points,
// 216 bytes. The zeroed memory is what sets flags, age, trackCount and attachedCount to 0.
Bullet *S3DBulletItemInterface::AllocateBullet() {
  const uint64_t points = std::min(maxTrackCount, kMaxTrackCount) + 1;
  void *block = std::calloc(1, sizeof(Bullet) + points * 3 * sizeof(double));
  if (block == nullptr) return nullptr;
  auto *bullet = static_cast<Bullet *>(block);
  bullet->track = reinterpret_cast<double(*)[3]>(bullet + 1);
  bullet->trackCapacity = static_cast<uint32_t>(points - 1);
  // Id 0 is never given out, also not when the counter wraps round.
  if (nextBulletId_ == 0) nextBulletId_ = 1;
  bullet->id = nextBulletId_++;
  return bullet;
}

// Deletes the attached objects, gives back the references to owner and user data and frees the
// block. It does not touch bullets_, so the caller must drop or clear the entry.
void S3DBulletItemInterface::ReleaseBullet(Bullet *bullet) {
  if (bullet == nullptr) return;
  for (uint64_t i = 0; i < bullet->attachedCount && i < kAttachedSlots; ++i) delete bullet->attached[i];
  if (bullet->owner != nullptr && bullet->ownerHooks != nullptr) bullet->ownerHooks->ReleaseObject(bullet->owner, nullptr);
  if (bullet->userData != nullptr && bullet->userDataHooks != nullptr) {
    bullet->userDataHooks->ReleaseObject(bullet->userData);
  }
  std::free(bullet);
}

void S3DBulletItemInterface::RemoveAllBullets() {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  if (walking_ > 0) {
    // A step or draw has the list in hand: the step releases them.
    for (Bullet *bullet : bullets_)
      if (bullet != nullptr) bullet->flags |= BulletRemove;
    return;
  }
  for (Bullet *bullet : bullets_) ReleaseBullet(bullet);
  bullets_.clear();
}

void S3DBulletItemInterface::FireBullets(const double positions[][3], const double velocities[][3],
                                         const float sizes[], Calmeth::CMObject *const owners[], uint64_t count) {
  if (positions == nullptr || velocities == nullptr || sizes == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  const uint64_t room = kMaxBullets > bullets_.size() ? kMaxBullets - bullets_.size() : 0;
  // Limited by the room that is left, so a huge count cannot ask for a huge reserve. Capacity
  // grows in steps of 64: 10 bullets held and 60 more wanted make 70, rounded up to 128.
  const uint64_t wanted = bullets_.size() + std::min<uint64_t>(count, room);
  if (wanted > bullets_.capacity()) bullets_.reserve((wanted + 63) / 64 * 64);
  for (uint64_t i = 0; i < count; ++i) {
    // Stops at the first bullet that cannot be made; those fired before it stay. FireBullet takes
    // the lock that is already held here, so lock_ has to stay re-entrant.
    if (FireBullet(positions[i], velocities[i], owners != nullptr ? owners[i] : nullptr, nullptr, sizes[i]) == nullptr)
      return;
  }
}

// Returns null when an argument is null, the list is full or memory runs out. The owner gets a
// reference of its own here, while userData is not retained though ReleaseBullet releases it: on
// success the bullet takes over the caller's reference, on null the caller still has it.
Bullet *S3DBulletItemInterface::FireBullet(const double position[3], const double velocity[3],
                                           Calmeth::CMObject *owner, Sorvath::LObject *userData, float size) {
  if (position == nullptr || velocity == nullptr) return nullptr;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  if (bullets_.size() >= kMaxBullets) return nullptr;
  Bullet *bullet = AllocateBullet();
  if (bullet == nullptr) return nullptr;
  for (int i = 0; i < 3; ++i) {
    bullet->position[i] = bullet->track[0][i] = position[i];
    bullet->velocity[i] = velocity[i];
  }
  bullet->lifeTime = static_cast<float>(bulletLife);
  bullet->size = bullet->thickness = size;
  bullet->beamLength = 0;
  bullet->alpha = 255;
  bullet->owner = owner;
  bullet->userData = userData;
  if (owner != nullptr) {
    bullet->ownerHooks = GetCalmethHooks();
    if (bullet->ownerHooks != nullptr) bullet->ownerHooks->RetainObject(owner);
  }
  if (userData != nullptr) bullet->userDataHooks = GetSorvathHooks();
  // A laser with a warning phase starts in its pre-fire look, and its listeners are not told yet:
  // ProgressBullets calls OnBulletFired when laserPreTime is over.
  if ((settingFlags & settingLaser) != 0 && laserPreTime > 0) {
    bullet->flags |= BulletPreLaser;
    bullet->thickness = static_cast<float>(laserPreThickness * size);
    bullet->alpha = AlphaOf(laserPreAlpha);
  }
  bullets_.push_back(bullet);
  if ((bullet->flags & BulletPreLaser) == 0) {
    ForEachListener([&](BulletListener *listener) { listener->OnBulletFired(this, bullet); });
  }
  return bullet;
}

// Returns 0 when nothing was done, 1 when the bullet was stepped and 2 when a stopped bullet's
// trail has worn out and the caller should release it. BulletStepped keeps a second call in the
// same pass from moving it twice.
uint32_t S3DBulletItemInterface::StepBullet(Bullet *bullet, double dt) {
  if (bullet == nullptr || (bullet->flags & (BulletStepped | BulletRemove)) != 0) return 0;
  // A record made before the count changed keeps its own size.
  const uint64_t limit = std::min<uint64_t>(maxTrackCount, bullet->trackCapacity);
  if ((bullet->flags & BulletStopped) != 0) {
    // A stopped bullet stays in place while its trail loses a point at the old end each step, down
    // to 3 segments.
    if (bullet->trackCount < 4) return 2;
    bullet->trackCount -= 1;
    bullet->flags |= BulletTrackChanged;
  } else if ((settingFlags & settingLaser) != 0) {
    if (limit > 0) {
      double d[3] = {bullet->velocity[0], bullet->velocity[1], bullet->velocity[2]};
      const double length = Length(d);
      if (length != 0)
        for (double &x : d) x /= length;
      bullet->trackCount = 1;
      // Back to full length unless one of the low three flag bits is set; then the length stands
      // as it is, for instance as HitTest cut it.
      if ((bullet->flags & 0x7) == 0) bullet->beamLength = static_cast<float>(beamMaxLength);
      const double L = bullet->beamLength;
      for (int i = 0; i < 3; ++i) {
        // A beam is a trail of one segment, with the origin at track[1] and the tip at track[0],
        // so HitTest runs along it from the origin outwards.
        bullet->track[1][i] = bullet->position[i];
        bullet->track[0][i] = bullet->position[i] + d[i] * L;
      }
      bullet->flags |= BulletBeamUpdated;
    }
    const double age = bullet->age;
    if (age < laserPreTime) {
      bullet->thickness = static_cast<float>(laserPreThickness * bullet->size);
      bullet->alpha = AlphaOf(laserPreAlpha);
      bullet->flags |= BulletPreLaser;
    } else if (age < laserPreTime + laserFlashTime) {
      // Falls in a straight line from laserFlashThickness times the size to the size itself: with
      // a factor of 3, size 2 and t at 0.5 the thickness is 4. With a laserFlashTime of 0 this
      // branch is not reached, so nothing is divided by 0.
      const double t = (age - laserPreTime) / laserFlashTime;
      bullet->thickness = static_cast<float>(((1 - t) * (laserFlashThickness - 1) + 1) * bullet->size);
      bullet->alpha = 255;
    } else {
      bullet->thickness = bullet->size;
      bullet->alpha = 255;
    }
  } else if ((settingFlags & settingDirection) != 0) {
    const float s = static_cast<float>(Length(bullet->velocity));
    if (limit > 0 && s > 0) {
      bullet->beamLength += s;
      bullet->trackCount = 1;
      // The origin stays at the bullet's position and only the tip moves out along the velocity.
      for (int i = 0; i < 3; ++i) {
        bullet->track[1][i] = bullet->position[i];
        bullet->track[0][i] = bullet->position[i] + bullet->velocity[i] / s * bullet->beamLength;
      }
      bullet->flags |= BulletBeamUpdated;
    }
  } else {
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = bullet->position[i] + bullet->velocity[i] * dt;
    uint64_t count = uint64_t{bullet->trackCount} + 1;
    if (count > limit) {
      count = limit;
      bullet->flags |= BulletTrackChanged;
    }
    bullet->trackCount = static_cast<uint32_t>(count);
    // Makes room for the new point at the front; the ranges overlap, hence memmove. With a limit
    // of 3 and a full trail, track[0] to track[2] move to track[1] to track[3] and the oldest
    // point is lost. The last index written is count, which stays within the capacity. With a
    // limit of 0 only track[0] is kept.
    if (count > 0) std::memmove(bullet->track[1], bullet->track[0], count * sizeof(bullet->track[0]));
    for (int i = 0; i < 3; ++i) bullet->position[i] = bullet->track[0][i] = p[i];
  }
  bullet->flags |= BulletStepped;
  return 1;
}

// Tests the newest trail segment first, then spheres at the trail points, in world space. It sets
// the bullet's new state, tells the listeners and lastly shortens a beam to the hit. A bullet
// without a trail segment is not tested.
void S3DBulletItemInterface::HitTest(S3DCollider *scene, Bullet *bullet, const double M[9], const double T[3],
                                     const double inverse[9]) {
  const float r = colliderRadius * bullet->thickness;
  HitList list;
  list.records.reserve(8);
  list.manyHits = (settingFlags & settingMultiHit) != 0;
  // The classes are moved up by 22 bits, and the top ten bits are set whatever colliderClasses
  // holds.
  const uint64_t include = (uint64_t{colliderClasses} << 22) | 0xFFC0000000000000ull;
  if (bullet->trackCount >= 1) {
    double a[3], b[3], d[3];
    ToWorld(a, M, T, bullet->track[1]);
    ToWorld(b, M, T, bullet->track[0]);
    for (int i = 0; i < 3; ++i) d[i] = b[i] - a[i];
    const double length = Length(d);
    for (int i = 0; i < 3; ++i) list.direction[i] = static_cast<float>(length != 0 ? d[i] / length : d[i]);
    list.trackIndex = 0;
    S3DCollider::Result result;
    result.Reset();
    result.includeClasses = include;
    result.distance = static_cast<float>(length);
    result.filter = HitList::SegmentCandidate;
    result.filterContext = &list;
    scene->HitTestSegment(a, b, result, r);
  }
  const uint64_t n = std::min<uint64_t>(colliderTrackCount, bullet->trackCount);
  // Each sphere needs the point after it for its direction; j + 1 is at most trackCount, so that
  // point exists. Without settingMultiHit the search ends as soon as one record is there.
  for (uint64_t j = 0; j < n; ++j) {
    if (!list.manyHits && !list.records.empty()) break;
    double p[3], q[3];
    ToWorld(p, M, T, bullet->track[j]);
    ToWorld(q, M, T, bullet->track[j + 1]);
    float d[3] = {static_cast<float>(p[0] - q[0]), static_cast<float>(p[1] - q[1]), static_cast<float>(p[2] - q[2])};
    Normalise(d);
    std::copy(d, d + 3, list.direction);
    list.trackIndex = j;
    S3DCollider::Result result;
    result.Reset();
    result.includeClasses = include;
    result.distance = 1e30f;
    result.filter = HitList::SphereCandidate;
    result.filterContext = &list;
    scene->HitTestSphere(p, result, r);
  }
  if (list.records.empty()) return;
  // A plain bullet ends here and its trail runs out. A piercing one or a laser goes on, and
  // phaseTime starts again at 0 to count the hitInterval after which ProgressBullets clears
  // BulletHitting.
  if ((settingFlags & (settingPierce | settingLaser)) == 0) {
    bullet->flags |= BulletStopped;
  } else {
    bullet->flags |= BulletHitting;
    bullet->phaseTime = 0;
  }
  for (const HitRecord &record : list.records) {
    double position[3], normal[3], local[3], localNormal[3];
    for (int i = 0; i < 3; ++i) {
      // The translation is taken off before the inverse matrix is applied; the normal is a
      // direction and has none.
      position[i] = record.position[i] - T[i];
      normal[i] = record.normal[i];
    }
    SceneApply(local, inverse, position);
    SceneApply(localNormal, inverse, normal);
    const float lp[3] = {static_cast<float>(local[0]), static_cast<float>(local[1]), static_cast<float>(local[2])};
    const float ln[3] = {static_cast<float>(localNormal[0]), static_cast<float>(localNormal[1]),
                         static_cast<float>(localNormal[2])};
    auto *object = static_cast<S3DCollisionObject *>(record.colliderObject);
    S3DSceneComposer::ItemSerializer *hitItem = nullptr;
    // The user data must be a BSLObject. It is the item itself or a physics object whose owner is
    // the item; when neither fits, listeners are still called, with a null item.
    if (object != nullptr && object->userData != nullptr) {
      auto *owner = static_cast<BSLObject *>(object->userData);
      hitItem = BSLCast<S3DSceneComposer::ItemSerializer>(owner);
      if (hitItem == nullptr) {
        if (auto *physics = BSLCast<S3DPhysicsScene::Object>(owner)) {
          S3DPhysicsScene::Object *physicsOwner = physics->GetPhysicsOwner();
          hitItem = physicsOwner != nullptr
                        ? BSLCast<S3DSceneComposer::ItemSerializer>(static_cast<BSLObject *>(physicsOwner))
                        : nullptr;
        }
      }
    }
    ForEachListener([&](BulletListener *listener) {
      listener->OnBulletHit(this, hitItem, record.colliderObject, lp, ln, bullet, record.trackIndex);
    });
  }
  if ((settingFlags & (settingDirection | settingLaser)) != 0) {
    double d[3] = {bullet->velocity[0], bullet->velocity[1], bullet->velocity[2]};
    const double length = Length(d);
    if (length != 0)
      for (double &x : d) x /= length;
    // The hit lies in world space and the beam in the bullets' own: the first hit is brought
    // back before it cuts the beam (the two agree without enable_transform).
    double first[3], firstLocal[3];
    for (int i = 0; i < 3; ++i) first[i] = list.records[0].position[i] - T[i];
    SceneApply(firstLocal, inverse, first);
    // Projecting onto the direction keeps the beam straight when the hit lies beside its axis:
    // from the origin along (0,0,1), a hit at (0.2,0,7) gives length 7 and the tip (0,0,7).
    const double along = d[0] * (firstLocal[0] - bullet->position[0]) + d[1] * (firstLocal[1] - bullet->position[1]) +
                         d[2] * (firstLocal[2] - bullet->position[2]);
    bullet->beamLength = static_cast<float>(along);
    for (int i = 0; i < 3; ++i) bullet->track[0][i] = bullet->position[i] + d[i] * bullet->beamLength;
  }
}

void S3DBulletItemInterface::ProgressBullets(S3DCollider *scene, const double matrix[9], const double translation[3],
                                             float dt) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  double M[9], T[3] = {0, 0, 0};
  SceneIdentity(M);
  if ((settingFlags & settingTransform) != 0 && matrix != nullptr && translation != nullptr) {
    std::copy(matrix, matrix + 9, M);
    std::copy(translation, translation + 3, T);
  }
  // From here to the end a callback's RemoveAllBullets only sets BulletRemove, so the bullet in
  // hand stays valid. Every way out has to count down again.
  ++walking_;
  ForEachListener([&](BulletListener *listener) {
    // The array and its size are fetched anew for each listener, since the one before may have
    // fired bullets and moved the storage.
    listener->OnPrepareBullets(this, bullets_.data(), static_cast<uint32_t>(bullets_.size()), dt);
  });
  ForEachListener([&](BulletListener *listener) {
    listener->OnProgressBullets(this, bullets_.data(), static_cast<uint32_t>(bullets_.size()), dt);
  });
  if (bullets_.empty()) {
    --walking_;
    return;
  }
  double inverse[9];
  SceneInverse(inverse, M);
  bool released = false;
  // The slot is set to null and the list closed up after the loop, so the indices stay valid
  // meanwhile. Bullets fired by callbacks are appended, and this same loop still reaches them.
  auto release = [&](size_t i) {
    ReleaseBullet(bullets_[i]);
    bullets_[i] = nullptr;
    released = true;
  };
  for (size_t i = 0; i < bullets_.size(); ++i) {
    Bullet *bullet = bullets_[i];
    if (bullet == nullptr) continue;
    if ((bullet->flags & BulletRemove) != 0) {
      release(i);
      continue;
    }
    // Stepped before this pass reached it: it is not moved again, but a stopped one still loses
    // trail here and ends at 3 segments, as in StepBullet.
    if ((bullet->flags & BulletStepped) != 0) {
      if ((bullet->flags & BulletStopped) != 0) {
        if (bullet->trackCount <= 3) {
          release(i);
          continue;
        }
        bullet->trackCount -= 1;
        bullet->flags |= BulletTrackChanged;
      }
    } else if (StepBullet(bullet, dt) == 2) {
      release(i);
      continue;
    }
    if ((bullet->flags & kUntestedBits) == 0 && (bullet->flags & BulletPreLaser) == 0 &&
        (settingFlags & settingCollider) != 0 && scene != nullptr) {
      HitTest(scene, bullet, M, T, inverse);
      // A hook may have fired or removed bullets meanwhile.
      bullet = bullets_[i];
      if (bullet == nullptr) continue;
      if ((bullet->flags & BulletRemove) != 0) {
        release(i);
        continue;
      }
    }
    bullet->flags &= ~kFrameBits;
    bullet->age += dt;
    bullet->phaseTime += dt;
    // The warning phase is over: the bullet takes its flash look, and listeners now get the
    // OnBulletFired that FireBullet held back.
    if ((bullet->flags & BulletPreLaser) != 0 && laserPreTime <= bullet->age) {
      bullet->flags &= ~uint32_t{BulletPreLaser};
      bullet->thickness = static_cast<float>(laserFlashThickness * bullet->size);
      bullet->alpha = 255;
      ForEachListener([&](BulletListener *listener) { listener->OnBulletFired(this, bullet); });
    }
    if ((bullet->flags & BulletHitting) != 0 && hitInterval <= bullet->phaseTime) {
      bullet->flags &= ~uint32_t{BulletHitting};
    }
    double t;
    if ((bullet->flags & BulletFading) != 0) {
      t = bullet->phaseTime;
    } else if (bullet->age >= bullet->lifeTime) {
      // phaseTime serves both the hit interval and the fade, so the hitting state ends before the
      // clock restarts for the fade.
      bullet->flags &= ~uint32_t{BulletHitting};
      bullet->flags |= BulletFading;
      bullet->phaseTime = 0;
      t = 0;
    } else {
      continue;
    }
    // With a bulletFadeout of 0 the bullet goes at once and the division below is not reached.
    // With 2, a phaseTime of 0.5 leaves 0.75 of the opacity, an alpha of 191.
    if (t >= bulletFadeout) {
      release(i);
    } else {
      bullet->alpha = AlphaOf(1 - t / bulletFadeout);
    }
  }
  if (released) bullets_.erase(std::remove(bullets_.begin(), bullets_.end(), nullptr), bullets_.end());
  --walking_;
}

void S3DBulletItemInterface::AddBulletsToCollision(S3DScene *context, S3DCollision *collision) {
  if (collision == nullptr || (settingFlags & settingCollision) == 0 || colliderTrackCount == 0) return;
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  collision->PushTransformation();
  if ((settingFlags & settingTransform) == 0) {
    // Identity within the saved state: a reset would drop the stack it is restored from.
    double m[9], t[3];
    Color3D colour{};
    uint32_t transparency = 256;
    // Colour and transparency are read back and set again unchanged, so that only matrix and
    // translation are replaced.
    collision->GetMatrixTransformation(m, t, &colour, &transparency);
    SceneIdentity(m);
    t[0] = t[1] = t[2] = 0;
    collision->SetMatrixTransformation(m, t, &colour, transparency);
    collision->SetUserClassesMask(collisionClasses);
  }
  ++walking_;
  ForEachListener([&](BulletListener *listener) {
    listener->OnBuildBulletCollision(context, collision, this, bullets_.data(), static_cast<uint32_t>(bullets_.size()));
  });
  // The loop below calls no listener, so the mark is not needed any longer.
  --walking_;
  std::vector<float> points;
  for (size_t i = 0; i < bullets_.size(); ++i) {
    Bullet *bullet = bullets_[i];
    if (bullet == nullptr) continue;
    // Leaves the bullet out of one build and clears the bit, so the next build takes it in again.
    if ((bullet->flags & BulletNoCollisionOnce) != 0) {
      bullet->flags &= ~uint32_t{BulletNoCollisionOnce};
      continue;
    }
    if ((bullet->flags & 0x1F) != 0) continue;
    const uint64_t m = std::min<uint64_t>(bullet->trackCount, colliderTrackCount);
    const float radius = colliderRadius * bullet->thickness;
    // Fewer than two points make no line, so a sphere at the position stands in for it, with the
    // radius passed directly and the thickness at 0. Otherwise the newest m trail points are added
    // and the radius goes in as the thickness.
    if (m < 2) {
      collision->SetCurrentThickness(0);
      const float centre[3] = {static_cast<float>(bullet->position[0]), static_cast<float>(bullet->position[1]),
                               static_cast<float>(bullet->position[2])};
      collision->AddSolidSphere(centre, i, radius);
    } else {
      collision->SetCurrentThickness(radius);
      // Four floats a point, the last left at 0. The vector lives outside the loop to reuse its
      // memory.
      points.assign(m * 4, 0.0f);
      for (uint64_t k = 0; k < m; ++k)
        for (int c = 0; c < 3; ++c) points[k * 4 + c] = static_cast<float>(bullet->track[k][c]);
      collision->AddIndexedPrimitiveList(nullptr, 0, 3, 0, m, points.data(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  collision->PopTransformation();
}

void S3DBulletItemInterface::DrawBullets(S3DScene *context) {
  SSystem::SCriticalSection::ScopedLock hold(&lock_);
  // Bullets a listener removes while drawing are only marked; the next ProgressBullets releases
  // them.
  ++walking_;
  ForEachListener([&](BulletListener *listener) {
    listener->OnDrawBullets(context, this, bullets_.data(), static_cast<uint32_t>(bullets_.size()));
  });
  --walking_;
}

}  // namespace MovenaGL
