// A script's wait for an engine lock that another context or an engine thread may hold. The
// engine's own waits have no end a stop could reach, so the context waits in the slices its
// run loop gives it, trying again in each: a stop posted meanwhile ends the wait between two
// slices, and the lock's holder may well outlive the stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "sorvath/objects/l_monitor.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

enum class LockAttempt {
  kTaken,  // the lock is the context's now (the attempt has set the call's result)
  kGone,   // the engine object went: the wait ends without it
  kRetry,  // held elsewhere within the time given
};

// A run loop that gives no slice waits here in steps of this, looking for a stop between them.
inline constexpr int64_t kUnslicedLockStepMs = 10;

// attempt(ms) waits at most ms for the lock; the whole wait never outlasts timeout (negative:
// no end). A free lock is taken at once, without a wait.
inline void BeginSlicedLockWait(LContext &context, int64_t timeout, std::function<LockAttempt(int64_t)> attempt) {
  if (attempt(0) != LockAttempt::kRetry || timeout == 0) return;
  auto remaining = std::make_shared<LTimeoutRemaining>(timeout);
  LContext *self = &context;
  context.BeginWaiting([self, remaining, attempt = std::move(attempt)](int64_t slice) {
    if (remaining->m_bCompleted) return true;
    for (;;) {
      int64_t step = slice < 0 ? kUnslicedLockStepMs : slice;
      if (remaining->m_nTimeout >= 0) {
        const int64_t left = remaining->Remaining();
        if (left < step) step = left;
      }
      const auto began = std::chrono::steady_clock::now();
      if (attempt(step) != LockAttempt::kRetry) {
        remaining->m_bCompleted = 1;
        remaining->m_nTimeout = 0;
        return true;
      }
      if (remaining->m_nTimeout >= 0 && remaining->Elapsed() >= remaining->m_nTimeout) return true;
      if (slice >= 0 || self->AbortPosted()) return false;
      // A lock this thread holds for another context is refused at once: wait out the step
      // rather than spin until the stop.
      std::this_thread::sleep_until(began + std::chrono::milliseconds(step));
    }
  });
}

}  // namespace Sorvath
