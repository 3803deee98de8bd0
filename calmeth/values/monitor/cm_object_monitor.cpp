#include "calmeth/values/monitor/cm_object_monitor.h"

#include <SDL3/SDL_timer.h>

#include "calmeth/interpreter/cm_context.h"
#include "system/thread/system_locks.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMObject::Monitor, "Calmeth::CMObject::Monitor", SSystem::SSignalEvent)

namespace {

// The monitor lock is the process-wide reference critical section; never held in a wait.
class MonitorLock {
 public:
  MonitorLock() { SSystem::ReferenceLock->Lock(); }
  ~MonitorLock() {
    if (held_) SSystem::ReferenceLock->Unlock();
  }
  MonitorLock(const MonitorLock &) = delete;
  MonitorLock &operator=(const MonitorLock &) = delete;
  void Leave() {
    SSystem::ReferenceLock->Unlock();
    held_ = false;
  }
  void Enter() {
    SSystem::ReferenceLock->Lock();
    held_ = true;
  }

 private:
  bool held_ = true;
};

}  // namespace

void CMObject::LinkWaiter(CMObject *object, Monitor *event) {
  event->next_ = object->monitorWaiters_;
  object->monitorWaiters_ = event;
}

void CMObject::UnlinkWaiter(CMObject *object, Monitor *event) {
  Monitor **link = &object->monitorWaiters_;
  while (*link != nullptr && *link != event) link = &(*link)->next_;
  if (*link == event) *link = event->next_;
  event->next_ = nullptr;
}

void CMObject::WakeEntryWaiters(CMObject *object) {
  Monitor **link = &object->monitorWaiters_;
  while (*link != nullptr) {
    Monitor *event = *link;
    if (event->waitKind_ == Monitor::kWaitToEnter) {
      *link = event->next_;
      event->next_ = nullptr;
      event->SetSignal();
    } else {
      link = &event->next_;
    }
  }
}

int32_t CMObject::MonitorEnter(CMObject *object, CMMonitorOwner *record, const void *key) {
  MonitorLock lock;
  for (;;) {
    CMMonitorOwner *owner = object->monitorOwner_;
    if (owner == nullptr) {
      object->monitorOwner_ = record;
      record->owner = key;
      record->count = 1;
      return 0;
    }
    if (owner->owner == key) {
      ++owner->count;
      return 0;
    }
    Monitor event(Monitor::kWaitToEnter);
    LinkWaiter(object, &event);
    lock.Leave();
    // The key is the waiting thread's context: its wait sees a stop request.
    const int32_t result =
        key != nullptr ? static_cast<CMContext *>(const_cast<void *>(key))->WaitFor(&event, -1)
                       : event.Wait(-1);
    lock.Enter();
    if (result != 0) {
      UnlinkWaiter(object, &event);
      event.SetSignal();
      return result;
    }
    // Woken by the release: compete again.
    UnlinkWaiter(object, &event);
  }
}

bool CMObject::MonitorExit(CMObject *object, const void *key) {
  MonitorLock lock;
  CMMonitorOwner *owner = object->monitorOwner_;
  if (owner == nullptr || owner->owner != key) return false;
  if (owner->count-- > 1) return false;
  object->monitorOwner_ = nullptr;
  WakeEntryWaiters(object);
  return true;
}

int32_t CMObject::MonitorWait(CMObject *object, CMContext *ctx, int64_t timeoutMs) {
  MonitorLock lock;
  CMMonitorOwner *owner = object->monitorOwner_;
  if (owner == nullptr || owner->owner != ctx) {
    lock.Leave();
    ctx->ThrowException(L"オブジェクトモニタを所有していません", L"IllegalMonitorStateException");
    return 1;
  }
  if (timeoutMs < 0) {
    lock.Leave();
    ctx->ThrowException(L"タイムアウト時間が負数です", L"IllegalArgumentException");
    return 1;
  }
  object->monitorOwner_ = nullptr;
  WakeEntryWaiters(object);
  Monitor event(Monitor::kWaitForNotify);
  LinkWaiter(object, &event);
  lock.Leave();
  const int32_t result = ctx->WaitFor(&event, timeoutMs == 0 ? -1 : timeoutMs);
  lock.Enter();
  UnlinkWaiter(object, &event);
  event.SetSignal();
  // Take the monitor back whatever happened; a stopping context tests again at once.
  while (object->monitorOwner_ != nullptr) {
    Monitor entry(Monitor::kWaitToEnter);
    LinkWaiter(object, &entry);
    lock.Leave();
    if (ctx->GetCompletionCode() == 0) entry.Wait(10);
    lock.Enter();
    UnlinkWaiter(object, &entry);
  }
  object->monitorOwner_ = owner;
  return result;
}

void CMObject::MonitorNotify(CMObject *object) {
  MonitorLock lock;
  for (Monitor *event = object->monitorWaiters_; event != nullptr; event = event->next_) {
    if (event->waitKind_ == Monitor::kWaitForNotify) {
      UnlinkWaiter(object, event);
      event->SetSignal();
      return;
    }
  }
}

void CMObject::MonitorNotifyAll(CMObject *object) {
  MonitorLock lock;
  Monitor **link = &object->monitorWaiters_;
  while (*link != nullptr) {
    Monitor *event = *link;
    if (event->waitKind_ == Monitor::kWaitForNotify) {
      *link = event->next_;
      event->next_ = nullptr;
      event->SetSignal();
    } else {
      link = &event->next_;
    }
  }
}

int32_t CMObject::MonitorHoldCount(CMObject *object, const void *key) {
  MonitorLock lock;
  CMMonitorOwner *owner = object->monitorOwner_;
  return owner != nullptr && owner->owner == key ? owner->count : 0;
}

SSystem::SString CMObject::MonitorWaiterKinds(CMObject *object) {
  MonitorLock lock;
  SSystem::SString kinds(L"");
  for (Monitor *event = object->monitorWaiters_; event != nullptr; event = event->next_) {
    kinds += event->waitKind_ == Monitor::kWaitToEnter ? L"0" : L"1";
  }
  return kinds;
}

}  // namespace Calmeth
