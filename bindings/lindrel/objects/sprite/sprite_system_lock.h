// The one lock of the script sprite layer: the register machine's system lock, recursive per
// thread, always taken in a scope so that every way out releases it.
#pragma once

#include "system/thread/system_locks.h"

namespace BVSSpriteObjects {

class SpriteSystemLockHold {
 public:
  SpriteSystemLockHold() : lock_(SSystem::SystemLock) {
    if (lock_ != nullptr) lock_->Lock(-1);
  }
  ~SpriteSystemLockHold() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  SpriteSystemLockHold(const SpriteSystemLockHold &) = delete;
  SpriteSystemLockHold &operator=(const SpriteSystemLockHold &) = delete;

 private:
  SSystem::SSharableMutex *lock_;
};

}  // namespace BVSSpriteObjects
