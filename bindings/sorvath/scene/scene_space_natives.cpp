// RuxalTez4.SceneSpace: a new empty space owned by its script object, and adding objects to a
// space or taking them out. Any space or common item may join any space: a composition's own,
// one a script made (with the lights and cameras a script made), or a composition as a child
// space. An object added elsewhere follows the new space's frame and stays listed where it was
// until it is removed there; whichever owner goes first, the object leaves every list that
// holds it. A space is refused where it would stand above itself through any of its lists.
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/graph/s3d_space_ancestry.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using SpaceSerializer = S3DSceneComposer::SpaceSerializer;


// The child argument: false (after raising) when it carries no reference at all.
bool ReadChild(LNativeArgs &args, SpaceSerializer *&space, S3DScene::Item *&item) {
  space = nullptr;
  item = nullptr;
  std::shared_ptr<Object> held = args.Reader().NextNativeObject();
  if (dynamic_cast<LReference *>(held.get()) == nullptr) {
    ThrowNullPointer(args.Context());
    return false;
  }
  space = GetEngineObjectAs<SpaceSerializer>(held);
  if (space == nullptr) {
    if (auto *common = GetEngineObjectAs<S3DSceneComposer::ItemCommonSerializer>(held)) item = common->GetDescribedItem();
  }
  return true;
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_SceneSpace_init) {
  LNativeArgs args(context);
  // Held through the serializer part, as every scene object's reference is.
  S3DSceneComposer::Parameter *made = new SpaceSerializer();
  args.Construct<SpaceSerializer>(static_cast<SSystem::SObject *>(made));
}

SORVATH_NATIVE(RuxalTez4_SceneSpace_addChild) {
  LNativeArgs args(context);
  auto *self = args.NeedEngineObject<SpaceSerializer>();
  if (self == nullptr) return;
  SpaceSerializer *space = nullptr;
  S3DScene::Item *item = nullptr;
  if (!ReadChild(args, space, item)) return;
  ParameterSceneHold hold(self);
  if (space != nullptr) {
    if (MovenaGL::SpaceEncloses(space, self)) {
      context.SetResultBoolean(false);
      return;
    }
    self->AddChildSpace(space);
    context.SetResultBoolean(true);
    return;
  }
  if (item != nullptr) {
    self->AddItem(item);
    context.SetResultBoolean(true);
    return;
  }
  context.SetResultBoolean(false);
}

SORVATH_NATIVE(RuxalTez4_SceneSpace_removeChild) {
  LNativeArgs args(context);
  auto *self = args.NeedEngineObject<SpaceSerializer>();
  if (self == nullptr) return;
  SpaceSerializer *space = nullptr;
  S3DScene::Item *item = nullptr;
  if (!ReadChild(args, space, item)) return;
  ParameterSceneHold hold(self);
  if (space != nullptr) {
    context.SetResultBoolean(self->DetachChildSpace(space));
  } else if (item != nullptr) {
    context.SetResultBoolean(self->DetachItem(item));
  } else {
    context.SetResultBoolean(false);
  }
}

namespace {

LNativeFuncEntry sceneSpaceNatives[] = {
    {U"RuxalTez4_SceneSpace_<init>", &SceneLocked<&sorvath_func_RuxalTez4_SceneSpace_init>, nullptr},
    {U"RuxalTez4_SceneSpace_addChild", &SceneLocked<&sorvath_func_RuxalTez4_SceneSpace_addChild>, nullptr},
    {U"RuxalTez4_SceneSpace_removeChild", &SceneLocked<&sorvath_func_RuxalTez4_SceneSpace_removeChild>, nullptr},
};

const bool sceneSpaceRegistered = [] {
  for (LNativeFuncEntry &entry : sceneSpaceNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
