// Window work that must run on the SDL main thread. A call made there runs its body inline; a
// call from any other thread drops every hold it has on the window lock and the system lock,
// posts the body through SDL_RunOnMainThread, waits for its result and takes the holds back,
// so the main thread can take the lock meanwhile. WindowMainRetry runs bodies that may ask to
// be posted again (the window lock was busy) after a 1 ms sleep.
#pragma once

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_init.h>

#include <cstdint>
#include <functional>
#include <future>
#include <stdexcept>

#include "common/movenagl/window/mgl_error.h"
#include "system/thread/s_mutex.h"

namespace kestrin::platform::sdl {

// The holds a waiting caller gave up.
struct CallerLockCounts {
  int32_t window = 0;
  int32_t system = 0;
};

CallerLockCounts ReleaseCallerLocks(SSystem::SMutex *window_lock);
void RestoreCallerLocks(SSystem::SMutex *window_lock, const CallerLockCounts &counts);

// Restores the caller's holds when the wait ends, also by an exception.
class CallerLockRelease {
 public:
  explicit CallerLockRelease(SSystem::SMutex *window_lock)
      : lock_(window_lock), counts_(ReleaseCallerLocks(window_lock)) {}
  ~CallerLockRelease() { RestoreCallerLocks(lock_, counts_); }
  CallerLockRelease(const CallerLockRelease &) = delete;
  CallerLockRelease &operator=(const CallerLockRelease &) = delete;

 private:
  SSystem::SMutex *lock_;
  CallerLockCounts counts_;
};

namespace detail {

template <class Result>
void SDLCALL InvokePackagedTask(void *task) {
  (*static_cast<std::packaged_task<Result()> *>(task))();
}

// Posts the task and waits for it; throws std::runtime_error with SDL's text when SDL did not
// run it, and rethrows what the body threw.
template <class Result>
Result PostAndWait(std::packaged_task<Result()> &task) {
  std::future<Result> future = task.get_future();
  if (!SDL_RunOnMainThread(&InvokePackagedTask<Result>, &task, true)) {
    throw std::runtime_error(SDL_GetError());
  }
  return future.get();
}

}  // namespace detail

// The plain task: the body's result, or its exception, or std::runtime_error when SDL cannot
// run tasks on its main thread.
template <class Body>
auto RunWindowTask(SSystem::SMutex *window_lock, Body &&body) -> decltype(body()) {
  using Result = decltype(body());
  if (SDL_IsMainThread()) return body();
  CallerLockRelease release(window_lock);
  std::packaged_task<Result()> task(std::forward<Body>(body));
  return detail::PostAndWait<Result>(task);
}

// A body that may ask to be run again: it receives the retry flag (cleared before each attempt)
// and whether the caller is the SDL main thread.
using RetryingBody = std::function<MovenaGL::MGLError(bool &retry, bool caller_is_main)>;

MovenaGL::MGLError WindowMainRetry(const RetryingBody &body, SSystem::SMutex *window_lock);

// The pause between two attempts (1 ms by default); tests count it instead of sleeping.
using RetrySleepFunction = void (*)();
RetrySleepFunction SetRetrySleepForTesting(RetrySleepFunction sleep);

}  // namespace kestrin::platform::sdl
