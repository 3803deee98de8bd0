#include "host/recent_ops.h"

#include <atomic>

#include "host/legacy_runtime_status.h"

namespace PDRuxalTez {

std::vector<RecentOp> CopyRecentOps(std::size_t max_count) {
  const LegacyRuntimeStatus &st = LegacyStatus();
  constexpr std::uint64_t kSlots = LegacyRuntimeStatus::kTraceSlots;
  constexpr std::uint64_t kRing = LegacyRuntimeStatus::kTraceRing;
  std::vector<RecentOp> out;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::uint64_t written = st.trace_counter.load(std::memory_order_acquire);
    std::uint64_t k = written < kSlots ? written : kSlots;
    if (max_count < k) k = max_count;
    out.clear();
    out.reserve(static_cast<std::size_t>(k));
    for (std::uint64_t i = written - k; i < written; ++i) {
      const TraceSlot &slot = st.trace[i % kRing];
      const std::uint64_t entry = slot.entry.load(std::memory_order_relaxed);
      RecentOp op;
      op.position = static_cast<std::uint32_t>(entry);
      op.opcode = static_cast<std::uint8_t>(entry >> 32);
      op.tick = slot.ms.load(std::memory_order_relaxed);
      out.push_back(op);
    }
    // Pairs with the writer's release fence before it writes a slot: a field read from a later
    // lap shows in the counter read after this.
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::uint64_t now = st.trace_counter.load(std::memory_order_relaxed);
    // Slot i is rewritten by step i + kRing: entries below now - kRing + 1 may be torn.
    const std::uint64_t first_whole = now >= kRing ? now - kRing + 1 : 0;
    const std::uint64_t first = written - k;
    if (first >= first_whole) return out;
    const std::uint64_t torn = first_whole - first;
    if (torn < out.size()) {
      out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(torn));
      return out;
    }
  }
  out.clear();
  return out;
}

}  // namespace PDRuxalTez
