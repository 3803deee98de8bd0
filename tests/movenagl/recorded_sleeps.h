// Records the sleeps of SSystem::Sleep instead of sleeping (nanosleep seam), for the paced code.
#pragma once

#include <ctime>
#include <mutex>
#include <vector>

#include "system/platform/sleep.h"

namespace ruxal_test {

class RecordedSleeps {
 public:
  RecordedSleeps() {
    Clear();
    SSystem::SetNanosleepForTesting(&RecordedSleeps::Record);
  }
  ~RecordedSleeps() { SSystem::SetNanosleepForTesting(nullptr); }
  RecordedSleeps(const RecordedSleeps &) = delete;
  RecordedSleeps &operator=(const RecordedSleeps &) = delete;

  // Milliseconds of each sleep since the last Clear.
  std::vector<long> Taken() {
    std::lock_guard<std::mutex> guard(lock_);
    return taken_;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    taken_.clear();
  }

 private:
  static int Record(const timespec *request, timespec *) {
    std::lock_guard<std::mutex> guard(lock_);
    taken_.push_back(request->tv_sec * 1000 + request->tv_nsec / 1000000);
    return 0;
  }
  static inline std::mutex lock_;
  static inline std::vector<long> taken_;
};

}  // namespace ruxal_test
