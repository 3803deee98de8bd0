// The link from a script wrapper to an engine object. A wrapper (a native script object) holds
// one of these as its shared native object; the engine object clears it when it dies, so a
// wrapper that outlives its object reads null instead of a dangling pointer.
#pragma once

#include <memory>

#include "base/bsl_object.h"
#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/object.h"
#include "system/object/s_reference.h"

namespace Sorvath {

class LClass;
class LObject;

class LReference : public SSystem::SSyncReference, public Object {
 public:
  LReference() = default;
  LReference(const LReference &) = delete;
  LReference &operator=(const LReference &) = delete;

  // A new reference attached to target (under the reference lock), allocated with its
  // control block. A null target gives a reference to nothing.
  static std::shared_ptr<LReference> MakeReference(SSystem::SObject *target);

  // Clears every reference to the object now. An engine object that scripts may look up from
  // another thread calls this first in its destructor: the references are otherwise cleared
  // only once the object's own parts are gone, and a lookup meanwhile would meet a half
  // destroyed object.
  static void ReleaseReferencesOf(SSystem::SObject &object);

  // The target read under the reference lock; null once it has died.
  SSystem::SObject *GetLockedTarget() const;
  // The target as the wanted engine class (a holder answers for what it holds); null when
  // gone or of another class.
  void *GetTargetAs(const BSLClassRecord *cls) const;

  // Attaches to a holder that owns its engine object and lives as long as this reference is
  // attached to it: such a reference is never attached elsewhere, so its target is read
  // without the reference lock.
  void AttachPinned(SSystem::SObject *holder);
  bool IsPinned() const { return m_pPinned != nullptr; }

 private:
  SSystem::SObject *m_pPinned = nullptr;
};

// A new wrapper of class cls (one count, for the caller) holding a fresh reference to target;
// a null target gives a wrapper that refers to nothing.
LObjPtr WrapEngineObject(LClass *cls, SSystem::SObject *target);
// The engine object behind a script argument, as cls; null for null, a foreign object, a
// wrapper without a reference or one whose object died.
void *EngineObjectOf(LObject *wrapper, const BSLClassRecord *cls);

// The engine object part a reference attaches to (the primary one of a class with several).
template <class T>
SSystem::SObject *EngineObjectPart(T *object) {
  return object != nullptr ? static_cast<SSystem::SObject *>(object->DynamicCast(BSL_RUNTIME_CLASS(SSystem::SObject)))
                           : nullptr;
}

template <class T>
T *EngineObjectAs(LObject *wrapper) {
  return static_cast<T *>(EngineObjectOf(wrapper, BSL_RUNTIME_CLASS(T)));
}

}  // namespace Sorvath
