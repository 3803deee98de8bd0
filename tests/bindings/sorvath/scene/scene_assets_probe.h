// Test-only natives beside the scene probe: assets in the probe's composer before a build (a
// sound whose players report 1.5 s played at 44,100 Hz, empty model buffers), one per-frame
// update of an item, posing it for a frame, and what a dynamic model draws.
#pragma once

#include <string>

#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/items/models/s3d_dynamic_model_serializer.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/object/s_smart_object.h"
#include "tests/bindings/sorvath/scene/scene_probe.h"
#include "tests/scene3d/items/sound_test_support.h"

namespace sorvath_scene_test {

// Its clones too have played 66,150 frames (1.5 s) and play until told to stop.
class PlayedPlayer : public sound_test::NotingPlayer {
 public:
  explicit PlayedPlayer(sound_test::Ledger *ledger) : NotingPlayer(ledger), ledger_(ledger) {}
  MovenaGL::MGLAudioPlayerInterface *ClonePlayer() override {
    ++ledger_->clones;
    return new PlayedPlayer(ledger_);
  }
  int64_t GetPosition() override { return 66150; }

 private:
  sound_test::Ledger *ledger_;
};

inline sound_test::Ledger &ProbeLedger() {
  static sound_test::Ledger ledger;
  return ledger;
}

inline MovenaGL::S3DSceneComposer &ProbeComposer() {
  ProbeScene &probe = Probe();
  if (probe.manager == nullptr) {
    probe.manager = std::make_unique<MovenaGL::S3DCompositionManager>();
    probe.composer = std::make_unique<MovenaGL::S3DSceneComposer>(probe.manager.get());
  }
  return *probe.composer;
}

inline std::wstring ProbeWide(Sorvath::LArgumentReader &args) {
  const std::string text = ProbeText(args);
  return std::wstring(text.begin(), text.end());
}

inline void ProbeAddSound(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  auto *handle = new MovenaGL::MGLAudioPlayer;
  handle->SetInnerPlayer(new PlayedPlayer(&ProbeLedger()), true);
  ProbeComposer().GetResourceAssets().SetResource(
      ProbeWide(args).c_str(),
      new MovenaGL::S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(static_cast<BSLObject *>(handle)),
                                                       L"audio", nullptr, nullptr, nullptr));
}

inline MovenaGL::S3DModelBuffer *ProbeModelAsset(const std::wstring &id) {
  MovenaGL::S3DSceneComposer::ResourceContainer *found = ProbeComposer().GetResourceAssets().FindResource(id.c_str());
  return found != nullptr ? BSLCast<MovenaGL::S3DModelBuffer>(found->GetObject()) : nullptr;
}

inline void ProbeAddModel(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  auto *model = new MovenaGL::S3DModelBuffer;
  ProbeComposer().GetResourceAssets().SetResource(
      ProbeWide(args).c_str(),
      new MovenaGL::S3DSceneComposer::ResourceContainer(
          new SSystem::SSmartObject(static_cast<BSLObject *>(model->DynamicCast(&BSLObject::kClassRecord))), L"model",
          nullptr, nullptr, nullptr));
}

inline void ProbeUpdate(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  MovenaGL::S3DSceneComposer::ItemSerializer *item = ProbeItem(ProbeText(args));
  auto *sceneItem = item != nullptr ? BSLCast<MovenaGL::S3DScene::Item>(static_cast<BSLObject *>(item)) : nullptr;
  if (sceneItem != nullptr) sceneItem->UpdateInScene(nullptr, 0);
}

// Poses the item at the path for a frame, as the scene does before drawing it.
inline void ProbePose(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  MovenaGL::S3DSceneComposer::ItemSerializer *item = ProbeItem(ProbeText(args));
  auto *sceneItem = item != nullptr ? BSLCast<MovenaGL::S3DScene::Item>(static_cast<BSLObject *>(item)) : nullptr;
  if (sceneItem != nullptr) sceneItem->PrepareInScene(nullptr);
}

// What the dynamic model at the path draws: "none", "own" (a script's model) or the id of the
// model asset it shares.
inline void ProbeDisplayed(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  MovenaGL::S3DSceneComposer::ItemSerializer *item = ProbeItem(ProbeText(args));
  auto *model = item != nullptr ? BSLCast<MovenaGL::S3DDynamicModelSerializer>(static_cast<BSLObject *>(item)) : nullptr;
  const wchar_t *answer = L"none";
  if (model != nullptr && model->GetModel() != nullptr) {
    answer = L"own";
    for (const wchar_t *id : {L"a1", L"a2"}) {
      if (model->GetEmbeddedModel().sharedSource == ProbeModelAsset(id) && ProbeModelAsset(id) != nullptr) answer = id;
    }
  }
  Sorvath::ReturnEngineText(context, answer);
}

// The dynamic model's variant drawing: "p" when it takes part in the prerender phase, then "t"
// when it found a target item ("-" for each that is not so).
inline void ProbeVariant(Sorvath::LContext &context) {
  Sorvath::LArgumentReader args(context);
  MovenaGL::S3DSceneComposer::ItemSerializer *item = ProbeItem(ProbeText(args));
  auto *model = item != nullptr ? BSLCast<MovenaGL::S3DDynamicModelSerializer>(static_cast<BSLObject *>(item)) : nullptr;
  std::wstring answer = L"--";
  if (model != nullptr) {
    if ((model->GetExtraPhaseMask() & (1u << 2)) != 0) answer[0] = L'p';
    if (model->GetVariantDrawTarget() != nullptr) answer[1] = L't';
  }
  Sorvath::ReturnEngineText(context, answer.c_str());
}

inline bool RegisterAssetsProbe() {
  static const bool linked = [] {
    static Sorvath::LNativeFuncEntry natives[] = {
        {U"AssetsProbe_addSound", &ProbeAddSound, nullptr},
        {U"AssetsProbe_addModel", &ProbeAddModel, nullptr},
        {U"AssetsProbe_update", &ProbeUpdate, nullptr},
        {U"AssetsProbe_pose", &ProbePose, nullptr},
        {U"AssetsProbe_displayed", &ProbeDisplayed, nullptr},
        {U"AssetsProbe_variant", &ProbeVariant, nullptr},
    };
    for (Sorvath::LNativeFuncEntry &entry : natives) Sorvath::LNativeFuncRegistration link(entry);
    return true;
  }();
  return linked;
}

inline const char *kAssetsProbeSource =
    "class AssetsProbe {\n"
    "  public static native void addSound(String id);\n"
    "  public static native void addModel(String id);\n"
    "  public static native void update(String path);\n"
    "  public static native void pose(String path);\n"
    "  public static native String displayed(String path);\n"
    "  public static native String variant(String path);\n"
    "}\n";

}  // namespace sorvath_scene_test
