/*
 * Builds script values from engine data and runs script methods by name on a host's task.
 * CallScriptMethod takes the host's guard, holds the object and the task, and goes through
 * CallEngineMethod, which does the call inside an LEngineCall. An exception ends at the host's
 * report and comes back as false. The guard is per host, so calls on different hosts do not block
 * each other.
 */
#include "bindings/sorvath/hosting/scene/script_method_call.h"

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"
#include "scene3d/scene/s3d_scene.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_exception_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/objects/runtime_exceptions.h"
#include "sorvath/vm/l_engine_call.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

LValue IntValue(int32_t kind, int64_t value) {
  LValue made;
  made.m_type = LType(kind);
  made.SetInt(value);
  return made;
}

LValue RealValue(double value) {
  LValue made;
  made.m_type = LType(LType::typeDouble);
  made.SetDouble(value);
  return made;
}

LValue StringValue(LVirtualMachine *vm, const wchar_t *text) {
  LClass *cls = vm != nullptr ? vm->m_pStringClass : nullptr;
  // The cast reads the characters as they are, which needs wchar_t to be as wide as char32_t. Null
  // text becomes an empty string object, not a null value.
  LObjPtr made = LObjPtr::Adopt(new LStringObj(cls, LString(reinterpret_cast<const char32_t *>(text != nullptr ? text : L""))));
  return LValue(LType(LType::typeObject, 0, cls), made.Get());
}

LValue WrapperValue(LClass *cls, SSystem::SObject *object) {
  if (object == nullptr) return LValue(LType(LType::typeObject, 0, cls), nullptr);
  LObjPtr wrapper = cls != nullptr ? WrapEngineObject(cls, object) : LObjPtr();
  if (!wrapper) {
    // Without a class the wrapper still carries the reference.
    auto *bare = new LNativeObj(nullptr);
    bare->SetNativeObject(LReference::MakeReference(object));
    wrapper = LObjPtr::Adopt(bare);
  }
  return LValue(LType(LType::typeObject, 0, cls), wrapper.Get());
}

LValue SceneWrapperValue(LVirtualMachine *vm, MovenaGL::S3DScene *scene) {
  LClass *cls = nullptr;
  if (vm != nullptr) {
    const wchar_t *name = scene != nullptr ? scene->GetScriptClassName() : nullptr;
    if (name != nullptr) cls = vm->GetClassPathAs(reinterpret_cast<const char32_t *>(name));
    if (cls == nullptr) cls = vm->GetClassPathAs(U"RuxalTez4.Scene");
  }
  return WrapperValue(cls, EngineObjectPart(scene));
}

CallScopedWrapper::CallScopedWrapper(LClass *cls, SSystem::SObject *object)
    : m_value(LType(LType::typeObject, 0, cls), nullptr) {
  // For a null object the value stays the typed null set above and the reference stays empty,
  // which is why the destructor tests it.
  if (object == nullptr) return;
  m_reference = LReference::MakeReference(object);
  auto *wrapper = new LNativeObj(cls);
  // The wrapper and this object share one reference, so detaching that reference later also
  // reaches whatever else the script made from it.
  wrapper->SetNativeObject(m_reference);
  m_wrapper = LObjPtr::Adopt(wrapper);
  m_value = LValue(LType(LType::typeObject, 0, cls), m_wrapper.Get());
}

CallScopedWrapper::~CallScopedWrapper() {
  if (m_reference) m_reference->Detach();
}

LValue BlockValue(S3DSceneCustomProperty &host, const void *data, uint64_t bytes) {
  LTaskObj *task = host.GetTask();
  // With no task or null data the block is null, and the value's type then carries no class.
  LObjPtr block = LObjPtr::Adopt(task != nullptr && data != nullptr ? task->m_context.NewPointerObjOnMemory(data, bytes)
                                                                   : nullptr);
  return LValue(LType(LType::typeObject, 0, block ? block->GetClass() : nullptr), block.Get());
}

bool CallEngineMethod(LTaskObj *task, LObject *object, const char32_t *name, const LValue *args, uint64_t argc,
                      LContext::CallResult &result, LObjPtr *letGo) {
  // Declared first so that it ends last: the release of letGo below still happens inside this
  // engine call.
  LEngineCall call(task->m_context);
  if (!call) return false;
  result = LTaskObj::SyncCallMemberFunction(task, object, name, args, argc);
  // The caller's own pointer is emptied, so its destructor later finds nothing to release. If it
  // was the last hold, the object ends here, with the task's context current.
  if (letGo != nullptr && *letGo) {
    LContext *const saved = LContext::t_pCurrent;
    LContext::t_pCurrent = &task->m_context;
    *letGo = LObjPtr();
    LContext::t_pCurrent = saved;
  }
  return true;
}

bool CallScriptMethod(S3DSceneCustomProperty &host, LScriptCallGuard &guard, const char32_t *name,
                      const std::vector<LValue> &args) {
  LTaskObj *task = host.GetTask();
  LObject *object = host.GetScriptObject();
  if (task == nullptr || object == nullptr) return false;
  bool expected = false;
  // Test and set are one atomic step, so of two threads arriving together just one gets in. The
  // refused call returns without clearing the flag, because it belongs to the call still running.
  if (!guard.busy.compare_exchange_strong(expected, true)) {
    // One call at a time per object: its task context is one.
    LClass *cls = task->m_context.m_pVM != nullptr ? task->m_context.m_pVM->GetExceptionClassAs(kNullPointerException)
                                                   : nullptr;
    LObjPtr refused = LObjPtr::Adopt(new LExceptionObj(cls, kNoImplementationMessage));
    host.ReportScriptException(refused.Get());
    return false;
  }
  // The call runs on the task: both stay for its whole length, whatever the script lets go of;
  // the object's hold goes at the call's end, inside it. The host itself stays because the
  // engine defers removals asked for inside its passes.
  LObjPtr hold(object);
  LObjPtr taskHold(task);
  LContext::CallResult result;
  const bool ran =
      CallEngineMethod(task, object, name, args.data(), static_cast<uint64_t>(args.size()), result, &hold);
  // Cleared before the exception is reported, so a script call made from within the report is not
  // refused by this guard.
  guard.busy.store(false);
  // A stopped machine gives false with no report, unlike a script exception.
  if (!ran) return false;
  if (!result.m_pException) return true;
  host.ReportScriptException(result.m_pException.Get());
  return false;
}

}  // namespace Sorvath
