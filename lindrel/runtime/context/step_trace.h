// The ring of a context's most recent steps, written by the one thread that runs the context
// and read lock-free by others (the running game's state documents and error reports). The
// context writes it itself, in line, for every step a handler runs inside its own.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// One instruction of the trace: its position and opcode in one word (position | opcode << 32),
// and the milliseconds it was stamped with. Whether a slot read is whole is told by the write
// counter (see Record), so the writer stores two words a step.
struct BVSStepTraceSlot {
  std::atomic<std::uint64_t> entry{0};
  std::atomic<std::uint32_t> ms{0};
};

class BVSStepTrace {
 public:
  // Entries a reader gets at most; the ring holds twice as many, so that the newest kTraceSlots
  // are whole even while the writer is inside the next one.
  static constexpr std::size_t kTraceSlots = 128;
  static constexpr std::size_t kTraceRing = 2 * kTraceSlots;

  // One executed instruction, stamped with trace_ms; lock-free, no allocation. Returns the
  // count before it. Slot n is written after the counter said n and before it says n + 1: a
  // reader that read a slot's fields and then (after an acquire fence) sees the counter below
  // n + kTraceRing knows that no later lap wrote into them.
  std::uint64_t RecordInstruction(std::uint32_t ip, std::uint8_t opcode, std::uint32_t ms) {
    const std::uint64_t n = trace_counter.load(std::memory_order_relaxed);
    // Keeps this slot's fields after the counter's last value for a reader's fence.
    std::atomic_thread_fence(std::memory_order_release);
    BVSStepTraceSlot &slot = trace[n % kTraceRing];
    slot.entry.store(ip | static_cast<std::uint64_t>(opcode) << 32, std::memory_order_relaxed);
    slot.ms.store(ms, std::memory_order_relaxed);
    trace_counter.store(n + 1, std::memory_order_release);
    return n;
  }
  std::uint64_t Record(std::uint32_t ip, std::uint8_t opcode) {
    return RecordInstruction(ip, opcode, trace_ms.load(std::memory_order_relaxed));
  }
  // Steps run together, in order (fewer than kTraceSlots; each has a position and an opcode):
  // their slots are written while the counter still says the first one's number, then the
  // counter says them all. The slots written meanwhile hold steps older than the kTraceSlots a
  // reader takes, so a reader sees whole slots as with one step at a time.
  template <class Step>
  void RecordSteps(const Step *steps, std::uint32_t count) {
    const std::uint64_t n = trace_counter.load(std::memory_order_relaxed);
    const std::uint32_t ms = trace_ms.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::uint32_t k = 0; k < count; ++k) {
      BVSStepTraceSlot &slot = trace[(n + k) % kTraceRing];
      const std::uint64_t entry = steps[k].position | static_cast<std::uint64_t>(steps[k].opcode) << 32;
      slot.entry.store(entry, std::memory_order_relaxed);
      slot.ms.store(ms, std::memory_order_relaxed);
    }
    trace_counter.store(n + count, std::memory_order_release);
  }

  std::array<BVSStepTraceSlot, kTraceRing> trace;
  // The write counter: the number of steps recorded.
  std::atomic<std::uint64_t> trace_counter{0};
  // The milliseconds slots are stamped with, kept at most a tick old by their owner, so that no
  // step reads a clock of its own.
  std::atomic<std::uint32_t> trace_ms{0};
};
