// The process-wide record of the running game: runtime error text, current game context, stop
// request, cached position and counters, image facts and the recent-instruction trace.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace PDRuxalTez {

// One instruction of the trace: its position and opcode in one word (position | opcode << 32),
// and the SDL milliseconds. Whether a slot read is whole is told by the write counter (see
// RecordInstruction), so the writer stores two words a step.
struct TraceSlot {
  std::atomic<std::uint64_t> entry{0};
  std::atomic<std::uint32_t> ms{0};
};

class LegacyRuntimeStatus {
 public:
  // Entries a reader gets at most; the ring holds twice as many, so that the newest kTraceSlots
  // are whole even while the writer is inside the next one.
  static constexpr std::size_t kTraceSlots = 128;
  static constexpr std::size_t kTraceRing = 2 * kTraceSlots;

  std::mutex mutex;                  // guards runtime_error, current_context, stop request
  std::string runtime_error;
  void *current_context = nullptr;
  std::atomic<std::uint8_t> stop_requested{0};

  // The position and state stored outside the instruction hook (where a game ended), with the
  // trace's write counter at that time: while the counter has moved on since, the newest trace
  // slot and the state the hook's steps run in are the cached values (CachedIp, CachedState),
  // so the hook writes neither per step.
  std::atomic<std::uint32_t> cached_ip{0}, cached_state{0};
  std::atomic<std::uint64_t> cached_at{0};
  // The execution state the hook's steps run in, stored when a run of them starts.
  std::atomic<std::uint32_t> stepping_state{0};
  // Recorded by the hook every few thousand steps (with the trace clock) and by a safepoint
  // walk; readers take the live count beside it.
  std::atomic<std::uint32_t> cached_thread_count{0};
  std::atomic<std::uint32_t> image_code_size{0}, image_version{0}, image_entry{0},
      image_classes{0}, image_strings{0};
  std::array<TraceSlot, kTraceRing> trace;  // read lock-free by CopyRecentOps (recent_ops.h)
  // The trace's write counter, which is also the step count: the hook raises it once for each
  // executed instruction and nothing else does.
  std::atomic<std::uint64_t> trace_counter{0};
  // The SDL milliseconds that trace slots are stamped with, at most a tick old: refreshed by
  // the SDL thread's pass and every few thousand instructions, so that no instruction reads
  // a clock of its own.
  std::atomic<std::uint32_t> trace_ms{0};
  std::atomic<std::uint8_t> runtime_active{0};

  // Clears the error text, cached values, image facts and the trace (a run starts).
  void ResetForRun();
  // One executed instruction (one writer: the game's script thread); lock-free, no allocation.
  // Returns the step count before it. Slot n is written after the counter said n and before it
  // says n + 1: a reader that read a slot's fields and then (after an acquire fence) sees the
  // counter below n + kTraceRing knows that no later lap wrote into them.
  std::uint64_t RecordInstruction(std::uint32_t ip, std::uint8_t opcode, std::uint32_t ms) {
    const std::uint64_t n = trace_counter.load(std::memory_order_relaxed);
    // Keeps this slot's fields after the counter's last value for a reader's fence.
    std::atomic_thread_fence(std::memory_order_release);
    TraceSlot &slot = trace[n % kTraceRing];
    slot.entry.store(ip | static_cast<std::uint64_t>(opcode) << 32, std::memory_order_relaxed);
    slot.ms.store(ms, std::memory_order_relaxed);
    trace_counter.store(n + 1, std::memory_order_release);
    return n;
  }
  // Executed instructions since the run began.
  std::uint64_t StepCount() const { return trace_counter.load(std::memory_order_acquire); }
  // Stores the position and state where the game stands outside the hook.
  void StoreCachedPosition(std::uint32_t ip, std::uint32_t state);
  // The position of the newest step, or the stored one when nothing ran since it was stored.
  std::uint32_t CachedIp() const;
  std::uint32_t CachedState() const;
  // Reads the SDL clock into trace_ms.
  void RefreshTraceClock();
  std::string RuntimeError();
};

LegacyRuntimeStatus &LegacyStatus();

// Names of execution states: 0 halt .. 4 interrupt, others "unknown".
const char *ExecutionStateName(std::uint32_t state);

// Logs through the port's log entry point with the tag "RuxalTez".
void LogRuntime(int level, const std::string &text);
// Stores the text as runtime error text and logs it (level 4, "RuxalTez").
void ReportLegacyError(const std::string &text);
void RegisterGameContext(void *context);
void UnregisterGameContext() noexcept;
// Stops the running game (any thread); remembered until the next context registers.
void RequestLegacyStop();
// The newest 16 trace entries as "0x%08x:0x%02x@%u" items joined by ","; cut to the buffer.
void FormatRecentOps(char *buffer, std::size_t size);
void ReportScriptThreadException(const std::string &text);

}  // namespace PDRuxalTez
