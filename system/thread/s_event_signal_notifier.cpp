#include "system/thread/s_event_signal_notifier.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "system/thread/s_signal_event.h"

namespace SSystem {

BSL_IMPLEMENT_RUNTIME_CLASS(SEventSignalNotifier, "SSystem::SEventSignalNotifier", BSLObject)

SEventSignalNotifier::~SEventSignalNotifier() { std::free(items_); }

void SEventSignalNotifier::AddEvent(SSignalEvent *event) {
  if (!event) {
    return;
  }
  SCriticalSection::ScopedLock scoped(&section_);
  const uint32_t needed = count_ + 1;
  if (needed > capacity_) {
    uint64_t capacity = (static_cast<uint64_t>(capacity_) + capacity_ / 2 + 7) & ~uint64_t{7};
    if (capacity < needed) {
      capacity = (count_ & ~uint32_t{7}) + 8;
    }
    void *grown = std::realloc(items_, capacity * sizeof(SSignalEvent *));
    if (!grown) {
      throw std::bad_alloc();
    }
    items_ = static_cast<SSignalEvent **>(grown);
    std::memset(items_ + capacity_, 0, (capacity - capacity_) * sizeof(SSignalEvent *));
    capacity_ = static_cast<uint32_t>(capacity);
  }
  items_[count_++] = event;
}

void SEventSignalNotifier::SignalAndClear() {
  SCriticalSection::ScopedLock scoped(&section_);
  for (uint32_t i = 0; i < count_; ++i) {
    items_[i]->SetSignal();
  }
  count_ = 0;
}

}  // namespace SSystem
