// Object monitors: the owner record a monitor points to, the nodes of an object's waiting list,
// and the state of a timed wait. Owners are execution contexts, so two tasks stepped on one
// thread exclude each other. Every list and owner field is guarded by LObject::s_mtxMonitor.
#pragma once

#include <condition_variable>
#include <cstdint>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/object.h"

namespace Sorvath {

class LContext;

struct LMonitorOwner {
  LContext *m_pContext = nullptr;
  int32_t m_nCount = 0;
};

struct LMonitorWaiter {
  explicit LMonitorWaiter(int32_t kind) : m_kind(kind) {}
  int32_t m_kind;  // 0 waits to enter, 1 waits for a notification
  LMonitorWaiter *m_pNext = nullptr;
  LObject *m_pObject = nullptr;  // the list holding the node; null once unlinked for good
  std::condition_variable m_cv;
  uint8_t m_bSignalled = 0;
};

// Destroys a context's enter node, taking it out of its object's list first.
void DestroyEntryWaiter(LMonitorWaiter *node);

// A wait with a time-out in milliseconds (negative: none), on the machine clock.
class LTimeoutRemaining : public Object {
 public:
  explicit LTimeoutRemaining(int64_t timeout);
  int64_t Elapsed() const;
  int64_t Remaining() const;

  int64_t m_nStartTime;
  int64_t m_nTimeout;
  uint8_t m_bCompleted = 0;
};

// Object.wait: first the notification phase with the monitor released, then taking it back
// with the recursion count it had.
class LAwaitingNotification : public LTimeoutRemaining {
 public:
  LAwaitingNotification(int64_t timeout, LObject *object, LMonitorOwner *savedOwner);
  ~LAwaitingNotification() override;
  // One poll of at most msec milliseconds; true once the monitor is held again.
  bool Wait(int64_t msec);

  LObjPtr m_pObject;
  LMonitorOwner *m_pSavedOwner;
  uint8_t m_bWaitingNotification = 1;
  uint8_t m_bWoken = 0;
  LMonitorWaiter m_nodeNotify{1};
  LMonitorWaiter m_nodeEnter{0};
};

}  // namespace Sorvath
