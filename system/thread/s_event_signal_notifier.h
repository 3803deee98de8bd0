// A guarded list of events that their owner signals together (frame-end events, for one).
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

#include "system/thread/s_critical_section.h"

namespace SSystem {

class SSignalEvent;

class SEventSignalNotifier : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(SEventSignalNotifier)

 public:
  SEventSignalNotifier() = default;
  ~SEventSignalNotifier() override;  // frees the list, not the events
  SEventSignalNotifier(const SEventSignalNotifier &) = delete;
  SEventSignalNotifier &operator=(const SEventSignalNotifier &) = delete;

  // Appends the event; a null event is ignored.
  void AddEvent(SSignalEvent *event);
  // Signals every listed event and empties the list, under the notifier's lock.
  void SignalAndClear();

  uint32_t GetCount() const { return count_; }
  uint32_t GetCapacity() const { return capacity_; }

 private:
  SCriticalSection section_;
  SSignalEvent **items_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace SSystem
