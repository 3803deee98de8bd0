// RuxalTez4.SceneController: the item a controller is attached to and whether that item's
// composition is being edited. Its parameters are SceneProperty's and SceneParameter's.
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using Controller = MovenaGL::S3DSceneComposer::Controller;

}  // namespace

// Every owner goes out as a SceneItem, whatever its own class (a camera too); the item keeps
// the controller, and the wrapper only refers to the item.
SORVATH_NATIVE(RuxalTez4_SceneController_getOwnerItem) {
  LNativeArgs args(context);
  auto *controller = args.NeedEngineObject<Controller>();
  if (controller == nullptr) return;
  MovenaGL::S3DSceneComposer::ItemSerializer *owner = controller->GetOwner();
  if (owner == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, U"RuxalTez4.SceneItem", MakeReference(owner));
  ReturnObject(context, wrapper.Get());
}

// A composition is edited when an editing application hosts it; the composer's own never are.
SORVATH_NATIVE(RuxalTez4_SceneController_isEditMode) {
  LNativeArgs args(context);
  auto *controller = args.NeedEngineObject<Controller>();
  if (controller == nullptr) return;
  MovenaGL::S3DSceneComposer::ItemSerializer *owner = controller->GetOwner();
  MovenaGL::S3DSceneComposer::Composition *composition = owner != nullptr ? owner->GetComposition() : nullptr;
  context.SetResultBoolean(composition != nullptr && composition->GetEditHost() != nullptr);
}

namespace {

LNativeFuncEntry sceneControllerNatives[] = {
    {U"RuxalTez4_SceneController_getOwnerItem", &SceneLocked<&sorvath_func_RuxalTez4_SceneController_getOwnerItem>, nullptr},
    {U"RuxalTez4_SceneController_isEditMode", &SceneLocked<&sorvath_func_RuxalTez4_SceneController_isEditMode>, nullptr},
};

const bool sceneControllerRegistered = [] {
  for (LNativeFuncEntry &entry : sceneControllerNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
