/*
 * Runs window work for callers on any thread and repeats it for as long as the body asks for
 * another try. The guard object in WindowMainRetry spans all attempts and the pauses between them,
 * so the caller's lock holds come back once, after the final result or an exception.
 */
#include "platform/sdl/window/sdl_main_thread_tasks.h"

#include <cerrno>
#include <ctime>

#include "system/thread/system_locks.h"

namespace kestrin::platform::sdl {

namespace {

void RetrySleepOneMillisecond() {
  timespec remaining{0, 1000000};
  // An interrupted nanosleep writes the time left into the same struct, so the next round sleeps
  // only the rest.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

RetrySleepFunction g_window_retry_sleep = RetrySleepOneMillisecond;

}  // namespace

CallerLockCounts ReleaseCallerLocks(SSystem::SMutex *window_lock) {
  CallerLockCounts counts;
  // The system lock keeps a holder table beside its mutex: releasing it goes through the
  // system library's release, which empties the table when the caller is its only holder.
  if (window_lock != nullptr) {
    // When both locks are the same one, its holds are counted here and the second release below
    // finds none left.
    counts.window = window_lock == SSystem::SystemLock ? SSystem::UnlockAllSystem() : window_lock->UnlockAll();
  }
  counts.system = SSystem::UnlockAllSystem();
  return counts;
}

void RestoreCallerLocks(SSystem::SMutex *window_lock, const CallerLockCounts &counts) {
  // Taken back in the reverse order of the release.
  if (SSystem::SystemLock != nullptr) SSystem::SystemLock->LockRestore(counts.system);
  if (window_lock != nullptr) window_lock->LockRestore(counts.window);
}

MovenaGL::MGLError WindowMainRetry(const RetryingBody &body, SSystem::SMutex *window_lock) {
  const bool caller_is_main = SDL_IsMainThread();
  if (caller_is_main) {
    bool retry = false;
    return body(retry, true);
  }
  CallerLockRelease release(window_lock);
  for (;;) {
    bool retry = false;
    MovenaGL::MGLError result;
    if (SDL_IsMainThread()) {
      result = body(retry, caller_is_main);
    } else {
      // A packaged task can run only once, so each attempt builds a new one.
      std::packaged_task<MovenaGL::MGLError()> task([&] { return body(retry, caller_is_main); });
      result = detail::PostAndWait<MovenaGL::MGLError>(task);
    }
    if (!retry) return result;
    g_window_retry_sleep();
  }
}

RetrySleepFunction SetRetrySleepForTesting(RetrySleepFunction sleep) {
  RetrySleepFunction previous = g_window_retry_sleep;
  g_window_retry_sleep = sleep ? sleep : RetrySleepOneMillisecond;
  return previous;
}

}  // namespace kestrin::platform::sdl
