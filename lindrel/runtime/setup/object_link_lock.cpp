/*
 * Owns the global mutex and its enable flag, and supplies the locking behind ObjectLinkLock. Each
 * lock object remembers the mutex it took, so its release does not depend on the flag or the
 * thread count still being the same.
 */
#include "lindrel/runtime/setup/object_link_lock.h"

#include <atomic>

#include "system/thread/s_critical_section.h"

namespace BVSRuntime {

namespace {
std::atomic<SSystem::SCriticalSection *> g_mutex{nullptr};
std::atomic<bool> g_enabled{false};
}  // namespace

void CreateObjectLinkMutex() {
  if (g_mutex.load() == nullptr) g_mutex.store(new SSystem::SCriticalSection());
}

void DestroyObjectLinkMutex() {
  g_enabled.store(false);
  delete g_mutex.exchange(nullptr);
}

void EnableObjectLinkMutex(bool on) { g_enabled.store(on); }
bool IsObjectLinkMutexEnabled() { return g_enabled.load(); }

void ObjectLinkLock::Lock() {
  // An object that already holds the mutex returns here, so one Unlock is enough.
  if (held_ != nullptr || !g_enabled.load(std::memory_order_acquire)) return;
  // See the constructor: the lock is needed only while a script thread runs.
  if (LegacyThreadHost::LiveHostCount() == 0) return;
  SSystem::SCriticalSection *mutex = g_mutex.load(std::memory_order_acquire);
  if (mutex == nullptr) return;
  mutex->Lock();
  held_ = mutex;
}

void ObjectLinkLock::Unlock() {
  if (held_ == nullptr) return;
  SSystem::SCriticalSection *mutex = held_;
  held_ = nullptr;
  mutex->Unlock();
}

}  // namespace BVSRuntime
