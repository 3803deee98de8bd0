#include "bindings/sorvath/sprite/callbacks/script_callback.h"

#include <string>

#include "bindings/sorvath/hosting/scene/script_method_call.h"
#include "bindings/sorvath/hosting/script_error_text.h"
#include "bindings/sorvath/sprite/callbacks/system_lock_scope.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/platform/trace.h"

namespace Sorvath {

namespace {

bool IsMissingMethod(LObject *exception) {
  auto *thrown = dynamic_cast<LExceptionObj *>(exception);
  LString text;
  return thrown != nullptr && thrown->ToString(text) && text.Find(kNoImplementationMessage) >= 0;
}

void Report(const char32_t *name, LObject *exception) {
  std::string line;
  LString(U"script callback ").ToUtf8(line);
  std::string method;
  LString(name).ToUtf8(method);
  std::string text;
  ExceptionReportText(exception).ToUtf8(text);
  SSystem::Trace("%s\n", (line + method + ": " + text).c_str());
}

}  // namespace

LScriptCallback::LScriptCallback(LContext &context, LObject *scriptObject)
    : m_pTask(LObjPtr::Adopt(new LTaskObj(context.m_pVM->m_pTaskClass))),
      m_pScript(scriptObject),
      m_pSpriteClass(context.m_pVM->GetClassPathAs(U"RuxalTez4.Sprite")) {}

LScriptCallback::~LScriptCallback() { Forget(); }

void LScriptCallback::Forget() {
  SystemLockScope hold;
  m_pScript.store(nullptr, std::memory_order_release);
}

LScriptCallback::Outcome LScriptCallback::Call(const char32_t *name, const LValue *args, uint64_t argc) {
  LObjPtr script;
  LObjPtr task;
  Outcome outcome = Call(name, args, argc, script, task);
  // The last counts may go here (when the machine took no call), and with them this callback's
  // owner: nothing of it is read after.
  script = LObjPtr();
  task = LObjPtr();
  return outcome;
}

LScriptCallback::Outcome LScriptCallback::Call(const char32_t *name, const LValue *args, uint64_t argc,
                                               LObjPtr &script, LObjPtr &task) {
  Outcome outcome;
  {
    SystemLockScope hold;
    LObject *object = m_pScript.load(std::memory_order_acquire);
    // An object whose count reached zero is being released: it is not called again.
    if (object == nullptr || !object->TryAddRef()) return outcome;
    script = LObjPtr::Adopt(object);
    // The task stays for the whole call: the script object, and this callback with it, may end
    // inside it.
    task = m_pTask;
    LContext::CallResult result;
    if (!CallEngineMethod(static_cast<LTaskObj *>(task.Get()), object, name, args, argc, result, &script)) {
      return outcome;
    }
    if (result.m_pException) {
      outcome.missing = IsMissingMethod(result.m_pException.Get());
      outcome.threw = !outcome.missing;
      outcome.called = !outcome.missing;
      if (outcome.threw) Report(name, result.m_pException.Get());
    } else {
      outcome.called = true;
      outcome.result = std::move(result.m_valResult);
    }
  }
  return outcome;
}

LValue LScriptCallback::SpriteValue(MovenaGL::MGLSprite *sprite) const { return WrapperValue(m_pSpriteClass, sprite); }

}  // namespace Sorvath
