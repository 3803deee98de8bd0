// Carrying motion work to SDL's main thread. On the main thread the work runs at once. From any
// other thread the caller drops the system lock, then hands attempts to the main thread; an
// attempt runs the work only when it can take the system lock and the main window's lock
// without waiting. A caller that keeps failing gives up after five seconds of retries (a caller
// that shares the system lock with another thread would otherwise wait forever); SDL refusing
// the hand-over ("Callback canceled") fails at once. The system lock is restored on every way out.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace BVSMotionObjects {

// Drops the system lock for a wait (when the caller is its only holder) and takes it back, to
// the same depth, on every way out.
class SystemLockDrop {
 public:
  SystemLockDrop();
  ~SystemLockDrop();
  SystemLockDrop(const SystemLockDrop &) = delete;
  SystemLockDrop &operator=(const SystemLockDrop &) = delete;

 private:
  int32_t count_;
};

// Runs `task` on the main thread as above; throws std::runtime_error when the hand-over fails.
// `task` itself never throws (the template below catches for it).
void RunOnMotionThread(const std::function<void()> &task);

template <typename Operation>
auto RunMotionOnMain(Operation &&operation) -> decltype(operation()) {
  using Result = decltype(operation());
  std::exception_ptr failure;
  if constexpr (std::is_void_v<Result>) {
    RunOnMotionThread([&] {
      try {
        operation();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    if (failure) std::rethrow_exception(failure);
  } else {
    std::optional<Result> value;
    RunOnMotionThread([&] {
      try {
        value.emplace(operation());
      } catch (...) {
        failure = std::current_exception();
      }
    });
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
  }
}

// Test hooks: the clock that bounds the retries and the pause between attempts.
struct MotionRetryHooks {
  std::chrono::steady_clock::time_point (*now)() = nullptr;
  void (*pause)() = nullptr;
};
MotionRetryHooks SetMotionRetryHooksForTesting(MotionRetryHooks hooks);

constexpr std::chrono::seconds kMotionHandOverLimit{5};
extern const char kMotionHandOverBusy[];

}  // namespace BVSMotionObjects
