// RuxalTez4.SceneCommon and RuxalTez4.SceneCamera: the drawing order every plain item carries
// (its render class and priority, held by the scene item its serializer describes) and the
// three vectors that aim a camera. Cameras, lights, sound items and dynamic models are
// item-common serializers too, so the first four natives take them all. Writes hold the
// scene's lock: the scene's update and draw read these fields on their own thread.
#include <cstring>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "scene3d/composer/serializer/s3d_camera_serializer.h"
#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using ItemCommon = S3DSceneComposer::ItemCommonSerializer;
using Camera = S3DScene::Camera;

// The scene item of this, or null (after raising) for anything but an item-common serializer;
// serializer receives the serializer for the lock.
S3DScene::Item *OwnerItem(LNativeArgs &args, ItemCommon *&serializer) {
  serializer = args.NeedEngineObject<ItemCommon>();
  return serializer != nullptr ? serializer->GetDescribedItem() : nullptr;
}

// The serializer part of the camera just read (null for a camera no composer made), whose
// scene's lock guards the camera.
S3DSceneComposer::ItemSerializer *CameraSerializerOf(LNativeArgs &args) {
  return GetEngineObjectAs<S3DSceneComposer::ItemSerializer>(args.LastHeld());
}

template <const double *(Camera::*Get)()>
void ReadCameraVector(LContext &context) {
  LNativeArgs args(context);
  Camera *camera = args.NeedEngineObject<Camera>();
  if (camera == nullptr) return;
  double vector[3];
  {
    ParameterSceneHold hold(CameraSerializerOf(args));
    std::memcpy(vector, (camera->*Get)(), sizeof vector);
  }
  ReturnCopy(context, vector, sizeof vector);
}

template <void (Camera::*Set)(const double *)>
void WriteCameraVector(LContext &context) {
  LNativeArgs args(context);
  Camera *camera = args.NeedEngineObject<Camera>();
  if (camera == nullptr) return;
  S3DSceneComposer::ItemSerializer *serializer = CameraSerializerOf(args);
  const void *bytes = args.NeedPointer(uint64_t{3 * sizeof(double)});
  if (bytes == nullptr) return;
  double vector[3];
  std::memcpy(vector, bytes, sizeof vector);
  ParameterSceneHold hold(serializer);
  (camera->*Set)(vector);
}

}  // namespace

SORVATH_NATIVE(RuxalTez4_SceneCommon_getItemClass) {
  LNativeArgs args(context);
  ItemCommon *serializer = nullptr;
  S3DScene::Item *item = OwnerItem(args, serializer);
  if (serializer == nullptr) return;
  context.SetResultInteger(item != nullptr ? int64_t{static_cast<uint32_t>(item->GetRenderClass())} : 0);
}

// The composer names the classes through a table of 22: a class outside it changes nothing.
SORVATH_NATIVE(RuxalTez4_SceneCommon_setItemClass) {
  LNativeArgs args(context);
  ItemCommon *serializer = nullptr;
  S3DScene::Item *item = OwnerItem(args, serializer);
  if (serializer == nullptr) return;
  const auto itemClass = static_cast<uint32_t>(args.NextInt64());
  if (item == nullptr || itemClass >= static_cast<uint32_t>(ItemCommon::kRenderClassCount)) return;
  ParameterSceneHold hold(serializer);
  item->SetRenderClass(static_cast<int32_t>(itemClass));
}

SORVATH_NATIVE(RuxalTez4_SceneCommon_getRenderPriority) {
  LNativeArgs args(context);
  ItemCommon *serializer = nullptr;
  S3DScene::Item *item = OwnerItem(args, serializer);
  if (serializer == nullptr) return;
  context.SetResultInteger(item != nullptr ? int64_t{static_cast<uint32_t>(item->GetOrderPriority())} : 0);
}

SORVATH_NATIVE(RuxalTez4_SceneCommon_setRenderPriority) {
  LNativeArgs args(context);
  ItemCommon *serializer = nullptr;
  S3DScene::Item *item = OwnerItem(args, serializer);
  if (serializer == nullptr) return;
  const auto priority = static_cast<int32_t>(static_cast<uint32_t>(args.NextInt64()));
  if (item == nullptr) return;
  ParameterSceneHold hold(serializer);
  item->SetOrderPriority(priority);
}

SORVATH_NATIVE(RuxalTez4_SceneCamera_init) {
  LNativeArgs args(context);
  // Held through the serializer part, as every scene object's reference is.
  S3DSceneComposer::Parameter *made = new S3DSceneComposer::CameraSerializer();
  args.Construct<Camera>(static_cast<SSystem::SObject *>(made));
}

SORVATH_NATIVE(RuxalTez4_SceneCamera_getCameraPosition) { ReadCameraVector<&Camera::GetCameraPosition>(context); }
SORVATH_NATIVE(RuxalTez4_SceneCamera_setCameraPosition) { WriteCameraVector<&Camera::SetCameraPosition>(context); }
SORVATH_NATIVE(RuxalTez4_SceneCamera_getCameraTarget) { ReadCameraVector<&Camera::GetCameraTarget>(context); }
SORVATH_NATIVE(RuxalTez4_SceneCamera_setCameraTarget) { WriteCameraVector<&Camera::SetCameraTarget>(context); }
SORVATH_NATIVE(RuxalTez4_SceneCamera_getCameraTop) { ReadCameraVector<&Camera::GetCameraTop>(context); }
SORVATH_NATIVE(RuxalTez4_SceneCamera_setCameraTop) { WriteCameraVector<&Camera::SetCameraTop>(context); }

namespace {

#define SCENE_COMMON_NATIVE(cls, method) {U"RuxalTez4_" #cls "_" #method, &SceneLocked<&sorvath_func_RuxalTez4_##cls##_##method>, nullptr}

LNativeFuncEntry sceneCommonItemNatives[] = {
    SCENE_COMMON_NATIVE(SceneCommon, getItemClass),      SCENE_COMMON_NATIVE(SceneCommon, setItemClass),
    SCENE_COMMON_NATIVE(SceneCommon, getRenderPriority), SCENE_COMMON_NATIVE(SceneCommon, setRenderPriority),
    {U"RuxalTez4_SceneCamera_<init>", &SceneLocked<&sorvath_func_RuxalTez4_SceneCamera_init>, nullptr},
    SCENE_COMMON_NATIVE(SceneCamera, getCameraPosition), SCENE_COMMON_NATIVE(SceneCamera, setCameraPosition),
    SCENE_COMMON_NATIVE(SceneCamera, getCameraTarget),   SCENE_COMMON_NATIVE(SceneCamera, setCameraTarget),
    SCENE_COMMON_NATIVE(SceneCamera, getCameraTop),      SCENE_COMMON_NATIVE(SceneCamera, setCameraTop),
};

const bool sceneCommonItemRegistered = [] {
  for (LNativeFuncEntry &entry : sceneCommonItemNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
