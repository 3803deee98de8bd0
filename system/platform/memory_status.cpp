/*
 * Takes the figures from the kernel query and falls back to SDL for the total memory alone when
 * that query fails. A missing total or a failed query leads to the warning at the end.
 */
#include "system/platform/memory_status.h"

#include <SDL3/SDL_cpuinfo.h>
#include <SDL3/SDL_log.h>
#include <sys/sysinfo.h>

#include <atomic>
#include <cstring>

namespace SSystem {

namespace {
std::atomic<bool> g_memory_warning_logged{false};

int RealSysinfo(struct sysinfo *info) { return sysinfo(info); }
std::atomic<int (*)(struct sysinfo *)> g_sysinfo{RealSysinfo};
}  // namespace

void SetMemoryQueryForTesting(int (*query)(struct sysinfo *)) {
  g_sysinfo.store(query ? query : RealSysinfo);
}

void GetMemoryStatus(MemoryStatus *status) {
  std::memset(status, 0, sizeof(*status));
  struct sysinfo info {};
  const bool queried = g_sysinfo.load()(&info) == 0;
  if (queried) {
    // The kernel counts in units of mem_unit bytes; widening before the multiplication keeps the
    // product in 64 bits.
    const uint64_t unit = info.mem_unit;
    status->totalPhysical = static_cast<uint64_t>(info.totalram) * unit;
    status->availPhysical = static_cast<uint64_t>(info.freeram) * unit;
    status->totalVirtual = static_cast<uint64_t>(info.totalswap) * unit;
    status->availVirtual = static_cast<uint64_t>(info.freeswap) * unit;
    if (status->totalPhysical != 0) {
      return;
    }
  } else {
    const int ram_mib = SDL_GetSystemRAM();
    // SDL reports MiB, so 2048 becomes 2,147,483,648 bytes; the other three fields stay zero.
    status->totalPhysical = ram_mib < 1 ? 0 : static_cast<uint64_t>(ram_mib) * 1048576u;
  }
  // The exchange lets just one thread see false, so concurrent callers cannot log twice.
  if (!g_memory_warning_logged.exchange(true)) {
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                "Some memory counters are unavailable; their legacy fields are zero (unknown)");
  }
}

}  // namespace SSystem
