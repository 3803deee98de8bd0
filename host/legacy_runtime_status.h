// The process-wide record of the running game: runtime error text, current game context, stop
// request, cached position and counters, image facts and the recent-instruction trace.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lindrel/runtime/context/step_trace.h"

namespace PDRuxalTez {

using TraceSlot = BVSStepTraceSlot;

// The trace (BVSStepTrace) is the game context's step ring, which the context writes in line. Its
// step count (slots and the further steps of runs) is raised for each executed instruction and
// nothing else raises it. Its clock (trace_ms) is refreshed by the SDL thread's pass and by the
// writer every kClockRefreshSlots slots. Its readers expand a run's slot from the running
// image's code, which the status keeps a copy of (TraceCode).
class LegacyRuntimeStatus : public BVSStepTrace {
 public:
  // The trace's own clock refresh reads the SDL clock and the live script threads.
  LegacyRuntimeStatus();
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
  // Recorded by the trace's writer with its own clock refresh (every kClockRefreshSlots slots)
  // and by a safepoint walk; readers take the live count beside it.
  std::atomic<std::uint32_t> cached_thread_count{0};
  std::atomic<std::uint32_t> image_code_size{0}, image_version{0}, image_entry{0},
      image_classes{0}, image_strings{0};
  std::atomic<std::uint8_t> runtime_active{0};

 private:
  // Its own lock: readers expand the trace while they hold the status mutex.
  std::mutex trace_code_mutex_;
  std::shared_ptr<const std::vector<std::uint8_t>> trace_code_;

 public:

  // Clears the error text, cached values, image facts and the trace (a run starts).
  void ResetForRun();
  // The code the trace's positions are in (the loaded image's), kept until the next run; null
  // before an image was loaded.
  void SetTraceCode(const std::uint8_t *code, std::uint32_t length);
  std::shared_ptr<const std::vector<std::uint8_t>> TraceCode();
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
