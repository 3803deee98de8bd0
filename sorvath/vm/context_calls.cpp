// Entering function objects from running code, and calls from native code into scripts on top
// of whatever the context was doing.
#include <new>
#include <stdexcept>

#include "sorvath/classes/l_class.h"
#include "sorvath/classes/l_prototype.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/objects/sorvath_limits.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "sorvath/vm/run_fault.h"

namespace Sorvath {

namespace {

// Makes a context the current one for a scope and puts the previous one back on every way out, so
// calls can nest across contexts.
class CurrentContextScope {
 public:
  explicit CurrentContextScope(LContext *context) : m_pSaved(LContext::t_pCurrent) {
    LContext::t_pCurrent = context;
  }
  ~CurrentContextScope() { LContext::t_pCurrent = m_pSaved; }
  CurrentContextScope(const CurrentContextScope &) = delete;
  CurrentContextScope &operator=(const CurrentContextScope &) = delete;

 private:
  LContext *m_pSaved;
};

// The word for a stack slot. Kinds above 10 give the object's address without adding a reference,
// so the value must outlive the slot.
uint64_t ValueWord(const LValue &value) {
  if (value.m_type.m_type > 10) return reinterpret_cast<uint64_t>(value.m_pObject.Get());
  return value.m_value;
}

}  // namespace

void LContext::CallFunctionObject(LFunctionObj *function) {
  // True means m_pCodeBuf and m_ip have changed. A running loop still holds pointers into the old
  // code, and the break flag ends its slice before it uses them.
  if (EnterFunctionObject(function)) m_bBreak.store(true, std::memory_order_relaxed);
}

// Returns true only when script code was entered and still has to run; a native has already run by
// the time false comes back.
bool LContext::EnterFunctionObject(LFunctionObj *function) {
  if (function == nullptr) {
    ThrowNullPointer();
    return false;
  }
  if (function->m_pfnNative) {
    function->m_pfnNative(*this);
    // A native may have left the context waiting or ended, and then the slice must not go on.
    if (m_nState != 1) m_bBreak.store(true, std::memory_order_relaxed);
    return false;
  }
  if (function->m_spCode == nullptr) {
    LString text = function->GetFullPrintName();
    text.Append(U": ");
    text.Append(kNoImplementationMessage);
    ThrowNew(kNullPointerException, text.c_str());
    return false;
  }
  LStackBuffer &stack = *m_spStack;
  // Room for the captures and the two words of the return record. With the top at 10 and 3
  // captures, the captures go to 10-12, m_ip to 13, the code buffer to 14, and instruction_Return
  // pops the last two in reverse.
  GrowStack(stack.m_nTop + function->m_vecCaptures.size() + 2);
  for (const LValue &capture : function->m_vecCaptures) {
    stack.m_pWords[stack.m_nTop++] = ValueWord(capture);
  }
  stack.m_pWords[stack.m_nTop++] = static_cast<uint64_t>(m_ip);
  stack.m_pWords[stack.m_nTop++] = reinterpret_cast<uint64_t>(m_pCodeBuf);
  m_pCodeBuf = function->m_spCode.get();
  m_ip = function->m_iEntry;
  return true;
}

// Returns true when the record is already complete, false when the caller must run the context and
// then call EndCall.
bool LContext::BeginCall(CallRecord &record, LFunctionObj *function, const LValue *args,
                         uint64_t argc) {
  std::lock_guard<std::recursive_mutex> run(m_mtxRun);
  CurrentContextScope current(this);
  LStackBuffer &stack = *m_spStack;
  record.m_bDone = 0;
  record.m_vecDefaults.clear();
  SavedState &saved = record.m_saved;
  saved.m_nState = m_nState;
  saved.sp = static_cast<int64_t>(stack.m_nTop);
  saved.ap = stack.m_iArgBase;
  saved.fp = stack.m_iFrameBase;
  saved.lp = stack.m_iFrameEnd;
  saved.tp = stack.m_iTryRecord;
  saved.op = stack.m_iHoldChain;
  saved.m_ip = m_ip;
  saved.m_valResult = m_valResult;
  saved.m_pThrowing = m_pThrowing;
  saved.m_pCaught = m_pCaught;
  saved.m_pCodeBuf = m_pCodeBuf;
  saved.m_fnWaitPredicate = m_fnWaitPredicate;
  saved.m_bRaised = m_bRaised;

  const char32_t *failure = nullptr;
  const char32_t *failureClass = kNullPointerException;
  if (function == nullptr) {
    failure = kNullPointerMessage;
  } else if (!function->m_pfnNative && function->m_spCode == nullptr) {
    failure = kNoImplementationMessage;
  } else if (m_nCallDepth >= MaxSorvathNativeNesting()) {
    failureClass = kCallDepthException;
    failure = kCallDepthMessage;
  }
  // A refused call has changed nothing in the context yet, so it completes the record itself;
  // EndCall would lower a depth that was never raised.
  if (failure != nullptr) {
    record.m_valResult = LValue();
    record.m_pException = NewException(failureClass, failure);
    record.m_bDone = 1;
    return true;
  }

  // A fresh execution on top of the interrupted one.
  ++m_nCallDepth;
  // With no try record and an empty hold chain, a throw in this call cannot reach the interrupted
  // code's handlers: ThrowObject finds no record and sets the state to 0.
  stack.m_iTryRecord = -1;
  stack.m_iHoldChain = -1;
  // EnterFunctionObject saves this pair as the return record. When the function returns, the null
  // code makes SwitchWords fail, which ends the run instead of entering the interrupted code.
  m_ip = -1;
  m_pCodeBuf = nullptr;
  m_pThrowing = LObjPtr();
  m_pCaught = LObjPtr();
  {
    std::lock_guard<std::mutex> state(m_mtxState);
    m_nState = 1;
    m_fnWaitPredicate = nullptr;
    m_nRequest = 0;
  }
  m_valResult = LValue();
  // Set before the pushes, so argument i lies at m_iArgBase + i, with this, if there is one, at 0.
  stack.m_iArgBase = static_cast<int64_t>(stack.m_nTop);

  const char32_t *faultClass = nullptr;
  const char32_t *faultMessage = nullptr;
  try {
    const LPrototype *prototype = function->m_spPrototype.get();
    const uint64_t head = prototype != nullptr && prototype->m_pThisClass != nullptr ? 1 : 0;
    uint64_t given = 0;
    if (head == 1 && argc > 0) {
      Push(ValueWord(args[0]));
      given = 1;
    }
    for (uint64_t i = given; i < argc; ++i) Push(ValueWord(args[i]));
    const uint64_t declared = prototype != nullptr ? prototype->m_argList.m_vecArgTypes.size() : 0;
    // Fills in the arguments the caller left out. A method with 2 declared arguments, given this
    // and one argument, has argc 2 and head 1: i = 2 takes default 1, the second argument's.
    for (uint64_t i = argc; i < declared + head; ++i) {
      // A method called without its this gets no default for it: the slot reads 0.
      if (i < head) {
        Push(0);
        continue;
      }
      const uint64_t at = i - head;
      LValue value;
      if (at < prototype->m_vecDefaults.size()) value = prototype->m_vecDefaults[at].Clone();
      Push(ValueWord(value));
      // The slot only borrows an object, so the record keeps the value alive until EndCall has
      // unwound the stack.
      record.m_vecDefaults.push_back(std::move(value));
    }
    if (function->m_pfnNative) {
      for (const LValue &capture : function->m_vecCaptures) Push(ValueWord(capture));
      function->m_pfnNative(*this);
      // Still running, the call ends at the next run, which finds no code.
      if (!m_bBreak.load(std::memory_order_relaxed) && m_nState <= 0) {
        EndCall(record);
        return true;
      }
      return false;
    }
    CallFunctionObject(function);
    return false;
  } catch (const LRunFault &fault) {
    faultClass = fault.className;
    faultMessage = fault.message;
  } catch (const std::bad_alloc &) {
    faultClass = kOutOfMemoryException;
    faultMessage = kOutOfMemoryMessage;
  } catch (const std::length_error &) {
    faultClass = kOutOfMemoryException;
    faultMessage = kOutOfMemoryMessage;
  }
  // There is no code to throw from here, so the exception goes straight to m_pCaught, where
  // EndCall picks it up; EndCall also removes arguments pushed so far.
  m_pCaught = NewException(faultClass, faultMessage);
  m_nState = 0;
  EndCall(record);
  return true;
}

void LContext::EndCall(CallRecord &record) {
  std::lock_guard<std::recursive_mutex> run(m_mtxRun);
  LStackBuffer &stack = *m_spStack;
  SavedState &saved = record.m_saved;
  // Result and exception are taken first, since the restore below overwrites both registers.
  record.m_valResult = m_valResult;
  record.m_pException = m_pCaught;
  record.m_bDone = 1;
  // Must run while m_iHoldChain is still this call's own chain; the interrupted code's chain comes
  // back only afterwards.
  UnwindTo(saved.sp);
  if (stack.m_nTop > static_cast<uint64_t>(saved.sp)) stack.m_nTop = static_cast<uint64_t>(saved.sp);
  stack.m_iArgBase = saved.ap;
  stack.m_iFrameBase = saved.fp;
  stack.m_iFrameEnd = saved.lp;
  stack.m_iTryRecord = saved.tp;
  stack.m_iHoldChain = saved.op;
  // Read before the saved state replaces it, for the abort test below.
  const int32_t ended = m_nState;
  m_ip = saved.m_ip;
  m_valResult = std::move(saved.m_valResult);
  m_pThrowing = std::move(saved.m_pThrowing);
  m_pCaught = std::move(saved.m_pCaught);
  m_pCodeBuf = saved.m_pCodeBuf;
  m_bRaised = saved.m_bRaised;
  {
    std::lock_guard<std::mutex> state(m_mtxState);
    m_nState = saved.m_nState;
    m_fnWaitPredicate = std::move(saved.m_fnWaitPredicate);
    // An abort of the call reaches the interrupted execution as well.
    if (ended == -1) m_nRequest = 3;
  }
  saved.m_fnWaitPredicate = nullptr;
  // Only now, with the stack unwound, does no slot of the call refer to these objects.
  record.m_vecDefaults.clear();
  if (m_nCallDepth > 0) --m_nCallDepth;
  // The interrupted code goes on with its own words.
  m_bBreak.store(true, std::memory_order_relaxed);
}

LContext::CallResult LContext::SyncCallFunction(LFunctionObj *function, const LValue *args,
                                                uint64_t argc) {
  CallRecord record;
  if (!BeginCall(record, function, args, argc)) {
    // The lock is taken anew for each slice, letting another thread in between. The last slice and
    // EndCall share one lock, so nobody sees the finished call before the old state is back.
    for (;;) {
      std::lock_guard<std::recursive_mutex> run(m_mtxRun);
      CurrentContextScope current(this);
      // Waits end here too: a waiting context meets the request on its next slice.
      if (m_fnStop && m_fnStop()) PostRequest(3);
      if (Run(10) > 0) continue;
      EndCall(record);
      break;
    }
  }
  CallResult result;
  result.m_valResult = std::move(record.m_valResult);
  result.m_pException = std::move(record.m_pException);
  // A thrown object that is not an LExceptionObj cannot carry its place; ThrowObject noted it in
  // the context, and it counts only if this is that same object.
  if (result.m_pException && result.m_pException.Get() == m_pPlainThrown) {
    result.m_pThrownCode = m_pPlainThrownCode;
    result.m_iThrownPos = m_iPlainThrownPos;
  }
  return result;
}

void InstallContextHooks() {
  g_pfnCallFinalizer.store(
      [](LFunctionObj *finalize, LObject *object) -> bool {
        LContext *context = LContext::t_pCurrent;
        // False tells the caller that no finalizer ran. True means it was called, even if it
        // threw, as the call's result is dropped.
        if (context == nullptr) return false;
        // Passed as argument 0, the finalizer's this; the value holds a reference to the object
        // throughout the call.
        const LValue self(LType(LType::typeObject, 0, object->GetClass()), object);
        context->SyncCallFunction(finalize, &self, 1);
        return true;
      },
      std::memory_order_release);
}

}  // namespace Sorvath
