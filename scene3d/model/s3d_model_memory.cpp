/*
 * Counts model bytes for the whole process against a budget, with two atomics and no lock. A
 * charge counts in full or not at all. Lowering the budget leaves counted bytes alone, but further
 * charges fail until refunds make room.
 */
#include "scene3d/model/s3d_model_memory.h"

#include <atomic>

namespace MovenaGL {

namespace {

std::atomic<uint64_t> g_budget{kDefaultModelMemoryBudget};
std::atomic<uint64_t> g_inUse{0};

}  // namespace

void mglSetModelMemoryBudget(uint64_t bytes) { g_budget.store(bytes, std::memory_order_relaxed); }

uint64_t mglGetModelMemoryBudget() { return g_budget.load(std::memory_order_relaxed); }

bool mglChargeModelMemory(uint64_t bytes) {
  const uint64_t budget = g_budget.load(std::memory_order_relaxed);
  uint64_t used = g_inUse.load(std::memory_order_relaxed);
  // Counted before anything is allocated, so that loads on several threads cannot pass it together.
  do {
    // Written as a subtraction so that used + bytes cannot overflow. A failed exchange reloads
    // used, so the test runs again on the fresh total.
    if (bytes > budget || used > budget - bytes) return false;
  } while (!g_inUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

void mglRefundModelMemory(uint64_t bytes) {
  uint64_t used = g_inUse.load(std::memory_order_relaxed);
  // Stops at zero, since an unsigned total would otherwise wrap to a huge value.
  while (!g_inUse.compare_exchange_weak(used, used >= bytes ? used - bytes : 0, std::memory_order_relaxed)) {
  }
}

uint64_t mglGetModelMemoryInUse() { return g_inUse.load(std::memory_order_relaxed); }

}  // namespace MovenaGL
