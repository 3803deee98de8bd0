#include "bindings/calmeth/lindrel/cm_lindrel_evaluation.h"

#include <memory>
#include <new>
#include <vector>

#include "bindings/calmeth/lindrel/cm_lindrel_object.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/values/class/cm_class.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "lindrel/runtime/objects/context_services.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "system/memory/script_limits.h"
#include "system/memory/script_stop_listener.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/strings/string_members.h"

namespace Calmeth {

namespace {

// Storage roots of the context: the working globals and the shared data.
constexpr int32_t kGlobalsRoot = 3;
constexpr int32_t kDataRoot = 4;
// Evaluations nested on one thread (a Lindrel member called from Calmeth that evaluates
// again): each holds a whole machine and a native run on the stack.
constexpr uint32_t kMaxNestedEvaluations = 8;
constexpr const wchar_t *kTooDeep = L"Calmeth の評価の入れ子が深すぎます";

thread_local uint32_t g_nesting = 0;

// Hands the game's stop on to the evaluation: a text that loops for ever must not hold the
// script thread past the stop.
void StopEvaluation(void *machine) { static_cast<CMVirtualMachine *>(machine)->RequestStop(); }

BVSObject *EmptyReference(BVSContextServices *context) {
  BVSObject *reference = AimedLindrelTemporary(context, nullptr);
  return reference != nullptr ? reference : new BVSReference();
}

void SetText(BVSString *string, const wchar_t *text) {
  if (string == nullptr) return;
  string->Stream() = text;
  string->Stream().SetPosition(0);
}

// The Lindrel form of the evaluation's value; a reference to nothing when it has none.
BVSObject *ToLindrel(BVSContextServices *context, CMObject *value) {
  CMObject *target = value != nullptr ? value->Dereference() : nullptr;
  if (target == nullptr) return EmptyReference(context);
  if (auto *wrapper = BSLCast<CMLindrelObject>(target)) {
    // The wrapper gives its object up: the pushed value is the game script's now.
    BVSObject *object = wrapper->GetContext() == context && wrapper->OnOwnThread() ? wrapper->TakeObject() : nullptr;
    return object != nullptr ? object : EmptyReference(context);
  }
  switch (target->GetKind()) {
    case kKindInteger: {
      int64_t integer = 0;
      if (target->GetInteger(integer)) return BVSInteger::Create(context, integer, BVSInteger::kFull);
      break;
    }
    case kKindNumber: {
      double number = 0;
      if (target->GetNumber(number)) return BVSReal::Create(context, number);
      break;
    }
    case kKindBoolean:
      return BVSInteger::Create(context, target->GetBoolean() ? -1 : 0, BVSInteger::kFull);
    case kKindString: {
      SSystem::SString text;
      if (!target->ToText(text) || !BVSString::FitsLengthLimit(text.GetLength())) break;
      const wchar_t *wide = text.GetWideCharArray();
      BVSString *string = CreateString(context, wide != nullptr ? wide : L"");
      if (string == nullptr) break;
      string->Stream().SetPosition(0);
      return string;
    }
    default:
      break;
  }
  return EmptyReference(context);
}

BVSObject *ExecuteHook(BVSString *self, BVSContextServices *context, BVSString *errorText) {
  return EvaluateCalmethSource(self, context, errorText);
}

}  // namespace

namespace {

BVSObject *Evaluate(BVSString *source, BVSContextServices *context, BVSString *errorText) {
  // The machine with every library, and the class of the two wrappers, set up.
  auto *machine = new CMVirtualMachine();
  machine->Initialize(-1);
  auto *cls = new CMClass(machine->GetCachedClass(kCachedClass), L"LindrelObject");
  machine->RegisterClass(cls, false);
  machine->SetUpQueuedClasses();
  auto *ctx = new CMContext(machine, nullptr);

  auto *data = new CMLindrelObject(cls, context, AimedLindrelTemporary(context, context->GetStorageRoot(kDataRoot)));
  auto *globals =
      new CMLindrelObject(cls, context, AimedLindrelTemporary(context, context->GetStorageRoot(kGlobalsRoot)));
  CMObject::ReleaseDirect(cls);  // the registry holds it
  // Innermost first: the globals, then the data, then the machine's own names.
  machine->AddRef();
  ctx->PushScope(nullptr, machine, 0, 1, nullptr);
  ctx->PushScope(nullptr, data, 0, 0, nullptr);
  ctx->PushScope(nullptr, globals, 0, 0, nullptr);

  const wchar_t *text = source != nullptr ? source->GetText() : nullptr;
  CMObject *value = nullptr;
  // The text's code stays until the threads it started have ended.
  std::vector<std::unique_ptr<CMScript>> code;
  ctx->KeepEvaluatedScripts(&code);
  {
    // One engine call of the machine: the game's stop reaches it and the threads it started.
    CMEngineCall call(*ctx);
    SSystem::ScriptStopListener relay(&StopEvaluation, machine);
    if (!relay.Counted()) machine->RequestStop();  // the game stopped before the text began
    if (call) value = ctx->EvaluateText(text != nullptr ? text : L"", nullptr);
  }
  BVSObject *result = ToLindrel(context, value);
  ctx->ReleaseObject(value);

  // Emptied only now: the text may be its own error argument, or read it while it runs.
  SetText(errorText, nullptr);
  if (CMObject *pending = ctx->GetPendingException()) {
    SSystem::SString message;
    pending->AddRef();
    ctx->ClearPendingException();
    if (pending->ToText(message)) {
      const wchar_t *wide = message.GetWideCharArray();
      SetText(errorText, wide != nullptr ? wide : L"");
    }
    ctx->ReleaseObject(pending);
  }

  while (ctx->GetScopeCount() > 0) ctx->PopScope();
  const bool ended = machine->TerminateThreads();
  ctx->KeepEvaluatedScripts(nullptr);
  // A thread that did not end keeps its machine and the code it runs: they are left alive
  // rather than freed under it (the wrappers it holds refuse it the game's context, being off
  // its thread).
  if (ended) {
    code.clear();
  } else {
    for (std::unique_ptr<CMScript> &kept : code) (void)kept.release();
  }
  delete ctx;
  if (ended) delete machine;
  // What the machine's threads let go of comes back to the context on its own thread.
  CMLindrelObject::ReleaseDeferred(context);
  return result;
}

}  // namespace

BVSObject *EvaluateCalmethSource(BVSString *source, BVSContextServices *context, BVSString *errorText) {
  if (g_nesting >= kMaxNestedEvaluations) {
    SetText(errorText, kTooDeep);
    return EmptyReference(context);
  }
  struct Nesting {
    Nesting() { ++g_nesting; }
    ~Nesting() { --g_nesting; }
  } nesting;
  try {
    return Evaluate(source, context, errorText);
  } catch (const std::bad_alloc &) {
    // Nothing throws out into the game's run loop; what the machine held stays unreleased.
    SetText(errorText, CMContext::kOutOfMemoryMessage);
    return EmptyReference(context);
  }
}

void InstallLindrelEvaluationHook() { BVSRuntime::InstallExecuteHook(&ExecuteHook); }

}  // namespace Calmeth
