// Scenes, spaces, managers and composers as programs use them: values on engine objects that
// the scene or the composer owns, and what is left of them when the owner goes.
#include <gtest/gtest.h>

#include "common/movenagl/audio/mgl_audio_player.h"
#include "common/movenagl/image/mgl_image.h"
#include "calmeth/values/native/cm_native_object.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene_fixture.h"
#include "system/object/s_smart_object.h"

namespace CalmethBindingsTest {
namespace {

using Assets = S3DSceneComposer::ResourceAssets;

class Scenes : public SceneProgramTest {};

TEST_F(Scenes, SpacesAreFoundAmongDirectChildrenOnly) {
  // The composition hangs in the scene's root space: its spaces are the composition's, found
  // by id one level at a time.
  const Row rows[] = {
      {"Scene s = new Scene(); Scene.Space r = s.getRootSpace(); return \"\" + (r != null) + "
       "(r.getChildAs(\"room\") == null);",
       "truetrue"},
      {"SceneItem c = Probe.composition(); Scene s = c.getScene(); Scene.Space r = s.getRootSpace(); "
       "Scene.Space room = r.getChildAs(\"stage\").getChildAs(\"room\"); return \"\" + (room != null) + "
       "(room.getChildAs(\"inner\") != null) + (r.getChildAs(\"stage\").getChildAs(\"inner\") == null) + "
       "(room.getChildAs(\"lamp\") == null);",
       "truetruetruetrue"},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(Scenes, TwoValuesOfOneSpaceAreTwoValuesOnTheSameSpace) {
  // Each call makes a value of its own: dropping one leaves the other working.
  EXPECT_EQ(Run("Scene s = Probe.composition().getScene(); Scene.Space a = s.getRootSpace(); "
                "Scene.Space b = s.getRootSpace(); a = null; return \"\" + (b.getChildAs(\"stage\") != null) + "
                "(s.getRootSpace().getChildAs(\"stage\") != null);"),
            "truetrue");
}

TEST_F(Scenes, ASpaceOfADroppedSceneFailsItsThisCheck) {
  EXPECT_EQ(Run("Scene s = new Scene(); Scene.Space r = s.getRootSpace(); s = null; "
                "return r.getChildAs(\"a\");"),
            "!this が Scene.Space ではありません");
}

TEST_F(Scenes, AComposerNeedsAManager) {
  const Row rows[] = {
      {"SceneComposer c = new SceneComposer(); return c;", "!SceneComposer.<init> の引数が SceneManager ではありません"},
      {"SceneComposer c = new SceneComposer(null); return c;",
       "!SceneComposer.<init> の引数が SceneManager ではありません"},
      {"SceneComposer c = new SceneComposer(new Scene()); return c;",
       "!SceneComposer.<init> の引数が SceneManager ではありません"},
      {"SceneComposer c = new SceneComposer(new SceneManager()); return c.getAssetModelAs(\"x\") == null;", "true"},
  };
  RunRows(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(Scenes, AComposerKeepsItsManagerAlive) {
  // The composer's engine object points at the manager: the manager's value may be dropped,
  // the composer still reaches a live manager.
  EXPECT_EQ(Run("SceneManager m = new SceneManager(); SceneComposer c = new SceneComposer(m); m = null; "
                "return \"\" + (c.getAssetPoseAs(\"p\") == null) + (c.getAssetImageAs(\"i\") == null);"),
            "truetrue");
}

TEST_F(Scenes, AssetsAreFoundByIdAndKind) {
  Assets &assets = composed_->composer->GetResourceAssets();
  auto *model = new MovenaGL::S3DModelBuffer();
  assets.SetResource(L"body", new S3DSceneComposer::ResourceContainer(
                                  new SSystem::SSmartObject(static_cast<MovenaGL::S3DRenderBufferInterface *>(model)),
                                  L"model", nullptr, nullptr, nullptr));
  // A pose only a reference library holds, and a material of the shared library.
  auto *poses = new MovenaGL::S3DModelPoseLibrary();
  poses->AddPoseAs(L"walk", new MovenaGL::S3DModelPose());
  auto *container = new S3DSceneComposer::ResourceContainer(nullptr, L"pose", nullptr, nullptr, nullptr);
  assets.SetResource(L"poses", container);
  assets.SetResourceObject(container, poses);
  ASSERT_EQ(assets.poseLibrary.GetReferenceLibraryCount(), 1u);
  assets.materialLibrary.AddMaterial(L"skin", new MovenaGL::S3DMaterial());
  EXPECT_EQ(Run("SceneComposer c = Probe.composer(); return \"\" + (c.getAssetModelAs(\"body\") instanceof ModelBuffer) + "
                "(c.getAssetImageAs(\"body\") == null) + (c.getAssetPoseAs(\"walk\") instanceof ModelPose) + "
                "(c.getAssetMaterialAs(\"skin\") instanceof Material) + (c.getAssetMaterialAs(\"walk\") == null) + "
                "c.getAssetModelAs(\"body\").getMeshCount();"),
            "truetruetruetruetrue0");
}

// Stands for the media bindings' `AudioPlayer` until they come: a class whose values are
// native objects, so that a composer's audio asset has a class to reach scripts in.
class TestAudioPlayerClass : public Calmeth::CMClass {
 public:
  using CMClass::CMClass;
  void DeclareMembers(Calmeth::CMContext *ctx) override {
    SetInstanceTemplate(ctx, new Calmeth::CMNativeObject(this, nullptr));
  }
};

class SceneAssets : public SceneProgramTest {
 protected:
  SceneAssets() { AddAudioPlayer(); }
  void Prepare() override {
    SceneProgramTest::Prepare();
    AddAudioPlayer();
  }
  void AddAudioPlayer() {
    auto *cls =
        new TestAudioPlayerClass(machine_->GetMainContext()->GetCachedClass(Calmeth::kCachedClass), L"AudioPlayer");
    machine_->RegisterClass(cls, false);
    Calmeth::CMObject::ReleaseDirect(cls);
    machine_->SetUpQueuedClasses();
  }
  void AddAsset(const wchar_t *id, SSystem::SObject *object, const wchar_t *kind) {
    composed_->composer->GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(object), kind, nullptr, nullptr, nullptr));
  }
};

TEST_F(SceneAssets, ImagesAndSoundsReachScriptsAsTheirOwnKindOnly) {
  AddAsset(L"pic", new MovenaGL::MGLImage(), L"image");
  AddAsset(L"bell", new MovenaGL::MGLAudioPlayer(), L"audio");
  EXPECT_EQ(Run("SceneComposer c = Probe.composer(); return \"\" + (c.getAssetImageAs(\"pic\") instanceof Image) + "
                "(c.getAssetAudioAs(\"bell\") instanceof AudioPlayer) + (c.getAssetAudioAs(\"pic\") == null) + "
                "(c.getAssetImageAs(\"bell\") == null) + (c.getAssetAudioAs(null) == null);"),
            "truetruetruetruetrue");
}

TEST_F(Scenes, ValuesOnWhatAComposerOwnsEmptyWithIt) {
  const Row rows[] = {
      {"SceneComposition c = Probe.composition(); SceneComposer k = c.getComposer(); Probe.drop(); "
       "return k.getAssetPoseAs(\"p\");",
       "!this が SceneComposer ではありません"},
      {"SceneComposition c = Probe.composition(); Probe.drop(); return c.getScene();",
       "!this が SceneItem ではありません"},
  };
  for (const Row &row : rows) {
    composed_ = std::make_unique<ComposedScene>();
    gComposed = composed_.get();
    EXPECT_EQ(Run(row.source), row.expected) << row.source;
  }
}

}  // namespace
}  // namespace CalmethBindingsTest
