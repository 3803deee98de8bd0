/*
 * Sends a script exception's text and place to a scene composer, and runs a script function with
 * the thread's current task switched for the length of the call.
 */
#include "bindings/sorvath/hosting/scene/script_error_report.h"

#include "bindings/sorvath/hosting/script_error_text.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/vm/l_engine_call.h"

namespace Sorvath {

void ReportToComposer(MovenaGL::S3DSceneComposer *composer, LObject *exception) {
  if (composer == nullptr || exception == nullptr) return;
  LString text;
  auto *thrown = dynamic_cast<LExceptionObj *>(exception);
  // The place travels separately from the text, so an LExceptionObj gives its bare message. Other
  // objects give their own string, and the combined report text serves only when that fails.
  if (thrown != nullptr) {
    text = thrown->m_message;
  } else if (!exception->ToString(text)) {
    text = ExceptionReportText(exception);
  }
  LString file;
  LExceptionObj::SourceLocation where;
  const bool located = thrown != nullptr && thrown->GetSourceLocation(file, where);
  composer->ReportError(reinterpret_cast<const wchar_t *>(text.c_str()),
                        located ? reinterpret_cast<const wchar_t *>(file.c_str()) : nullptr, located ? where.line : 0,
                        nullptr);
}

void ReportToCurrentComposer(LObject *exception) { ReportToComposer(MovenaGL::GetCurrentSceneComposer(), exception); }

LContext::CallResult RunOnTask(LTaskObj *task, LFunctionObj *function, const LValue *args, uint64_t argc) {
  LContext::CallResult result;
  LEngineCall call(task->m_context);
  // A refused engine call returns the default result before the current task is touched.
  if (!call) return result;
  LTaskObj *saved = LTaskObj::t_pCurrent;
  LTaskObj::t_pCurrent = task;
  result = task->m_context.SyncCallFunction(function, args, argc);
  // Putting the earlier task back lets these calls nest.
  LTaskObj::t_pCurrent = saved;
  return result;
}

}  // namespace Sorvath
