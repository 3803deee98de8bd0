#include "sorvath/vm/l_context.h"

#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/vm/l_stack_buffer.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

thread_local LContext *LContext::t_pCurrent = nullptr;

LContext::LContext(LVirtualMachine *vm, uint64_t slots)
    : m_pVM(vm), m_spStack(std::make_shared<LStackBuffer>(slots)) {
  LClass *exception = vm != nullptr ? vm->m_pExceptionClass : nullptr;
  m_pNullException = LObjPtr::Adopt(new LExceptionObj(exception, U"null"));
}

LContext::~LContext() {
  if (t_pCurrent == this) t_pCurrent = nullptr;
}

void LContext::ThrowException(const char32_t *message, const char32_t *className) {
  LClass *cls = m_pVM != nullptr ? m_pVM->GetExceptionClassAs(className) : nullptr;
  RaiseException(LObjPtr::Adopt(new LExceptionObj(cls, message)));
}

void LContext::ThrowExceptionInCurrent(const char32_t *message, const char32_t *className) {
  // Without a context the compiler's error report would take it; until it exists, it is dropped.
  if (t_pCurrent != nullptr) t_pCurrent->ThrowException(message, className);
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
    m_bBreak = true;
    return;
  }
  // A raise inside a running slice unwinds through the try records of the run loop; until the
  // loop exists nothing runs, so the object stays the pending one.
  m_pThrowing = std::move(exception);
  m_bRaised = true;
  m_bBreak = true;
}

void LContext::SetResultInteger(int64_t value) {
  m_valResult = LValue();
  m_valResult.m_type = LType(LType::typeInt64);
  m_valResult.SetInt(value);
}

void LContext::SetResultBoolean(bool value) {
  m_valResult = LValue();
  m_valResult.m_type = LType(LType::typeBoolean);
  m_valResult.m_value = value ? 1 : 0;
}

void LContext::SetResultDouble(double value) {
  m_valResult = LValue();
  m_valResult.m_type = LType(LType::typeDouble);
  m_valResult.SetDouble(value);
}

void LContext::SetResultObject(LObject *object) {
  m_valResult = LValue(LType(LType::typeObject, 0, object != nullptr ? object->GetClass() : nullptr),
                       object);
}

}  // namespace Sorvath
