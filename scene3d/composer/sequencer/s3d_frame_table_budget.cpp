/*
 * Keeps a process-wide count of frame table bytes and the limit it is checked against in two
 * atomics; charging and refunding do not test the limit.
 */
#include "scene3d/composer/sequencer/s3d_frame_table_budget.h"

#include <atomic>

namespace MovenaGL {

namespace {
std::atomic<uint64_t> bytesInUse{0};
std::atomic<uint64_t> budgetBytes{kFrameTableBudgetBytes};
}  // namespace

uint64_t FrameTableBytesInUse() { return bytesInUse.load(std::memory_order_relaxed); }

bool FrameTableBudgetAllows(uint64_t bytes) {
  const uint64_t used = bytesInUse.load(std::memory_order_relaxed);
  const uint64_t budget = budgetBytes.load(std::memory_order_relaxed);
  // Subtracting first avoids an overflow in used + bytes; when a lowered budget lies below what is
  // in use, nothing fits.
  return used <= budget && bytes <= budget - used;
}

uint64_t SetFrameTableBudget(uint64_t bytes) { return budgetBytes.exchange(bytes); }

void ChargeFrameTableBytes(uint64_t bytes) {
  bytesInUse.fetch_add(bytes, std::memory_order_relaxed);
}

void RefundFrameTableBytes(uint64_t bytes) {
  bytesInUse.fetch_sub(bytes, std::memory_order_relaxed);
}

}  // namespace MovenaGL
