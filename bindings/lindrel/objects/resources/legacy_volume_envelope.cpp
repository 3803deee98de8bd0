/*
 * Plays a volume curve over time on a worker thread, handing each computed point to a callback.
 * Start joins the previous thread before it replaces the points, duration and callback, so the
 * worker reads them without a lock. The stop flag is guarded by the mutex that the worker's wait
 * uses. A process-wide list of live curves lets a clock change wake the waiting threads.
 */
#include "bindings/lindrel/objects/resources/legacy_volume_envelope.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <system_error>

#include "lindrel/runtime/context/bvs_context.h"
#include "system/platform/port_log.h"

namespace {

// The live curves, so that a moved test clock can wake them.
struct EnvelopeWakeList {
  std::mutex mutex;
  std::set<std::pair<std::mutex *, std::condition_variable *>> waiters;
};

EnvelopeWakeList &EnvelopeWakeListOf() {
  // The list is never destroyed, so a curve destroyed during program exit can still remove itself.
  static auto *list = new EnvelopeWakeList;
  return *list;
}

uint64_t EnvelopeNowNs() { return SDL_GetTicksNS(); }

}  // namespace

LegacyVolumeEnvelope::LegacyVolumeEnvelope() {
  EnvelopeWakeList &list = EnvelopeWakeListOf();
  std::lock_guard<std::mutex> hold(list.mutex);
  list.waiters.insert({&stopMutex_, &wake_});
}

LegacyVolumeEnvelope::~LegacyVolumeEnvelope() {
  Stop();
  EnvelopeWakeList &list = EnvelopeWakeListOf();
  std::lock_guard<std::mutex> hold(list.mutex);
  list.waiters.erase({&stopMutex_, &wake_});
}

void LegacyVolumeEnvelope::NotifyClockAdvanced() {
  EnvelopeWakeList &list = EnvelopeWakeListOf();
  // Holding the list lock for the whole loop keeps a curve from leaving the list, and so from
  // being destroyed, while its pointers are in use.
  std::lock_guard<std::mutex> hold(list.mutex);
  for (const auto &[mutex, wake] : list.waiters) {
    // The worker holds this mutex from reading the clock until it waits, so the wake cannot fall
    // between the two and be lost.
    std::lock_guard<std::mutex> waiter(*mutex);
    wake->notify_all();
  }
}

void LegacyVolumeEnvelope::Stop() {
  {
    std::lock_guard<std::mutex> hold(stopMutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
  // The join means no callback runs after Stop returns. Stop must therefore not be called from the
  // callback, where the thread would join itself.
  if (thread_.joinable()) thread_.join();
  running_.store(false);
}

const char *LegacyVolumeEnvelope::Start(const std::vector<LegacyVolumePoint> &points,
                                        uint32_t durationMs, Callback callback) {
  Stop();
  points_ = points;
  durationMs_ = durationMs;
  callback_ = std::move(callback);
  error_.store(nullptr);
  {
    std::lock_guard<std::mutex> hold(stopMutex_);
    stopRequested_ = false;
  }
  // Set before the thread exists, so IsRunning is already true when Start returns and a quick
  // worker's final false is not overwritten.
  running_.store(true);
  try {
    thread_ = std::thread([this] { Execute(); });
  } catch (const std::system_error &) {
    running_.store(false);
    error_.store(BVSContext::ResultCode(1));
    return BVSContext::ResultCode(1);
  }
  return nullptr;
}

// Expects 3n + 1 points with n at least 1 when f lies between 0 and 1. With 7 points there are 2
// segments: f = 0.75 gives x = 1.5, so segment 1 (points 3 to 6) is evaluated at t = 0.5.
LegacyVolumePoint LegacyVolumeEnvelope::Evaluate(const std::vector<LegacyVolumePoint> &points,
                                                 double f) {
  if (points.empty()) return {};
  if (f <= 0.0) return points.front();
  if (f >= 1.0) return points.back();
  const size_t segments = (points.size() - 1) / 3;
  const double x = f * static_cast<double>(segments);
  const size_t s = std::min(segments - 1, static_cast<size_t>(std::floor(x)));
  const double t = x - static_cast<double>(s), u = 1.0 - t;
  const LegacyVolumePoint *p = &points[3 * s];
  auto curve = [&](float LegacyVolumePoint::*axis) {
    return static_cast<float>(u * u * u * p[0].*axis + 3 * t * u * u * p[1].*axis +
                              3 * t * t * u * p[2].*axis + t * t * t * p[3].*axis);
  };
  return {curve(&LegacyVolumePoint::left), curve(&LegacyVolumePoint::right)};
}

void LegacyVolumeEnvelope::Execute() {
  const uint64_t start = EnvelopeNowNs();
  const uint64_t deadline = start + uint64_t{durationMs_} * 1'000'000;
  uint64_t target = start;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(stopMutex_);
      while (!stopRequested_) {
        const uint64_t now = EnvelopeNowNs();
        if (now >= target) break;
        wake_.wait_for(lock, std::chrono::nanoseconds(target - now));
      }
      if (stopRequested_) break;
    }
    const uint64_t now = EnvelopeNowNs();
    // Progress is in 65536ths, from whole milliseconds: 250 ms of 1000 gives 16384, so f = 0.25. A
    // duration of 0 goes straight to the last point.
    const uint64_t progress = durationMs_ == 0 ? 65536 : (now - start) / 1'000'000 * 65536 / durationMs_;
    const double f = static_cast<double>(std::min<uint64_t>(progress, 65536)) / 65536.0;
    const LegacyVolumePoint point = Evaluate(points_, f);
    if (const char *result = callback_(point)) {
      error_.store(result);
      kestrin::platform::sdl::LogMessage(
          4, "KestrinVantle", "Legacy volume envelope stopped: audio backend error %d",
          static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(result))));
      break;
    }
    if (progress > 65535) break;
    // Capping at the deadline makes the last step land on the end: a 100 ms curve applies points
    // at about 0, 66 and 100 ms.
    target = std::min(deadline, now + kTickNs);
  }
  running_.store(false);
}
