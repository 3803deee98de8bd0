#include "bindings/sorvath/hosting/converters/collision_hit_converter.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/raw_bytes.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/collision/s3d_collision_object.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/thread/system_locks.h"

namespace Sorvath {

namespace {

using Result = MovenaGL::S3DCollider::Result;

// A collider's class word: scene classes in the low 22 bits, user classes above them.
constexpr uint64_t kSceneClassBits = 22;

void CopyFrom(uint8_t *to, const Result &hit, size_t offset, size_t bytes) {
  std::memcpy(to, reinterpret_cast<const uint8_t *>(&hit) + offset, bytes);
}

LObjPtr HitItemWrapper(LObject *structure, const Result &hit) {
  LClass *own = structure->GetClass();
  LVirtualMachine *vm = own != nullptr ? own->m_pVM : nullptr;
  if (vm == nullptr || hit.object == nullptr) return LObjPtr();
  // User data is followed only when it was attached as an engine object; a plain address
  // (or an object that has died since) is never read. The machine is not entered under the
  // reference lock: the item's class path and a reference are taken there, the wrapper after.
  std::u32string path;
  std::shared_ptr<LReference> reference;
  {
    SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
    SSystem::SObject *live = MovenaGL::S3DCollision::GetLiveUserObject(hit.object->userData);
    auto *item = live != nullptr ? BSLCast<MovenaGL::S3DSceneComposer::Parameter>(live) : nullptr;
    const wchar_t *name = item != nullptr ? item->GetScriptClassName() : nullptr;
    if (name == nullptr) return LObjPtr();
    path = reinterpret_cast<const char32_t *>(name);
    reference = LReference::MakeReference(EngineObjectPart(item));
  }
  LClass *cls = vm->GetClassPathAs(path.c_str());
  if (cls == nullptr) return LObjPtr();
  auto *wrapper = new LNativeObj(cls);
  wrapper->SetNativeObject(std::move(reference));
  return LObjPtr::Adopt(wrapper);
}

}  // namespace

void ConvertHitInfo(uint8_t block[kHitInfoBytes], const Result &hit, uint64_t classWord) {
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
  StoreRaw<uint64_t>(block + 128, classWord & ((uint64_t{1} << kSceneClassBits) - 1));
  StoreRaw<uint64_t>(block + 136, classWord >> kSceneClassBits);
}

void ConvertCollisionHit(LObject *hitStructure, const Result &hit) {
  if (hitStructure == nullptr) return;
  LObjPtr hold(hitStructure);
  if (auto *block = static_cast<uint8_t *>(hitStructure->GetPointerAs(U"htinf", kHitInfoBytes))) {
    ConvertHitInfo(block, hit, hit.object != nullptr ? hit.object->classWord : 0);
  }
  LObjPtr item = HitItemWrapper(hitStructure, hit);
  LObject *old = hitStructure->SetElementAs(U"item", item.Detach());
  if (old != nullptr) LObject::ReleaseRef(&old);
}

}  // namespace Sorvath
