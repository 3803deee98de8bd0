/*
 * Makes scene items from a script class and passes their engine objects to the engine. The script
 * constructor is looked up once and run on one task, which later creations reuse. CreateItem makes
 * the instance, runs the constructor, checks the engine object behind it and hands it over last,
 * so a failure on the way leaves ownership with the instance.
 */
#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"

#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"
#include "bindings/sorvath/hosting/scene/script_error_report.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_native_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/object/s_smart_object.h"

BSL_IMPLEMENT_RUNTIME_CLASS(Sorvath::LSceneItemCreator, "Sorvath::LSceneItemCreator",
                            MovenaGL::S3DSceneComposer::ItemCreator)

namespace Sorvath {

namespace {

using Composer = MovenaGL::S3DSceneComposer;

// Gives null for a null object, for one that is not native, and for one whose native part is no
// reference.
LReference *ReferenceOf(LObject *object) {
  auto *native = dynamic_cast<LNativeObj *>(object);
  if (native == nullptr) return nullptr;
  return dynamic_cast<LReference *>(native->GetNativeObject().get());
}

}  // namespace

Composer::Parameter *ParameterBehind(LObject *object) {
  LReference *reference = ReferenceOf(object);
  return reference != nullptr ? static_cast<Composer::Parameter *>(reference->GetTargetAs(BSL_RUNTIME_CLASS(Composer::Parameter)))
                              : nullptr;
}

void HandOverToEngine(LObject *object) {
  LReference *reference = ReferenceOf(object);
  if (reference == nullptr) return;
  // Tested before the holder case: a scripted host must keep its script object, so its reference
  // is neither emptied nor detached.
  if (auto *host = static_cast<S3DSceneCustomProperty *>(reference->GetTargetAs(BSL_RUNTIME_CLASS(S3DSceneCustomProperty)))) {
    host->AdoptScriptObject();
    return;
  }
  SSystem::SObject *target = reference->GetLockedTarget();
  if (SSystem::SSmartObject::IsHolder(target)) {
    static_cast<SSystem::SSmartObject *>(target)->TakeWrappedObject();
  } else {
    reference->Detach();
  }
}

LSceneItemCreator::LSceneItemCreator(LClass *scriptClass) : cls(scriptClass) {
  if (cls == nullptr) return;
  const LVirtualFunctionTable &table = cls->m_vtable;
  const int64_t index = table.FindFunctionOverload(table.GetLocalFunctionsAs(U"<init>"), {}, cls, 1);
  // With no matching overload, constructor and task stay null, and CreateItem then skips the
  // constructor run instead of failing.
  if (index < 0 || static_cast<uint64_t>(index) >= table.m_vecFunctions.size()) return;
  constructor = table.m_vecFunctions[static_cast<size_t>(index)];
  if (LVirtualMachine *vm = cls->m_pVM) task = LObjPtr::Adopt(new LTaskObj(vm->m_pTaskClass));
}

LSceneItemCreator::~LSceneItemCreator() {
  task = LObjPtr();
  constructor = LObjPtr();
}

Composer::Parameter *LSceneItemCreator::CreateItem() {
  if (cls == nullptr) return nullptr;
  LObjPtr instance = LObjPtr::Adopt(cls->CreateInstance());
  if (!instance) return nullptr;
  if (constructor && task) {
    auto *runner = static_cast<LTaskObj *>(task.Get());
    // The instance is the only value passed, matching the lookup for an overload without
    // arguments.
    const LValue self(LType(LType::typeObject, 0, cls), instance.Get());
    LContext::CallResult result = RunOnTask(runner, static_cast<LFunctionObj *>(constructor.Get()), &self, 1);
    // A constructor that failed made no item: what its base made goes with the instance.
    if (result.m_pException) {
      ReportToCurrentComposer(result.m_pException.Get());
      return nullptr;
    }
  }
  Composer::Parameter *item = ParameterBehind(instance.Get());
  if (item == nullptr) return nullptr;
  // Not null here, because ParameterBehind found the item through this same reference.
  LReference *reference = ReferenceOf(instance.Get());
  // Only a scripted host can keep the script object alive, so any other parameter is refused
  // before ownership changes.
  if (reference->GetTargetAs(BSL_RUNTIME_CLASS(S3DSceneCustomProperty)) == nullptr) return nullptr;
  // Must happen before the return, which drops the local count on the instance.
  HandOverToEngine(instance.Get());
  return item;
}

}  // namespace Sorvath
