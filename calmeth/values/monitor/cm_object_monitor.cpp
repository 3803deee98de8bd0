/*
 * Gives objects re-entrant monitors with enter, exit, timed wait and notify. The state lives
 * outside the object in a map keyed by its address, and an entry is dropped once it has neither
 * owner nor waiters. Each entry point works under one process-wide lock, which the record and
 * waiter helpers expect to be held. A thread that must block links an event from its own stack
 * into the record, leaves the lock, waits, and unlinks the event after taking the lock again.
 * Freeing a monitor signals the threads waiting to enter, which then compete for it.
 */
#include "calmeth/values/monitor/cm_object_monitor.h"

#include <SDL3/SDL_timer.h>

#include <unordered_map>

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
    // MonitorWait returns after Leave on its error paths; a second unlock here would give up a
    // lock this thread no longer holds.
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

// What a held or waited-on monitor has: its owner's record and the waiters, newest first.
struct CMObject::MonitorRecord {
  // Points at the record passed to MonitorEnter, which has to stay valid for the whole hold,
  // including the time spent in MonitorWait.
  CMMonitorOwner *owner = nullptr;
  Monitor *waiters = nullptr;
};

namespace {

// The records of the monitors in use, under the monitor lock; a value's record lives from
// the first hold or wait until its monitor is free again.
std::unordered_map<const CMObject *, CMObject::MonitorRecord> &Records() {
  // The map is never destroyed, so objects that go away during program exit can still reach it.
  static auto *records = new std::unordered_map<const CMObject *, CMObject::MonitorRecord>();
  return *records;
}

}  // namespace

CMObject::MonitorRecord &CMObject::RecordOf(CMObject *object) {
  // Makes the record if there is none. The reference survives later insertions but not an erase,
  // so it must be fetched again once the lock has been left.
  MonitorRecord &record = Records()[object];
  object->monitored_.store(1, std::memory_order_relaxed);
  return record;
}

CMObject::MonitorRecord *CMObject::FindRecord(CMObject *object) {
  if (object->monitored_.load(std::memory_order_relaxed) == 0) return nullptr;
  auto found = Records().find(object);
  return found != Records().end() ? &found->second : nullptr;
}

void CMObject::TidyRecord(CMObject *object) {
  auto found = Records().find(object);
  if (found == Records().end()) return;
  if (found->second.owner != nullptr || found->second.waiters != nullptr) return;
  Records().erase(found);
  object->monitored_.store(0, std::memory_order_relaxed);
}

void CMObject::ForgetMonitor() {
  MonitorLock lock;
  // The key is an address: a stale record would be found by a later object placed there.
  Records().erase(this);
  monitored_.store(0, std::memory_order_relaxed);
}

void CMObject::LinkWaiter(CMObject *object, Monitor *event) {
  MonitorRecord &record = RecordOf(object);
  event->next_ = record.waiters;
  record.waiters = event;
}

void CMObject::UnlinkWaiter(CMObject *object, Monitor *event) {
  // The event may already have been taken off the list by whoever signalled it; the walk then ends
  // at null and changes nothing.
  Monitor **link = &RecordOf(object).waiters;
  while (*link != nullptr && *link != event) link = &(*link)->next_;
  if (*link == event) *link = event->next_;
  event->next_ = nullptr;
}

void CMObject::WakeEntryWaiters(CMObject *object) {
  Monitor **link = &RecordOf(object).waiters;
  while (*link != nullptr) {
    Monitor *event = *link;
    if (event->waitKind_ == Monitor::kWaitToEnter) {
      *link = event->next_;
      event->next_ = nullptr;
      // The waiter cannot return until it gets the lock back, so its event still exists even after
      // the signal.
      event->SetSignal();
    } else {
      link = &event->next_;
    }
  }
}

int32_t CMObject::MonitorEnter(CMObject *object, CMMonitorOwner *record, const void *key) {
  MonitorLock lock;
  for (;;) {
    MonitorRecord &state = RecordOf(object);
    CMMonitorOwner *owner = state.owner;
    if (owner == nullptr) {
      state.owner = record;
      record->owner = key;
      record->count = 1;
      return 0;
    }
    if (owner->owner == key) {
      // A nested hold counts on the first record, and the one passed in now is not used. Three
      // enters need three exits.
      ++owner->count;
      return 0;
    }
    Monitor event(Monitor::kWaitToEnter);
    // Linked before the lock is left, so an exit in between already finds this waiter.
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
      TidyRecord(object);
      return result;
    }
    // Woken by the release: compete again.
    UnlinkWaiter(object, &event);
  }
}

bool CMObject::MonitorExit(CMObject *object, const void *key) {
  MonitorLock lock;
  MonitorRecord *state = FindRecord(object);
  CMMonitorOwner *owner = state != nullptr ? state->owner : nullptr;
  if (owner == nullptr || owner->owner != key) return false;
  // True is returned just for the exit that frees the monitor: with a count of 2 the first call
  // leaves 1 and returns false, and the second goes on.
  if (owner->count-- > 1) return false;
  state->owner = nullptr;
  WakeEntryWaiters(object);
  TidyRecord(object);
  return true;
}

int32_t CMObject::MonitorWait(CMObject *object, CMContext *ctx, int64_t timeoutMs) {
  MonitorLock lock;
  MonitorRecord *state = FindRecord(object);
  CMMonitorOwner *owner = state != nullptr ? state->owner : nullptr;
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
  // Only the link from the state is cut; owner->count keeps its value, so a hold nested three deep
  // comes back three deep. Releasing and linking happen under one hold of the lock, so a notify
  // cannot slip in between.
  state->owner = nullptr;
  WakeEntryWaiters(object);
  Monitor event(Monitor::kWaitForNotify);
  LinkWaiter(object, &event);
  lock.Leave();
  // A timeout of 0 waits without limit. The result is returned only after the monitor has been
  // taken back, whether the wait succeeded or not.
  const int32_t result = ctx->WaitFor(&event, timeoutMs == 0 ? -1 : timeoutMs);
  lock.Enter();
  UnlinkWaiter(object, &event);
  event.SetSignal();
  // Take the monitor back whatever happened; a stopping context tests again at once.
  // The record is found again after each wait: others may have dropped and made it.
  while (RecordOf(object).owner != nullptr) {
    Monitor entry(Monitor::kWaitToEnter);
    LinkWaiter(object, &entry);
    lock.Leave();
    if (ctx->GetCompletionCode() == 0) entry.Wait(10);
    lock.Enter();
    UnlinkWaiter(object, &entry);
  }
  RecordOf(object).owner = owner;
  return result;
}

void CMObject::MonitorNotify(CMObject *object) {
  MonitorLock lock;
  MonitorRecord *state = FindRecord(object);
  if (state == nullptr) return;
  for (Monitor *event = state->waiters; event != nullptr; event = event->next_) {
    if (event->waitKind_ == Monitor::kWaitForNotify) {
      // The list is newest first, so the latest waiter is woken. It still has to take the monitor
      // back before its MonitorWait returns.
      UnlinkWaiter(object, event);
      event->SetSignal();
      break;
    }
  }
  TidyRecord(object);
}

void CMObject::MonitorNotifyAll(CMObject *object) {
  MonitorLock lock;
  MonitorRecord *state = FindRecord(object);
  if (state == nullptr) return;
  Monitor **link = &state->waiters;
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
  TidyRecord(object);
}

int32_t CMObject::MonitorHoldCount(CMObject *object, const void *key) {
  MonitorLock lock;
  const MonitorRecord *state = FindRecord(object);
  CMMonitorOwner *owner = state != nullptr ? state->owner : nullptr;
  return owner != nullptr && owner->owner == key ? owner->count : 0;
}

SSystem::SString CMObject::MonitorWaiterKinds(CMObject *object) {
  MonitorLock lock;
  SSystem::SString kinds(L"");
  const MonitorRecord *state = FindRecord(object);
  for (Monitor *event = state != nullptr ? state->waiters : nullptr; event != nullptr; event = event->next_) {
    // Digits follow the list, newest first: a thread waiting to enter that came after one waiting
    // for a notify gives "01".
    kinds += event->waitKind_ == Monitor::kWaitToEnter ? L"0" : L"1";
  }
  return kinds;
}

}  // namespace Calmeth
