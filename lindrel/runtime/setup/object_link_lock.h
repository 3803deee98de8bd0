// The global object mutex: one recursive process-wide lock over the links between references
// and their targets. It exists between the runtime set-up and tear-down and is used only
// while its enable flag is on (the game runner turns it on right after the set-up).
#pragma once

#include "lindrel/runtime/threads/legacy_thread_host.h"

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
  // While no script thread runs, script objects are touched by the one thread that runs the
  // game's context alone (nothing else uses them, by design), and links need no lock. A script
  // thread is counted on the thread that starts it, before it runs, and given back only after
  // its last touch of an object, so a thread that reads 0 here is alone with them.
  ObjectLinkLock() {
    if (LegacyThreadHost::LiveHostCount() != 0) Lock();
  }
  ~ObjectLinkLock() {
    if (held_ != nullptr) Unlock();
  }
  ObjectLinkLock(const ObjectLinkLock &) = delete;
  ObjectLinkLock &operator=(const ObjectLinkLock &) = delete;

  void Lock();
  void Unlock();

 private:
  SSystem::SCriticalSection *held_ = nullptr;
};

}  // namespace BVSRuntime
