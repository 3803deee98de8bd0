#include "rxs2/core/rxs_limits.h"

#include <atomic>

namespace RXS {

namespace {
std::atomic<uint32_t> g_maxStringUnits{tRXSLimits{}.maxStringUnits};
std::atomic<uint64_t> g_maxHeapBytes{tRXSLimits{}.maxHeapBytes};
}  // namespace

std::atomic<int32_t> g_rxsMaxCallNesting{tRXSLimits{}.maxCallNesting};

tRXSLimits GetLimits() {
  tRXSLimits l;
  l.maxStringUnits = g_maxStringUnits.load(std::memory_order_relaxed);
  l.maxCallNesting = g_rxsMaxCallNesting.load(std::memory_order_relaxed);
  l.maxHeapBytes = g_maxHeapBytes.load(std::memory_order_relaxed);
  return l;
}

void SetLimits(const tRXSLimits &limits) {
  g_maxStringUnits.store(limits.maxStringUnits, std::memory_order_relaxed);
  g_rxsMaxCallNesting.store(limits.maxCallNesting, std::memory_order_relaxed);
  g_maxHeapBytes.store(limits.maxHeapBytes, std::memory_order_relaxed);
}

uint32_t MaxStringUnits() { return g_maxStringUnits.load(std::memory_order_relaxed); }
uint64_t MaxHeapBytes() { return g_maxHeapBytes.load(std::memory_order_relaxed); }

}  // namespace RXS
