/*
 * Raises and clears the state word that the inherited wait tests; only a 0 to 1 change with
 * sleepers counted issues a wake.
 */
#include "system/thread/s_signal_event.h"

#include "system/thread/guard_word.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SSignalEvent, "SSystem::SSignalEvent", SSynchronism)

int32_t SSignalEvent::SetSignal() {
  const int32_t waiters = LoadWord(waiters_);
  const int32_t old = ExchangeWord(state_, 1);
  if (old == 0 && waiters > 0) {
    return WakeWord(state_, 32);
  }
  return waiters;
}

int32_t SSignalEvent::ResetSignal() { return ExchangeWord(state_, 0); }

}  // namespace SSystem
