// A guarded list of events that their owner signals together (frame-end events, for one).
#pragma once

#include <cstdint>

#include "base/bsl_object.h"
#include "system/object/s_array.h"

#include "system/thread/s_critical_section.h"

namespace SSystem {

class SSignalEvent;

class SEventSignalNotifier : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SEventSignalNotifier)

 public:
  SEventSignalNotifier() = default;
  ~SEventSignalNotifier() override = default;  // frees the list, not the events
  SEventSignalNotifier(const SEventSignalNotifier &) = delete;
  SEventSignalNotifier &operator=(const SEventSignalNotifier &) = delete;

  // Appends the event; a null event is ignored.
  void AddEvent(SSignalEvent *event);
  // Signals every listed event and empties the list, under the notifier's lock.
  void SignalAndClear();

  uint32_t GetCount() const { return events_.count; }
  uint32_t GetCapacity() const { return events_.capacity; }

 private:
  SCriticalSection section_;
  SPointerArray<SSignalEvent> events_;
};

}  // namespace SSystem
