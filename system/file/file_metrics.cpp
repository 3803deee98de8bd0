#include "system/file/file_metrics.h"

namespace kestrin::platform::sdl {

namespace {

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

}  // namespace kestrin::platform::sdl
