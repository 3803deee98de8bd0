// A short Sorvath text (a condition, a value, a script block) compiled once into a function and
// run whenever its owner asks, the result converted to the plain value the owner wants. Used
// on one thread at a time; it takes no lock.
#pragma once

#include <cstdint>

#include "sorvath/objects/l_obj_ptr.h"
#include "sorvath/vm/l_context.h"
#include "system/object/s_object.h"
#include "system/string/s_string.h"

namespace Sorvath {

class LClass;
class LTaskObj;
class LVirtualMachine;

using LCallResult = LContext::CallResult;

class LInstantEvaluator : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(LInstantEvaluator)

 public:
  // Result-type codes of the compile operations; other codes ask for no conversion (an
  // expression keeps its own type, statements return nothing).
  enum ResultCode : int32_t { resultBoolean = 1, resultLong = 2, resultDouble = 3, resultObject = 5 };

  LInstantEvaluator() = default;
  explicit LInstantEvaluator(LVirtualMachine *machine) : vm(machine) {}
  ~LInstantEvaluator() override;

  // True when a function was produced; the compiler's report lands in `message` either way,
  // and a failure keeps the function of an earlier success.
  bool CompileExpression(const char32_t *text, LClass *scope, int32_t code, LClass *resultClass);
  bool CompileStatements(const char32_t *text, LClass *scope, int32_t code, LClass *resultClass);

  // Runs the function synchronously on the task's context (blocking until it ends), with this
  // cast to the scope class; the exception stays readable in `exception`.
  LCallResult CallFunction(LTaskObj *task, LObject *self);
  bool EvaluateBoolean(LTaskObj *task, LObject *self);
  int64_t EvaluateInteger(LTaskObj *task, LObject *self);
  double EvaluateReal(LTaskObj *task, LObject *self);
  SSystem::SString EvaluateString(LTaskObj *task, LObject *self);
  // Starts the function as the task's own call without waiting; the task's finished flag.
  // A stopped or ending machine starts nothing (true: nothing runs).
  bool RunOnTask(LTaskObj *task, LObject *self);
  // The next slice of a call RunOnTask started; the task's finished flag. Each slice is an
  // engine call of its own: a stopped machine ends the task instead of running it further.
  static bool ProceedOnTask(LTaskObj *task, int64_t msec);

  // The conversions of a call's value.
  static bool ValueAsBoolean(const LValue &value);
  static int64_t ValueAsInteger(const LValue &value);
  static double ValueAsReal(const LValue &value);

  LVirtualMachine *vm = nullptr;
  LObjPtr function;
  SSystem::SString message;
  LObjPtr exception;

 private:
  bool Compile(const char32_t *text, LClass *scope, int32_t code, LClass *resultClass, bool statements);
  LClass *m_pScope = nullptr;
};

}  // namespace Sorvath
