// Process-wide counters of the shared game-file readers: how often and how long duplicate, read,
// seek and length calls took. Collection is off unless something turns the flag on; the state
// report reads the counters without a lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace kestrin::platform::sdl {

struct FileCounter {
  std::atomic<std::uint64_t> calls{0};
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<std::uint64_t> total_ns{0};
  std::atomic<std::uint64_t> longest_ns{0};
};

struct FileMetrics {
  std::atomic<bool> enabled{false};
  FileCounter duplicate, read, seek, length;
};

// A plain copy of one counter record.
struct FileCounterValues {
  std::uint64_t calls = 0, bytes = 0, total_ns = 0, longest_ns = 0;
};

struct FileMetricsRecord {
  bool enabled = false;
  FileCounterValues duplicate, read, seek, length;
};

FileMetrics &GetFileMetrics();

// Each value is loaded on its own (relaxed): the copy is no consistent snapshot.
FileMetricsRecord CopyFileMetrics();

// Counts one call into a counter while collection is on: the call, its bytes (SetBytes) and its
// time on SDL's clock, raising the longest. A call made inside another counted call on the same
// thread (a reader over a reader) is not counted again.
class FileMetricsScope {
 public:
  explicit FileMetricsScope(FileCounter &counter);
  ~FileMetricsScope();
  FileMetricsScope(const FileMetricsScope &) = delete;
  FileMetricsScope &operator=(const FileMetricsScope &) = delete;
  void SetBytes(std::uint64_t bytes) { bytes_ = bytes; }

 private:
  FileCounter *counter_ = nullptr;  // null: not counted
  std::uint64_t started_ns_ = 0;
  std::uint64_t bytes_ = 0;
};

// While collection is on, logs one "StartupIO" line per operation (duplicate, read, seek,
// length) with what the counters hold at this phase; the path may be null.
void ReportStartupIO(const char *phase, const wchar_t *path);

}  // namespace kestrin::platform::sdl
