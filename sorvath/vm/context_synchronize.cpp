// Entering a synchronized block: the locker on the stack holds the monitor, or waits for it
// through the context's wait predicate.
#include "sorvath/objects/l_sync_locker_obj.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

void LContext::instruction_Synchronize(const Word &w) {
  LObject *object = reinterpret_cast<LObject *>(L(w.imm64));
  LStackBuffer &stack = *m_spStack;
  GrowStack(stack.m_nTop + 2);
  if (object == nullptr) {
    // A placeholder pair that is not linked.
    stack.m_pWords[stack.m_nTop++] = 0;
    stack.m_pWords[stack.m_nTop++] = 0;
    return;
  }
  auto *locker = new LSyncLockerObj(m_pVM->m_pObjectClass, object, this);
  locker->m_bAcquired = LObject::TryEnterMonitor(object, locker->m_owner, this) ? 1 : 0;
  stack.m_pWords[stack.m_nTop++] = reinterpret_cast<uint64_t>(static_cast<LObject *>(locker));
  stack.m_pWords[stack.m_nTop++] = static_cast<uint64_t>(stack.m_iHoldChain);
  stack.m_iHoldChain = static_cast<int64_t>(stack.m_nTop) - 2;
  if (locker->m_bAcquired) return;
  // The stack pair keeps the locker alive for as long as the predicate can be polled.
  BeginWaiting([locker, this](int64_t msec) {
    if (!locker->m_bAcquired) {
      locker->m_bAcquired =
          LObject::WaitEnterMonitor(locker->m_pObject.Get(), locker->m_owner, this, msec) ? 1 : 0;
    }
    return locker->m_bAcquired != 0;
  });
  m_bBreak.store(true, std::memory_order_relaxed);
}

}  // namespace Sorvath
