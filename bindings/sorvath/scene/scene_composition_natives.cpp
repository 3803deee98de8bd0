// RuxalTez4.SceneComposition: the scene settings and render resources it hands a scene, the
// play state of a composition (play, stop, pause, restart, finish, a posted frame), the items'
// first event, removals from its spaces and the script object kept with it. The scene's update
// reads the same state, so the writes hold the scene's lock; item events reach controllers on
// this thread.
#include <algorithm>
#include <cstring>

#include "bindings/sorvath/collision/scene_hold.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/hosting/engine_hosting.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "scene3d/scene/s3d_scene.h"
#include "sorvath/objects/l_object.h"
#include "sorvath/types/l_value.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using Composition = MovenaGL::S3DSceneComposer::Composition;
using SpaceSerializer = MovenaGL::S3DSceneComposer::SpaceSerializer;
using ItemSerializer = MovenaGL::S3DSceneComposer::ItemSerializer;

Composition *This(LNativeArgs &args) { return args.NeedEngineObject<Composition>(); }

// The space and object arguments of the removals: both required, and the space one of this
// composition's (a space elsewhere is another tree's business; one a script made belongs to
// none). False after raising when an argument is missing.
bool ReadRemoval(LNativeArgs &args, Composition *composition, SpaceSerializer *&space, ItemSerializer *&object,
                 bool &ours) {
  space = args.NeedEngineObject<SpaceSerializer>();
  if (space == nullptr) return false;
  object = args.NeedEngineObject<ItemSerializer>();
  if (object == nullptr) return false;
  ours = space->GetComposition() == composition;
  return true;
}

template <void (Composition::*Change)()>
void ChangePlayState(LContext &context) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  ParameterSceneHold hold(composition);
  (composition->*Change)();
}

template <bool (Composition::*Read)() const>
void ReadPlayState(LContext &context) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  context.SetResultBoolean((composition->*Read)());
}

}  // namespace

// The render size is two 32-bit integers, width then height; a negative side counts as 0.
SORVATH_NATIVE(RuxalTez4_SceneComposition_applySceneParameters) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  auto *scene = args.NeedEngineObject<MovenaGL::S3DScene>();
  if (scene == nullptr) return;
  const void *bytes = args.NeedPointer(uint64_t{8});
  if (bytes == nullptr) return;
  int32_t size[2];
  std::memcpy(size, bytes, sizeof size);
  SceneHold hold(*scene);
  composition->ApplyToScene(scene, static_cast<uint32_t>(std::max(size[0], 0)),
                            static_cast<uint32_t>(std::max(size[1], 0)));
}

SORVATH_NATIVE(RuxalTez4_SceneComposition_prepareToRender) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  auto *device = args.NeedEngineObject<MovenaGL::S3DRenderDevice>();
  if (device == nullptr) return;
  auto *scene = args.NeedEngineObject<MovenaGL::S3DScene>();
  if (scene == nullptr) return;
  const auto value = static_cast<uint32_t>(args.NextInt32());
  // The walk meets the same tree the scene's update walks.
  SceneHold hold(*scene);
  ParameterSceneHold own(composition);
  composition->PrepareToRender(device, scene, value);
}

// The scene is optional: without one the items initialise for no scene.
SORVATH_NATIVE(RuxalTez4_SceneComposition_initializeItems) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  MovenaGL::S3DScene *scene = args.NextEngineObject<MovenaGL::S3DScene>();
  ParameterSceneHold hold(composition);
  composition->InitializeItems(scene);
}

SORVATH_NATIVE(RuxalTez4_SceneComposition_playComposition) { ChangePlayState<&Composition::Play>(context); }
SORVATH_NATIVE(RuxalTez4_SceneComposition_stopCompositoin) { ChangePlayState<&Composition::Stop>(context); }
SORVATH_NATIVE(RuxalTez4_SceneComposition_restartComposition) { ChangePlayState<&Composition::Restart>(context); }
SORVATH_NATIVE(RuxalTez4_SceneComposition_pauseCompositoin) { ChangePlayState<&Composition::Pause>(context); }
SORVATH_NATIVE(RuxalTez4_SceneComposition_finishComposition) { ChangePlayState<&Composition::Finish>(context); }
SORVATH_NATIVE(RuxalTez4_SceneComposition_isPlayingComposition) { ReadPlayState<&Composition::IsPlaying>(context); }
SORVATH_NATIVE(RuxalTez4_SceneComposition_isCompositionFinished) { ReadPlayState<&Composition::IsFinished>(context); }

SORVATH_NATIVE(RuxalTez4_SceneComposition_isPausedComposition) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  context.SetResultBoolean(composition->IsPlaying() && composition->IsPaused());
}

SORVATH_NATIVE(RuxalTez4_SceneComposition_getCurrentPlayingFrame) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  context.SetResultDouble(composition->GetCurrentFrame());
}

SORVATH_NATIVE(RuxalTez4_SceneComposition_postTimelineFrame) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  const double frame = args.NextDouble();
  ParameterSceneHold hold(composition);
  composition->PostTimelineFrame(frame);
}

// Destroys the object at once. It leaves every list of the tree first, whichever space a
// script named; an object this tree does not hold is only taken out of the named space.
SORVATH_NATIVE(RuxalTez4_SceneComposition_removeSpaceChild) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  SpaceSerializer *space = nullptr;
  ItemSerializer *object = nullptr;
  bool ours = false;
  if (!ReadRemoval(args, composition, space, object, ours)) return;
  if (!ours) {
    context.SetResultBoolean(false);
    return;
  }
  // The scene's update walks these lists on its own thread.
  ParameterSceneHold hold(composition);
  if (composition->RemoveChildObject(space, object) == 0) {
    context.SetResultBoolean(true);
    return;
  }
  if (auto *child = BSLCast<MovenaGL::S3DScene::Space>(static_cast<BSLObject *>(object))) {
    space->DetachChildSpace(child);
  } else if (auto *item = BSLCast<MovenaGL::S3DScene::Item>(static_cast<BSLObject *>(object))) {
    space->DetachItem(item);
  }
  context.SetResultBoolean(false);
}

// Queued under the composition's own lock and carried out at the start of its next update.
SORVATH_NATIVE(RuxalTez4_SceneComposition_postDelayRemoveItem) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  SpaceSerializer *space = nullptr;
  ItemSerializer *object = nullptr;
  bool ours = false;
  if (!ReadRemoval(args, composition, space, object, ours)) return;
  if (ours) composition->QueueChildRemoval(space, object);
}

SORVATH_NATIVE(RuxalTez4_SceneComposition_getUserObject) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  LObjPtr stored;
  composition->ReadScriptInstance([&stored](const MovenaGL::ScriptInstanceRef &holder) {
    if (holder.language == 1 && holder.sorvathValue != nullptr) stored = holder.sorvathValue->m_pObject;
  });
  ReturnObject(context, stored.Get());
}

// Any Sorvath object; null keeps the stored one.
SORVATH_NATIVE(RuxalTez4_SceneComposition_setUserObject) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  LObjPtr object = args.Reader().NextObject();
  if (!object) {
    ThrowNullPointer(context);
    return;
  }
  // The holder lets go of the value through the hosting's hooks: without them it would never.
  if (MovenaGL::GetSorvathHooks() == nullptr) InstallEngineHosting();
  composition->SetScriptInstance(new LValue(LType(LType::typeObject, 0, object->GetClass()), object.Get()));
}

SORVATH_NATIVE(RuxalTez4_SceneComposition_isEditMode) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  context.SetResultBoolean(composition->GetEditHost() != nullptr);
}

namespace {

#define SCENE_COMPOSITION_NATIVE(method) \
  { U"RuxalTez4_SceneComposition_" #method, &SceneLocked<&sorvath_func_RuxalTez4_SceneComposition_##method>, nullptr }

LNativeFuncEntry sceneCompositionNatives[] = {
    SCENE_COMPOSITION_NATIVE(applySceneParameters),  SCENE_COMPOSITION_NATIVE(prepareToRender),
    SCENE_COMPOSITION_NATIVE(initializeItems),       SCENE_COMPOSITION_NATIVE(playComposition),
    SCENE_COMPOSITION_NATIVE(stopCompositoin),       SCENE_COMPOSITION_NATIVE(restartComposition),
    SCENE_COMPOSITION_NATIVE(pauseCompositoin),      SCENE_COMPOSITION_NATIVE(finishComposition),
    SCENE_COMPOSITION_NATIVE(isPlayingComposition),  SCENE_COMPOSITION_NATIVE(isPausedComposition),
    SCENE_COMPOSITION_NATIVE(isCompositionFinished), SCENE_COMPOSITION_NATIVE(getCurrentPlayingFrame),
    SCENE_COMPOSITION_NATIVE(postTimelineFrame),     SCENE_COMPOSITION_NATIVE(removeSpaceChild),
    SCENE_COMPOSITION_NATIVE(postDelayRemoveItem),   SCENE_COMPOSITION_NATIVE(getUserObject),
    SCENE_COMPOSITION_NATIVE(setUserObject),         SCENE_COMPOSITION_NATIVE(isEditMode),
};

const bool sceneCompositionRegistered = [] {
  for (LNativeFuncEntry &entry : sceneCompositionNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
