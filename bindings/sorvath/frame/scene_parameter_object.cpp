#include "bindings/sorvath/frame/scene_parameter_object.h"

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/properties/s3d_scene_custom_property.h"
#include "bindings/sorvath/hosting/scene/s3d_scene_custom_item.h"
#include "bindings/sorvath/hosting/scene/scene_custom_controller.h"
#include "bindings/sorvath/hosting/scene/scene_mesh_controller.h"
#include "bindings/sorvath/hosting/scene/scene_pose_controller.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "sorvath/classes/l_class.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_virtual_machine.h"

namespace Sorvath {

static_assert(sizeof(wchar_t) == sizeof(char32_t), "engine class names are UTF-32 here");

namespace {

// The package class an object is wrapped under when the calling machine does not know the class
// it names: a scripted item or controller whose class another machine compiled (a scene's own
// script, compiled into its manager's machine) still offers its base's natives.
const char32_t *PackageClassOf(MovenaGL::S3DSceneComposer::Parameter *parameter) {
  using Composer = MovenaGL::S3DSceneComposer;
  if (BSLCast<S3DSceneCustomItem>(parameter) != nullptr) return U"RuxalTez4.SceneCustomItem";
  if (BSLCast<ScenePoseController>(parameter) != nullptr) return U"RuxalTez4.ScenePoseController";
  if (BSLCast<SceneMeshController>(parameter) != nullptr) return U"RuxalTez4.SceneMeshController";
  if (BSLCast<SceneCustomController>(parameter) != nullptr) return U"RuxalTez4.SceneCustomController";
  if (BSLCast<Composer::ItemSerializer>(parameter) != nullptr) return U"RuxalTez4.SceneItem";
  if (BSLCast<Composer::Controller>(parameter) != nullptr) return U"RuxalTez4.SceneController";
  return U"RuxalTez4.SceneParameter";
}

}  // namespace

SceneParameterRef ReferSceneParameter(MovenaGL::S3DSceneComposer::Parameter *parameter) {
  SceneParameterRef ref;
  if (parameter == nullptr) return ref;
  if (const wchar_t *name = parameter->GetScriptClassName()) ref.classPath = reinterpret_cast<const char32_t *>(name);
  ref.fallbackPath = PackageClassOf(parameter);
  ref.reference = MakeReference(parameter);
  if (auto *scripted = BSLCast<S3DSceneCustomProperty>(parameter)) ref.scriptObject = scripted->ShareScriptObject();
  return ref;
}

LObjPtr WrapSceneParameter(LVirtualMachine &vm, const SceneParameterRef &ref) {
  if (ref.reference == nullptr) return LObjPtr();
  // The same object each time, with what its constructor and the script set in it; another
  // machine cannot use an object of this one.
  LClass *own = ref.scriptObject ? ref.scriptObject->GetClass() : nullptr;
  if (own != nullptr && own->m_pVM == &vm) return ref.scriptObject;
  const char32_t *path = ref.fallbackPath != nullptr ? ref.fallbackPath : U"RuxalTez4.SceneParameter";
  if (!ref.classPath.empty() && vm.GetClassPathAs(ref.classPath.c_str()) != nullptr) path = ref.classPath.c_str();
  return NewNativeObject(vm, path, ref.reference);
}

void ReturnSceneParameter(LContext &context, MovenaGL::S3DSceneComposer::Parameter *parameter) {
  LObjPtr wrapper = WrapSceneParameter(*context.m_pVM, ReferSceneParameter(parameter));
  ReturnObject(context, wrapper.Get());
}

}  // namespace Sorvath
