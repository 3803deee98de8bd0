/*
 * Collects event pointers and signals them in one pass; both methods hold the same section, so an
 * event added meanwhile waits for the next pass.
 */
#include "system/thread/s_event_signal_notifier.h"

#include <new>

#include "system/thread/s_signal_event.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SEventSignalNotifier, "SSystem::SEventSignalNotifier", BSLObject)

void SEventSignalNotifier::AddEvent(SSignalEvent *event) {
  if (!event) {
    return;
  }
  SCriticalSection::ScopedLock scoped(&section_);
  if (events_.Add(event) < 0) {
    throw std::bad_alloc();
  }
}

void SEventSignalNotifier::SignalAndClear() {
  SCriticalSection::ScopedLock scoped(&section_);
  for (uint32_t i = 0; i < events_.count; ++i) {
    events_[i]->SetSignal();
  }
  // Each event is signalled once per AddEvent, so it must be added again for the next pass.
  events_.count = 0;
}

}  // namespace SSystem
