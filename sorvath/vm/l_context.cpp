#include "sorvath/vm/l_context.h"

#include "sorvath/vm/global_base_cache.h"

#include <bit>

#include "sorvath/objects/cycle_collector.h"
#include "sorvath/objects/sorvath_heap.h"

#include <new>

#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_clock.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/vm/l_opcode.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "sorvath/vm/run_fault.h"

namespace Sorvath {

thread_local LContext *LContext::t_pCurrent = nullptr;

namespace {

uint64_t NextRunId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

LContext::LContext(LVirtualMachine *vm, uint64_t slots)
    : m_pVM(vm), m_spStack(std::make_shared<LStackBuffer>(slots)), m_nRunId(NextRunId()) {
  LClass *exception = vm != nullptr ? vm->GetExceptionClassAs(nullptr) : nullptr;
  m_pNullException = LObjPtr::Adopt(new LExceptionObj(exception, U"null"));
}

LContext::~LContext() {
  GiveBackHolds();
  if (t_pCurrent == this) t_pCurrent = nullptr;
  // Objects the stack still owns go before the stack itself.
  if (m_spStack) UnwindTo(0);
  ReleasePinsFrom(-1);
  UnparkPin();
  m_spLastUnpinned.reset();
  m_upGlobalBases.reset();
}

void LContext::GiveBackHolds() {
  while (!m_vecAtEnd.empty()) {
    std::function<void()> action = std::move(m_vecAtEnd.back());
    m_vecAtEnd.pop_back();
    if (action) action();
  }
}

uint64_t *LContext::Slots() const { return m_spStack->m_pWords; }

void LContext::GrowStack(uint64_t words) {
  LStackBuffer &stack = *m_spStack;
  if (stack.m_nCapacity >= words) return;
  // Raw addresses into the stack are held by a frame: its words must stay where they are.
  if (stack.IsPinned()) RaiseRunFault(kPinnedBufferException, kPinnedBufferMessage);
  if (!stack.EnsureCapacity(words)) RaiseRunFault(kStackOverflowException, kStackOverflowMessage);
}

void LContext::Push(uint64_t word) {
  LStackBuffer &stack = *m_spStack;
  if (stack.m_nTop >= stack.m_nCapacity) GrowStack(stack.m_nTop + 1);
  stack.m_pWords[stack.m_nTop++] = word;
}

void LContext::Pop(int64_t n) {
  if (n <= 0) return;
  LStackBuffer &stack = *m_spStack;
  const uint64_t count = static_cast<uint64_t>(n);
  const uint64_t top = stack.m_nTop < count ? 0 : stack.m_nTop - count;
  const auto k = static_cast<int64_t>(top);
  if (stack.m_iHoldChain < k && (m_vecPins.empty() || m_vecPins.back().frame <= k)) {
    // Nothing linked or pinned above the new top: UnwindTo's work is the frame end's.
    if (stack.m_iFrameEnd > k) stack.m_iFrameEnd = k;
  } else {
    UnwindTo(k);
  }
  stack.m_nTop = top;
}

void LContext::UnwindTo(int64_t k) {
  LStackBuffer &stack = *m_spStack;
  while (stack.m_iHoldChain >= k && stack.m_iHoldChain >= 0) {
    const int64_t pair = stack.m_iHoldChain;
    if (static_cast<uint64_t>(pair) + 1 >= stack.m_nCapacity) {
      // A chain link outside the stack: no word of ours makes one; drop the chain.
      stack.m_iHoldChain = -1;
      break;
    }
    uint64_t *words = stack.m_pWords;
    auto *object = reinterpret_cast<LObject *>(words[pair]);
    words[pair] = 0;
    const int64_t next = static_cast<int64_t>(words[pair + 1]);
    // Links only go down; a link that does not would loop.
    stack.m_iHoldChain = next < pair ? next : -1;
    // A finaliser run by the release may use the stack: the slot and the chain are settled.
    if (object != nullptr && !object->ReleaseShared()) LObject::ReleaseRef(&object);
  }
  if (stack.m_iFrameEnd > k) stack.m_iFrameEnd = k;
  if (!m_vecPins.empty()) ReleasePinsFrom(k + 1);
}

bool LContext::UnwindSharedTo(int64_t k) {
  LStackBuffer &stack = *m_spStack;
  if (stack.m_iHoldChain < k || stack.m_iHoldChain < 0) return true;
  // On the home thread while nothing is shared, the pairs' counts are taken back in one plain
  // step rather than one step a pair (a return lets go of its receiver and arguments together).
  if (LObjectSharing::BeginPlain()) {
    bool released = true;
    while (stack.m_iHoldChain >= k && stack.m_iHoldChain >= 0) {
      const int64_t pair = stack.m_iHoldChain;
      if (static_cast<uint64_t>(pair) + 1 >= stack.m_nCapacity) {
        released = false;
        break;
      }
      uint64_t *words = stack.m_pWords;
      auto *object = reinterpret_cast<LObject *>(words[pair]);
      if (object != nullptr && !object->ReleaseSharedInPlainStep()) {
        released = false;
        break;
      }
      words[pair] = 0;
      const int64_t next = static_cast<int64_t>(words[pair + 1]);
      stack.m_iHoldChain = next < pair ? next : -1;
    }
    LObjectSharing::EndPlain();
    return released;
  }
  while (stack.m_iHoldChain >= k && stack.m_iHoldChain >= 0) {
    const int64_t pair = stack.m_iHoldChain;
    if (static_cast<uint64_t>(pair) + 1 >= stack.m_nCapacity) return false;
    uint64_t *words = stack.m_pWords;
    auto *object = reinterpret_cast<LObject *>(words[pair]);
    if (object != nullptr && !object->ReleaseShared()) return false;
    words[pair] = 0;
    const int64_t next = static_cast<int64_t>(words[pair + 1]);
    stack.m_iHoldChain = next < pair ? next : -1;
  }
  return true;
}

void LContext::UnlinkPair(int64_t pair) {
  LStackBuffer &stack = *m_spStack;
  uint64_t *words = stack.m_pWords;
  int64_t newer = -1;
  for (int64_t at = stack.m_iHoldChain; at >= pair && at >= 0;) {
    if (static_cast<uint64_t>(at) + 1 >= stack.m_nCapacity) return;
    const int64_t next = static_cast<int64_t>(words[at + 1]);
    if (at == pair) {
      const int64_t rest = next < at ? next : -1;
      if (newer < 0) {
        stack.m_iHoldChain = rest;
      } else {
        words[newer + 1] = static_cast<uint64_t>(rest);
      }
      auto *object = reinterpret_cast<LObject *>(words[pair]);
      if (object != nullptr && !object->ReleaseShared()) LObject::ReleaseRef(&object);
      return;
    }
    // Links only go down; a link that does not would loop.
    if (next >= at) return;
    newer = at;
    at = next;
  }
}

void LContext::ReleasePinsFrom(int64_t frame) {
  while (!m_vecPins.empty() && m_vecPins.back().frame >= frame) {
    m_vecPins.back().buffer->Unpin();
    m_spLastUnpinned = std::move(m_vecPins.back().buffer);
    m_vecPins.pop_back();
  }
}

void LContext::ParkPinsFrom(int64_t frame) {
  const size_t n = m_vecPins.size();
  if (n == 0 || m_vecPins[n - 1].frame < frame || (n >= 2 && m_vecPins[n - 2].frame >= frame)) {
    ReleasePinsFrom(frame);
    return;
  }
  UnparkPin();
  // Moved field by field: the parked slot is empty now, so nothing is let go of.
  Pin &last = m_vecPins.back();
  m_parkedPin.frame = last.frame;
  m_parkedPin.first = last.first;
  m_parkedPin.end = last.end;
  m_parkedPin.buffer.swap(last.buffer);
  m_vecPins.pop_back();
}

void LContext::LetGoOfParkedPin() {
  m_parkedPin.buffer->Unpin();
  m_spLastUnpinned = std::move(m_parkedPin.buffer);
  m_parkedPin.buffer.reset();
}

int32_t LContext::Run(int64_t msec) {
  std::unique_lock<std::recursive_mutex> run(m_mtxRun);
  // Raises from natives find the context that runs them.
  struct Current {
    LContext *saved;
    explicit Current(LContext *context) : saved(t_pCurrent) { t_pCurrent = context; }
    ~Current() { t_pCurrent = saved; }
  } current(this);
  const int64_t t0 = SorvathNowMicros();
  if (m_nRequest != 0 && HandleRequest()) return m_nState;
  if (m_nState == 2) {
    if (m_fnWaitPredicate && !m_fnWaitPredicate(msec)) return m_nState;
    std::lock_guard<std::mutex> state(m_mtxState);
    // A request may have ended the wait while the predicate ran.
    if (m_nState == 2) {
      m_nState = 1;
      m_fnWaitPredicate = nullptr;
    }
  }
  while (m_nState == 1) {
    if (m_pCodeBuf == nullptr || m_ip == -1) {
      m_nState = 0;  // the outermost function has returned
      break;
    }
    RunInstructions();
    // Between slices of the outermost run (a host's call, no native below it on this context),
    // with no other thread at the containers, the cycles the heap's growth may hold are freed.
    if (m_pVM != nullptr && m_nCallDepth <= 1 && m_pVM->m_pHeap->CollectionDue() && m_pVM->RunsAlone()) {
      CollectCycles(*m_pVM->m_pHeap);
    }
    if (m_nRequest != 0 && HandleRequest()) break;
    if (msec >= 0 && (SorvathNowMicros() - t0) / 1000 > msec) break;
    // Run from a native of another context: that one's stop cannot reach here until we return.
    if (OuterStopPosted(*this)) break;
  }
  return m_nState;
}

bool LContext::HandleRequest() {
  std::unique_lock<std::mutex> state(m_mtxState);
  switch (m_nRequest) {
    case 3: {
      // A stop posted from another thread may end the slice just after a word that made an
      // object and before the word that links it where the unwind finds it: link it first.
      if (m_pCodeBuf != nullptr) {
        LStackBuffer &stack = *m_spStack;
        const auto &code = m_pCodeBuf->m_code;
        while (m_ip >= 0 && static_cast<uint64_t>(m_ip) < code.size() &&
               code[static_cast<size_t>(m_ip)].opcode == opLinkTopObject && stack.m_nTop > 0 &&
               stack.m_nTop < stack.m_nCapacity) {
          stack.m_pWords[stack.m_nTop++] = static_cast<uint64_t>(stack.m_iHoldChain);
          stack.m_iHoldChain = static_cast<int64_t>(stack.m_nTop) - 2;
          ++m_ip;
        }
      }
      m_nRequest = 0;
      m_nState = -1;
      std::function<bool(int64_t)> predicate = std::move(m_fnWaitPredicate);
      m_fnWaitPredicate = nullptr;
      LValue result = std::move(m_valResult);
      m_valResult = LValue();
      state.unlock();  // what the predicate and the value held may finalise
      return true;
    }
    case 2: {
      LObjPtr posted = std::move(m_pPosted);
      m_nRequest = 0;
      state.unlock();
      RaiseException(std::move(posted));
      return false;
    }
    case 1:
      m_nRequest = 0;
      return true;
    default:
      return false;
  }
}

void LContext::BeginWaiting(std::function<bool(int64_t)> predicate) {
  std::lock_guard<std::mutex> state(m_mtxState);
  m_nState = 2;
  m_fnWaitPredicate = std::move(predicate);
}

void LContext::PostRequest(int32_t request) {
  LObjPtr dropped;  // released after the lock: a release may run script code
  std::lock_guard<std::mutex> state(m_mtxState);
  if (request == 3) {
    m_nRequest = 3;
    dropped = std::move(m_pPosted);
  } else if (m_nRequest == 0) {
    m_nRequest = request;
  }
  m_bBreak.store(true, std::memory_order_seq_cst);
}

SorvathHeap *CurrentSorvathHeap() {
  const LContext *context = LContext::t_pCurrent;
  return context != nullptr && context->m_pVM != nullptr ? context->m_pVM->m_pHeap : nullptr;
}

void EndSliceForCollection() {
  if (LContext *context = LContext::t_pCurrent) context->m_bBreak.store(true, std::memory_order_relaxed);
}

namespace {

// A primitive result replaces the whole value; over one that holds nothing counted (the usual
// case, every native call sets one) the fields are written in place.
void AssignPlainResult(LValue &result, int32_t type, uint64_t word) {
  if (result.m_pObject || result.m_type.m_pAlias) result = LValue();
  result.m_type.m_type = type;
  result.m_type.m_accMod = 0;
  result.m_type.m_pClass = nullptr;
  result.m_type.m_pComment = nullptr;
  result.m_value = word;
}

}  // namespace

void LContext::SetResultInteger(int64_t value) {
  AssignPlainResult(m_valResult, LType::typeInt64, static_cast<uint64_t>(value));
}

void LContext::SetResultBoolean(bool value) { AssignPlainResult(m_valResult, LType::typeBoolean, value ? 1 : 0); }

void LContext::SetResultDouble(double value) {
  AssignPlainResult(m_valResult, LType::typeDouble, std::bit_cast<uint64_t>(value));
}

void LContext::SetResultObject(LObject *object) {
  m_valResult = LValue(LType(LType::typeObject, 0, object != nullptr ? object->GetClass() : nullptr),
                       object);
}

}  // namespace Sorvath
