/*
 * Gets a piece of work run on SDL's main thread while the caller waits. RunOnMotionThread hands
 * over one Attempt at a time; RunAttempt unpacks it there, and TryOnce reports through `ran`
 * whether both locks were free. A miss leads to a pause and another attempt, with clock and pause
 * taken from g_hooks.
 */
#include "bindings/lindrel/objects/motion/motion_main_thread.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_init.h>

#include <cerrno>
#include <ctime>
#include <stdexcept>

#include "common/movenagl/window/mgl_abstract_window.h"
#include "system/thread/system_locks.h"

namespace BVSMotionObjects {

const char kMotionHandOverBusy[] = "motion call could not take the system lock on the main thread within 5 s";

namespace {

std::chrono::steady_clock::time_point SteadyNow() { return std::chrono::steady_clock::now(); }

void PauseOneMillisecond() {
  timespec remaining{0, 1000000};
  // An interrupted sleep leaves the rest in `remaining`, so the loop sleeps only what is left.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

MotionRetryHooks g_hooks{&SteadyNow, &PauseOneMillisecond};

struct Attempt {
  const std::function<void()> *task;
  bool ran = false;
};

// On the main thread: both locks without waiting, or nothing.
bool TryOnce(const std::function<void()> &task) {
  SSystem::SSharableMutex *system = SSystem::SystemLock;
  if (system != nullptr && system->Wait(0) != 0) return false;
  MovenaGL::MGLAbstractWindow *window = MovenaGL::MGLAbstractWindow::GetFirstWindow();
  if (window != nullptr && window->Lock(0) != 0) {
    // The first lock is given back, so nothing stays held between attempts.
    if (system != nullptr) system->Unlock();
    return false;
  }
  // Must not throw: the unlocks below are plain calls that an exception would skip.
  task();
  if (window != nullptr) window->Unlock();
  if (system != nullptr) system->Unlock();
  return true;
}

void SDLCALL RunAttempt(void *user) {
  auto *attempt = static_cast<Attempt *>(user);
  attempt->ran = TryOnce(*attempt->task);
}

}  // namespace

SystemLockDrop::SystemLockDrop() : count_(SSystem::UnlockAllSystem()) {}

SystemLockDrop::~SystemLockDrop() {
  if (SSystem::SystemLock != nullptr) SSystem::SystemLock->LockRestore(count_);
}

void RunOnMotionThread(const std::function<void()> &task) {
  if (SDL_IsMainThread()) {
    task();
    return;
  }
  SystemLockDrop drop;
  const auto deadline = g_hooks.now() + kMotionHandOverLimit;
  for (;;) {
    Attempt attempt{&task};
    if (!SDL_IsMainThread()) {
      // The last argument makes SDL wait, which keeps the stack-held `attempt` valid while it is
      // used.
      if (!SDL_RunOnMainThread(&RunAttempt, &attempt, true)) throw std::runtime_error(SDL_GetError());
    } else {
      attempt.ran = TryOnce(task);
    }
    if (attempt.ran) return;
    // Tested after the attempt, so at least one is made.
    if (g_hooks.now() >= deadline) throw std::runtime_error(kMotionHandOverBusy);
    g_hooks.pause();
  }
}

MotionRetryHooks SetMotionRetryHooksForTesting(MotionRetryHooks hooks) {
  const MotionRetryHooks previous = g_hooks;
  // A null hook brings back the default.
  g_hooks.now = hooks.now != nullptr ? hooks.now : &SteadyNow;
  g_hooks.pause = hooks.pause != nullptr ? hooks.pause : &PauseOneMillisecond;
  return previous;
}

}  // namespace BVSMotionObjects
