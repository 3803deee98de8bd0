// The typed evaluations every processor uses, in the thread's language.
#include "bindings/sorvath/hosting/l_instant_evaluator.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "scenario/eval/ngl_evaluation.h"
#include "scenario/module/ngl_code.h"
#include "sorvath/objects/l_task_obj.h"
#include "system/thread/s_critical_section.h"

namespace SellundraGL {

namespace {

// Without a Sorvath machine the answer is no, whatever the values are. With one, the thread's own
// value of kind 1 is enough, and so is a default value that is set.
bool UsesSorvath(NGLThread *thread, NGLKernel &kernel) {
  return kernel.GetSorvathMachine() != nullptr &&
         (thread->GetValue().GetKind() == 1 || kernel.GetDefaultValue().GetKind() != -1);
}

// Runs the expression in Calmeth; the result (one reference) or null. Errors are reported
// and cleared.
Calmeth::CMObject *EvaluateCalmeth(NGLThread *thread, NGLKernel &kernel, const wchar_t *text) {
  // Stays null when RunCalmeth does not run the function. Otherwise the reference passes through
  // to the caller, who has to release it.
  Calmeth::CMObject *value = nullptr;
  kernel.RunCalmeth([&](Calmeth::CMContext &ctx) {
    value = ctx.EvaluateSource(text != nullptr ? text : L"", CalmethSelf(thread->GetValue(), kernel), kernel.GetCalmethTracer());
  });
  return value;
}

template <class Sorvathly, class Calmethly, class T>
T Evaluate(NGLEpicFuncProcessor *processor, NGLThread *thread, const wchar_t *text, T defaultValue, Sorvathly sorvathly,
           Calmethly calmethly) {
  // T is taken from the default value alone. The two callables are reached only with something to
  // work on: sorvathly gets an evaluator that holds a function, calmethly a result that is not
  // null. Every other way out gives the default.
  NGLKernel *kernel = processor->GetKernel();
  if (kernel == nullptr || thread == nullptr) return defaultValue;
  if (UsesSorvath(thread, *kernel)) {
    // As the Calmeth machine's gate: once stopped, no evaluation runs script.
    if (kernel->IsStopRequested()) return defaultValue;
    // The evaluator is obtained from the thread and not deleted here. One without a function is
    // treated like none at all.
    Sorvath::LInstantEvaluator *evaluator = thread->GetSorvathEvaluator(text);
    if (evaluator == nullptr || !evaluator->function) return defaultValue;
    return sorvathly(*evaluator, thread->GetTask(), SorvathSelf(thread->GetValue(), *kernel));
  }
  Calmeth::CMObject *result = EvaluateCalmeth(thread, *kernel, text);
  if (result == nullptr) return defaultValue;
  // The value is read out before the release, because the release may drop the last reference to
  // the result.
  T value = calmethly(result, defaultValue);
  kernel->GetScriptContext().calmeth->ReleaseObject(result);
  return value;
}

}  // namespace

int64_t NGLEpicFuncProcessor::EvaluateInteger(NGLThread *thread, const wchar_t *text, int64_t defaultValue) {
  return Evaluate(
      this, thread, text, defaultValue,
      [](Sorvath::LInstantEvaluator &e, Sorvath::LTaskObj *task, Sorvath::LObject *self) { return e.EvaluateInteger(task, self); },
      [](Calmeth::CMObject *result, int64_t fallback) {
        // A result that is no integer gives the fallback, even if GetInteger wrote something to
        // value before it failed.
        int64_t value = fallback;
        return result->GetInteger(value) ? value : fallback;
      });
}

double NGLEpicFuncProcessor::EvaluateReal(NGLThread *thread, const wchar_t *text, double defaultValue) {
  return Evaluate(
      this, thread, text, defaultValue,
      [](Sorvath::LInstantEvaluator &e, Sorvath::LTaskObj *task, Sorvath::LObject *self) { return e.EvaluateReal(task, self); },
      [](Calmeth::CMObject *result, double fallback) {
        double value = fallback;
        return result->GetNumber(value) ? value : fallback;
      });
}

// In Calmeth the default serves only when there is no result; any result that exists is turned
// into a truth value, so no conversion can fail.
bool NGLEpicFuncProcessor::EvaluateBoolean(NGLThread *thread, const wchar_t *text, bool defaultValue) {
  return Evaluate(
      this, thread, text, defaultValue,
      [](Sorvath::LInstantEvaluator &e, Sorvath::LTaskObj *task, Sorvath::LObject *self) { return e.EvaluateBoolean(task, self); },
      [](Calmeth::CMObject *result, bool) { return result->GetBoolean(); });
}

// In Sorvath this is EvaluateBoolean and the command is not used. In Calmeth the script comes from
// KeptCalmethScript for this command, so a null command gives the default.
bool NGLEpicFuncProcessor::EvaluateCondition(NGLThread *thread, NGLCode *command, const wchar_t *text, bool defaultValue) {
  NGLKernel *kernel = GetKernel();
  if (kernel == nullptr || thread == nullptr) return defaultValue;
  if (UsesSorvath(thread, *kernel)) return EvaluateBoolean(thread, text, defaultValue);
  if (command == nullptr) return defaultValue;
  Calmeth::CMContext *ctx = kernel->GetScriptContext().calmeth;
  Calmeth::CMScript *script = KeptCalmethScript(*kernel, command, text);
  if (ctx == nullptr) return defaultValue;
  // Through the machine's gate, as every other evaluation: a stop reaches it, none starts after
  // one, and a lock its script keeps goes back at its end.
  bool value = defaultValue;
  kernel->RunCalmeth([&](Calmeth::CMContext &running) {
    Calmeth::CMCodeStream stream(script);
    Calmeth::CMObject *result = running.Execute(stream, CalmethSelf(thread->GetValue(), *kernel));
    // Execute is given no tracer, unlike EvaluateSource, so a pending exception is reported here.
    // That happens before the result is tested, because a failed run may leave no result.
    if (running.GetPendingException() != nullptr) running.ReportPendingExceptionTo(kernel->GetCalmethTracer(), text);
    // Leaving here keeps the default set above, as does a gate that never runs the function.
    if (result == nullptr) return;
    value = result->GetBoolean();
    running.ReleaseObject(result);
  });
  return value;
}

NGLScriptValue NGLEpicFuncProcessor::EvaluateValue(NGLThread *thread, const wchar_t *text, bool reference) {
  NGLKernel *kernel = GetKernel();
  if (kernel == nullptr || thread == nullptr) return NGLScriptValue();
  // The kernel writes its default value into a null self. The copy takes that change, so the
  // thread's own value stays null.
  NGLScriptValue self(thread->GetValue());
  return kernel->EvaluateValue(text, self, reference);
}

// Null text becomes empty text. Without a kernel or a thread the text comes back as it is, with
// its '%' marks still in it.
SSystem::SString NGLEpicFuncProcessor::ExpandText(NGLThread *thread, const wchar_t *text) {
  if (text == nullptr) return SSystem::SString(L"");
  NGLKernel *kernel = GetKernel();
  if (kernel == nullptr || thread == nullptr) return SSystem::SString(text);
  return kernel->ExpandText(text, thread->GetValue());
}

}  // namespace SellundraGL
