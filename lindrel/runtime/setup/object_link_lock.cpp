#include "lindrel/runtime/setup/object_link_lock.h"

#include <atomic>

#include "lindrel/runtime/threads/legacy_thread_host.h"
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
  if (held_ != nullptr || !g_enabled.load(std::memory_order_acquire)) return;
  // While no script thread runs, script objects are touched by the one thread that runs the
  // game's context alone (nothing else uses them, by design), and links need no lock. A script
  // thread is counted on the thread that starts it, before it runs, and given back only after
  // its last touch of an object, so a thread that reads 0 here is alone with them.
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
