#include "bindings/sorvath/frame/scene_parameter_object.h"

#include "bindings/sorvath/frame/native_frame.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

static_assert(sizeof(wchar_t) == sizeof(char32_t), "engine class names are UTF-32 here");

void ReturnSceneParameter(LContext &context, MovenaGL::S3DSceneComposer::Parameter *parameter) {
  if (parameter == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  const wchar_t *name = parameter->GetScriptClassName();
  const char32_t *path = U"RuxalTez4.SceneParameter";
  if (name != nullptr && context.m_pVM->GetClassPathAs(reinterpret_cast<const char32_t *>(name)) != nullptr) {
    path = reinterpret_cast<const char32_t *>(name);
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, path, MakeReference(parameter));
  ReturnObject(context, wrapper.Get());
}

}  // namespace Sorvath
