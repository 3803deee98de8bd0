// One script thread's wait on a Window with the window's locks given up (GetCommand,
// ProcessUserInput, SyncTimePaint): counted for its span, so that the window's end, which
// answers every wait as closed, waits for the last of them to leave.
#pragma once

#include <mutex>

#include "bindings/lindrel/objects/window/bvs_window.h"

class BVSWindow::WaitingCall {
 public:
  explicit WaitingCall(BVSWindow &window) : window_(window) {
    std::lock_guard<std::mutex> hold(window_.waitsMutex_);
    ++window_.waits_;
  }
  ~WaitingCall() {
    // Told under the lock: the window cannot end between the count and the signal.
    std::lock_guard<std::mutex> hold(window_.waitsMutex_);
    if (--window_.waits_ == 0) window_.waitsEnded_.notify_all();
  }
  WaitingCall(const WaitingCall &) = delete;
  WaitingCall &operator=(const WaitingCall &) = delete;

 private:
  BVSWindow &window_;
};
