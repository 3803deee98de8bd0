// `SceneManager` and `SceneComposer`: a composition manager made by a script, and composers on
// it whose resource tables scripts read.
#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/render/cm_library_ids.h"
#include "bindings/calmeth/scene/cm_scene_classes.h"
#include "bindings/calmeth/scene/cm_scene_values.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/model/s3d_model_buffer.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMSceneManagerClass, "Calmeth::CMSceneManagerClass", CMGenericNativeObjectClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMSceneComposerClass, "Calmeth::CMSceneComposerClass", CMGenericNativeObjectClass)

namespace scene_composer_members {

using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DSceneComposer;

CMObject *ConstructManager(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"SceneManager");
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new S3DCompositionManager());
  return nullptr;
}

CMObject *ConstructComposer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"SceneComposer");
  if (wrapper == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  auto *manager = EngineArgumentAs<S3DCompositionManager>(args, 0);
  if (manager == nullptr) return RaiseOnce(ctx, L"SceneComposer.<init> の引数が SceneManager ではありません");
  // Built as the manager builds its own composers.
  S3DSceneComposer *composer = manager->CreateComposer();
  if (composer == nullptr) return nullptr;
  AttachOwnedObject(wrapper, composer);
  // The composer keeps a plain pointer to its manager: the value keeps the manager's value,
  // so the manager lives as long as the composer does.
  wrapper->HoldObject(args.GetObject(0));
  return nullptr;
}

S3DSceneComposer *ComposerThis(CMContext *ctx, CMObject *self) {
  return SceneThis<S3DSceneComposer>(ctx, self, L"SceneComposer");
}

enum class Asset { kImage, kAudio, kModel, kPose, kMaterial };

template <Asset kAsset>
CMObject *GetAsset(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  S3DSceneComposer *composer = ComposerThis(ctx, self);
  if (composer == nullptr) return nullptr;
  CMTextArgument id(CMNativeArguments(arguments, count), 0);
  S3DSceneComposer::ResourceAssets &assets = composer->GetResourceAssets();
  switch (kAsset) {
    case Asset::kImage: return NewSceneValue(ctx, L"Image", assets.GetImage(id.Wide()));
    case Asset::kAudio:
      return NewSceneValue(ctx, L"AudioPlayer", assets.GetAudio(id.Wide()));
    case Asset::kModel: {
      // A vertex buffer is seen through its render-buffer part, as the model values made by scripts.
      MovenaGL::S3DModelBuffer *model = assets.GetModel(id.Wide());
      return NewSceneValue(ctx, L"ModelBuffer", model != nullptr ? static_cast<MovenaGL::S3DRenderBufferInterface *>(model) : nullptr);
    }
    case Asset::kPose: return NewSceneValue(ctx, L"ModelPose", assets.poseLibrary.GetPoseAs(id.Wide(), false));
    case Asset::kMaterial:
      return NewSceneValue(ctx, L"Material", assets.materialLibrary.GetMaterialAs(id.Wide(), false));
  }
  return nullptr;
}

}  // namespace scene_composer_members

void CMSceneManagerClass::DeclareMembers(CMContext *ctx) {
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &scene_composer_members::ConstructManager);
}

bool CMSceneManagerClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DCompositionManager>(object) != nullptr;
}

void CMSceneComposerClass::DeclareMembers(CMContext *ctx) {
  using namespace scene_composer_members;
  MakeNativeTemplate(ctx);
  CMNativeDeclarer declare(ctx, this);
  // The interpreter refuses other arguments before the callback sees them; these overloads
  // let the callback answer a missing or wrong manager with its own message.
  declare.Constructor(L"SceneManager manager", &ConstructComposer);
  declare.Constructor(L"", &ConstructComposer);
  declare.Constructor(L"Object manager", &ConstructComposer);
  declare.Method(L"getAssetImageAs", L"Image", L"String id", &SceneLockedMember<&GetAsset<Asset::kImage>>, kNativeConst);
  declare.Method(L"getAssetAudioAs", L"AudioPlayer", L"String id", &SceneLockedMember<&GetAsset<Asset::kAudio>>, kNativeConst);
  declare.Method(L"getAssetModelAs", L"ModelBuffer", L"String id", &SceneLockedMember<&GetAsset<Asset::kModel>>, kNativeConst);
  declare.Method(L"getAssetPoseAs", L"ModelPose", L"String id", &SceneLockedMember<&GetAsset<Asset::kPose>>, kNativeConst);
  declare.Method(L"getAssetMaterialAs", L"Material", L"String id", &SceneLockedMember<&GetAsset<Asset::kMaterial>>, kNativeConst);
}

bool CMSceneComposerClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::S3DSceneComposer>(object) != nullptr;
}

}  // namespace Calmeth
