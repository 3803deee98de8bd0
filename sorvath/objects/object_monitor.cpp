// Monitors of objects: entering and leaving synchronized blocks, wait and notify, and the
// Object natives. Nothing is released and nothing raised while the monitor mutex is held.
#include <chrono>

#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_monitor.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/l_sync_locker_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_clock.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

std::mutex LObject::s_mtxMonitor;

namespace {

using MonitorLock = std::unique_lock<std::mutex>;

LMonitorOwner *OwnerOf(void *monitor) { return static_cast<LMonitorOwner *>(monitor); }

// Takes the context's enter node out of its list and destroys it; the monitor mutex is held.
void DropEntryWaiterLocked(LContext *context, void (*unlink)(LObject *, LMonitorWaiter *)) {
  LMonitorWaiter *node = context->m_pEntryWaiter.release();
  if (node == nullptr) return;
  if (node->m_pObject != nullptr) unlink(node->m_pObject, node);
  delete node;
}

}  // namespace

void LObject::LinkWaiter(LObject *object, LMonitorWaiter *node) {
  node->m_pNext = static_cast<LMonitorWaiter *>(object->MonitorWords().m_pWaiting);
  node->m_pObject = object;
  node->m_bSignalled = 0;
  object->MonitorWords().m_pWaiting = node;
}

void LObject::UnlinkWaiter(LObject *object, LMonitorWaiter *node) {
  for (auto **at = reinterpret_cast<LMonitorWaiter **>(&object->MonitorWords().m_pWaiting); *at != nullptr;
       at = &(*at)->m_pNext) {
    if (*at == node) {
      *at = node->m_pNext;
      node->m_pNext = nullptr;
      node->m_bSignalled = 1;
      node->m_cv.notify_all();
      return;
    }
  }
}

void LObject::SweepWaiters(LObject *object, int32_t kind) {
  auto **at = reinterpret_cast<LMonitorWaiter **>(&object->MonitorWords().m_pWaiting);
  while (*at != nullptr) {
    LMonitorWaiter *node = *at;
    if (node->m_kind != kind) {
      at = &node->m_pNext;
      continue;
    }
    *at = node->m_pNext;
    node->m_pNext = nullptr;
    node->m_bSignalled = 1;
    node->m_cv.notify_all();
  }
}

void DestroyEntryWaiter(LMonitorWaiter *node) {
  if (node == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(LObject::s_mtxMonitor);
    if (node->m_pObject != nullptr) LObject::UnlinkWaiter(node->m_pObject, node);
  }
  delete node;
}

bool LObject::TryEnterMonitor(LObject *object, LMonitorOwner &owner, LContext *context) {
  std::lock_guard<std::mutex> lock(s_mtxMonitor);
  if (object->MonitorWords().m_pOwner == nullptr) {
    object->MonitorWords().m_pOwner = &owner;
    owner.m_pContext = context;
    owner.m_nCount = 1;
    return true;
  }
  LMonitorOwner *current = OwnerOf(object->MonitorWords().m_pOwner);
  if (current->m_pContext == context) {
    ++current->m_nCount;
    return true;
  }
  DropEntryWaiterLocked(context, &UnlinkWaiter);
  auto *node = new LMonitorWaiter(0);
  LinkWaiter(object, node);
  context->m_pEntryWaiter =
      std::unique_ptr<LMonitorWaiter, void (*)(LMonitorWaiter *)>(node, &DestroyEntryWaiter);
  return false;
}

bool LObject::WaitEnterMonitor(LObject *object, LMonitorOwner &owner, LContext *context,
                               int64_t msec) {
  MonitorLock lock(s_mtxMonitor);
  LMonitorWaiter *node = context->m_pEntryWaiter.get();
  while (object->MonitorWords().m_pOwner != nullptr) {
    if (msec == 0 || node == nullptr) return false;
    // A release sweep took the node out: back into the queue before waiting again.
    if (node->m_bSignalled) LinkWaiter(object, node);
    if (msec < 0) {
      node->m_cv.wait(lock, [&] { return node->m_bSignalled != 0; });
      continue;
    }
    node->m_cv.wait_for(lock, std::chrono::milliseconds(msec),
                        [&] { return node->m_bSignalled != 0; });
    if (object->MonitorWords().m_pOwner != nullptr) return false;
  }
  object->MonitorWords().m_pOwner = &owner;
  owner.m_pContext = context;
  owner.m_nCount = 1;
  DropEntryWaiterLocked(context, &UnlinkWaiter);
  return true;
}

void LObject::LeaveMonitor(LObject *object, LContext *context, bool acquired) {
  std::lock_guard<std::mutex> lock(s_mtxMonitor);
  if (acquired) {
    LMonitorOwner *owner = OwnerOf(object->MonitorWords().m_pOwner);
    if (owner != nullptr && owner->m_pContext == context) {
      if (owner->m_nCount-- <= 1) {
        object->MonitorWords().m_pOwner = nullptr;
        SweepWaiters(object, 0);
      }
    }
    LMonitorWaiter *node = context->m_pEntryWaiter.get();
    if (node != nullptr && node->m_pObject == object) DropEntryWaiterLocked(context, &UnlinkWaiter);
    return;
  }
  // Left while still queued (an abort, an exception raised into the wait): out of the queue.
  LMonitorWaiter *node = context->m_pEntryWaiter.get();
  if (node != nullptr && node->m_pObject == object) {
    UnlinkWaiter(object, node);
    node->m_pObject = nullptr;
  }
}

std::shared_ptr<LAwaitingNotification> LObject::BeginWaitNotification(LObject *object,
                                                                      LContext *context,
                                                                      int64_t timeout) {
  MonitorLock lock(s_mtxMonitor);
  LMonitorOwner *owner = OwnerOf(object->MonitorWords().m_pOwner);
  if (owner == nullptr || owner->m_pContext != context) {
    lock.unlock();
    ThrowExceptionInCurrent(kIllegalMonitorStateMessage, kIllegalMonitorStateException);
    return {};
  }
  auto wait = std::make_shared<LAwaitingNotification>(timeout, object, owner);
  object->MonitorWords().m_pOwner = nullptr;
  SweepWaiters(object, 0);
  LinkWaiter(object, &wait->m_nodeNotify);
  return wait;
}

LTimeoutRemaining::LTimeoutRemaining(int64_t timeout)
    : m_nStartTime(SorvathNowMicros()), m_nTimeout(timeout) {}

int64_t LTimeoutRemaining::Elapsed() const { return (SorvathNowMicros() - m_nStartTime) / 1000; }

int64_t LTimeoutRemaining::Remaining() const {
  if (m_nTimeout < 0) return 0;
  const int64_t elapsed = Elapsed();
  return m_nTimeout - (elapsed < m_nTimeout ? (elapsed < 0 ? 0 : elapsed) : m_nTimeout);
}

LAwaitingNotification::LAwaitingNotification(int64_t timeout, LObject *object,
                                             LMonitorOwner *savedOwner)
    : LTimeoutRemaining(timeout), m_pObject(object), m_pSavedOwner(savedOwner) {}

LAwaitingNotification::~LAwaitingNotification() {
  std::lock_guard<std::mutex> lock(LObject::s_mtxMonitor);
  LMonitorWaiter &node = m_bWaitingNotification ? m_nodeNotify : m_nodeEnter;
  if (node.m_pObject != nullptr) LObject::UnlinkWaiter(node.m_pObject, &node);
  node.m_pObject = nullptr;
}

bool LAwaitingNotification::Wait(int64_t msec) {
  MonitorLock lock(LObject::s_mtxMonitor);
  if (m_bCompleted) return true;
  LObject *object = m_pObject.Get();
  if (m_bWaitingNotification) {
    bool woken = m_nodeNotify.m_bSignalled != 0;
    m_nodeNotify.m_bSignalled = 0;
    if (!woken) {
      int64_t a = msec;
      if (m_nTimeout >= 0) {
        const int64_t remaining = Remaining();
        if (a < 0 || a > remaining) a = remaining;
      }
      // A wait without time-out ends only by a notification: a poll without time does not end it.
      if (a == 0 && m_nTimeout < 0) return false;
      if (a < 0) {
        m_nodeNotify.m_cv.wait(lock, [&] { return m_nodeNotify.m_bSignalled != 0; });
        woken = true;
      } else if (a > 0) {
        woken = m_nodeNotify.m_cv.wait_for(lock, std::chrono::milliseconds(a),
                                           [&] { return m_nodeNotify.m_bSignalled != 0; });
        if (!woken) return false;
      }
      m_nodeNotify.m_bSignalled = 0;
    }
    m_bWaitingNotification = 0;
    m_bWoken = woken ? 1 : 0;
    LObject::UnlinkWaiter(object, &m_nodeNotify);
    m_nodeNotify.m_pObject = nullptr;
    LObject::LinkWaiter(object, &m_nodeEnter);
  }
  if (object->MonitorWords().m_pOwner != nullptr) {
    if (msec <= 0) return false;
    if (m_nodeEnter.m_bSignalled) LObject::LinkWaiter(object, &m_nodeEnter);
    m_nodeEnter.m_cv.wait_for(lock, std::chrono::milliseconds(msec),
                              [&] { return m_nodeEnter.m_bSignalled != 0; });
    if (object->MonitorWords().m_pOwner != nullptr) return false;
  }
  object->MonitorWords().m_pOwner = m_pSavedOwner;
  m_bCompleted = 1;
  m_nTimeout = 0;
  return true;
}

LSyncLockerObj::LSyncLockerObj(LClass *cls, LObject *object, LContext *context)
    : LObject(cls), m_pObject(object), m_pContext(context) {}

LSyncLockerObj::~LSyncLockerObj() {
  if (m_pObject) LObject::LeaveMonitor(m_pObject.Get(), m_pContext, m_bAcquired != 0);
}

namespace {

// `this` of an Object native, or null after raising NullPointerException.
LObjPtr Self(LContext &context) {
  LArgumentReader args(context);
  LObjPtr self = args.NextObject();
  if (!self) context.ThrowException(kNullPointerMessage, kNullPointerException);
  return self;
}

void WaitFor(LContext &context, int64_t timeout) {
  LObjPtr self = Self(context);
  if (!self) return;
  std::shared_ptr<LAwaitingNotification> wait =
      LObject::BeginWaitNotification(self.Get(), &context, timeout);
  if (!wait) return;
  context.BeginWaiting([wait](int64_t msec) { return wait->Wait(msec); });
}

}  // namespace

void LObject::method_getClass(LContext &context) {
  LObjPtr self = Self(context);
  if (self) context.SetResultObject(self->GetClass());
}

void LObject::method_toString(LContext &context) {
  LObjPtr self = Self(context);
  if (!self) return;
  LString text;
  self->ToString(text);
  LObjPtr made = LObjPtr::Adopt(new LStringObj(context.m_pVM->m_pStringClass, std::move(text)));
  context.SetResultObject(made.Get());
}

void LObject::method_notify(LContext &context) {
  LObjPtr self = Self(context);
  if (!self) return;
  std::lock_guard<std::mutex> lock(s_mtxMonitor);
  for (auto *node = static_cast<LMonitorWaiter *>(self->MonitorWords().m_pWaiting); node != nullptr;
       node = node->m_pNext) {
    if (node->m_kind == 1) {
      UnlinkWaiter(self.Get(), node);
      break;
    }
  }
}

void LObject::method_notifyAll(LContext &context) {
  LObjPtr self = Self(context);
  if (!self) return;
  std::lock_guard<std::mutex> lock(s_mtxMonitor);
  SweepWaiters(self.Get(), 1);
}

void LObject::method_wait0(LContext &context) { WaitFor(context, -1); }

void LObject::method_wait1(LContext &context) {
  LArgumentReader args(context, 1);
  WaitFor(context, args.NextInteger());
}

}  // namespace Sorvath
