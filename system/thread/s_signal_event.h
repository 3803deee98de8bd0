// A manual-reset event: a wait does not consume the signal.
#pragma once

#include <cstdint>

#include "system/thread/s_synchronism.h"

namespace SSystem {

class SSignalEvent : public SSynchronism {
  BSL_DECLARE_RUNTIME_CLASS(SSignalEvent)

 public:
  // Signals the event. Wakes up to 32 sleepers when it was unsignalled and returns how many
  // woke; otherwise returns the count of sleepers. Further sleepers notice within 1 ms.
  virtual int32_t SetSignal();
  // Clears the signal and returns the previous state.
  virtual int32_t ResetSignal();
};

}  // namespace SSystem
