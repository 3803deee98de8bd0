#include "system/thread/lock_order_check.h"

#include <SDL3/SDL_log.h>

#include <atomic>
#include <cstdlib>

namespace SSystem {

namespace {

// The checking build (sanitizers) stops at a breach; a shipped build keeps running, since an
// inversion deadlocks only when another thread meets it at the wrong moment.
#if defined(RUXAL_LOCK_ORDER_CHECKS)
constexpr bool kChecksByDefault = true;
#else
constexpr bool kChecksByDefault = false;
#endif

std::atomic<bool> g_checks{kChecksByDefault};
}  // namespace

constinit thread_local int detail::t_referenceDepth = 0;

void SetLockOrderChecks(bool on) { g_checks.store(on, std::memory_order_relaxed); }
bool LockOrderChecksOn() { return g_checks.load(std::memory_order_relaxed); }

void CheckSharableMutexOrder(const char *operation) {
  if (detail::t_referenceDepth == 0 || !LockOrderChecksOn()) return;
  // Another thread may hold the mutex's guard word while it waits for ReferenceLock: going on
  // can deadlock both for good, so stop where the inversion is made.
  SDL_LogCritical(SDL_LOG_CATEGORY_APPLICATION, "lock order: %s of a sharable mutex while ReferenceLock is held",
                  operation);
  std::abort();
}

}  // namespace SSystem
