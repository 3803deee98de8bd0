/*
 * Implements the timed wait of the waitable classes: the state is tested and OnAcquired runs with
 * the guard word held, while the sleep happens with it released so that other threads can enter.
 */
#include "system/thread/s_synchronism.h"

#include <SDL3/SDL_timer.h>

#include "system/thread/guard_word.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SSynchronismInterface, "SSystem::SSynchronismInterface", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(SSynchronism, "SSystem::SSynchronism", SSynchronismInterface)

namespace {
constexpr int64_t kWaitSleepNs = 1000000;  // 1 ms
}

uint64_t SSynchronism::Ticks() { return SDL_GetTicks(); }

bool SSynchronism::TimedOut(uint64_t start_ms, int64_t timeout_ms) {
  // With start 1000 and a time-out of 50 this turns true at tick 1050; a time-out of 0 is true at
  // once, after Wait's first test.
  return timeout_ms != -1 && SDL_GetTicks() - start_ms >= static_cast<uint64_t>(timeout_ms);
}

int32_t SSynchronism::GetState() const { return LoadWord(state_); }

int32_t SSynchronism::Wait(int64_t timeout_ms) {
  const uint64_t start = Ticks();
  AcquireGuardWord(guard_);
  while (LoadWord(state_) <= 0) {
    if (TimedOut(start, timeout_ms)) {
      ReleaseGuardWord(guard_);
      return 4;
    }
    const int32_t seen = LoadWord(state_);
    StoreWord(waiters_, LoadWord(waiters_) + 1);
    ReleaseGuardWord(guard_);
    SleepOnWord(state_, seen, kWaitSleepNs);
    AcquireGuardWord(guard_);
    StoreWord(waiters_, LoadWord(waiters_) - 1);
  }
  OnAcquired();
  ReleaseGuardWord(guard_);
  return 0;
}

}  // namespace SSystem
