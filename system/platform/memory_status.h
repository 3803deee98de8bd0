// Physical memory and swap figures of the machine.
#pragma once

#include <cstddef>
#include <cstdint>

struct sysinfo;

namespace SSystem {

// Byte counts; "virtual" is the swap space, as the kernel reports it.
struct MemoryStatus {
  uint64_t totalPhysical;
  uint64_t availPhysical;
  uint64_t totalVirtual;
  uint64_t availVirtual;
};
static_assert(sizeof(MemoryStatus) == 32);
static_assert(offsetof(MemoryStatus, availVirtual) == 24);

// Never fails: missing figures are 0, announced by one warning per process.
void GetMemoryStatus(MemoryStatus *status);

// Replaces the kernel query (tests); null restores it.
void SetMemoryQueryForTesting(int (*query)(struct sysinfo *));

}  // namespace SSystem
