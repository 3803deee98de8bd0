#include "host/recent_ops.h"

#include <atomic>

#include "host/legacy_runtime_status.h"

namespace PDRuxalTez {

std::vector<RecentOp> CopyRecentOps(std::size_t max_count) {
  const LegacyRuntimeStatus &st = LegacyStatus();
  constexpr std::uint64_t kSlots = LegacyRuntimeStatus::kTraceSlots;
  const std::uint64_t written = st.trace_counter.load(std::memory_order_acquire);
  std::uint64_t k = written < kSlots ? written : kSlots;
  if (max_count < k) k = max_count;
  std::vector<RecentOp> out;
  out.reserve(static_cast<std::size_t>(k));
  for (std::uint64_t i = written - k; i < written; ++i) {
    const TraceSlot &slot = st.trace[i % kSlots];
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::uint64_t s = slot.sequence.load(std::memory_order_acquire);
      if (s == 0 || s % 2 != 0) continue;
      RecentOp op;
      op.position = slot.ip.load(std::memory_order_relaxed);
      op.opcode = slot.opcode.load(std::memory_order_relaxed);
      op.tick = slot.ms.load(std::memory_order_relaxed);
      // Pairs with the writer's release fence after it marks the slot busy.
      std::atomic_thread_fence(std::memory_order_acquire);
      if (slot.sequence.load(std::memory_order_relaxed) == s) {
        out.push_back(op);
        break;
      }
    }
  }
  return out;
}

}  // namespace PDRuxalTez
