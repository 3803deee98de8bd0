// The script value that stands for one engine object. It refers to it through a synchronised
// reference: to the engine object itself (borrowed; cleared when the engine object dies) or to
// an owning box that deletes the engine object with itself (owned). It also keeps alive the
// script values its engine object uses: copies that refer to the same engine object share
// that list, since the engine object keeps bare pointers to what any of them handed it.
#pragma once

#include <memory>

#include "calmeth/values/objects/cm_generic_object.h"
#include "system/object/s_reference.h"

namespace Calmeth {

class CMNativeObject : public CMGenericObject {
  BSL_DECLARE_RUNTIME_CLASS(CMNativeObject)

 public:
  // Implemented by engine objects that keep a back reference to their wrapper.
  class ObjectListener : public BSLObject {
    BSL_DECLARE_RUNTIME_CLASS(ObjectListener)

   public:
    // A wrapper that borrowed the engine object lets go of it. Runs under the reference lock
    // (which keeps the engine object from ending meanwhile): it must not lock a sharable mutex.
    virtual void OnWrapperReleased(CMNativeObject *wrapper) = 0;
    // A wrapper that owned the engine object through a box lets go of it; no lock is held.
    virtual void OnOwnerReleased(CMNativeObject *wrapper) = 0;
  };

  CMNativeObject(CMClass *cls, SSystem::SObject *target);
  ~CMNativeObject() override;

  // The engine object: the target, or what the target's box wraps; no reference added.
  SSystem::SObject *GetNativeObject();
  void AttachNativeObject(SSystem::SObject *target);
  // What the reference points at: the engine object, or the owning box around it; no
  // reference added (the value keeps it while it holds it).
  SSystem::SObject *GetReferencedObject();
  // Whether the engine object is held through an owning box (the value owns it).
  bool OwnsNativeObject();
  // Takes the engine object out of an owning box, which then deletes nothing.
  SSystem::SObject *TakeNativeObject();
  // Tells the listener and lets go of the engine object; the held values stay.
  void ReleaseNativeObject();

  void HoldObject(CMObject *object);
  void RemoveHeldObjects(uint32_t index, uint32_t n);
  uint32_t GetHeldCount() const;
  CMObject *GetHeldObject(uint32_t index) const;

  bool Equals(CMObject *other) override;
  void ResetForReuse(CMContext *ctx) override;
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  // The held values (null: none yet). Shared with the copies made while this value referred to
  // an engine object; a value that leaves that engine object keeps a list of its own.
  struct HeldList;
  // The engine object of a target by the box rule; the caller holds the lock or owns the
  // target.
  static SSystem::SObject *EngineObjectOf(SSystem::SObject *target);
  void NotifyListener();
  // Before the value refers to another engine object, or to none.
  void LeaveSharedHeld();
  // Lets go of the list; its values go with the last value that shares it.
  void DropHeld();
  // The list pointer is read and changed under the reference lock: a copy on another thread
  // reads it together with the target.
  std::shared_ptr<HeldList> SharedHeld() const;
  // Puts list in place; answers the old one, to be let go of outside the lock.
  std::shared_ptr<HeldList> ReplaceHeld(std::shared_ptr<HeldList> list);
  CMNativeObject *Copied(CMContext *ctx, bool deep);

  SSystem::SSyncReference reference_;
  std::shared_ptr<HeldList> held_;
};

}  // namespace Calmeth
