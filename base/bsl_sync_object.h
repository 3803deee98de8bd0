// Synchronisation objects of the base library: events and recursive mutexes that a thread
// can wait on in groups (all or any, with a time-out), plus the machine's memory status.
// Every object shares one process-wide wait lock and wait condition.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

struct BSLSyncObject {
  std::uint8_t kind = 0;          // 0 an event; anything else a mutex
  std::uint8_t manualReset = 1;   // events: a successful wait leaves the signal set
  std::uint8_t signalled = 0;     // events
  std::thread::id owner;          // mutexes: the holding thread
  std::uint32_t count = 0;        // mutexes: times held by the owner; 0 when free
};

inline constexpr std::uint32_t kBSLWaitTimeout = 258;          // 0x102
inline constexpr std::uint32_t kBSLWaitFailed = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBSLWaitInfinite = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBSLMaxWaitObjects = 64;

// Waits until all (waitAll) or any of the objects can be acquired. Returns 0 (all), the index
// acquired (any), kBSLWaitTimeout or kBSLWaitFailed for bad arguments.
std::uint32_t BSLWaitForMultipleObjects(std::uint32_t count, BSLSyncObject* const* objects,
                                        bool waitAll, std::uint32_t timeoutMs);

// Signals an event and wakes every waiter; 1 when it did, 0 for anything else.
int BSLSetEvent(BSLSyncObject* object);

// The process-wide lock that guards every BSLSyncObject's fields, and the condition that
// wakes waiters. Whoever resets an event or releases a mutex holds the lock while changing
// the fields and notifies the condition after making an object available.
std::mutex& BSLSyncWaitLock();
std::condition_variable& BSLSyncWaitCondition();

// Convenience forms of the above for the owners of the objects.
int BSLResetEvent(BSLSyncObject* object);
// Drops one hold of a mutex owned by the calling thread; 1 when it did, 0 otherwise.
int BSLReleaseMutex(BSLSyncObject* object);

// The clock that time-outs read. Tests install a fake one whose wait advances fake time
// instead of sleeping.
struct BSLWaitClock {
  std::uint64_t (*nowNs)();  // monotonic nanoseconds
  // Sleeps on the condition until woken (spuriously or not) or until deadlineNs on this clock.
  void (*waitUntil)(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    std::uint64_t deadlineNs);
};
// Replaces the clock (null restores the real one); returns the previous one (null for real).
const BSLWaitClock* BSLSetWaitClockForTesting(const BSLWaitClock* clock);
// Now on the clock the time-outs read, in monotonic nanoseconds.
std::uint64_t BSLWaitClockNowNs();

struct BSLMemoryStatus {
  std::uint32_t length;
  std::uint32_t memoryLoad;
  std::uint64_t totalPhysical;
  std::uint64_t availablePhysical;
  std::uint64_t totalSwap;
  std::uint64_t availableSwap;
  std::uint64_t totalVirtual;
  std::uint64_t availableVirtual;
};
static_assert(sizeof(BSLMemoryStatus) == 56);
static_assert(offsetof(BSLMemoryStatus, memoryLoad) == 4);
static_assert(offsetof(BSLMemoryStatus, totalPhysical) == 8);
static_assert(offsetof(BSLMemoryStatus, availablePhysical) == 16);
static_assert(offsetof(BSLMemoryStatus, totalSwap) == 24);
static_assert(offsetof(BSLMemoryStatus, availableSwap) == 32);
static_assert(offsetof(BSLMemoryStatus, totalVirtual) == 40);
static_assert(offsetof(BSLMemoryStatus, availableVirtual) == 48);

// Fills the record from the system; all 56 bytes are zero when the system gives nothing.
void BSLGetMemoryStatus(BSLMemoryStatus* status);

// Physical memory in MiB, read once per process and cached.
std::uint64_t BSLGetPhysicalMemoryMiB();

// What BSLGetMemoryStatus asks the system; tests replace it (null restores sysinfo).
struct BSLSystemMemoryInfo {
  std::uint64_t totalRam, freeRam, totalSwap, freeSwap;
  std::uint32_t memUnit;
};
using BSLMemoryInfoQuery = bool (*)(BSLSystemMemoryInfo* info);
BSLMemoryInfoQuery BSLSetMemoryInfoQueryForTesting(BSLMemoryInfoQuery query);
