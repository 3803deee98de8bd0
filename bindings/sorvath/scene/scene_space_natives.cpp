// RuxalTez4.SceneSpace: a new empty space owned by its script object, and adding objects to a
// space or taking them out. An object follows one space: adding it elsewhere takes it out of
// the list of the space it was in, so no list keeps an object another space adopted; and it
// moves only among the spaces of its own composition, which destroys it.
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using SpaceSerializer = S3DSceneComposer::SpaceSerializer;

// A space a script made: when its last wrapper goes it leaves the list of the space holding
// it, which would otherwise keep a pointer to it.
class ScriptSpace : public SpaceSerializer {
 public:
  ~ScriptSpace() override {
    if (S3DScene::Space *owner = GetOwnerSpace()) owner->DetachChildSpace(this);
  }
};

// Whether space is target or one of target's enclosing spaces: adding it would close a ring
// that the scene's walks would never leave.
bool Encloses(S3DScene::Space *space, S3DScene::Space *target) {
  for (S3DScene::Space *at = target; at != nullptr; at = at->GetOwnerSpace()) {
    if (at == space) return true;
  }
  return false;
}

// The child argument: null (after raising) when it carries no reference at all. home is the
// composition the child belongs to now.
bool ReadChild(LNativeArgs &args, SpaceSerializer *&space, S3DScene::Item *&item,
               S3DSceneComposer::Composition *&home) {
  space = nullptr;
  item = nullptr;
  home = nullptr;
  std::shared_ptr<Object> held = args.Reader().NextNativeObject();
  if (dynamic_cast<LReference *>(held.get()) == nullptr) {
    ThrowNullPointer(args.Context());
    return false;
  }
  space = GetEngineObjectAs<SpaceSerializer>(held);
  if (space != nullptr) {
    home = space->GetComposition();
  } else if (auto *common = GetEngineObjectAs<S3DSceneComposer::ItemCommonSerializer>(held)) {
    item = common->GetDescribedItem();
    home = common->GetComposition();
  }
  return true;
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_SceneSpace_init) {
  LNativeArgs args(context);
  // Held through the serializer part, as every scene object's reference is.
  S3DSceneComposer::Parameter *made = new ScriptSpace();
  args.Construct<SpaceSerializer>(static_cast<SSystem::SObject *>(made));
}

SORVATH_NATIVE(RuxalTez4_SceneSpace_addChild) {
  LNativeArgs args(context);
  auto *self = args.NeedEngineObject<SpaceSerializer>();
  if (self == nullptr) return;
  SpaceSerializer *space = nullptr;
  S3DScene::Item *item = nullptr;
  S3DSceneComposer::Composition *home = nullptr;
  if (!ReadChild(args, space, item, home)) return;
  // An object moves only within the composition it belongs to: the composition owns it and
  // destroys it with itself, and a space elsewhere (another composition's, or one a script
  // made) would keep listing it after that.
  if (home == nullptr || home != self->GetComposition()) {
    context.SetResultBoolean(false);
    return;
  }
  ParameterSceneHold hold(self);
  if (space != nullptr) {
    if (Encloses(space, self)) {
      context.SetResultBoolean(false);
      return;
    }
    S3DScene::Space *previous = space->GetOwnerSpace();
    if (previous != nullptr && previous != self) previous->DetachChildSpace(space);
    self->AddChildSpace(space);
    context.SetResultBoolean(true);
    return;
  }
  if (item != nullptr) {
    S3DScene::Space *previous = item->GetOwnerSpace();
    if (previous != nullptr && previous != self) previous->DetachItem(item);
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
  S3DSceneComposer::Composition *home = nullptr;
  if (!ReadChild(args, space, item, home)) return;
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
