// An engine object the engine lends to scripts for one call only (the render context of a draw).
// The values made of it refer to a node that refers to the engine object; every copy of those
// values refers to the same node, so when the call ends the lender cuts the node and all of them
// stand for nothing at once, however many copies the script made or kept.
#pragma once

#include "system/object/s_reference.h"

namespace Calmeth {

class CMLentObject : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(CMLentObject)

 public:
  // The lender's side for the length of the call: the node to attach values to while it lasts.
  class Lease {
   public:
    explicit Lease(SSystem::SObject *engine);
    // Ends the lease if End did not.
    ~Lease();
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;

    // What the values refer to; null once ended or for a null engine object.
    SSystem::SObject *Node() const;
    // From here on every value of the node, and every copy, yields no engine object.
    void End();

   private:
    SSystem::SSyncReference hold_;
  };

  // The node of target, or null when target is none (exact class: a box or a reference that
  // answers casts for what it holds is never taken for one).
  static CMLentObject *NodeOf(SSystem::SObject *target) {
    return target != nullptr && target->GetRuntimeClass() == &kClassRecord ? static_cast<CMLentObject *>(target)
                                                                            : nullptr;
  }
  // The engine object while lent, else null. The caller holds the reference lock.
  SSystem::SObject *GetLentObject() const { return lent_.GetTarget(); }

 private:
  explicit CMLentObject(SSystem::SObject *engine);
  ~CMLentObject() override = default;
  // The last value (or the lease) let go of the node.
  void OnLastReferenceReleased() override { delete this; }

  SSystem::SSyncReference lent_;
};

}  // namespace Calmeth
