#include "bindings/sorvath/hosting/converters/collision_hit_converter.h"

#include <cstddef>
#include <cstring>

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/raw_bytes.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "scene3d/scene/collision/s3d_collision_object.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using Result = MovenaGL::S3DCollider::Result;

// The packed id keeps a 22-bit part below the rest.
constexpr uint64_t kIdLowBits = 22;

void CopyFrom(uint8_t *to, const Result &hit, size_t offset, size_t bytes) {
  std::memcpy(to, reinterpret_cast<const uint8_t *>(&hit) + offset, bytes);
}

LObjPtr HitItemWrapper(LObject *structure, const Result &hit) {
  const MovenaGL::S3DCollisionObject *object = hit.object;
  if (object == nullptr || object->userData == nullptr) return LObjPtr();
  // Collision sets of the scene carry their owning engine object as user data.
  auto *owner = static_cast<BSLObject *>(object->userData);
  auto *item = BSLCast<MovenaGL::S3DSceneComposer::Parameter>(owner);
  LClass *own = structure->GetClass();
  LVirtualMachine *vm = own != nullptr ? own->m_pVM : nullptr;
  const wchar_t *name = item != nullptr ? item->GetScriptClassName() : nullptr;
  if (vm == nullptr || name == nullptr) return LObjPtr();
  LClass *cls = vm->GetClassPathAs(reinterpret_cast<const char32_t *>(name));
  return cls != nullptr ? WrapEngineObject(cls, EngineObjectPart(item)) : LObjPtr();
}

}  // namespace

void ConvertHitInfo(uint8_t block[kHitInfoBytes], const Result &hit) {
  // Points and normals, local and queried space.
  CopyFrom(block, hit, offsetof(Result, point), 48);
  // The hit frame's rotation part, row by row.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) StoreRaw(block + 48 + 4 * (3 * r + c), hit.hitFrame[4 * r + c]);
  }
  // What follows the frame up to the hit object, as the script layout splits it (bytes 100-103
  // are the script's padding and stay as they are).
  const size_t after = offsetof(Result, hitFrame) + sizeof hit.hitFrame;
  CopyFrom(block + 84, hit, after, 8);
  CopyFrom(block + 92, hit, after + 8, 4);
  CopyFrom(block + 96, hit, after + 12, 4);
  CopyFrom(block + 104, hit, after + 16, 16);
  CopyFrom(block + 120, hit, after + 32, 8);
  const uint64_t id = hit.object != nullptr ? hit.object->id : 0;
  StoreRaw<uint64_t>(block + 128, id & ((uint64_t{1} << kIdLowBits) - 1));
  StoreRaw<uint64_t>(block + 136, id >> kIdLowBits);
}

void ConvertCollisionHit(LObject *hitStructure, const Result &hit) {
  if (hitStructure == nullptr) return;
  LObjPtr hold(hitStructure);
  if (auto *block = static_cast<uint8_t *>(hitStructure->GetPointerAs(U"htinf", kHitInfoBytes))) {
    ConvertHitInfo(block, hit);
  }
  LObjPtr item = HitItemWrapper(hitStructure, hit);
  LObject *old = hitStructure->SetElementAs(U"item", item.Detach());
  if (old != nullptr) LObject::ReleaseRef(&old);
}

}  // namespace Sorvath
