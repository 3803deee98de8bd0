// RuxalTez4.Scene: a run-time scene's projection, stereo parallax, shading, background, visible
// distances and fog; items and spaces of its root space; its main camera and drawing stage.
// Every method works on a scene sprite too, whose engine object answers as its scene.
#include <cstdint>
#include <cstring>

#include "bindings/sorvath/collision/scene_hold.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/scene_parameter_object.h"
#include "scene3d/composer/serializer/s3d_camera_serializer.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/graph/s3d_space_ancestry.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/sprites/mglx3d_scene_sprite.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DScene;
using Composer = MovenaGL::S3DSceneComposer;

// Both structs cross to scripts as raw bytes, so their sizes are part of the script interface.
constexpr uint64_t kProjectionBytes = sizeof(S3DScene::ProjectionScreen);
constexpr uint64_t kParallaxParamBytes = sizeof(S3DScene::ParallaxParam);
// A field added to either struct stops the build here, instead of shifting what scripts read and
// write.
static_assert(kProjectionBytes == 28 && kParallaxParamBytes == 112);

// The fog record scripts exchange: colour, a word carried along, near and far.
struct FogRecord {
  // The two 32-bit words fill the first 8 bytes, so the doubles sit at 8 and 16 with no padding
  // between.
  uint32_t color;
  uint32_t carried;
  double nearDistance;
  double farDistance;
};
// The size check catches an added field, the offset check a change in what stands before the
// distances.
static_assert(sizeof(FogRecord) == 24 && offsetof(FogRecord, nearDistance) == 8);

// Takes the receiver first, as arguments are read in order; on null every native below returns
// without touching a scene or setting a result.
S3DScene *This(LNativeArgs &args) { return args.NeedEngineObject<S3DScene>(); }

}  // namespace

SORVATH_NATIVE(RuxalTez4_Scene_getProjection) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  // These values are what the script gets wherever GetCurrentProjectionScreen leaves a field
  // unwritten.
  S3DScene::ProjectionScreen screen = {320, 240, 1000, 1, 1, 10, 10000};
  {
    // Only the reading needs the scene; the result is made from the local copy after the hold has
    // ended.
    SceneHold hold(*scene);
    scene->GetCurrentProjectionScreen(&screen);
  }
  ReturnCopy(context, &screen, kProjectionBytes);
}

SORVATH_NATIVE(RuxalTez4_Scene_setProjection) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  const void *bytes = args.NeedPointer(kProjectionBytes);
  if (bytes == nullptr) return;
  S3DScene::ProjectionScreen screen;
  // Copied before the hold, so the scene works from a local struct and not from memory the script
  // can still write.
  std::memcpy(&screen, bytes, sizeof(screen));
  SceneHold hold(*scene);
  scene->SetProjectionScreen(screen);  // a scene sprite also sets its own, under its lock
}

SORVATH_NATIVE(RuxalTez4_Scene_setParallax) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  // Each argument gets its own statement because C++ leaves the order of evaluation inside a call
  // open; reading them within the SetParallax call could swap the three.
  const double separation = args.NextDouble();
  const double convergence = args.NextDouble();
  const double shift = args.NextDouble();
  SceneHold hold(*scene);
  scene->SetParallax(separation, convergence, shift);
}

SORVATH_NATIVE(RuxalTez4_Scene_getParallax) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  // All three pointers are obtained before anything is written, so a missing third one leaves the
  // first two targets untouched.
  void *separation = args.NeedPointer(sizeof(double));
  if (separation == nullptr) return;
  void *convergence = args.NeedPointer(sizeof(double));
  if (convergence == nullptr) return;
  void *shift = args.NeedPointer(sizeof(double));
  if (shift == nullptr) return;
  SceneHold hold(*scene);
  std::memcpy(separation, &scene->eyeSeparation_, sizeof(double));
  std::memcpy(convergence, &scene->convergence_, sizeof(double));
  std::memcpy(shift, &scene->screenShift_, sizeof(double));
  // True means that these three values are in force; with explicit eye parameters the answer is
  // false, though the values are still written out. getParallaxParam answers the other way round.
  context.SetResultBoolean(!scene->explicitEyes_);
}

SORVATH_NATIVE(RuxalTez4_Scene_setParallaxParam) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  const void *left = args.NeedPointer(kParallaxParamBytes);
  if (left == nullptr) return;
  const void *right = args.NeedPointer(kParallaxParamBytes);
  if (right == nullptr) return;
  // Both eyes are copied first and set in one call, so a missing right block changes neither.
  S3DScene::ParallaxParam leftParam;
  S3DScene::ParallaxParam rightParam;
  std::memcpy(&leftParam, left, sizeof(leftParam));
  std::memcpy(&rightParam, right, sizeof(rightParam));
  SceneHold hold(*scene);
  // The order turns round here: scripts pass left then right, while the scene takes right then
  // left.
  scene->SetParallaxParam(rightParam, leftParam);
}

SORVATH_NATIVE(RuxalTez4_Scene_getParallaxParam) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  void *left = args.NeedPointer(kParallaxParamBytes);
  if (left == nullptr) return;
  void *right = args.NeedPointer(kParallaxParamBytes);
  if (right == nullptr) return;
  SceneHold hold(*scene);
  // Index 1 is the left eye and index 0 the right, in line with the swapped order in
  // setParallaxParam. Changing one without the other would exchange the eyes on a round trip.
  std::memcpy(left, &scene->parallaxParams_[1], kParallaxParamBytes);
  std::memcpy(right, &scene->parallaxParams_[0], kParallaxParamBytes);
  // True only while explicit eye parameters are in force; the two blocks are written in either
  // case.
  context.SetResultBoolean(scene->explicitEyes_);
}

SORVATH_NATIVE(RuxalTez4_Scene_getShadingMethod) {
  LNativeArgs args(context);
  // Widened without a sign: a method set as -1 reads back as 4294967295.
  if (S3DScene *scene = This(args)) context.SetResultInteger(static_cast<uint32_t>(scene->shadingMethod_));
}

SORVATH_NATIVE(RuxalTez4_Scene_setShadingMethod) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  // Read ahead of the hold, so that the lock covers nothing but the store.
  const int32_t method = args.NextInt32();
  SceneHold hold(*scene);
  scene->shadingMethod_ = method;
}

SORVATH_NATIVE(RuxalTez4_Scene_getBackColor) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  void *color = args.NeedPointer(sizeof(uint32_t));
  if (color == nullptr) return;
  SceneHold hold(*scene);
  // The colour travels as four raw bytes in both directions, so its byte order stays as the script
  // laid it out.
  std::memcpy(color, &scene->backgroundColor_, sizeof(uint32_t));
  // The result tells whether the scene clears with this colour; the colour itself is written out
  // even when it does not.
  context.SetResultBoolean(scene->clearWithBackground_);
}

SORVATH_NATIVE(RuxalTez4_Scene_setBackColor) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  const void *color = args.NeedPointer(sizeof(uint32_t));
  if (color == nullptr) return;
  const bool enable = args.NextBoolean();
  SceneHold hold(*scene);
  // The colour is stored even when enable is false, so getBackColor still returns it while
  // clearing is off.
  std::memcpy(&scene->backgroundColor_, color, sizeof(uint32_t));
  scene->clearWithBackground_ = enable;
}

SORVATH_NATIVE(RuxalTez4_Scene_getVisibleNearDistance) {
  LNativeArgs args(context);
  if (S3DScene *scene = This(args)) context.SetResultDouble(scene->visibleNear_);
}

SORVATH_NATIVE(RuxalTez4_Scene_getVisibleFarDistance) {
  LNativeArgs args(context);
  if (S3DScene *scene = This(args)) context.SetResultDouble(scene->visibleFar_);
}

SORVATH_NATIVE(RuxalTez4_Scene_setVisibleDistance) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  const double nearDistance = args.NextDouble();
  const double farDistance = args.NextDouble();
  SceneHold hold(*scene);
  // Near and far change under one hold, so a reader that takes the scene's lock never sees a new
  // near distance beside an old far one.
  scene->visibleNear_ = nearDistance;
  scene->visibleFar_ = farDistance;
}

SORVATH_NATIVE(RuxalTez4_Scene_getGlobalFog) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  void *bytes = args.NeedPointer(sizeof(FogRecord));
  if (bytes == nullptr) return;
  SceneHold hold(*scene);
  // The values stand in the order of FogRecord's fields. Building the record locally lets it go
  // out in one copy, whatever the alignment of the script's memory.
  const FogRecord fog = {scene->fogColor_, scene->fogCarried_, scene->fogNear_, scene->fogFar_};
  std::memcpy(bytes, &fog, sizeof(fog));
  // The switch is no part of the record: it comes back as the result here, and goes in as a
  // separate argument in setGlobalFog.
  context.SetResultBoolean(scene->fogEnabled_);
}

SORVATH_NATIVE(RuxalTez4_Scene_setGlobalFog) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  const void *bytes = args.NeedPointer(sizeof(FogRecord));
  if (bytes == nullptr) return;
  const bool enable = args.NextBoolean();
  FogRecord fog;
  // The record is complete in local memory before the scene is locked; the five stores below then
  // appear as one change to others that take the lock.
  std::memcpy(&fog, bytes, sizeof(fog));
  SceneHold hold(*scene);
  scene->fogColor_ = fog.color;
  // Kept only to be handed back, so that a record read with getGlobalFog and set again loses
  // nothing.
  scene->fogCarried_ = fog.carried;
  scene->fogNear_ = fog.nearDistance;
  scene->fogFar_ = fog.farDistance;
  scene->fogEnabled_ = enable;
}

SORVATH_NATIVE(RuxalTez4_Scene_enableGlobalFog) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  const bool enable = args.NextBoolean();
  SceneHold hold(*scene);
  // Only the switch changes. Colour and distances stay as they were, so a script can turn fog off
  // and on again without sending the record anew.
  scene->fogEnabled_ = enable;
}

namespace {

// A space or a scene item behind the argument, into or out of the root space; an absent
// argument raises, anything else that is neither is left alone.
void ChangeRootSpace(LContext &context, bool add) {
  // Shared by addSceneItem and detachSceneItem, which differ only in the flag, so that both apply
  // the same checks to the argument.
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  std::shared_ptr<Object> held = args.Reader().NextNativeObject();
  // Raises for a missing argument and also for an object that is no engine reference; a reference
  // to some other kind of engine object passes here and is ignored further down.
  if (held == nullptr || dynamic_cast<LReference *>(held.get()) == nullptr) {
    ThrowNullPointer(context);
    return;
  }
  S3DScene::Space &root = scene->GetRootSpace();
  // Held from here to the end, so the ancestry test and the change it permits happen under the
  // same lock.
  SceneHold hold(*scene);
  if (auto *space = GetEngineObjectAs<S3DScene::Space>(held)) {
    // If the root lies inside space P, adding P to the root would put each above the other. The
    // test comes before the flag is looked at, so a detach of P also does nothing.
    if (MovenaGL::SpaceEncloses(space, &root)) return;  // it would stand above the root: a ring
    if (add) {
      root.AddChildSpace(space);
    } else {
      root.DetachChildSpace(space);
    }
    return;
  }
  // An item's wrapper refers to its serializer, not to the item; the space needs the item that the
  // serializer describes.
  auto *serializer = GetEngineObjectAs<Composer::ItemCommonSerializer>(held);
  S3DScene::Item *item = serializer != nullptr ? serializer->GetDescribedItem() : nullptr;
  // Reached both by an object that is no serializer and by a serializer that describes no item
  // yet; neither raises.
  if (item == nullptr) return;
  if (add) {
    root.AddItem(item);
  } else {
    root.DetachItem(item);
  }
}

}  // namespace

// The flag picks the direction: true puts the space or item into the root space, false takes it
// out.
SORVATH_NATIVE(RuxalTez4_Scene_addSceneItem) { ChangeRootSpace(context, true); }
SORVATH_NATIVE(RuxalTez4_Scene_detachSceneItem) { ChangeRootSpace(context, false); }

SORVATH_NATIVE(RuxalTez4_Scene_setMainCamera) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  // Kept in a local, so the script's wrapper is still held while the scene is given the camera.
  std::shared_ptr<Object> held = args.Reader().NextNativeObject();
  // Anything that is not a camera clears it.
  scene->SetMainCamera(GetEngineObjectAs<S3DScene::Camera>(held));
}

SORVATH_NATIVE(RuxalTez4_Scene_getMainCamera) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  Composer::ItemCommonSerializer *part = nullptr;
  {
    SceneHold hold(*scene);
    // The assignment converts the camera's serializer to the common base that the return takes. A
    // main camera that is no CameraSerializer leaves part null.
    if (auto *camera = BSLCast<Composer::CameraSerializer>(scene->GetMainCamera())) part = camera;
    // The wrapper's reference is linked while the scene still holds the camera.
    ReturnSceneParameter(context, part);
  }
}

SORVATH_NATIVE(RuxalTez4_Scene_getCurrentRenderingStage) {
  LNativeArgs args(context);
  // Stage and phase are two separate readings, so a script that asks for both gets values from two
  // different moments.
  if (S3DScene *scene = This(args)) context.SetResultInteger(static_cast<uint32_t>(scene->renderingStage_));
}

SORVATH_NATIVE(RuxalTez4_Scene_getCurrentRenderingPhase) {
  LNativeArgs args(context);
  if (S3DScene *scene = This(args)) context.SetResultInteger(static_cast<uint32_t>(scene->currentPhase_));
}

// Only asks for a redraw and returns; the native itself draws nothing.
SORVATH_NATIVE(RuxalTez4_Scene_postSceneUpdate) {
  LNativeArgs args(context);
  S3DScene *scene = This(args);
  if (scene == nullptr) return;
  // A plain scene has nothing to redraw; a scene sprite draws its scene again next frame.
  if (auto *sprite = BSLCast<MovenaGL::S3DSceneSprite>(scene)) sprite->NotifyLayoutChanged();
}

namespace {

// Ties script names to the natives above; one without a row here can't be found by its name. There
// is no constructor row in this table.
LNativeFuncEntry sceneNatives[] = {
    {U"RuxalTez4_Scene_getProjection", &sorvath_func_RuxalTez4_Scene_getProjection, nullptr},
    {U"RuxalTez4_Scene_setProjection", &sorvath_func_RuxalTez4_Scene_setProjection, nullptr},
    {U"RuxalTez4_Scene_setParallax", &sorvath_func_RuxalTez4_Scene_setParallax, nullptr},
    {U"RuxalTez4_Scene_getParallax", &sorvath_func_RuxalTez4_Scene_getParallax, nullptr},
    {U"RuxalTez4_Scene_setParallaxParam", &sorvath_func_RuxalTez4_Scene_setParallaxParam, nullptr},
    {U"RuxalTez4_Scene_getParallaxParam", &sorvath_func_RuxalTez4_Scene_getParallaxParam, nullptr},
    {U"RuxalTez4_Scene_getShadingMethod", &sorvath_func_RuxalTez4_Scene_getShadingMethod, nullptr},
    {U"RuxalTez4_Scene_setShadingMethod", &sorvath_func_RuxalTez4_Scene_setShadingMethod, nullptr},
    {U"RuxalTez4_Scene_getBackColor", &sorvath_func_RuxalTez4_Scene_getBackColor, nullptr},
    {U"RuxalTez4_Scene_setBackColor", &sorvath_func_RuxalTez4_Scene_setBackColor, nullptr},
    {U"RuxalTez4_Scene_getVisibleNearDistance", &sorvath_func_RuxalTez4_Scene_getVisibleNearDistance, nullptr},
    {U"RuxalTez4_Scene_getVisibleFarDistance", &sorvath_func_RuxalTez4_Scene_getVisibleFarDistance, nullptr},
    {U"RuxalTez4_Scene_setVisibleDistance", &sorvath_func_RuxalTez4_Scene_setVisibleDistance, nullptr},
    {U"RuxalTez4_Scene_getGlobalFog", &sorvath_func_RuxalTez4_Scene_getGlobalFog, nullptr},
    {U"RuxalTez4_Scene_setGlobalFog", &sorvath_func_RuxalTez4_Scene_setGlobalFog, nullptr},
    {U"RuxalTez4_Scene_enableGlobalFog", &sorvath_func_RuxalTez4_Scene_enableGlobalFog, nullptr},
    {U"RuxalTez4_Scene_addSceneItem", &sorvath_func_RuxalTez4_Scene_addSceneItem, nullptr},
    {U"RuxalTez4_Scene_detachSceneItem", &sorvath_func_RuxalTez4_Scene_detachSceneItem, nullptr},
    {U"RuxalTez4_Scene_setMainCamera", &sorvath_func_RuxalTez4_Scene_setMainCamera, nullptr},
    {U"RuxalTez4_Scene_getMainCamera", &sorvath_func_RuxalTez4_Scene_getMainCamera, nullptr},
    {U"RuxalTez4_Scene_getCurrentRenderingStage", &sorvath_func_RuxalTez4_Scene_getCurrentRenderingStage, nullptr},
    {U"RuxalTez4_Scene_getCurrentRenderingPhase", &sorvath_func_RuxalTez4_Scene_getCurrentRenderingPhase, nullptr},
    {U"RuxalTez4_Scene_postSceneUpdate", &sorvath_func_RuxalTez4_Scene_postSceneUpdate, nullptr},
};

// Initializing the flag runs the loop during static initialization, after the table above it in
// the same file is ready. Each entry outlives its link object, as the table is static.
const bool sceneRegistered = [] {
  for (LNativeFuncEntry &entry : sceneNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
