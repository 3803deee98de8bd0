// A Resource's timed volume curve: a chain of cubic Bezier segments through 3n + 1 points
// whose coordinates are the left and the right volume, run on a thread of its own that applies
// one point at once, then one every 66 ms, and the last point at the deadline. A stop wakes the
// thread at once. Time is read from the SDL clock, so tests drive it with a fake clock and
// wake the waiting curves with NotifyClockAdvanced.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bindings/lindrel/objects/resources/bvs_resource.h"

class LegacyVolumeEnvelope {
 public:
  using Callback = std::function<const char *(const LegacyVolumePoint &point)>;
  static constexpr uint64_t kTickNs = 66'000'000;

  LegacyVolumeEnvelope();
  ~LegacyVolumeEnvelope();
  LegacyVolumeEnvelope(const LegacyVolumeEnvelope &) = delete;
  LegacyVolumeEnvelope &operator=(const LegacyVolumeEnvelope &) = delete;

  // Stops a previous run, then starts the thread: null, or 1 when it could not be created.
  const char *Start(const std::vector<LegacyVolumePoint> &points, uint32_t durationMs,
                    Callback callback);
  // Asks the thread to end, wakes it and joins it.
  void Stop();
  bool IsRunning() const { return running_.load(); }
  const char *GetError() const { return error_.load(); }
  // The points of the last run (kept after it ends).
  const std::vector<LegacyVolumePoint> &GetPoints() const { return points_; }

  // The point of the curve at f (0..1), computed in double precision.
  static LegacyVolumePoint Evaluate(const std::vector<LegacyVolumePoint> &points, double f);
  // Wakes every running curve to read the clock again (a test moved its fake clock).
  static void NotifyClockAdvanced();

 private:
  void Execute();

  std::thread thread_;
  std::mutex stopMutex_;
  std::condition_variable wake_;
  bool stopRequested_ = false;
  std::atomic<bool> running_{false};
  std::atomic<const char *> error_{nullptr};
  std::vector<LegacyVolumePoint> points_;
  uint32_t durationMs_ = 0;
  Callback callback_;
};
