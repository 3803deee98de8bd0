// An expression compiled for the scene layer, with the task it runs on: a timeline condition,
// a visibility flag, a composer expression.
#pragma once

#include "bindings/sorvath/hosting/l_instant_evaluator.h"
#include "sorvath/objects/l_obj_ptr.h"

namespace SSystem {
class SParserErrorInterface;
}  // namespace SSystem

namespace Sorvath {

class LCompiledExpression {
 public:
  // Compiled against the machine (no scope, no conversion); false with the compiler's report.
  bool Compile(LVirtualMachine *machine, const wchar_t *text);
  // As Compile, the function giving what the text designates (a pointer to a variable held by
  // value) rather than its value now. *objectVariable (may be null) tells a variable that holds
  // an object, which only a new run reads again.
  bool CompileReference(LVirtualMachine *machine, const wchar_t *text, bool *objectVariable = nullptr);
  // One run; an exception goes to the tracer (may be null) and gives the empty value.
  LValue Run(SSystem::SParserErrorInterface *tracer);
  // truthNone (-1) for an empty value or an exception, else 0 or 1 by the evaluator's rules.
  int32_t Truth(SSystem::SParserErrorInterface *tracer);

  // The last run raised an exception.
  bool Raised() const { return static_cast<bool>(m_evaluator.exception); }
  const SSystem::SString &GetMessage() const { return m_evaluator.message; }

 private:
  bool PrepareTask(LVirtualMachine *machine);

  LObjPtr m_pTask;
  LInstantEvaluator m_evaluator;
};

// Writes a message to a tracer without a parser position (its short form).
void ReportToTracer(SSystem::SParserErrorInterface *tracer, const SSystem::SString &message);

}  // namespace Sorvath
