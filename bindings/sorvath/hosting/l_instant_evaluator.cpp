/*
 * Turns script text into one stored function and runs it on a task's context, either to its end
 * (CallFunction and the Evaluate methods built on it) or in slices (RunOnTask, then ProceedOnTask
 * until one of them returns true). Both ways bracket the run with an engine call, which can be
 * refused, and with the thread's current-task pointer, which is put back afterwards. A synchronous
 * run that cannot start yields a default-constructed result, and that goes through the same
 * conversions as a real one.
 */
#include "bindings/sorvath/hosting/l_instant_evaluator.h"

#include <cmath>
#include <limits>

#include "bindings/sorvath/hosting/raw_bytes.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_number_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/vm/l_engine_call.h"
#include "sorvath/vm/l_virtual_machine.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::LInstantEvaluator, "Sorvath::LInstantEvaluator", SSystem::SObject)

namespace Sorvath {

namespace {

// The thread's current task for the length of a call into the script.
class TaskScope {
 public:
  // The previous task is saved rather than assumed null, so a script call nested in another gives
  // the outer task its place back.
  explicit TaskScope(LTaskObj *task) : m_pSaved(LTaskObj::t_pCurrent) { LTaskObj::t_pCurrent = task; }
  ~TaskScope() { LTaskObj::t_pCurrent = m_pSaved; }
  TaskScope(const TaskScope &) = delete;
  TaskScope &operator=(const TaskScope &) = delete;

 private:
  LTaskObj *m_pSaved;
};

// Depends on the integer kinds lying side by side in LType's enumeration; callers test typeBoolean
// on its own.
bool IsIntegerKind(int32_t kind) { return kind >= LType::typeInt8 && kind <= LType::typeUint64; }
bool IsRealKind(int32_t kind) { return kind == LType::typeFloat || kind == LType::typeDouble; }

}  // namespace

LInstantEvaluator::~LInstantEvaluator() {
  exception = LObjPtr();
  message.SetNull();
  function = LObjPtr();
}

bool LInstantEvaluator::Compile(const char32_t *text, LClass *scope, int32_t code, LClass *resultClass,
                                bool statements) {
  // Without a machine nothing is compiled and message keeps its earlier text.
  if (vm == nullptr) return false;
  LType type;
  bool typed = true;
  switch (code) {
    case resultBoolean: type = LType(LType::typeBoolean); break;
    case resultLong: type = LType(LType::typeInt64); break;
    case resultDouble: type = LType(LType::typeDouble); break;
    case resultObject: type = LType(LType::typeObject, 0, resultClass); break;
    default:
      // An object type without a class is void: a block that returns nothing compiles.
      type = LType(LType::typeObject);
      // Matters for expressions only: with code 0 an expression gets a null type pointer below,
      // while statements get the classless object type.
      typed = statements;
      break;
  }
  LString report;
  LFunctionObj *made = statements ? LCompiler::CompileStatementsAsFunc(*vm, text, type, scope, &report)
                                  : LCompiler::CompileExpressionAsFunc(*vm, text, scope, &report,
                                                                       typed ? &type : nullptr);
  // The cast reads char32_t text as wchar_t, which counts on wchar_t being 32 bits wide.
  message.AssignWide(reinterpret_cast<const wchar_t *>(report.c_str()));
  if (made == nullptr) return false;
  // Function and scope change together and only after success, so a failed compile leaves the old
  // function paired with its own scope.
  function = LObjPtr::Adopt(made);
  m_pScope = scope;
  return true;
}

bool LInstantEvaluator::CompileExpression(const char32_t *text, LClass *scope, int32_t code, LClass *resultClass) {
  return Compile(text, scope, code, resultClass, false);
}

bool LInstantEvaluator::CompileStatements(const char32_t *text, LClass *scope, int32_t code, LClass *resultClass) {
  return Compile(text, scope, code, resultClass, true);
}

LCallResult LInstantEvaluator::CallFunction(LTaskObj *task, LObject *self) {
  LCallResult result;
  if (!function || task == nullptr) return result;
  LValue argument;
  bool hasThis = false;
  // An object that does not cast to the scope class is still passed, as a null of that class, so
  // the function gets its one argument either way. Without a scope or an object no argument is
  // passed.
  if (m_pScope != nullptr && self != nullptr) {
    LObjPtr cast = LObjPtr::Adopt(self->CastClassTo(m_pScope));
    argument = cast ? LValue(LType(LType::typeObject, 0, cast->GetClass()), cast.Get())
                    : LValue(LType(LType::typeObject, 0, m_pScope), nullptr);
    hasThis = true;
  }
  {
    // Declared before the task scope, so the current task is restored before the engine call ends;
    // both are over when the exception is stored. A refusal returns early and leaves `exception`
    // as it was.
    LEngineCall call(task->m_context);
    if (!call) return result;
    TaskScope current(task);
    result = task->m_context.SyncCallFunction(static_cast<LFunctionObj *>(function.Get()),
                                              hasThis ? &argument : nullptr, hasThis ? 1 : 0);
  }
  exception = result.m_pException;
  return result;
}

// Goes from plain values to pointers to boxed integers; a non-null object of any other class is
// true whatever it contains.
bool LInstantEvaluator::ValueAsBoolean(const LValue &value) {
  const int32_t kind = value.m_type.m_type;
  if (kind == LType::typeBoolean || IsIntegerKind(kind)) return value.GetInt() != 0;
  if (IsRealKind(kind)) return value.GetDouble() != 0.0;
  LObject *object = value.m_pObject.Get();
  if (object == nullptr) return false;
  if (auto *pointer = dynamic_cast<LPointerObj *>(object)) {
    // A pointer reads its pointee in the pointee's own kind (0.5 through a double* is true, as
    // the variable itself is); one with nothing to read (void*, a structure) is true when it
    // points anywhere.
    const int32_t pointee = pointer->GetElementType().m_type;
    if (IsRealKind(pointee)) {
      double number = 0.0;
      // A read that fails counts as false, just like a zero.
      return pointer->AsDouble(number) && number != 0.0;
    }
    if (pointee == LType::typeBoolean || IsIntegerKind(pointee)) {
      int64_t number = 0;
      return pointer->AsInteger(number) && number != 0;
    }
    return pointer->PositionAddress() != 0;
  }
  if (dynamic_cast<LIntegerObj *>(object) != nullptr) {
    int64_t number = 0;
    return object->AsInteger(number) && number != 0;
  }
  return true;
}

// A null object, or one with no integer value, reads as 0, which the caller cannot tell from a
// real 0.
int64_t LInstantEvaluator::ValueAsInteger(const LValue &value) {
  const int32_t kind = value.m_type.m_type;
  if (kind == LType::typeBoolean) return value.GetInt() != 0 ? 1 : 0;
  if (IsIntegerKind(kind)) return value.GetInt();
  // Not a plain cast: in C++ that is undefined when the value does not fit, as with 1e300 or NaN.
  if (IsRealKind(kind)) return TruncateToInt64(value.GetDouble());
  int64_t number = 0;
  LObject *object = value.m_pObject.Get();
  return object != nullptr && object->AsInteger(number) ? number : 0;
}

double LInstantEvaluator::ValueAsReal(const LValue &value) {
  const int32_t kind = value.m_type.m_type;
  if (kind == LType::typeBoolean) return value.GetInt() != 0 ? 1.0 : 0.0;
  // Exact up to 2^53 in magnitude; beyond that the value may be rounded, 9007199254740993 becoming
  // 9007199254740992.
  if (IsIntegerKind(kind)) return static_cast<double>(value.GetInt());
  if (IsRealKind(kind)) return value.GetDouble();
  double number = 0.0;
  LObject *object = value.m_pObject.Get();
  return object != nullptr && object->AsDouble(number) ? number : 0.0;
}

// The return value alone does not tell whether the script threw; `exception` does, after the call.
bool LInstantEvaluator::EvaluateBoolean(LTaskObj *task, LObject *self) {
  return ValueAsBoolean(CallFunction(task, self).m_valResult);
}

int64_t LInstantEvaluator::EvaluateInteger(LTaskObj *task, LObject *self) {
  return ValueAsInteger(CallFunction(task, self).m_valResult);
}

double LInstantEvaluator::EvaluateReal(LTaskObj *task, LObject *self) {
  return ValueAsReal(CallFunction(task, self).m_valResult);
}

SSystem::SString LInstantEvaluator::EvaluateString(LTaskObj *task, LObject *self) {
  const LString text = CallFunction(task, self).m_valResult.ToString(U"null");
  SSystem::SString out;
  out.AssignWide(reinterpret_cast<const wchar_t *>(text.c_str()));
  return out;
}

bool LInstantEvaluator::RunOnTask(LTaskObj *task, LObject *self) {
  if (!function || task == nullptr) return true;
  LValue argument;
  const bool hasThis = m_pScope != nullptr && self != nullptr;
  // Unlike CallFunction, this passes the object under its own class, without a cast to the scope
  // class.
  if (hasThis) argument = LValue(LType(LType::typeObject, 0, self->GetClass()), self);
  LEngineCall call(task->m_context);
  if (!call) return true;
  // Set before BeginCall: a call that ends at once goes straight to OnFinished, and clearing the
  // finished flag after that would make the task look as if it still ran.
  task->m_bStepped.store(1, std::memory_order_release);
  task->m_bFinished.store(0, std::memory_order_release);
  task->m_pFunction = function;
  TaskScope current(task);
  // True means that nothing is left to step, so the task is wound up here instead of getting a
  // slice.
  if (task->m_context.BeginCall(task->m_record, static_cast<LFunctionObj *>(function.Get()),
                                hasThis ? &argument : nullptr, hasThis ? 1 : 0)) {
    task->OnFinished();
  } else {
    // The first slice, as a stepped task's; a call that suspends goes on in the owner's slices.
    task->Proceed(10);
  }
  return task->IsFinished();
}

bool LInstantEvaluator::ProceedOnTask(LTaskObj *task, int64_t msec) {
  if (task == nullptr || task->IsFinished()) return true;
  LEngineCall call(task->m_context);
  // Set up before the refusal is tested, so Finish too runs with this task as the current one.
  TaskScope current(task);
  if (!call) {
    // Ending the task here lets an owner that loops until true stop waiting.
    task->Finish();
    return true;
  }
  return task->Proceed(msec);
}

}  // namespace Sorvath
