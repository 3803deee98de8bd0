// A recursive mutex with a timed lock, and the means to drop every level the caller holds
// while it waits for another thread and to take them back at the same depth.
#pragma once

#include <cstdint>

#include "system/thread/s_synchronism.h"

namespace SSystem {

class SMutex : public SSynchronism {
  BSL_DECLARE_RUNTIME_CLASS(SMutex)

 public:
  SMutex() { state_ = 1; }

  // The timed lock: 0 once held, 4 when the time-out (ms; -1 forever, 0 try once) passed.
  int32_t Wait(int64_t timeout_ms) override;
  int32_t Lock(int64_t timeout_ms = -1) { return Wait(timeout_ms); }
  void OnAcquired() override;
  // Ignored when the caller does not own the mutex.
  virtual void Unlock();

  // The caller's lock depth, 0 when it is not the owner.
  int32_t GetLockCount();
  // Whether another thread is waiting for the mutex now (a hint: it may change at once).
  bool HasWaiters();
  // How many times a thread took the free mutex after another thread had held it last: a
  // holder that sees the count unchanged since it last looked knows nobody else held it
  // meanwhile (a hint, read without the mutex).
  uint64_t GetHandoffCount() const;
  // How many times a thread found the mutex held by another and slept for it (a hint, read
  // without the mutex): a holder that sees it move knew it kept somebody waiting.
  uint64_t GetSleepCount() const;
  // Releases every level the caller holds and returns their number (0 for a non-owner).
  int32_t UnlockAll();
  // Waits for the mutex and takes it again count levels deep; nothing for count <= 0.
  void LockRestore(int32_t count);

 protected:
  int32_t owner_ = 0;      // thread number of the owner
  int32_t recursion_ = 0;  // lock depth of the owner

 private:
  int32_t lastOwner_ = 0;  // the thread that held the mutex last, under the guard word
  uint64_t handoffs_ = 0;  // written under the guard word, read atomically
  uint64_t sleeps_ = 0;    // likewise
};

}  // namespace SSystem
