// The engine's system lock held for a scope (recursive per thread; nothing when the process
// has none, as in a host without the graphics library's locks).
#pragma once

#include "system/thread/s_sharable_mutex.h"
#include "system/thread/system_locks.h"

namespace Sorvath {

class SystemLockScope {
 public:
  SystemLockScope() : m_bHeld(SSystem::SystemLock != nullptr && SSystem::SystemLock->Wait(-1) == 0) {}
  ~SystemLockScope() {
    if (m_bHeld) SSystem::SystemLock->Unlock();
  }
  SystemLockScope(const SystemLockScope &) = delete;
  SystemLockScope &operator=(const SystemLockScope &) = delete;

 private:
  bool m_bHeld;
};

}  // namespace Sorvath
