/*
 * Gathers per-frame durations into running sums, maxima, threshold counts and two histograms, and
 * turns them into means and percentiles on request. RecordFrame adds one frame and keeps its start
 * time and CPU clock as the baseline for the next, while Fill reads the totals out. Both hold the
 * mutex throughout, so a reader cannot see a frame half recorded.
 */
#include "host/frame_timing.h"

#include <algorithm>
#include <cmath>

namespace PDRuxalTez {

FrameTiming::FrameTiming(std::int64_t session_start_ns)
    : interval_histogram_(kBuckets, 0), cpu_histogram_(kBuckets, 0),
      session_start_ns_(session_start_ns) {}

int FrameTiming::BucketOf(double ms) {
  // Negated so that NaN lands in bucket 0 together with zero and negative durations.
  if (!(ms > 0)) return 0;
  double b = std::floor(4.0 * ms);
  // Clamped before the cast, so a huge duration cannot overflow the int: 16.7 ms gives bucket 66,
  // 1,000 ms gives 4000.
  return b >= kBuckets - 1 ? kBuckets - 1 : static_cast<int>(b);
}

// Walks up to the bucket where the running count reaches ceil(q * n) and returns its upper edge,
// so a lone 16.7 ms sample in bucket 66 reads as 16.75.
double FrameTiming::Percentile(const std::vector<std::uint32_t> &histogram, std::uint64_t n,
                               double q) {
  if (n == 0) return 0.0;
  const double threshold = std::ceil(q * static_cast<double>(n));
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < histogram.size(); ++i) {
    sum += histogram[i];
    if (static_cast<double>(sum) >= threshold) return (static_cast<double>(i) + 1.0) * 0.25;
  }
  return static_cast<double>(histogram.size()) * 0.25;
}

std::optional<double> FrameTiming::RecordFrame(std::int64_t t0_ns, double readback_ms,
                                               std::uint64_t cpu_ns, bool restart, bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++readback_count_;
  readback_sum_ += readback_ms;
  readback_max_ = std::max(readback_max_, readback_ms);

  // An unknown clock (0) on either frame gives no sample, and the order test keeps the unsigned
  // subtraction from wrapping.
  if (have_last_frame_ && last_cpu_ns_ > 0 && last_cpu_ns_ <= cpu_ns) {
    const double t = static_cast<double>(cpu_ns - last_cpu_ns_) / 1e6;
    ++cpu_count_;
    cpu_sum_ += t;
    cpu_max_ = std::max(cpu_max_, t);
    if (t > 16.7) ++cpu_over_16_7_;
    if (t > 33.4) ++cpu_over_33_4_;
    ++cpu_histogram_[BucketOf(t)];
  }
  last_cpu_ns_ = cpu_ns;

  // A first or restarted frame only sets the baseline, so the gap across a pause is not counted as
  // an interval.
  if (restart || !have_last_frame_) {
    last_frame_ns_ = t0_ns;
    have_last_frame_ = true;
    return std::nullopt;
  }
  const std::int64_t previous = last_frame_ns_;
  last_frame_ns_ = t0_ns;
  // The baseline has already moved, so the next interval is measured from this frame.
  if (paused) return std::nullopt;

  const double u = static_cast<double>(t0_ns - previous) / 1e6;
  ++interval_count_;
  interval_sum_ += u;
  ++interval_histogram_[BucketOf(u)];
  if (u > 50) ++over_50_;
  if (u > 100) ++over_100_;
  if (u > 250) ++over_250_;
  if (u > interval_max_) {
    interval_max_ = u;
    interval_max_at_s_ = static_cast<double>(t0_ns - session_start_ns_) / 1e9;
  }
  return u;
}

void FrameTiming::Fill(pdruxal_frame_timing_stats *out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  out->interval_count = interval_count_;
  out->readback_count = readback_count_;
  out->intervals_over_50ms = over_50_;
  out->intervals_over_100ms = over_100_;
  out->intervals_over_250ms = over_250_;
  out->interval_max_ms = interval_max_;
  out->interval_max_at_s = interval_max_at_s_;
  out->readback_max_ms = readback_max_;
  if (readback_count_ != 0) out->readback_mean_ms = readback_sum_ / static_cast<double>(readback_count_);
  if (interval_count_ == 0) return;
  out->interval_mean_ms = interval_sum_ / static_cast<double>(interval_count_);
  out->interval_p50_ms = Percentile(interval_histogram_, interval_count_, 0.5);
  out->interval_p95_ms = Percentile(interval_histogram_, interval_count_, 0.95);
  out->interval_p99_ms = Percentile(interval_histogram_, interval_count_, 0.99);
  out->cpu_count = cpu_count_;
  out->cpu_over_16_7ms = cpu_over_16_7_;
  out->cpu_over_33_4ms = cpu_over_33_4_;
  out->cpu_max_ms = cpu_max_;
  if (cpu_count_ != 0) {
    out->cpu_mean_ms = cpu_sum_ / static_cast<double>(cpu_count_);
    out->cpu_p95_ms = Percentile(cpu_histogram_, cpu_count_, 0.95);
  }
}

}  // namespace PDRuxalTez
