/*
 * Times file calls with scope objects and adds the results to process-wide atomic counters, which
 * the copy and report functions read. A scope decides at construction whether it counts, and its
 * destructor does all the adding. Relaxed ordering is enough because the counters are separate
 * tallies that publish no other data.
 */
#include "system/file/file_metrics.h"

#include <SDL3/SDL_timer.h>

#include "system/platform/port_log.h"

namespace kestrin::platform::sdl {

namespace {

thread_local bool t_counting = false;

FileCounterValues CopyCounter(const FileCounter &c) {
  FileCounterValues v;
  v.calls = c.calls.load(std::memory_order_relaxed);
  v.bytes = c.bytes.load(std::memory_order_relaxed);
  v.total_ns = c.total_ns.load(std::memory_order_relaxed);
  v.longest_ns = c.longest_ns.load(std::memory_order_relaxed);
  return v;
}

}  // namespace

FileMetrics &GetFileMetrics() {
  static FileMetrics metrics;
  return metrics;
}

FileMetricsRecord CopyFileMetrics() {
  const FileMetrics &m = GetFileMetrics();
  FileMetricsRecord r;
  r.enabled = m.enabled.load(std::memory_order_relaxed);
  r.duplicate = CopyCounter(m.duplicate);
  r.read = CopyCounter(m.read);
  r.seek = CopyCounter(m.seek);
  r.length = CopyCounter(m.length);
  return r;
}

FileMetricsScope::FileMetricsScope(FileCounter &counter) {
  // Returning here leaves counter_ null, which the destructor takes as not counted. The enabled
  // flag is not read again, so a call that began while collection was on is still counted if it is
  // turned off meanwhile.
  if (t_counting || !GetFileMetrics().enabled.load(std::memory_order_relaxed)) return;
  t_counting = true;
  counter_ = &counter;
  started_ns_ = SDL_GetTicksNS();
}

FileMetricsScope::~FileMetricsScope() {
  // An idle scope must leave before t_counting is cleared. A nested one would otherwise end the
  // outer scope's hold, and the next nested call would be counted as well.
  if (counter_ == nullptr) return;
  const std::uint64_t now = SDL_GetTicksNS();
  const std::uint64_t spent = now > started_ns_ ? now - started_ns_ : 0;
  counter_->calls.fetch_add(1, std::memory_order_relaxed);
  counter_->bytes.fetch_add(bytes_, std::memory_order_relaxed);
  counter_->total_ns.fetch_add(spent, std::memory_order_relaxed);
  std::uint64_t longest = counter_->longest_ns.load(std::memory_order_relaxed);
  // A failed exchange reloads longest. With spent 50 and 30 loaded, finding that another thread
  // has stored 70 ends the loop without a write.
  while (spent > longest && !counter_->longest_ns.compare_exchange_weak(longest, spent, std::memory_order_relaxed)) {
  }
  t_counting = false;
}

void ReportStartupIO(const char *phase, const wchar_t *path) {
  const FileMetricsRecord metrics = CopyFileMetrics();
  if (!metrics.enabled) return;
  const struct {
    const char *name;
    const FileCounterValues &values;
  } operations[] = {{"duplicate", metrics.duplicate}, {"read", metrics.read}, {"seek", metrics.seek},
                    {"length", metrics.length}};
  for (const auto &operation : operations) {
    // The counters are not reset here, so a phase's own share is the difference from the previous
    // report. Nanoseconds divided by 1e6 give milliseconds: 1500000 prints as 1.500.
    LogMessage(2, "StartupIO", "phase=%s path=%ls operation=%s calls=%llu bytes=%llu total_ms=%.3f max_all_ms=%.3f",
               phase != nullptr ? phase : "", path != nullptr ? path : L"", operation.name,
               static_cast<unsigned long long>(operation.values.calls),
               static_cast<unsigned long long>(operation.values.bytes),
               static_cast<double>(operation.values.total_ns) / 1e6,
               static_cast<double>(operation.values.longest_ns) / 1e6);
  }
}

}  // namespace kestrin::platform::sdl
