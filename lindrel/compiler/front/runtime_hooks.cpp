/*
 * Evaluates a String's text as a constant expression at run time and gives the result to the
 * calling script. InstallRuntimeHooks registers CalculateText with the runtime. Each call builds
 * its own compiler, binds it to the caller's image, evaluates, pushes one object and ends the
 * evaluation. A missing image or a failed binding comes back as the return value, while a failed
 * evaluation still returns null and reports through errorText.
 */
#include "lindrel/compiler/front/runtime_hooks.h"

#include "lindrel/compiler/front/bvs_compiler.h"
#include "lindrel/compiler/text/name_text.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_members.h"
#include "lindrel/runtime/structures/member_calls.h"

namespace BVSCompilerHooks {

namespace {

const char kCalculateWithoutImage[] = "String.Calculate requires an execution image";

// The text a failed evaluation leaves: a message stands for itself, a small result code is
// turned into its text.
const char *CalculateEvaluationMessage(const char *result) {
  // The pointer may carry a result code instead of an address, so it is tested before anything
  // reads it as text.
  if (BVSContext::IsResultCode(result)) return BVSRuntime::GetLegacyErrorMessage(BVSContext::LegacyResultOf(result));
  return result;
}

void SetCalculateErrorText(BVSString *errorText, const char *message) {
  if (errorText == nullptr) return;
  if (message == nullptr) {
    errorText->Stream() = static_cast<const wchar_t *>(nullptr);
  } else {
    const EWideString wide = NameFromUTF8(message);
    errorText->Stream() = wide.GetText() != nullptr ? wide.GetText() : L"";
  }
  errorText->Stream().SetPosition(0);
}

}  // namespace

const char *CalculateText(BVSString *self, BVSContextServices *services, BVSString *errorText) {
  BVSContext *context = BVSMemberCalls::ExecutionContextOf(services);
  BVSExecutionImage *image = context != nullptr ? context->GetImage() : nullptr;
  if (self == nullptr || image == nullptr) return kCalculateWithoutImage;
  BVSCompiler compiler;
  // The text from the String's read position, with its own stream settings.
  BVSSourceStream stream(self->Stream());
  if (const char *failed = compiler.BeginEvaluation(image)) {
    compiler.EndEvaluation();
    return failed;
  }
  BVSObject *value = nullptr;
  const char *failed = compiler.EvaluateConstExpression(&value, stream, 0, nullptr, false);
  if (failed != nullptr) {
    // A failed evaluation may still have set a value; it is released and nulled here so that the
    // push below falls back to an empty Reference.
    if (value != nullptr) compiler.EvaluationContext.ReleaseTemporary(value);
    value = nullptr;
    SetCalculateErrorText(errorText, CalculateEvaluationMessage(failed));
  } else {
    SetCalculateErrorText(errorText, nullptr);
  }
  // Success and failed evaluation both push exactly one object; the early returns above push none.
  services->PushObject(value != nullptr ? value : new BVSReference());
  compiler.EndEvaluation();
  return nullptr;
}

void InstallRuntimeHooks() { BVSRuntime::InstallCalculateHook(&CalculateText); }

}  // namespace BVSCompilerHooks
