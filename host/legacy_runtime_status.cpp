/*
 * One status object for the whole process takes what the running game reports, and other threads
 * read it for logs and failure reports. The error text, the current context and stop requests
 * change under the status mutex, the counters and positions are atomics read without it, and the
 * code copy has its own lock. A stop and a context registration meet under that mutex, so
 * whichever comes second delivers the interrupt.
 */
#include "host/legacy_runtime_status.h"

#include <SDL3/SDL_timer.h>

#include <cstdio>
#include <cstring>

#include "host/engine_services.h"
#include "system/platform/port_log.h"
#include "host/recent_ops.h"
#include "lindrel/runtime/threads/bvs_thread.h"

namespace PDRuxalTez {

LegacyRuntimeStatus &LegacyStatus() {
  // Never destroyed: a game that ignored its stop still runs, and reads this, while a host that
  // gave up on it exits the process.
  static auto *status = new LegacyRuntimeStatus();
  return *status;
}

LegacyRuntimeStatus::LegacyRuntimeStatus() {
  // The lambda captures nothing and gets the status back by casting the trace it is handed, which
  // holds only while that trace is the base of a LegacyRuntimeStatus.
  clock_refresh = [](BVSStepTrace &trace) {
    auto &status = static_cast<LegacyRuntimeStatus &>(trace);
    status.RefreshTraceClock();
    status.cached_thread_count.store(static_cast<std::uint32_t>(BVSThread::LiveCount()), std::memory_order_relaxed);
  };
}

// Leaves current_context, stop_requested and runtime_active as they are, so a stop asked for
// before the run still reaches the context that registers later. The two locks are taken one after
// the other, not nested.
void LegacyRuntimeStatus::ResetForRun() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    runtime_error.clear();
  }
  {
    std::lock_guard<std::mutex> lock(trace_code_mutex_);
    trace_code_.reset();
  }
  cached_ip = 0;
  cached_state = 0;
  cached_at = 0;
  stepping_state = 0;
  cached_thread_count = 0;
  image_code_size = 0;
  image_version = 0;
  image_entry = 0;
  image_classes = 0;
  image_strings = 0;
  for (auto &entry : entries) entry.store(0, std::memory_order_relaxed);
  for (auto &stamp : stamps) stamp.store(0, std::memory_order_relaxed);
  trace_counter = 0;
  further_steps = 0;
  ForgetNewestStep();
}

void LegacyRuntimeStatus::SetTraceCode(const std::uint8_t *code, std::uint32_t length) {
  // A null code gives an empty vector, whatever the length. The bytes are copied before the lock
  // is taken, and a reader holding the previous pointer keeps its bytes alive after the swap.
  auto copy = std::make_shared<const std::vector<std::uint8_t>>(code, code + (code != nullptr ? length : 0));
  std::lock_guard<std::mutex> lock(trace_code_mutex_);
  trace_code_ = std::move(copy);
}

std::shared_ptr<const std::vector<std::uint8_t>> LegacyRuntimeStatus::TraceCode() {
  std::lock_guard<std::mutex> lock(trace_code_mutex_);
  return trace_code_;
}

void LegacyRuntimeStatus::StoreCachedPosition(std::uint32_t ip, std::uint32_t state) {
  cached_ip.store(ip);
  cached_state.store(state);
  // Stored last: a reader that sees the new count also sees the position and state stored before
  // it.
  cached_at.store(StepCount());
}

std::uint32_t LegacyRuntimeStatus::CachedIp() const {
  // With a position stored at step count 500, the stored one is answered while the count is 500,
  // and from 501 on the newest trace entry, if the trace has one.
  if (StepCount() > cached_at.load()) {
    const std::vector<RecentOp> newest = CopyRecentOps(1);
    if (!newest.empty()) return newest.back().position;
  }
  return cached_ip.load();
}

std::uint32_t LegacyRuntimeStatus::CachedState() const {
  return StepCount() > cached_at.load() ? stepping_state.load() : cached_state.load();
}

void LegacyRuntimeStatus::RefreshTraceClock() {
  // The cast to 32 bits wraps after about 49.7 days, so differences must be taken in unsigned
  // arithmetic.
  trace_ms.store(static_cast<std::uint32_t>(SDL_GetTicks()), std::memory_order_relaxed);
}

std::string LegacyRuntimeStatus::RuntimeError() {
  std::lock_guard<std::mutex> lock(mutex);
  return runtime_error;
}

const char *ExecutionStateName(std::uint32_t state) {
  static const char *const kNames[] = {"halt", "execution", "suspend", "unknown", "interrupt"};
  return state < 5 ? kNames[state] : "unknown";
}

void LogRuntime(int level, const std::string &text) {
  kestrin::platform::sdl::LogMessage(level, "RuxalTez", "%s", text.c_str());
}

// The lock ends before the logging, so the log call runs without the status mutex.
void ReportLegacyError(const std::string &text) {
  {
    std::lock_guard<std::mutex> lock(LegacyStatus().mutex);
    LegacyStatus().runtime_error = text;
  }
  LogRuntime(4, text);
}

void RegisterGameContext(void *context) {
  LegacyRuntimeStatus &st = LegacyStatus();
  std::lock_guard<std::mutex> lock(st.mutex);
  st.current_context = context;
  st.RefreshTraceClock();
  // Delivers a stop that came before there was a context to interrupt.
  if (st.stop_requested.load() != 0) Services().interrupt_context(context);
}

void UnregisterGameContext() noexcept {
  LegacyRuntimeStatus &st = LegacyStatus();
  std::lock_guard<std::mutex> lock(st.mutex);
  st.current_context = nullptr;
  // Cleared with the context, so a stop meant for this game does not interrupt the next one.
  st.stop_requested = 0;
}

void RequestLegacyStop() {
  LegacyRuntimeStatus &st = LegacyStatus();
  std::lock_guard<std::mutex> lock(st.mutex);
  st.stop_requested = 1;
  // The mutex stays held during the call, so the context cannot be unregistered meanwhile. The
  // mutex is not recursive: interrupt_context must not come back to a function that locks it.
  if (st.current_context != nullptr) Services().interrupt_context(st.current_context);
}

void FormatRecentOps(char *buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  buffer[0] = '\0';
  const std::vector<RecentOp> entries = CopyRecentOps(16);
  std::size_t used = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t room = size - used;
    const int n = std::snprintf(buffer + used, room, "%s0x%08x:0x%02x@%u", i == 0 ? "" : ",",
                                entries[i].position, entries[i].opcode, entries[i].tick);
    // snprintf answers the length it needed. The item 0x00000010:0x2a@7 takes 17 characters; in a
    // buffer of 32 that leaves room for 15, so a second item is cut after 14 and the text stays
    // terminated.
    if (n < 0 || static_cast<std::size_t>(n) >= room) break;  // cut where the buffer ends
    used += static_cast<std::size_t>(n);
  }
}

void ReportScriptThreadException(const std::string &text) {
  LegacyRuntimeStatus &st = LegacyStatus();
  const std::uint32_t ip = st.CachedIp();
  const std::uint32_t state = st.CachedState();
  char ops[512];
  FormatRecentOps(ops, sizeof ops);
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    st.runtime_error = text;
  }
  kestrin::platform::sdl::LogMessage(4, "KestrinVantle",
                                     "Lindrel script thread exception: %s (ip=0x%08x status=%s(%d) ops=[%s])",
                                     text.c_str(), ip, ExecutionStateName(state), static_cast<int>(state),
                                     ops[0] ? ops : "-");
}

}  // namespace PDRuxalTez
