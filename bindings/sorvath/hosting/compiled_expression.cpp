#include "bindings/sorvath/hosting/compiled_expression.h"

#include "bindings/sorvath/hosting/script_error_text.h"
#include "sorvath/compiler/l_compiler.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string_parser.h"

namespace Sorvath {

void ReportToTracer(SSystem::SParserErrorInterface *tracer, const SSystem::SString &message) {
  if (tracer == nullptr) return;
  SSystem::SStringParser empty;
  SSystem::SString copy(message);
  const wchar_t *text = copy.GetWideCharArray();
  tracer->ReportError(&empty, text != nullptr ? text : L"");
}

bool LCompiledExpression::PrepareTask(LVirtualMachine *machine) {
  if (machine == nullptr) return false;
  m_evaluator.vm = machine;
  if (!m_pTask) m_pTask = LObjPtr::Adopt(new LTaskObj(machine->m_pTaskClass));
  return true;
}

bool LCompiledExpression::CompileReference(LVirtualMachine *machine, const wchar_t *text, bool *objectVariable) {
  if (objectVariable != nullptr) *objectVariable = false;
  if (!PrepareTask(machine)) return false;
  LString report;
  LFunctionObj *made = LCompiler::CompileReferenceAsFunc(
      *machine, reinterpret_cast<const char32_t *>(text != nullptr ? text : L""), &report, objectVariable);
  m_evaluator.message.AssignWide(reinterpret_cast<const wchar_t *>(report.c_str()));
  if (made == nullptr) return false;
  m_evaluator.function = LObjPtr::Adopt(made);
  return true;
}

bool LCompiledExpression::Compile(LVirtualMachine *machine, const wchar_t *text) {
  if (!PrepareTask(machine)) return false;
  return m_evaluator.CompileExpression(reinterpret_cast<const char32_t *>(text != nullptr ? text : L""), nullptr,
                                       -1, nullptr);
}

LValue LCompiledExpression::Run(SSystem::SParserErrorInterface *tracer) {
  LCallResult result = m_evaluator.CallFunction(static_cast<LTaskObj *>(m_pTask.Get()), nullptr);
  if (result.m_pException) {
    SSystem::SString message;
    message.AssignWide(reinterpret_cast<const wchar_t *>(ExceptionReportText(result.m_pException.Get()).c_str()));
    ReportToTracer(tracer, message);
    return LValue();
  }
  return std::move(result.m_valResult);
}

int32_t LCompiledExpression::Truth(SSystem::SParserErrorInterface *tracer) {
  if (!m_evaluator.function) return -1;
  const LValue value = Run(tracer);
  if (m_evaluator.exception) return -1;
  return LInstantEvaluator::ValueAsBoolean(value) ? 1 : 0;
}

}  // namespace Sorvath
