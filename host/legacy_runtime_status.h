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

struct TraceSlot {
  std::atomic<std::uint64_t> sequence{0};  // 2n+1 while written, 2n+2 after
  std::atomic<std::uint32_t> ip{0};
  std::atomic<std::uint8_t> opcode{0};
  std::atomic<std::uint32_t> ms{0};
};

class LegacyRuntimeStatus {
 public:
  static constexpr std::size_t kTraceSlots = 128;

  std::mutex mutex;                  // guards runtime_error, current_context, stop request
  std::string runtime_error;
  void *current_context = nullptr;
  std::atomic<std::uint8_t> stop_requested{0};

  std::atomic<std::uint32_t> cached_ip{0}, cached_state{0};
  std::atomic<std::uint64_t> step_count{0};
  std::atomic<std::uint32_t> cached_thread_count{0};
  std::atomic<std::uint32_t> image_code_size{0}, image_version{0}, image_entry{0},
      image_classes{0}, image_strings{0};
  std::array<TraceSlot, kTraceSlots> trace;  // read lock-free by CopyRecentOps (recent_ops.h)
  std::atomic<std::uint64_t> trace_counter{0};
  // The SDL milliseconds that trace slots are stamped with, at most a tick old: refreshed by
  // the SDL thread's pass and every few thousand instructions, so that no instruction reads
  // a clock of its own.
  std::atomic<std::uint32_t> trace_ms{0};
  std::atomic<std::uint8_t> runtime_active{0};

  // Clears the error text, cached values, image facts and the trace (a run starts).
  void ResetForRun();
  // One executed instruction; lock-free, no allocation.
  void RecordInstruction(std::uint32_t ip, std::uint8_t opcode, std::uint32_t ms) {
    const std::uint64_t n = trace_counter.load(std::memory_order_relaxed);
    TraceSlot &slot = trace[n % kTraceSlots];
    slot.sequence.store(2 * n + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.ip.store(ip, std::memory_order_relaxed);
    slot.opcode.store(opcode, std::memory_order_relaxed);
    slot.ms.store(ms, std::memory_order_relaxed);
    slot.sequence.store(2 * n + 2, std::memory_order_release);
    trace_counter.store(n + 1, std::memory_order_relaxed);
  }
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
