// RuxalTez4.SceneSubComposition: an item a script makes that plays instances of another
// composition. The item owns its instances; a script's instance objects only refer to them.
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "bindings/sorvath/frame/composition_script_instance.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/scene_parameter_object.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

// Helpers and natives of this class; the natives are reached only through the records below.
namespace sub_composition_natives {

using MovenaGL::S3DSubCompositionSerializer;
using Composition = MovenaGL::S3DSceneComposer::Composition;

S3DSubCompositionSerializer *SubThis(LNativeArgs &args) { return args.NeedEngineObject<S3DSubCompositionSerializer>(); }

// this and the required instance; the item null after raising.
S3DSubCompositionSerializer *NeedInstance(LNativeArgs &args, Composition *&instance) {
  instance = nullptr;
  S3DSubCompositionSerializer *item = SubThis(args);
  if (item == nullptr) return nullptr;
  instance = args.NeedEngineObject<Composition>();
  return instance != nullptr ? item : nullptr;
}

SORVATH_NATIVE(RuxalTez4_SceneSubComposition_init) {
  LNativeArgs args(context);
  // Held through the serializer part, as every scene object's reference is.
  MovenaGL::S3DSceneComposer::Parameter *made = new S3DSubCompositionSerializer();
  args.Construct<S3DSubCompositionSerializer>(static_cast<SSystem::SObject *>(made));
}

// The instance keeps its owner (an empty value without one) as its script instance; a reused
// instance lets go of the one it had.
SORVATH_NATIVE(RuxalTez4_SceneSubComposition_createInstance) {
  LNativeArgs args(context);
  S3DSubCompositionSerializer *item = SubThis(args);
  if (item == nullptr) return;
  LObjPtr owner = args.Reader().NextObject();
  Composition *instance = item->NewInstance();
  if (instance != nullptr) SetCompositionScriptInstance(*instance, owner.Get());
  // Wrapped under the composition's own class, "RuxalTez4.SceneComposition".
  ReturnSceneParameter(context, instance);
}

SORVATH_NATIVE(RuxalTez4_SceneSubComposition_releaseInstance) {
  LNativeArgs args(context);
  Composition *instance;
  if (S3DSubCompositionSerializer *item = NeedInstance(args, instance)) item->ReleaseInstance(instance);
}

SORVATH_NATIVE(RuxalTez4_SceneSubComposition_delayReleaseInstance) {
  LNativeArgs args(context);
  Composition *instance;
  if (S3DSubCompositionSerializer *item = NeedInstance(args, instance)) item->DelayReleaseInstance(instance);
}

SORVATH_NATIVE(RuxalTez4_SceneSubComposition_isValidInstance) {
  LNativeArgs args(context);
  Composition *instance;
  if (S3DSubCompositionSerializer *item = NeedInstance(args, instance)) {
    context.SetResultBoolean(item->IsDynamicInstance(instance));
  }
}

namespace {

LNativeFuncEntry sceneSubCompositionNatives[] = {
    {U"RuxalTez4_SceneSubComposition_<init>", &SceneLocked<&sorvath_func_RuxalTez4_SceneSubComposition_init>, nullptr},
    {U"RuxalTez4_SceneSubComposition_createInstance", &SceneLocked<&sorvath_func_RuxalTez4_SceneSubComposition_createInstance>,
     nullptr},
    {U"RuxalTez4_SceneSubComposition_releaseInstance", &SceneLocked<&sorvath_func_RuxalTez4_SceneSubComposition_releaseInstance>,
     nullptr},
    {U"RuxalTez4_SceneSubComposition_delayReleaseInstance",
     &SceneLocked<&sorvath_func_RuxalTez4_SceneSubComposition_delayReleaseInstance>, nullptr},
    {U"RuxalTez4_SceneSubComposition_isValidInstance", &SceneLocked<&sorvath_func_RuxalTez4_SceneSubComposition_isValidInstance>,
     nullptr},
};

const bool sceneSubCompositionRegistered = [] {
  for (LNativeFuncEntry &entry : sceneSubCompositionNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace sub_composition_natives

}  // namespace Sorvath
