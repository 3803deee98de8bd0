// Base of the waitable objects: a guard word, a state (signalled while above 0) and the count
// of sleepers. Waits sleep in 1 ms steps and measure time on SDL's tick counter.
#pragma once

#include <cstdint>

#include "system/thread/s_synchronism_interface.h"

namespace SSystem {

class SSynchronism : public SSynchronismInterface {
  BSL_DECLARE_RUNTIME_CLASS(SSynchronism)

 public:
  SSynchronism() = default;
  ~SSynchronism() override = default;
  SSynchronism(const SSynchronism &) = delete;
  SSynchronism &operator=(const SSynchronism &) = delete;

  // Waits until the state is above 0; 0 on success, 4 when the time-out passed.
  int32_t Wait(int64_t timeout_ms) override;
  // Runs inside a successful wait, with the guard held.
  virtual void OnAcquired() {}
  // Called by users right after construction.
  virtual void Initialize() {}
  virtual int32_t GetState() const;

 protected:
  // SDL's millisecond ticks, and whether a time-out counted from start has passed.
  static uint64_t Ticks();
  static bool TimedOut(uint64_t start_ms, int64_t timeout_ms);

  int32_t guard_ = 1;
  int32_t state_ = 0;
  int32_t waiters_ = 0;
};

}  // namespace SSystem
