#include "bindings/sorvath/frame/scene_parameter_object.h"

#include "bindings/sorvath/frame/native_frame.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

static_assert(sizeof(wchar_t) == sizeof(char32_t), "engine class names are UTF-32 here");

SceneParameterRef ReferSceneParameter(MovenaGL::S3DSceneComposer::Parameter *parameter) {
  SceneParameterRef ref;
  if (parameter == nullptr) return ref;
  if (const wchar_t *name = parameter->GetScriptClassName()) ref.classPath = reinterpret_cast<const char32_t *>(name);
  ref.reference = MakeReference(parameter);
  return ref;
}

LObjPtr WrapSceneParameter(LVirtualMachine &vm, const SceneParameterRef &ref) {
  if (ref.reference == nullptr) return LObjPtr();
  const char32_t *path = U"RuxalTez4.SceneParameter";
  if (!ref.classPath.empty() && vm.GetClassPathAs(ref.classPath.c_str()) != nullptr) path = ref.classPath.c_str();
  return NewNativeObject(vm, path, ref.reference);
}

void ReturnSceneParameter(LContext &context, MovenaGL::S3DSceneComposer::Parameter *parameter) {
  LObjPtr wrapper = WrapSceneParameter(*context.m_pVM, ReferSceneParameter(parameter));
  ReturnObject(context, wrapper.Get());
}

}  // namespace Sorvath
