#include "bindings/calmeth/scene/cm_scene_machine_hooks.h"

#include "bindings/calmeth/scene/cm_scene_compile_errors.h"
#include "bindings/calmeth/scene/cm_scene_condition_hooks.h"

#include <vector>

#include "calmeth/corelib/cm_exception_value.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "calmeth/values/class/cm_class.h"
#include "calmeth/values/object/cm_object.h"
#include "scene3d/composer/s3d_calmeth_hooks.h"
#include "system/string/s_parser_error_interface.h"
#include "system/string/s_string.h"
#include "system/string/s_string_parser.h"

namespace Calmeth {

SSystem::SString ExceptionMessageOf(CMObject *pending) {
  CMObject *value = pending != nullptr && pending->Dereference() != nullptr ? pending->Dereference() : pending;
  SSystem::SString text;
  if (auto *exception = BSLCast<CMExceptionValue>(value)) return exception->GetMessage();
  if (value != nullptr && value->ToText(text)) return text;
  if (value != nullptr && value->GetClassField() != nullptr) return SSystem::SString(value->GetClassField()->GetWideName());
  return text;
}

namespace {

// A manager's machine holds the libraries only once it is set up; until then no scene script
// runs in it.
bool IsSetUp(CMVirtualMachine *machine) {
  return machine != nullptr && (machine->GetMainThread() != nullptr || machine->IsShared());
}

class SceneMachineHooks : public MovenaGL::S3DCalmethHooks {
 public:
  CMVirtualMachine *CreateMachine() override { return new CMVirtualMachine(); }

  void TerminateThreads(CMVirtualMachine *machine) override {
    if (machine != nullptr) machine->TerminateThreads();
  }

  // A machine belongs to its host, which ends it directly (references never free it).
  void DestroyMachine(CMVirtualMachine *machine) override {
    if (machine == nullptr) return;
    // A thread that would not stop keeps the machine alive with it.
    if (!machine->TerminateThreads()) return;
    delete machine;
  }

  // The machine has no owner of its own: whoever holds the manager holds the machine.
  void InitializeMachine(CMVirtualMachine *machine, CMVirtualMachine *parent, void *, uint8_t) override {
    if (machine == nullptr || IsSetUp(machine)) return;
    if (parent != nullptr) {
      machine->InitializeShared(parent);
    } else {
      machine->Initialize(-1);
    }
  }

  CMContext *CreateContext(CMVirtualMachine *machine) override {
    return machine != nullptr ? new CMContext(machine, nullptr) : nullptr;
  }
  void DestroyContext(CMContext *context) override {
    ForgetSceneCompilePlace(context);
    delete context;
  }

  bool FindScript(CMVirtualMachine *machine, const wchar_t *fileName) override {
    return machine != nullptr && fileName != nullptr && machine->FindLoadedScript(fileName) != nullptr;
  }

  void LoadScript(CMContext *context, SSystem::SStringParser &text, const wchar_t *path) override {
    if (context == nullptr || !IsSetUp(context->GetMachine())) return;
    CMVirtualMachine *machine = context->GetMachine();
    const size_t firstRecord = machine->GetErrorLog().size();
    SSystem::SString source = text.GetSubString(0, -1);
    const wchar_t *wide = source.GetWideCharArray();
    // Its errors name the file as the scene's author wrote its path.
    SSystem::SString name = SceneScriptSourceName(path);
    {
      // The scene's code runs as an engine call: the machine's stop reaches its top level.
      CMEngineCall call(*context);
      if (call && machine->CompileScript(context, wide != nullptr ? wide : L"", name.GetWideCharArray()) == nullptr) {
        RaiseCompileErrors(context, machine, firstRecord, true);
      }
    }
    context->SetCompletionCode(0);
  }

  bool TakePendingException(CMContext *context, SSystem::SString &message, SSystem::SString &source, int64_t &line,
                            SSystem::SString &detail) override {
    if (context == nullptr || context->GetPendingException() == nullptr) return false;
    message = ExceptionMessageOf(context->GetPendingException());
    SSystem::SString lineText;
    uint64_t index = 0, lineNumber = 0;
    const bool unknown = context->GetExceptionPosition(source, lineText, index, lineNumber);
    line = unknown ? 0 : static_cast<int64_t>(lineNumber);
    detail = unknown ? SSystem::SString(L"") : lineText;
    // A text that did not compile: the place its first error names.
    SceneCompilePlace place;
    if (TakeSceneCompilePlace(context, place) && unknown) {
      source = place.source;
      line = place.line;
      detail = place.lineText;
    }
    context->ClearPendingException();
    return true;
  }

  CMObject *CompileCode(CMVirtualMachine *machine, const wchar_t *text, SSystem::SParserErrorInterface *tracer,
                        CMContext *&context) override {
    context = nullptr;
    if (!IsSetUp(machine)) return nullptr;
    auto *ctx = new CMContext(machine, nullptr);
    const size_t firstRecord = machine->GetErrorLog().size();
    // The text is a function: the script returns it.
    SSystem::SString source(L"return ");
    source += text != nullptr ? text : L"";
    source += L";";
    CMObject *result = nullptr;
    {
      CMEngineCall call(*ctx);
      if (!call) {
        // The machine is ending: no code is made.
      } else if (machine->CompileScript(ctx, source.GetWideCharArray(), L"scene code") == nullptr) {
        RaiseCompileErrors(ctx, machine, firstRecord, false);
      } else if (ctx->GetPendingException() == nullptr && ctx->GetCompletionCode() == 2) {
        result = ctx->GetReturnValue();
        CMObject::AddRef(result);
      }
    }
    ctx->SetCompletionCode(0);
    if (CMObject *pending = ctx->GetPendingException()) {
      if (tracer != nullptr) {
        SSystem::SStringParser empty;
        SSystem::SString message = ExceptionMessageOf(pending);
        const wchar_t *wide = message.GetWideCharArray();
        tracer->ReportError(&empty, wide != nullptr ? wide : L"");
      }
      ctx->ClearPendingException();
    }
    if (result == nullptr) {
      delete ctx;
      return nullptr;
    }
    context = ctx;
    return result;
  }

  void ReleaseObject(CMObject *object, CMContext *context) override {
    if (object == nullptr) return;
    if (context != nullptr) {
      context->ReleaseObject(object);
    } else {
      CMObject::ReleaseDirect(object);
    }
  }
  void RetainObject(CMObject *object) override { CMObject::AddRef(object); }
};

}  // namespace

MovenaGL::S3DCalmethHooks &SceneMachineHooksTable() {
  static SceneMachineHooks hooks;
  return hooks;
}

void InstallSceneMachineHooks() {
  MovenaGL::InstallCalmethHooks(&SceneMachineHooksTable());
  InstallSceneConditionHooks();
}

}  // namespace Calmeth
