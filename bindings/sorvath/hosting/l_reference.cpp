/*
 * Links script wrappers to engine objects through a reference that can lose its target:
 * WrapEngineObject builds the wrapper with its reference, and EngineObjectOf goes back from
 * wrapper to object.
 */
#include "bindings/sorvath/hosting/l_reference.h"

#include "sorvath/objects/l_native_obj.h"
#include "system/thread/system_locks.h"

namespace Sorvath {

std::shared_ptr<LReference> LReference::MakeReference(SSystem::SObject *target) {
  auto reference = std::make_shared<LReference>();
  reference->Attach(target);  // takes the reference lock
  return reference;
}

void LReference::ReleaseReferencesOf(SSystem::SObject &object) { object.ReleaseReferencesNow(); }

// The lock covers only the read. It does not keep the object alive afterwards, so the caller must
// know that the object outlasts its use.
SSystem::SObject *LReference::GetLockedTarget() const {
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  return target_;
}

void *LReference::GetTargetAs(const BSLClassRecord *cls) const {
  // A pinned holder dies only once this reference detaches from it, which it does last.
  if (m_pPinned != nullptr) return m_pPinned->DynamicCast(cls);
  SSystem::SCriticalSection::ScopedLock hold(SSystem::ReferenceLock);
  return target_ != nullptr ? target_->DynamicCast(cls) : nullptr;
}

void LReference::AttachPinned(SSystem::SObject *holder) {
  // Attached before m_pPinned is set, because from then on GetTargetAs reads without the lock.
  Attach(holder);
  m_pPinned = holder;
}

LObjPtr WrapEngineObject(LClass *cls, SSystem::SObject *target) {
  if (cls == nullptr) return LObjPtr();
  auto *wrapper = new LNativeObj(cls);
  wrapper->SetNativeObject(LReference::MakeReference(target));
  return LObjPtr::Adopt(wrapper);
}

void *EngineObjectOf(LObject *wrapper, const BSLClassRecord *cls) {
  auto *native = dynamic_cast<LNativeObj *>(wrapper);
  if (native == nullptr) return nullptr;
  // This shared pointer keeps the reference alive until the cast is done.
  std::shared_ptr<Object> held = native->GetNativeObject();
  auto *reference = dynamic_cast<LReference *>(held.get());
  return reference != nullptr ? reference->GetTargetAs(cls) : nullptr;
}

}  // namespace Sorvath
