#include "host/recent_ops.h"

#include <atomic>
#include <memory>

#include "host/legacy_runtime_status.h"
#include "lindrel/runtime/context/instructions/number_groups.h"

namespace PDRuxalTez {

namespace {

struct ReadSlot {
  std::uint64_t entry;
  std::uint32_t ms;
};

// The steps of the slots, oldest first: a run's slot gives each of its steps, found one
// after another in the code (where the code gives out, the steps it could find).
std::vector<RecentOp> Expand(const std::vector<ReadSlot> &slots, const std::vector<std::uint8_t> *code) {
  std::vector<RecentOp> out;
  for (const ReadSlot &slot : slots) {
    RecentOp op;
    op.position = TraceSlot::Position(slot.entry);
    op.opcode = TraceSlot::Opcode(slot.entry);
    op.tick = slot.ms;
    out.push_back(op);
    const std::uint32_t further = TraceSlot::Further(slot.entry);
    if (further == 0 || code == nullptr) continue;
    const auto length = static_cast<std::uint32_t>(code->size());
    std::uint32_t at = op.position;
    for (std::uint32_t k = 0; k < further; ++k) {
      at = BVSLegacy::RunStepEnd(code->data(), length, at);
      if (at == 0 || at >= length) break;
      op.position = at;
      op.opcode = (*code)[at];
      out.push_back(op);
    }
  }
  return out;
}

}  // namespace

std::vector<RecentOp> CopyRecentOps(std::size_t max_count) {
  LegacyRuntimeStatus &st = LegacyStatus();
  constexpr std::uint64_t kSlots = LegacyRuntimeStatus::kTraceSlots;
  constexpr std::uint64_t kRing = LegacyRuntimeStatus::kTraceRing;
  if (max_count > kSlots) max_count = kSlots;
  std::vector<ReadSlot> slots;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::uint64_t written = st.trace_counter.load(std::memory_order_acquire);
    // The newest slots, newest first, until they stand for max_count steps.
    slots.clear();
    std::uint64_t steps = 0;
    for (std::uint64_t i = written; i > 0 && written - i < kSlots && steps < max_count; --i) {
      const std::size_t at = (i - 1) % kRing;
      const ReadSlot read{st.entries[at].load(std::memory_order_relaxed), st.stamps[at].load(std::memory_order_relaxed)};
      slots.push_back(read);
      steps += 1 + TraceSlot::Further(read.entry);
    }
    // Pairs with the writer's release fence before it writes a slot: a field read from a later
    // lap shows in the counter read after this.
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::uint64_t now = st.trace_counter.load(std::memory_order_relaxed);
    // Slot i is rewritten by the write numbered i + kRing: slots below now - kRing + 1 may be torn.
    const std::uint64_t first_whole = now >= kRing ? now - kRing + 1 : 0;
    const std::uint64_t first = written - slots.size();
    const std::uint64_t torn = first >= first_whole ? 0 : first_whole - first;
    // Every slot read may be torn, also when none was read (a run began and wrapped the ring
    // between the two reads of the counter): read again.
    if (torn != 0 && torn >= slots.size()) continue;
    slots.resize(slots.size() - static_cast<std::size_t>(torn));
    std::vector<ReadSlot> oldest_first(slots.rbegin(), slots.rend());
    bool runs = false;
    for (const ReadSlot &slot : oldest_first) runs = runs || TraceSlot::Further(slot.entry) != 0;
    const std::shared_ptr<const std::vector<std::uint8_t>> code = runs ? st.TraceCode() : nullptr;
    std::vector<RecentOp> out = Expand(oldest_first, code.get());
    if (out.size() > max_count) out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(max_count));
    return out;
  }
  return {};
}

}  // namespace PDRuxalTez
