// RuxalTez4.SceneComposition: the play state of a composition (play, stop, pause, restart,
// finish, a posted frame) and the items' first event. The scene's update reads the same
// state, so the writes hold the scene's lock; item events reach controllers on this thread.
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/scene/s3d_scene.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using Composition = MovenaGL::S3DSceneComposer::Composition;

Composition *This(LNativeArgs &args) { return args.NeedEngineObject<Composition>(); }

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

SORVATH_NATIVE(RuxalTez4_SceneComposition_isEditMode) {
  LNativeArgs args(context);
  Composition *composition = This(args);
  if (composition == nullptr) return;
  context.SetResultBoolean(composition->GetEditHost() != nullptr);
}

namespace {

#define SCENE_COMPOSITION_NATIVE(method) \
  { U"RuxalTez4_SceneComposition_" #method, &sorvath_func_RuxalTez4_SceneComposition_##method, nullptr }

LNativeFuncEntry sceneCompositionNatives[] = {
    SCENE_COMPOSITION_NATIVE(initializeItems),       SCENE_COMPOSITION_NATIVE(playComposition),
    SCENE_COMPOSITION_NATIVE(stopCompositoin),       SCENE_COMPOSITION_NATIVE(restartComposition),
    SCENE_COMPOSITION_NATIVE(pauseCompositoin),      SCENE_COMPOSITION_NATIVE(finishComposition),
    SCENE_COMPOSITION_NATIVE(isPlayingComposition),  SCENE_COMPOSITION_NATIVE(isPausedComposition),
    SCENE_COMPOSITION_NATIVE(isCompositionFinished), SCENE_COMPOSITION_NATIVE(getCurrentPlayingFrame),
    SCENE_COMPOSITION_NATIVE(postTimelineFrame),     SCENE_COMPOSITION_NATIVE(isEditMode),
};

const bool sceneCompositionRegistered = [] {
  for (LNativeFuncEntry &entry : sceneCompositionNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
