// Throwing through the try records of the stack, finally blocks, and raising exceptions from
// natives, from other threads and from code without a context.
#include <string_view>

#include "sorvath/classes/l_class.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/compiler/message_table.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_heap.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

// The code whose text the message is, or 0.
uint32_t CompileErrorCodeOf(const char32_t *message) {
  if (message == nullptr) return 0;
  const std::u32string_view text(message);
  for (uint64_t code = 1; code < kMessageCount; ++code) {
    if (text == MessageText(code)) return static_cast<uint32_t>(code);
  }
  return 0;
}

}  // namespace

LObjPtr LContext::NewException(const char32_t *className, const char32_t *message) {
  const HeapRefusalsLetThrough making;
  LClass *cls = m_pVM != nullptr ? m_pVM->GetExceptionClassAs(className) : nullptr;
  return LObjPtr::Adopt(new LExceptionObj(cls, message));
}

void LContext::ThrowException(const char32_t *message, const char32_t *className) {
  RaiseException(NewException(className, message));
}

void LContext::ThrowExceptionInCurrent(const char32_t *message, const char32_t *className) {
  if (t_pCurrent != nullptr) {
    t_pCurrent->ThrowException(message, className);
    return;
  }
  // Without a context, a text of the compiler's table is that compile error; others drop.
  const uint32_t code = CompileErrorCodeOf(message);
  if (code != 0) LCompiler::ReportError(code, className, nullptr);
}

void LContext::RaiseException(LObjPtr exception) {
  std::lock_guard<std::recursive_mutex> run(m_mtxRun);
  if (m_nState <= 0 || m_pCodeBuf == nullptr || m_ip == -1) {
    // Not running: the object is the context's final exception.
    m_pCaught = std::move(exception);
    return;
  }
  if (t_pCurrent != this) {
    std::lock_guard<std::mutex> state(m_mtxState);
    if (m_nRequest < 2) {
      m_nRequest = 2;
      m_pPosted = std::move(exception);
    }
    m_bBreak.store(true, std::memory_order_relaxed);
    return;
  }
  // A native that goes on after its raise (the next of its Strings refused as well): the first
  // raise has moved the run to its handler already, and a second, thrown from there, would pass
  // that handler. The first one stands.
  if (m_bRaised) return;
  std::function<bool(int64_t)> predicate;
  if (m_nState == 2) {
    std::lock_guard<std::mutex> state(m_mtxState);
    m_nState = 1;
    predicate = std::move(m_fnWaitPredicate);
    m_fnWaitPredicate = nullptr;
  }
  ThrowObject(std::move(exception));
}

void LContext::ThrowNew(const char32_t *className, const char32_t *message) {
  ThrowObject(NewException(className, message));
}

void LContext::ThrowNullPointer() { ThrowNew(kNullPointerException, kNullPointerMessage); }

void LContext::ThrowIndexOutOfBounds() {
  ThrowNew(kIndexOutOfBoundsException, kIndexOutOfBoundsMessage);
}

void LContext::ThrowAlignmentMismatch() {
  ThrowNew(kAlignmentMismatchException, kAlignmentMismatchMessage);
}

void LContext::ThrowFromStack() {
  LStackBuffer &stack = *m_spStack;
  LObjPtr thrown;
  if (stack.m_nTop > 0) {
    // The slot's reference moves into the throw; its pair, if any, no longer owns it.
    const uint64_t top = --stack.m_nTop;
    if (stack.m_iHoldChain >= static_cast<int64_t>(top)) UnwindTo(static_cast<int64_t>(top));
    thrown = LObjPtr::Adopt(reinterpret_cast<LObject *>(stack.m_pWords[top]));
  }
  ThrowObject(std::move(thrown));
}

void LContext::ThrowObject(LObjPtr exception) {
  // Null throws the context's standing exception, which each such throw throws afresh from
  // its own place; the clauses then test it as any other.
  const bool standing = !exception;
  m_pThrowing = standing ? m_pNullException : std::move(exception);
  m_bRaised = true;
  if (auto *e = dynamic_cast<LExceptionObj *>(m_pThrowing.Get())) {
    if (e->m_pThrownCode == nullptr || standing) {
      e->m_pThrownCode = m_pCodeBuf;
      e->m_iThrownPos = static_cast<uint64_t>(m_ip);
    }
  } else if (m_pThrowing.Get() != m_pPlainThrown) {
    m_pPlainThrown = m_pThrowing.Get();
    m_pPlainThrownCode = m_pCodeBuf;
    m_iPlainThrownPos = static_cast<uint64_t>(m_ip);
  }
  LStackBuffer &stack = *m_spStack;
  uint64_t *words = stack.m_pWords;
  // Records lie below the top; a link that does not go down ends the search.
  int64_t limit = static_cast<int64_t>(stack.m_nTop);
  while (stack.m_iTryRecord >= 0 && stack.m_iTryRecord + 5 <= limit) {
    const int64_t t = stack.m_iTryRecord;
    if (static_cast<int64_t>(words[t]) != -1) break;
    if (static_cast<int64_t>(words[t + 1]) != -1) {
      m_ip -= 1;  // the return record points at the throwing word
      LeaveTry();
      return;
    }
    limit = t;
    stack.m_iTryRecord = static_cast<int64_t>(words[t + 4]);
  }
  if (stack.m_iTryRecord >= limit) stack.m_iTryRecord = -1;
  m_pCaught = std::move(m_pThrowing);
  m_bBreak.store(true, std::memory_order_relaxed);
  if (stack.m_iTryRecord < 0) {
    m_nState = 0;  // uncaught: the caller of the run restores the stack
    return;
  }
  const int64_t t = stack.m_iTryRecord;
  UnwindTo(t);
  words = stack.m_pWords;
  stack.m_nTop = static_cast<uint64_t>(t + 5);
  m_pCodeBuf = reinterpret_cast<LCodeBuffer *>(words[t + 2]);
  m_ip = static_cast<int64_t>(words[t]);
  stack.m_iFrameBase = static_cast<int64_t>(words[t + 3]);
  words[t] = static_cast<uint64_t>(-1);
}

void LContext::LeaveTry() {
  LStackBuffer &stack = *m_spStack;
  const int64_t t = stack.m_iTryRecord;
  if (t < 0 || static_cast<uint64_t>(t) + 5 > stack.m_nTop) {
    // No record of this frame: nothing to leave.
    m_pThrowing = LObjPtr();
    return;
  }
  if (static_cast<int64_t>(stack.m_pWords[t + 1]) != -1) {
    UnwindTo(t);
    stack.m_nTop = static_cast<uint64_t>(t + 5);
    // The return record: pending exception, value register, and the place to return to.
    GrowStack(stack.m_nTop + 5);
    uint64_t *words = stack.m_pWords;
    const bool object = m_valResult.m_type.m_type > 10;
    LObject *value = object ? m_valResult.m_pObject.Get() : nullptr;
    if (value != nullptr) value->AddRef();
    words[stack.m_nTop++] = reinterpret_cast<uint64_t>(m_pThrowing.Detach());
    words[stack.m_nTop++] = object ? reinterpret_cast<uint64_t>(value) : m_valResult.m_value;
    words[stack.m_nTop++] = static_cast<uint64_t>(m_valResult.m_type.m_type);
    words[stack.m_nTop++] = static_cast<uint64_t>(m_ip);
    words[stack.m_nTop++] = reinterpret_cast<uint64_t>(m_pCodeBuf);
    m_pCodeBuf = reinterpret_cast<LCodeBuffer *>(words[t + 2]);
    m_ip = static_cast<int64_t>(words[t + 1]);
    words[t] = static_cast<uint64_t>(-1);
    words[t + 1] = static_cast<uint64_t>(-1);
    stack.m_iFrameBase = static_cast<int64_t>(words[t + 3]);
    m_bBreak.store(true, std::memory_order_relaxed);
    return;
  }
  LeaveTryRecord(t);
}

}  // namespace Sorvath
