#include "host/process_exit_guard.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace PDRuxalTez {

namespace {

// Plain atomics only: nothing here has a destructor that exit could run first.
std::atomic<bool> g_exiting{false};
std::atomic<int> g_running{0};  // SDL threads inside a run
std::atomic<int> g_parked{0};
std::atomic<unsigned> g_armed{0};
thread_local bool t_session_thread = false;

// A thread stuck inside the game's frame never reaches its parking point; exit goes on
// without it after about two seconds. Counted steps, not a clock: the clock is a seam a test
// may have frozen.
constexpr int kParkWaitSteps = 2000;

void OnProcessExit() {
  if (g_exiting.exchange(true, std::memory_order_acq_rel)) return;  // an earlier-armed copy
  if (t_session_thread) return;  // the game itself exits: nothing may wait for this thread
  const struct timespec step{0, 1'000'000};
  for (int i = 0; i < kParkWaitSteps; ++i) {
    if (g_parked.load(std::memory_order_acquire) >= g_running.load(std::memory_order_acquire)) return;
    nanosleep(&step, nullptr);
  }
}

}  // namespace

void ArmExitHook(ExitHookPoint point) {
  const unsigned bit = static_cast<unsigned>(point);
  if ((g_armed.fetch_or(bit, std::memory_order_acq_rel) & bit) != 0) return;
  std::atexit(OnProcessExit);
}

SessionThreadScope::SessionThreadScope() {
  t_session_thread = true;
  g_running.fetch_add(1, std::memory_order_acq_rel);
}

SessionThreadScope::~SessionThreadScope() {
  g_running.fetch_sub(1, std::memory_order_acq_rel);
  t_session_thread = false;
}

void ParkIfProcessExiting() {
  if (!g_exiting.load(std::memory_order_acquire)) return;
  g_parked.fetch_add(1, std::memory_order_acq_rel);
  for (;;) pause();
}

bool ProcessExiting() { return g_exiting.load(std::memory_order_acquire); }

int ParkedSessionThreads() { return g_parked.load(std::memory_order_acquire); }

}  // namespace PDRuxalTez
