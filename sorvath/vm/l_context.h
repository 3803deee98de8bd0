// An execution context: one line of execution with its own value stack, the value register
// natives give their results in, and the exceptions raised in it. The thread-local current
// context is the one whose code runs on the thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/objects/object.h"
#include "sorvath/types/l_value.h"

namespace Sorvath {

class LCodeBuffer;
class LStackBuffer;
class LVirtualMachine;

class LContext : public Object {
 public:
  LContext(LVirtualMachine *vm, uint64_t slots);
  ~LContext() override;
  LContext(const LContext &) = delete;
  LContext &operator=(const LContext &) = delete;

  // Raises an exception of the class of that name (the default exception class for none).
  void ThrowException(const char32_t *message, const char32_t *className);
  static void ThrowExceptionInCurrent(const char32_t *message, const char32_t *className);
  // Raises an existing object (the reference is taken over).
  void RaiseException(LObjPtr exception);

  // The value register as a long, a boolean, a double or an object (one reference, null for
  // the empty object value).
  void SetResultInteger(int64_t value);
  void SetResultBoolean(bool value);
  void SetResultDouble(double value);
  void SetResultObject(LObject *object);

  static thread_local LContext *t_pCurrent;

  LVirtualMachine *m_pVM;
  LCodeBuffer *m_pCodeBuf = nullptr;
  std::shared_ptr<LStackBuffer> m_spStack;
  int64_t m_ip = -1;
  uint64_t m_nOperatorData = 0;
  LValue m_valResult;
  LObjPtr m_pThrowing;
  LObjPtr m_pNullException;
  LObjPtr m_pCaught;
  int32_t m_nState = 0;
  std::function<bool(int64_t)> m_fnWaitPredicate;
  std::atomic<bool> m_bBreak{false};
  bool m_bRaised = false;
  uint64_t m_nJumpCount = 0;
  int32_t m_nRequest = 0;
  LObjPtr m_pPosted;
  std::recursive_mutex m_mtxRun;
  std::mutex m_mtxState;
};

}  // namespace Sorvath
