// RuxalTez4.SceneComposer: a scene description a script loads and builds from: its assets and
// libraries, compositions made from its descriptors, items and controllers made in code, and
// the engine trace. A composer the script made is owned by its script object and keeps its
// manager alive; a composition made here is owned by the script object returned and keeps
// its composer alive: each holds a plain pointer to the other.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "bindings/sorvath/frame/composition_script_instance.h"
#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/scene_parameter_object.h"
#include "bindings/sorvath/hosting/s_sorvath_file.h"
#include "bindings/sorvath/models/library_link_natives.h"
#include "bindings/sorvath/models/staged_engine_file.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "common/movenagl/audio/mgl_audio_player.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "system/object/s_smart_object.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DCompositionManager;
using MovenaGL::S3DSceneComposer;
using model_natives::ReturnKept;

// The slot of an owning reference that keeps what its engine object points at.
constexpr size_t kKeptPeer = 0;

S3DSceneComposer *This(LNativeArgs &args) { return args.NeedEngineObject<S3DSceneComposer>(); }

// A composer a script made: what its scenes' scripts report (a controller that throws) goes to
// the engine trace, where the plain composer would drop it.
class TracingComposer : public S3DSceneComposer {
 public:
  using S3DSceneComposer::S3DSceneComposer;
  void ReportError(const wchar_t *message, const wchar_t *source, int64_t line, const wchar_t *) override {
    std::wstring text;
    if (source != nullptr && *source != 0) text = std::wstring(source) + L"(" + std::to_wstring(line) + L"): ";
    text += message != nullptr ? message : L"";
    TraceMessage(text.c_str());
  }
};

// The folder part of a path (through its last separator), as the composer's own file loading
// hands it on to the assets.
std::u32string FolderOf(const std::u32string &path) {
  const size_t slash = path.find_last_of(U"/\\");
  return slash == std::u32string::npos ? std::u32string() : path.substr(0, slash + 1);
}

}  // namespace

// The reference goes into this before anything is made: a holder of another kind is found out
// before the composer exists.
SORVATH_NATIVE(RuxalTez4_SceneComposer_init) {
  LNativeArgs args(context);
  auto reference = std::make_shared<LOwningReference>();
  args.Reader().SetNativeObject(0, reference);
  if (args.Reader().NextNativeObject().get() != reference.get()) {
    ThrowNullPointer(context);
    return;
  }
  auto *manager = args.NeedEngineObject<S3DCompositionManager>();
  if (manager == nullptr) return;
  S3DSceneComposer *composer = new TracingComposer(manager);
  reference->Keep(kKeptPeer, args.LastHeld());
  reference->AttachPinned(new SSystem::SSmartObject(static_cast<SSystem::SObject *>(composer)));
}

// A script names the file: it opens through the hosting's confined opening (the game's roots
// and folders only), and the assets it names open relative to it the same way.
SORVATH_NATIVE(RuxalTez4_SceneComposer_loadComposeFile) {
  LNativeArgs args(context);
  S3DSceneComposer *composer = This(args);
  if (composer == nullptr) return;
  const LString path = args.Reader().NextString();
  std::unique_ptr<SSorvathFile> file = path.Text().empty() ? nullptr : OpenEngineFileForReading(path.Text().c_str());
  if (file == nullptr) {
    context.SetResultBoolean(false);
    return;
  }
  const std::u32string folder = FolderOf(path.Text());
  const uint32_t result = composer->LoadStream(file.get(), reinterpret_cast<const wchar_t *>(folder.c_str()));
  context.SetResultBoolean(result == 0);
}

SORVATH_NATIVE(RuxalTez4_SceneComposer_getAssetModelAs) {
  LNativeArgs args(context);
  S3DSceneComposer *composer = This(args);
  if (composer == nullptr) return;
  const LString id = args.Reader().NextString();
  ReturnKept(context, U"RuxalTez4.ModelBuffer", EngineObjectPart(composer->GetResourceAssets().GetModel(EngineTextOf(id))));
}

SORVATH_NATIVE(RuxalTez4_SceneComposer_getAssetAudioAs) {
  LNativeArgs args(context);
  S3DSceneComposer *composer = This(args);
  if (composer == nullptr) return;
  const LString id = args.Reader().NextString();
  ReturnKept(context, U"RuxalTez4.AudioPlayer", EngineObjectPart(composer->GetResourceAssets().GetAudio(EngineTextOf(id))));
}

SORVATH_NATIVE(RuxalTez4_SceneComposer_getTextureLibrary) {
  LNativeArgs args(context);
  if (S3DSceneComposer *composer = This(args)) {
    ReturnKept(context, U"RuxalTez4.TextureLibrary",
               static_cast<MovenaGL::MGLResourceProducer *>(&composer->GetResourceAssets().textureLibrary));
  }
}

SORVATH_NATIVE(RuxalTez4_SceneComposer_getMaterialLibrary) {
  LNativeArgs args(context);
  if (S3DSceneComposer *composer = This(args)) {
    ReturnKept(context, U"RuxalTez4.MaterialLibrary", &composer->GetResourceAssets().materialLibrary);
  }
}

SORVATH_NATIVE(RuxalTez4_SceneComposer_getModelPoseLibrary) {
  LNativeArgs args(context);
  if (S3DSceneComposer *composer = This(args)) {
    ReturnKept(context, U"RuxalTez4.ModelPoseLibrary", &composer->GetResourceAssets().poseLibrary);
  }
}

// A negative index appends, as every index the package reads unsigned.
SORVATH_NATIVE(RuxalTez4_SceneComposer_createController) {
  LNativeArgs args(context);
  S3DSceneComposer *composer = This(args);
  if (composer == nullptr) return;
  if (args.NeedEngineObject<S3DSceneComposer::ItemSerializer>() == nullptr) return;
  const std::shared_ptr<Object> itemHeld = args.LastHeld();
  const int64_t index = args.NextInt64();
  const LString type = args.Reader().NextString();
  const LString id = args.Reader().NextString();
  S3DSceneComposer::Controller *controller = composer->CreateController(EngineTextOf(type));
  // A script class's constructor ran meanwhile: the item is looked up again, it may be gone.
  auto *item = GetEngineObjectAs<S3DSceneComposer::ItemSerializer>(itemHeld);
  if (controller == nullptr || item == nullptr) {
    delete controller;
    ReturnObject(context, nullptr);
    return;
  }
  controller->SetID(EngineTextOf(id));
  SceneParameterRef ref = ReferSceneParameter(controller);
  {
    ParameterSceneHold hold(item);
    item->InsertControllerAt(index < 0 ? INT64_MAX : index, controller);
  }
  LObjPtr wrapper = WrapSceneParameter(*context.m_pVM, ref);
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_SceneComposer_createItemeChildOf) {
  LNativeArgs args(context);
  S3DSceneComposer *composer = This(args);
  if (composer == nullptr) return;
  auto *space = args.NeedEngineObject<S3DSceneComposer::SpaceSerializer>();
  if (space == nullptr) return;
  const std::shared_ptr<Object> spaceHeld = args.LastHeld();
  const LString type = args.Reader().NextString();
  const LString id = args.Reader().NextString();
  S3DSceneComposer::ItemSerializer *item =
      space->GetComposition() != nullptr ? composer->CreateItemSerializer(EngineTextOf(type)) : nullptr;
  // A script class's constructor ran meanwhile: the space is looked up again, it may be gone.
  space = GetEngineObjectAs<S3DSceneComposer::SpaceSerializer>(spaceHeld);
  S3DSceneComposer::Composition *composition = space != nullptr ? space->GetComposition() : nullptr;
  if (item == nullptr || composition == nullptr) {
    delete item;
    ReturnObject(context, nullptr);
    return;
  }
  SceneParameterRef ref = ReferSceneParameter(item);
  {
    ParameterSceneHold hold(composition);
    composition->AddChildObject(space, item, EngineTextOf(id));
  }
  LObjPtr wrapper = WrapSceneParameter(*context.m_pVM, ref);
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_SceneComposer_createComposition) {
  LNativeArgs args(context);
  S3DSceneComposer *composer = This(args);
  if (composer == nullptr) return;
  std::shared_ptr<Object> composerHeld = args.LastHeld();
  const LString id = args.Reader().NextString();
  LObjPtr owner = args.Reader().NextObject();
  S3DSceneComposer::CompositionInfo *info = composer->FindCompositionInfo(EngineTextOf(id), true);
  S3DSceneComposer::Composition *composition =
      info != nullptr ? composer->CreateComposition(info, nullptr, 0) : nullptr;
  if (composition == nullptr) {
    ReturnObject(context, nullptr);
    return;
  }
  // The owner is the composition's script instance (what getUserObject answers).
  if (owner) SetCompositionScriptInstance(*composition, owner.Get());
  const wchar_t *name = composition->GetScriptClassName();
  std::u32string path = name != nullptr ? std::u32string(reinterpret_cast<const char32_t *>(name)) : U"";
  if (path.empty() || context.m_pVM->GetClassPathAs(path.c_str()) == nullptr) path = U"RuxalTez4.SceneComposition";
  std::shared_ptr<LOwningReference> reference = MakeOwningReference(
      static_cast<SSystem::SObject *>(static_cast<S3DSceneComposer::Parameter *>(composition)));
  reference->Keep(kKeptPeer, std::move(composerHeld));
  LObjPtr wrapper = NewNativeObject(*context.m_pVM, path.c_str(), std::move(reference));
  ReturnObject(context, wrapper.Get());
}

SORVATH_NATIVE(RuxalTez4_SceneComposer_outputLog) {
  LNativeArgs args(context);
  S3DSceneComposer *composer = This(args);
  if (composer == nullptr) return;
  const LString text = args.Reader().NextString();
  composer->TraceMessage(EngineTextOf(text));
}

namespace {

#define SCENE_COMPOSER_NATIVE(method) \
  { U"RuxalTez4_SceneComposer_" #method, &SceneLocked<&sorvath_func_RuxalTez4_SceneComposer_##method>, nullptr }

LNativeFuncEntry sceneComposerNatives[] = {
    {U"RuxalTez4_SceneComposer_<init>", &SceneLocked<&sorvath_func_RuxalTez4_SceneComposer_init>, nullptr},
    SCENE_COMPOSER_NATIVE(loadComposeFile),     SCENE_COMPOSER_NATIVE(getAssetModelAs),
    SCENE_COMPOSER_NATIVE(getAssetAudioAs),     SCENE_COMPOSER_NATIVE(getTextureLibrary),
    SCENE_COMPOSER_NATIVE(getMaterialLibrary),  SCENE_COMPOSER_NATIVE(getModelPoseLibrary),
    SCENE_COMPOSER_NATIVE(createController),    SCENE_COMPOSER_NATIVE(createItemeChildOf),
    SCENE_COMPOSER_NATIVE(createComposition),   SCENE_COMPOSER_NATIVE(outputLog),
};

const bool sceneComposerRegistered = [] {
  for (LNativeFuncEntry &entry : sceneComposerNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
