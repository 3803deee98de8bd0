// The process-wide locks for a test that may be the first to need them (reference counts,
// registries and monitors take them): made when missing and destroyed by whoever made them,
// so that none made outside an engine run are left for a later run's start to replace.
#pragma once

#include "system/thread/system_locks.h"

namespace RuxalTest {

class SystemLocksHold {
 public:
  SystemLocksHold() {
    if (SSystem::ReferenceLock != nullptr) return;
    SSystem::CreateSystemLocks();
    reference_ = SSystem::ReferenceLock;
  }
  // A run started and ended meanwhile has already replaced and freed them: nothing is ours then.
  ~SystemLocksHold() {
    if (reference_ != nullptr && SSystem::ReferenceLock == reference_) SSystem::DestroySystemLocks();
  }
  SystemLocksHold(const SystemLocksHold &) = delete;
  SystemLocksHold &operator=(const SystemLocksHold &) = delete;

 private:
  SSystem::SCriticalSection *reference_ = nullptr;
};

}  // namespace RuxalTest
