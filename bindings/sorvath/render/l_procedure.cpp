/*
 * Runs the script function on its task through RunOnTask, writes an exception it leaves to the
 * trace, and frees itself in OnEnd.
 */
#include "bindings/sorvath/render/l_procedure.h"

#include <string>
#include <utility>

#include "bindings/sorvath/hosting/scene/script_error_report.h"
#include "bindings/sorvath/hosting/script_error_text.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "system/platform/trace.h"

namespace Sorvath {

LProcedure::LProcedure(LObjPtr task, LObjPtr function) : m_pTask(std::move(task)), m_pFunction(std::move(function)) {}

// The function goes before the task whose context ran it.
LProcedure::~LProcedure() { m_pFunction = LObjPtr(); }

void LProcedure::Execute() {
  // Both casts are unchecked: the constructor must have been given an LTaskObj and an
  // LFunctionObj.
  auto *task = static_cast<LTaskObj *>(m_pTask.Get());
  auto *function = static_cast<LFunctionObj *>(m_pFunction.Get());
  LContext::CallResult result = RunOnTask(task, function, nullptr, 0);
  if (result.m_pException) {
    std::string text;
    ExceptionReportText(result.m_pException.Get()).ToUtf8(text);
    SSystem::Trace("render procedure ended by an exception: %s", text.c_str());
  }
}

// The procedure must therefore come from new, and nothing may touch it after this call.
void LProcedure::OnEnd() { delete this; }

}  // namespace Sorvath
