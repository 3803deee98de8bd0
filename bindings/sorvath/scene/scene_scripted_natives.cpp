// The script bases of scene items and controllers written in Sorvath: each constructor hands the
// script object under construction to a new engine object that calls its methods, owned by that
// object until a composer adopts it; and the two flag words every controller carries, which a
// script controller may change (the item reads them on its own thread every frame).
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/scene/s3d_scene_custom_item.h"
#include "bindings/sorvath/hosting/scene/scene_custom_controller.h"
#include "bindings/sorvath/hosting/scene/scene_mesh_controller.h"
#include "bindings/sorvath/hosting/scene/scene_pose_controller.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using Controller = MovenaGL::S3DSceneComposer::Controller;

// this first, then the type id; the made object owns nothing of the reader's.
template <class T>
void ConstructScripted(LContext &context) {
  LArgumentReader args(context);
  LObjPtr self = args.NextObject();
  const LString tag = args.NextString();
  if (!self || T::CreateFor(*context.m_pVM, *self.Get(), tag.c_str()) == nullptr) ThrowNullPointer(context);
}

// The behaviour flags are the low word of the controller's flags, the render event classes the
// high one.
constexpr uint32_t kBehaviorShift = 0;
constexpr uint32_t kRenderEventShift = Controller::kRenderClassShift;

template <uint32_t kShift>
void ReadFlagWord(LContext &context) {
  LNativeArgs args(context);
  Controller *controller = args.NeedEngineObject<Controller>();
  if (controller == nullptr) return;
  context.SetResultInteger(static_cast<int64_t>(static_cast<uint32_t>(controller->GetFlags() >> kShift)));
}

// Only controllers written in Sorvath take changes: the built-in ones set their own flags.
template <uint32_t kShift>
void ModifyFlagWord(LContext &context) {
  LNativeArgs args(context);
  SceneCustomController *controller = args.NeedEngineObject<SceneCustomController>();
  if (controller == nullptr) return;
  const uint64_t set = static_cast<uint32_t>(args.NextInt32());
  const uint64_t clear = static_cast<uint32_t>(args.NextInt32());
  const uint64_t flags = controller->ModifyFlags(set << kShift, clear << kShift);
  context.SetResultInteger(static_cast<int64_t>(static_cast<uint32_t>(flags >> kShift)));
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_SceneCustomItem_init_1) { ConstructScripted<S3DSceneCustomItem>(context); }
SORVATH_NATIVE(RuxalTez4_SceneCustomController_init_1) { ConstructScripted<SceneCustomController>(context); }
SORVATH_NATIVE(RuxalTez4_SceneCustomController_getBehaviorFlags) { ReadFlagWord<kBehaviorShift>(context); }
SORVATH_NATIVE(RuxalTez4_SceneCustomController_modifyBehaviorFlags) { ModifyFlagWord<kBehaviorShift>(context); }
SORVATH_NATIVE(RuxalTez4_SceneCustomController_getRenderEventClasses) { ReadFlagWord<kRenderEventShift>(context); }
SORVATH_NATIVE(RuxalTez4_SceneCustomController_modifyRenderEventClasses) {
  ModifyFlagWord<kRenderEventShift>(context);
}
SORVATH_NATIVE(RuxalTez4_ScenePoseController_init_1) { ConstructScripted<ScenePoseController>(context); }
SORVATH_NATIVE(RuxalTez4_SceneMeshController_init_1) { ConstructScripted<SceneMeshController>(context); }

namespace {

LNativeFuncEntry sceneScriptedNatives[] = {
    {U"RuxalTez4_SceneCustomItem_<init>_1", &SceneLocked<&sorvath_func_RuxalTez4_SceneCustomItem_init_1>, nullptr},
    {U"RuxalTez4_SceneCustomController_<init>_1", &SceneLocked<&sorvath_func_RuxalTez4_SceneCustomController_init_1>, nullptr},
    {U"RuxalTez4_SceneCustomController_getBehaviorFlags",
     &SceneLocked<&sorvath_func_RuxalTez4_SceneCustomController_getBehaviorFlags>, nullptr},
    {U"RuxalTez4_SceneCustomController_modifyBehaviorFlags",
     &SceneLocked<&sorvath_func_RuxalTez4_SceneCustomController_modifyBehaviorFlags>, nullptr},
    {U"RuxalTez4_SceneCustomController_getRenderEventClasses",
     &SceneLocked<&sorvath_func_RuxalTez4_SceneCustomController_getRenderEventClasses>, nullptr},
    {U"RuxalTez4_SceneCustomController_modifyRenderEventClasses",
     &SceneLocked<&sorvath_func_RuxalTez4_SceneCustomController_modifyRenderEventClasses>, nullptr},
    {U"RuxalTez4_ScenePoseController_<init>_1", &SceneLocked<&sorvath_func_RuxalTez4_ScenePoseController_init_1>, nullptr},
    {U"RuxalTez4_SceneMeshController_<init>_1", &SceneLocked<&sorvath_func_RuxalTez4_SceneMeshController_init_1>, nullptr},
};

const bool sceneScriptedRegistered = [] {
  for (LNativeFuncEntry &entry : sceneScriptedNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
