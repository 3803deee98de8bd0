// The event a thread waits on while it waits for an object's monitor; made on the waiting
// thread's stack and linked into the object's waiter list for the wait.
#pragma once

#include "calmeth/values/object/cm_object.h"
#include "system/thread/s_signal_event.h"

namespace Calmeth {

class CMObject::Monitor : public SSystem::SSignalEvent {
  BSL_DECLARE_RUNTIME_CLASS(Monitor)

 public:
  static constexpr int32_t kWaitToEnter = 0;
  static constexpr int32_t kWaitForNotify = 1;

  explicit Monitor(int32_t waitKind) : waitKind_(waitKind) { Initialize(); }

  int32_t GetWaitKind() const { return waitKind_; }

 private:
  friend class CMObject;
  int32_t waitKind_;
  Monitor *next_ = nullptr;
};

}  // namespace Calmeth
