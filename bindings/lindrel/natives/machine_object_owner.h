// The link from an engine object to the machine object it is (or belongs to). The engine holds
// it from a dispatch site until its own last use (see MovenaGL::MGLObjectHold); a script that
// deletes the machine object inside that dispatch takes its selector away at once, and the
// object itself ends when the last hold is given back.
#pragma once

#include <cstdint>
#include <mutex>

#include "common/movenagl/object/mgl_object_hold.h"

namespace BVSMovena2 {

class Object;

class MachineObjectOwner final : public MovenaGL::MGLObjectOwner {
 public:
  // How an object left to its last hold ends (deleting it, by default).
  using EndFunction = void (*)(Object *object);

  // object owns this link (a member of it) and outlives it.
  explicit MachineObjectOwner(Object *object, EndFunction end = nullptr) : object_(object), end_(end) {}
  MachineObjectOwner(const MachineObjectOwner &) = delete;
  MachineObjectOwner &operator=(const MachineObjectOwner &) = delete;

  bool HoldOwner() override;
  // The last hold after the machine let go ends the object, and this link with it.
  void DropOwner() override;

  // The machine lets go of the object (from its Discard): true when nothing holds it and the
  // caller deletes it now; false leaves the deletion to the last hold.
  bool LetGo();
  // True while a hold is out (a native or a notification is running on the object).
  bool IsHeld();

 private:
  std::mutex mutex_;
  Object *const object_;
  const EndFunction end_;
  uint32_t holds_ = 0;
  bool letGo_ = false;
};

// A hold on a machine object for one scope, for the engine's dispatch sites that have no
// graphics object to hold (the players' listeners).
class MachineObjectHold {
 public:
  explicit MachineObjectHold(MachineObjectOwner &owner) : owner_(owner.HoldOwner() ? &owner : nullptr) {}
  ~MachineObjectHold() {
    if (owner_ != nullptr) owner_->DropOwner();
  }
  MachineObjectHold(const MachineObjectHold &) = delete;
  MachineObjectHold &operator=(const MachineObjectHold &) = delete;

 private:
  MachineObjectOwner *owner_;
};

}  // namespace BVSMovena2
