// Tells when another thread of this process has gone to sleep on a lock: our locks sleep in
// a futex wait (directly or through a condition variable), which /proc shows as the thread's current system call. Lock-order tests hold one
// lock, start a thread that must wait for it and act only once that thread is asleep.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace test_support {

inline bool SleepsInAFutexWait(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(static_cast<long>(tid)) + "/syscall");
  long number = -1;
  return (in >> number) && number == SYS_futex;
}

// Waits (bounded) until the thread whose id `tid` receives sleeps on a lock; false when it never
// did within ten seconds.
inline bool WaitUntilAsleepOnALock(const std::atomic<pid_t> &tid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t t = tid.load();
    if (t != 0 && SleepsInAFutexWait(t)) return true;
    std::this_thread::yield();
  }
  return false;
}

}  // namespace test_support
