// The global object mutex: one recursive process-wide lock over the links between references
// and their targets. It exists between the runtime set-up and tear-down and is used only
// while its enable flag is on (the game runner turns it on right after the set-up).
#pragma once

namespace SSystem {
class SCriticalSection;
}

namespace BVSRuntime {

// Created and destroyed by the runtime set-up.
void CreateObjectLinkMutex();
void DestroyObjectLinkMutex();
void EnableObjectLinkMutex(bool on);
bool IsObjectLinkMutexEnabled();

// Holds the mutex for a scope when it is enabled at that moment; unlocks only what it locked.
class ObjectLinkLock {
 public:
  ObjectLinkLock() { Lock(); }
  ~ObjectLinkLock() { Unlock(); }
  ObjectLinkLock(const ObjectLinkLock &) = delete;
  ObjectLinkLock &operator=(const ObjectLinkLock &) = delete;

  void Lock();
  void Unlock();

 private:
  SSystem::SCriticalSection *held_ = nullptr;
};

}  // namespace BVSRuntime
