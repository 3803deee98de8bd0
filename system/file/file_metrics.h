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

}  // namespace kestrin::platform::sdl
