#include "base/bsl_sync_object.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

namespace {

// Never destroyed: waiters on other threads may still use them while statics are torn down.
std::mutex& WaitLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::condition_variable& WaitCondition() {
  static std::condition_variable* cv = new std::condition_variable;
  return *cv;
}

std::uint64_t RealNowNs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void RealWaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   std::uint64_t deadlineNs) {
  cv.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs)));
}

const BSLWaitClock kRealClock = {RealNowNs, RealWaitUntil};
std::atomic<const BSLWaitClock*> g_clock{&kRealClock};

bool IsNoObject(const BSLSyncObject* o) {
  return o == nullptr || reinterpret_cast<std::uintptr_t>(o) == ~std::uintptr_t{0};
}

bool IsAvailable(const BSLSyncObject* o, std::thread::id self) {
  if (o->kind == 0) return o->signalled != 0;
  return o->count == 0 || o->owner == self;
}

void Acquire(BSLSyncObject* o, std::thread::id self) {
  if (o->kind == 0) {
    if (!o->manualReset) o->signalled = 0;
    return;
  }
  o->owner = self;
  o->count += 1;
}

bool RealMemoryInfo(BSLSystemMemoryInfo* info) {
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return false;
  info->totalRam = si.totalram;
  info->freeRam = si.freeram;
  info->totalSwap = si.totalswap;
  info->freeSwap = si.freeswap;
  info->memUnit = si.mem_unit;
  return true;
}

std::atomic<BSLMemoryInfoQuery> g_memoryQuery{RealMemoryInfo};

}  // namespace

std::mutex& BSLSyncWaitLock() { return WaitLock(); }
std::condition_variable& BSLSyncWaitCondition() { return WaitCondition(); }

const BSLWaitClock* BSLSetWaitClockForTesting(const BSLWaitClock* clock) {
  const BSLWaitClock* previous = g_clock.exchange(clock ? clock : &kRealClock);
  return previous == &kRealClock ? nullptr : previous;
}

std::uint64_t BSLWaitClockNowNs() { return g_clock.load(std::memory_order_acquire)->nowNs(); }

std::uint32_t BSLWaitForMultipleObjects(std::uint32_t count, BSLSyncObject* const* objects,
                                        bool waitAll, std::uint32_t timeoutMs) {
  if (count == 0 || count > kBSLMaxWaitObjects || objects == nullptr) return kBSLWaitFailed;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (IsNoObject(objects[i])) return kBSLWaitFailed;
  }
  const BSLWaitClock* clock = g_clock.load(std::memory_order_acquire);
  const std::uint64_t deadline =
      clock->nowNs() + static_cast<std::uint64_t>(timeoutMs) * 1000000ull;
  const std::thread::id self = std::this_thread::get_id();

  std::unique_lock<std::mutex> lock(WaitLock());
  for (;;) {
    if (waitAll) {
      bool all = true;
      for (std::uint32_t i = 0; i < count && all; ++i) all = IsAvailable(objects[i], self);
      if (all) {
        for (std::uint32_t i = 0; i < count; ++i) Acquire(objects[i], self);
        return 0;
      }
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        if (IsAvailable(objects[i], self)) {
          Acquire(objects[i], self);
          return i;
        }
      }
    }
    if (timeoutMs == kBSLWaitInfinite) {
      WaitCondition().wait(lock);
      continue;
    }
    if (timeoutMs == 0 || clock->nowNs() >= deadline) return kBSLWaitTimeout;
    clock->waitUntil(WaitCondition(), lock, deadline);
    if (clock->nowNs() >= deadline) return kBSLWaitTimeout;
  }
}

int BSLSetEvent(BSLSyncObject* object) {
  if (IsNoObject(object)) return 0;
  std::lock_guard<std::mutex> lock(WaitLock());
  if (object->kind != 0) return 0;
  object->signalled = 1;
  WaitCondition().notify_all();
  return 1;
}

int BSLResetEvent(BSLSyncObject* object) {
  if (IsNoObject(object)) return 0;
  std::lock_guard<std::mutex> lock(WaitLock());
  if (object->kind != 0) return 0;
  object->signalled = 0;
  return 1;
}

int BSLReleaseMutex(BSLSyncObject* object) {
  if (IsNoObject(object)) return 0;
  std::lock_guard<std::mutex> lock(WaitLock());
  if (object->kind == 0 || object->count == 0 || object->owner != std::this_thread::get_id()) {
    return 0;
  }
  if (--object->count == 0) {
    object->owner = std::thread::id();
    WaitCondition().notify_all();
  }
  return 1;
}

std::uint64_t BSLGetPhysicalMemoryMiB() {
  static const std::uint64_t mib = [] {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::uint64_t{0};
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / (1024 * 1024);
  }();
  return mib;
}

BSLMemoryInfoQuery BSLSetMemoryInfoQueryForTesting(BSLMemoryInfoQuery query) {
  BSLMemoryInfoQuery previous = g_memoryQuery.exchange(query ? query : RealMemoryInfo);
  return previous == RealMemoryInfo ? nullptr : previous;
}

void BSLGetMemoryStatus(BSLMemoryStatus* status) {
  if (status == nullptr) return;
  (void)BSLGetPhysicalMemoryMiB();
  BSLSystemMemoryInfo info{};
  const bool ok = g_memoryQuery.load()(&info);
  const std::uint64_t unit = info.memUnit;
  const std::uint64_t total = info.totalRam * unit;
  const std::uint64_t avail = info.freeRam * unit;
  if (!ok || total == 0) {
    std::memset(status, 0, sizeof(*status));
    return;
  }
  status->length = sizeof(BSLMemoryStatus);
  status->memoryLoad =
      avail >= total ? 0 : static_cast<std::uint32_t>((total - avail) * 100 / total);
  status->totalPhysical = total;
  status->availablePhysical = avail;
  status->totalSwap = info.totalSwap * unit;
  status->availableSwap = info.freeSwap * unit;
  status->totalVirtual = total;
  status->availableVirtual = avail;
}
