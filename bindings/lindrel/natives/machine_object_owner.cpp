#include "bindings/lindrel/natives/machine_object_owner.h"

#include "vm/objects/vm_object.h"

namespace BVSMovena2 {

bool MachineObjectOwner::HoldOwner() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Let go with no hold out: the object is being deleted, nothing is left to hold.
  if (letGo_ && holds_ == 0) return false;
  ++holds_;
  return true;
}

void MachineObjectOwner::DropOwner() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (holds_ == 0 || --holds_ != 0 || !letGo_) return;
  }
  // Outside the lock: the lock is part of the object ended here.
  if (end_ != nullptr) {
    end_(object_);
  } else {
    delete object_;
  }
}

bool MachineObjectOwner::IsHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  return holds_ != 0;
}

bool MachineObjectOwner::LetGo() {
  std::lock_guard<std::mutex> lock(mutex_);
  letGo_ = true;
  return holds_ == 0;
}

}  // namespace BVSMovena2
