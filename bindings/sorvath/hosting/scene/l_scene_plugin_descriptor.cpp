/*
 * Runs a plugin's two script functions for the composer: one makes an item, the other answers a
 * query about one. Both share the task made with the descriptor, and a missing function or task
 * gives 0. Invoke returns the address of the item made, Query an integer. A script exception is
 * reported to the current composer, and the call's result is still evaluated afterwards.
 */
#include "bindings/sorvath/hosting/scene/l_scene_plugin_descriptor.h"

#include "bindings/sorvath/hosting/l_instant_evaluator.h"
#include "bindings/sorvath/hosting/l_reference.h"
#include "bindings/sorvath/hosting/scene/l_scene_item_creator.h"
#include "bindings/sorvath/hosting/scene/script_error_report.h"
#include "bindings/sorvath/hosting/scene/script_method_call.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/objects/l_function_obj.h"
#include "sorvath/objects/l_pointer_obj.h"
#include "sorvath/objects/l_task_obj.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

namespace {

using Composer = MovenaGL::S3DSceneComposer;

SSystem::SString TextOf(const wchar_t *text) {
  SSystem::SString made;
  made.AssignWide(text != nullptr ? text : L"");
  return made;
}

// Prefers the machine of the function's class; a null function, or a class without a machine,
// falls back to the current one.
LVirtualMachine *MachineOf(LFunctionObj *function) {
  LClass *cls = function != nullptr ? function->GetClass() : nullptr;
  return cls != nullptr && cls->m_pVM != nullptr ? cls->m_pVM : LVirtualMachine::GetCurrent();
}

}  // namespace

LScenePluginDescriptor::LScenePluginDescriptor(uint32_t id, const wchar_t *name, const wchar_t *caption,
                                               LFunctionObj *create, LFunctionObj *query)
    : Descriptor(id, TextOf(name), TextOf(caption)), createFunction(create), queryFunction(query) {
  // Without a machine there is no task, and both calls then return 0.
  if (LVirtualMachine *vm = MachineOf(create)) task = LObjPtr::Adopt(new LTaskObj(vm->m_pTaskClass));
}

LScenePluginDescriptor::~LScenePluginDescriptor() {
  queryFunction = LObjPtr();
  createFunction = LObjPtr();
  task = LObjPtr();
}

int64_t LScenePluginDescriptor::Invoke(const Entry *, void *argument, uint64_t, intptr_t, intptr_t) {
  if (!createFunction || !task) return 0;
  // The function may let go of the manager that holds this descriptor: the call keeps its task
  // and function to its end, and nothing of the descriptor is read after it.
  const LObjPtr taskHold(task);
  const LObjPtr function(createFunction);
  auto *runner = static_cast<LTaskObj *>(taskHold.Get());
  // A copy: what the script writes through it does not reach the composer's bytes.
  LObjPtr block = LObjPtr::Adopt(argument != nullptr ? runner->m_context.NewPointerObjOnMemory(argument, 8) : nullptr);
  // A null argument still reaches the script as one value, a null object, so the number of
  // arguments does not change.
  const LValue arg(LType(LType::typeObject, 0, block ? block->GetClass() : nullptr), block.Get());
  LContext::CallResult result = RunOnTask(runner, static_cast<LFunctionObj *>(function.Get()), &arg, 1);
  if (result.m_pException) ReportToCurrentComposer(result.m_pException.Get());
  LObject *made = result.m_valResult.m_pObject.Get();
  Composer::Parameter *item = ParameterBehind(made);
  // A result with no parameter behind it gives 0 and is not handed over, so it goes away with the
  // call result.
  if (item == nullptr) return 0;
  // Done while the result still holds the script object; once it is released, the item has to
  // belong to the engine already.
  HandOverToEngine(made);
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(item));
}

int64_t LScenePluginDescriptor::Query(const Entry *, void *sceneObject, uint64_t, intptr_t, intptr_t) {
  if (!queryFunction || !task) return 0;
  // As in Invoke: the call keeps what it runs on.
  const LObjPtr taskHold(task);
  const LObjPtr function(queryFunction);
  auto *runner = static_cast<LTaskObj *>(taskHold.Get());
  LVirtualMachine *vm = runner->m_context.m_pVM;
  auto *item = static_cast<Composer::Parameter *>(sceneObject);
  LClass *cls = nullptr;
  if (vm != nullptr) {
    // The item's own script class decides the wrapper's type. The general parameter class below
    // covers a null item, an item without a class name and a name the machine does not find.
    const wchar_t *name = item != nullptr ? item->GetScriptClassName() : nullptr;
    cls = name != nullptr ? vm->GetClassPathAs(reinterpret_cast<const char32_t *>(name)) : nullptr;
    if (cls == nullptr) cls = vm->GetClassPathAs(U"RuxalTez4.SceneParameter");
  }
  SSystem::SObject *target = EngineObjectPart(item);
  // A null item still gets a wrapper: one that refers to nothing.
  LObjPtr made = WrapEngineObject(cls, target);
  // Typed with the class chosen above, so the function sees the item as that class.
  const LValue wrapper(LType(LType::typeObject, 0, cls), made.Get());
  LContext::CallResult result = RunOnTask(runner, static_cast<LFunctionObj *>(function.Get()), &wrapper, 1);
  if (result.m_pException) ReportToCurrentComposer(result.m_pException.Get());
  // Cut to 32 bits and widened without sign: a script result of -1 comes back as 4294967295, not
  // as a negative number.
  return static_cast<int64_t>(static_cast<uint32_t>(LInstantEvaluator::ValueAsInteger(result.m_valResult)));
}

}  // namespace Sorvath
