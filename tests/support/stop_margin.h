// Stop tests: a stop posted from a thread of its own once a time-out has passed on the steady
// clock (as a runner's deadline posts it), and how much later the stopped script may end: a
// stop reaches running code within a slice of the clock, and instrumented builds run that code
// several times slower. A whole run (a runner's, with its set-up and teardown) is bounded by
// its time-out, the margin and what the same run takes without the loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace RuxalTest {

#if defined(RUXAL_SANITIZED_BUILD)
inline constexpr int64_t kStopMarginMs = 1500;
#else
inline constexpr int64_t kStopMarginMs = 100;
#endif

// How late a stop may reach a script that loops for ever when the test gets little of the
// machine (a full ctest -j on a loaded host, a two-core runner): the stop thread and the looping
// one both wait their turn for whole slices. Seconds, yet well inside the test's own time-out:
// a stop that comes only by a slow way round still fails its check, one that never comes fails
// on the time-out.
#if defined(RUXAL_SANITIZED_BUILD)
inline constexpr int64_t kStarvedStopMarginMs = 10000;
#else
inline constexpr int64_t kStarvedStopMarginMs = 5000;
#endif

// Milliseconds the call takes on the steady clock.
template <class Call>
int64_t ElapsedMs(Call &&call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

class DeadlineStop {
 public:
  using Clock = std::chrono::steady_clock;

  DeadlineStop(int64_t timeoutMs, std::function<void()> stop)
      : start_(Clock::now()), thread_([this, timeoutMs, stop = std::move(stop)] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done_; })) return;
          lock.unlock();
          stop();
        }) {}
  ~DeadlineStop() { Finish(); }
  DeadlineStop(const DeadlineStop &) = delete;
  DeadlineStop &operator=(const DeadlineStop &) = delete;

  // Milliseconds since the watch began; the watch ends (a stop not yet posted is not posted).
  int64_t Finish() {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    return elapsed;
  }

 private:
  Clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;  // last: it starts once the members it uses exist
};

}  // namespace RuxalTest
