/*
 * Carries engine hits over to script structures. ColliderClassMask prepares the query,
 * TakeHitObject completes a ColliderHit while the hit object is at hand, and FillHitStructure
 * writes it out afterwards. HoldsHitInfo lets a caller refuse an unfit structure before searching.
 */
#include "bindings/sorvath/collision/collider_hits.h"

#include <cstring>

#include "bindings/sorvath/hosting/converters/collision_hit_converter.h"
#include "bindings/sorvath/hosting/raw_bytes.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/collision/s3d_collision_object.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_object.h"
#include "system/thread/system_locks.h"

namespace Sorvath {

namespace {

constexpr uint64_t kSceneClassBits = MovenaGL::S3DCollision::kSceneClassMask;
// Bits 54 to 63, where the shift by 22 puts user classes 32 to 41.
constexpr uint64_t kAlwaysMatched = 0xFFC0000000000000;
constexpr size_t kUnwrittenOffset = 100;
constexpr size_t kUnwrittenBytes = 4;

}  // namespace

uint64_t ColliderClassMask(int64_t userClasses, int64_t sceneClasses) {
  // User class 0 lands on bit 22 and class 5 on bit 27; classes above 41 are shifted out.
  return (static_cast<uint64_t>(sceneClasses) & kSceneClassBits) | (static_cast<uint64_t>(userClasses) << 22) |
         kAlwaysMatched;
}

void TakeHitObject(ColliderHit &hit, const MovenaGL::S3DCollisionObject *object) {
  if (object == nullptr) return;
  hit.classWord = object->classWord;
  // Only user data attached as an engine object is followed; a plain address is not read.
  SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
  // The reference lock stays held until the item is referred to, so the object cannot go away
  // between lookup and reference.
  SSystem::SObject *live = MovenaGL::S3DCollision::GetLiveUserObject(object->userData);
  hit.item = ReferSceneParameter(BSLCast<MovenaGL::S3DSceneComposer::Parameter>(live));
}

bool HoldsHitInfo(LObject *structure) {
  return structure != nullptr && structure->GetPointerAs(U"htinf", kHitInfoBytes) != nullptr;
}

bool FillHitStructure(LObject *structure, const ColliderHit &hit) {
  auto *block = structure != nullptr ? static_cast<uint8_t *>(structure->GetPointerAs(U"htinf", kHitInfoBytes))
                                     : nullptr;
  if (block == nullptr) return false;
  uint8_t bytes[kHitInfoBytes];
  ConvertHitInfo(bytes, hit.record, hit.classWord);
  // Copies bytes 0 to 99, then 104 to the end, keeping the script's own four bytes between.
  std::memcpy(block, bytes, kUnwrittenOffset);
  std::memcpy(block + kUnwrittenOffset + kUnwrittenBytes, bytes + kUnwrittenOffset + kUnwrittenBytes,
              kHitInfoBytes - kUnwrittenOffset - kUnwrittenBytes);
  LClass *cls = structure->GetClass();
  LObjPtr item = cls != nullptr && cls->m_pVM != nullptr ? WrapSceneParameter(*cls->m_pVM, hit.item) : LObjPtr();
  // Detach gives the new reference to the structure; the one it displaced comes back and must be
  // released here.
  LObject *old = structure->SetElementAs(U"item", item.Detach());
  if (old != nullptr) LObject::ReleaseRef(&old);
  return true;
}

}  // namespace Sorvath
