// Whether threads of this process wait on the network, read from /proc: a test that stops or
// frees something under a blocked call first waits (bounded) until the call is blocked.
#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace vmtest {

// Whether a thread of this process sits in a system call that waits on the network (or, with
// `sleeps`, in a sleep: a poll that waits for nothing sleeps).
inline bool WaitsOnTheNetwork(const std::string &task, bool sleeps) {
  std::ifstream in("/proc/self/task/" + task + "/syscall");
  long number = -1;
  if (!(in >> number)) return false;  // "running"
  return number == SYS_recvfrom || number == SYS_poll || number == SYS_ppoll || number == SYS_sendto ||
         number == SYS_accept4 || (sleeps && (number == SYS_nanosleep || number == SYS_clock_nanosleep));
}

// Waits (bounded) until the thread, or with 0 any thread but this one, is blocked on the network
// (the thread named may also sleep).
inline bool WaitUntilBlockedOnTheNetwork(pid_t tid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const std::string self = std::to_string(static_cast<long>(::gettid()));
  while (std::chrono::steady_clock::now() < deadline) {
    if (tid != 0) {
      if (WaitsOnTheNetwork(std::to_string(static_cast<long>(tid)), true)) return true;
    } else if (DIR *tasks = ::opendir("/proc/self/task")) {
      bool found = false;
      while (dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] != '.' && self != entry->d_name && WaitsOnTheNetwork(entry->d_name, false)) found = true;
      }
      ::closedir(tasks);
      if (found) return true;
    }
    std::this_thread::yield();
  }
  return false;
}

}  // namespace vmtest
