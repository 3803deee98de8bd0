/*
 * Caches the online count in an atomic where 0 means not yet read, and uses it as the upper limit
 * for the affinity count.
 */
#include "system/platform/processor_count.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>

namespace SSystem {

namespace {
std::atomic<int32_t> g_processor_count{0};
}

int32_t GetLogicalProcessorCount() {
  int32_t count = g_processor_count.load(std::memory_order_acquire);
  if (count == 0) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    count = online < 2 ? 1 : static_cast<int32_t>(online);
    int32_t expected = 0;
    if (!g_processor_count.compare_exchange_strong(expected, count)) {
      // Another thread stored a count first; the failed exchange put it into expected, and
      // adopting it gives both callers the same number.
      count = expected;
    }
  }
  return count;
}

int32_t GetAllowedProcessorCount() {
  const int32_t logical = GetLogicalProcessorCount();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return logical;
  const int32_t count = CPU_COUNT(&allowed);
  // With 8 logical processors, a mask of 4 gives 4 and a mask of 12 gives 8.
  return count < 1 ? 1 : count < logical ? count : logical;
}

void SetLogicalProcessorCountForTesting(int32_t count) {
  g_processor_count.store(count < 0 ? 0 : count, std::memory_order_release);
}

}  // namespace SSystem
