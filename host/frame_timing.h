// Frame-interval, read-back and CPU-time statistics of the session's frame hook.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "host/include/pdruxal.h"

namespace PDRuxalTez {

class FrameTiming {
 public:
  static constexpr int kBuckets = 4001;  // quarter milliseconds; the last holds 1,000 ms and more

  explicit FrameTiming(std::int64_t session_start_ns = 0);

  void SetSessionStart(std::int64_t ns) { session_start_ns_ = ns; }
  std::int64_t SessionStart() const { return session_start_ns_; }

  // One read-back that started at t0_ns and took readback_ms; cpu_ns is the SDL thread's CPU
  // clock now (0 when unknown). restart: pause/resume happened since the last frame. Returns the
  // interval in ms when it was counted.
  std::optional<double> RecordFrame(std::int64_t t0_ns, double readback_ms, std::uint64_t cpu_ns,
                                    bool restart, bool paused);

  // Fills the host record (the caller zeroed it).
  void Fill(pdruxal_frame_timing_stats *out) const;

  // The bucket of a duration in ms.
  static int BucketOf(double ms);
  // The percentile q of a histogram with n samples, in ms.
  static double Percentile(const std::vector<std::uint32_t> &histogram, std::uint64_t n, double q);

 private:
  mutable std::mutex mutex_;
  std::vector<std::uint32_t> interval_histogram_;
  std::vector<std::uint32_t> cpu_histogram_;
  std::int64_t session_start_ns_ = 0;
  std::int64_t last_frame_ns_ = 0;
  bool have_last_frame_ = false;
  std::uint64_t interval_count_ = 0, over_50_ = 0, over_100_ = 0, over_250_ = 0;
  std::uint64_t readback_count_ = 0;
  std::uint64_t last_cpu_ns_ = 0;
  std::uint64_t cpu_count_ = 0, cpu_over_16_7_ = 0, cpu_over_33_4_ = 0;
  double cpu_sum_ = 0, cpu_max_ = 0;
  double interval_sum_ = 0, interval_max_ = 0, interval_max_at_s_ = 0;
  double readback_sum_ = 0, readback_max_ = 0;
};

}  // namespace PDRuxalTez
