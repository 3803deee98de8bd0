/*
 * Drives a model item of a scene through its numbered parameters and checks what it takes from the
 * composer's resource table. In these tests parameter 19 names the model, 20 the collider model,
 * and 21 holds flags. The fixture stores models under ids, hangs items below a Root that answers
 * for the composer, and sets the ids; the item resolves an id through that composer when the id
 * changes. The remaining tests cover a composition built from XML, the lifetime of a model still
 * in use, poses, and writing to XML and back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/composer/serializer/s3d_model_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "system/file/s_byte_buffer.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "system/object/s_smart_object.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::FirstElement;
using composer_test::Utf8;
using composer_test::XmlText;
using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DSceneComposer;
using Model = S3DSceneComposer::ModelSerializer;

// Tells when it ends.
class WatchedModel : public S3DModelBuffer {
 public:
  // The flag is written from the destructor, so it must outlive the model, which may be kept alive
  // by a container or an item.
  explicit WatchedModel(bool *gone) : gone_(gone) {}
  ~WatchedModel() override { *gone_ = true; }

 private:
  bool *gone_;
};

// The root of a tree that knows its composer, as a composition does.
class Root : public S3DSceneComposer::SpaceSerializer {
 public:
  // Answers the composer query itself, so that items added below it can find the asset table
  // without a real composition. It does not own the composer.
  explicit Root(S3DSceneComposer *composer) : composer_(composer) {}
  bool IsCompositionRoot() const override { return true; }
  S3DSceneComposer *GetComposer() override { return composer_; }

 private:
  S3DSceneComposer *composer_;
};

// SSmartObject is given a BSLObject pointer here; DynamicCast with the class record finds that
// base, and the static_cast only restores the pointer's type.
BSLObject *AsObject(S3DModelBuffer *model) { return static_cast<BSLObject *>(model->DynamicCast(&BSLObject::kClassRecord)); }

class ModelSerializerTest : public ::testing::Test {
 protected:
  // Storing under an id already in use replaces the entry, which the tests use to change an asset
  // below a live item. The model is left to the container and is not deleted here.
  void Store(const wchar_t *id, S3DModelBuffer *model) {
    composer.GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(AsObject(model)), L"model", nullptr,
                                                    nullptr, nullptr));
  }
  Model *AddModel() {
    auto *model = new Model;
    root.AddChildObject(&root, model, nullptr);
    return model;
  }

  // Declared before root, so it is destroyed after it: items below root can still reach their
  // composer while they end.
  S3DSceneComposer composer{nullptr};
  Root root{&composer};
};

TEST_F(ModelSerializerTest, TheModelIsFoundByAssetIdOnlyWhenTheIdChanges) {
  auto *hero = new S3DModelBuffer, *other = new S3DModelBuffer;
  Store(L"hero", hero);
  Model *model = AddModel();
  EXPECT_TRUE(model->IsVisible());
  model->SetStringValue(19, L"hero");
  EXPECT_EQ(model->GetModelData(), hero);
  EXPECT_EQ(model->GetModel(), hero);
  // The same id looks nothing up: the replaced asset is not seen.
  Store(L"hero", other);
  model->SetStringValue(19, L"hero");
  EXPECT_EQ(model->GetModelData(), hero);
  // Bit 0 of a sequence-flag query looks both ids up again.
  model->CollectSequenceFlags(0, 1);
  EXPECT_EQ(model->GetModelData(), other);
  model->SetStringValue(19, L"nobody");
  EXPECT_EQ(model->GetModelData(), nullptr);
  EXPECT_TRUE(model->IsVisible());
  model->SetStringValue(19, L"hero");
  model->SetStringValue(19, nullptr);
  EXPECT_EQ(model->GetModelData(), nullptr);

  SSystem::SStringArray choices;
  Store(L"another", new S3DModelBuffer);
  // An asset that holds no model data is no choice.
  auto *bytes = new SSystem::SByteBuffer();
  composer.GetResourceAssets().SetResource(
      L"bytes", new S3DSceneComposer::ResourceContainer(
                    new SSystem::SSmartObject(static_cast<BSLObject *>(bytes->DynamicCast(&BSLObject::kClassRecord))),
                    L"binary", nullptr, nullptr, nullptr));
  EXPECT_TRUE(model->ListValueChoices(20, choices));
  // hero and another remain. another comes first although hero was stored before it, so the list
  // does not follow the order of storing.
  ASSERT_EQ(choices.GetLength(), 2u);
  EXPECT_EQ(Utf8(*choices[0]), "another");

  // Outside a composition the model stays as it was.
  Model loose;
  loose.SetModel(hero);
  loose.SetStringValue(19, L"another");
  EXPECT_EQ(loose.GetModel(), hero);
  // The id is kept as text even where there is no composer to look it up.
  EXPECT_STREQ(loose.GetStringValue(19), L"another");
  SSystem::SStringArray none;
  EXPECT_TRUE(loose.ListValueChoices(19, none));
  EXPECT_EQ(none.GetLength(), 0u);
}

TEST(ModelSerializerInComposition, AModelReadInACompositionFindsItsAssetThroughTheComposer) {
  MovenaGL::S3DCompositionManager manager;
  std::unique_ptr<S3DSceneComposer> composer(manager.CreateComposer());
  auto *hero = new S3DModelBuffer;
  composer->GetResourceAssets().SetResource(
      L"hero", new S3DSceneComposer::ResourceContainer(new SSystem::SSmartObject(AsObject(hero)), L"model", nullptr,
                                                      nullptr, nullptr));
  S3DSceneComposer::CompositionInfo info;
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *space = FirstElement(
      document, "<space id=\"\"><children><space id=\"room\"><children><model id=\"m\"><model value=\"hero\"/>"
                "</model></children></space></children></space>");
  ASSERT_NE(space, nullptr);
  info.space.CopyFrom(*space);
  // Declared after the manager and the composer, so it is destroyed before them.
  std::unique_ptr<S3DSceneComposer::Composition> composition(composer->CreateComposition(&info, nullptr, 0));
  ASSERT_NE(composition, nullptr);
  // The path names only the item: m is found although it lies inside the space room.
  auto *model = BSLCast<Model>(composition->FindItemByPath(L"m"));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetComposer(), composer.get());
  EXPECT_EQ(model->GetComposition(), composition.get());
  EXPECT_EQ(model->GetScene(), composition->GetScene());
  EXPECT_EQ(model->GetModelData(), hero);
}

TEST_F(ModelSerializerTest, AnAssetReplacedOrClearedUnderALiveItemKeepsItsModel) {
  bool gone = false;
  Store(L"hero", new WatchedModel(&gone));
  Model *model = AddModel();
  // Both ids name the same asset, so the item uses it as model and as collider; both uses must end
  // before it can go.
  model->SetStringValue(19, L"hero");
  model->SetStringValue(20, L"hero");
  Store(L"hero", new S3DModelBuffer);
  composer.GetResourceAssets().Clear();
  EXPECT_FALSE(gone);
  ASSERT_NE(model->GetModelData(), nullptr);
  EXPECT_EQ(model->GetModelData()->meshRecords.size(), 0u);  // still readable
  // Replacing and clearing the table took away its own hold, so the item's hold was the last and
  // ends with the item.
  root.RemoveAllChildren();
  EXPECT_TRUE(gone);
}

TEST_F(ModelSerializerTest, TheColliderModelBuildsTheItemsCollisionAndAnEmptyIdRemovesIt) {
  Store(L"box", new S3DModelBuffer);
  Model *model = AddModel();
  EXPECT_EQ(model->GetIntegerValue(21), 3);
  EXPECT_EQ(model->GetItemCollision(), nullptr);
  // Even a model without meshes gives a collision. Bit 0x2 of the item flags is set and cleared
  // along with it.
  model->SetStringValue(20, L"box");
  EXPECT_NE(model->GetCollisionModel(), nullptr);
  EXPECT_NE(model->GetItemCollision(), nullptr);
  EXPECT_EQ(model->GetItemFlags() & 0x2u, 0x2u);
  model->SetStringValue(20, L"");
  EXPECT_EQ(model->GetCollisionModel(), nullptr);
  EXPECT_EQ(model->GetItemFlags() & 0x2u, 0u);
}

TEST_F(ModelSerializerTest, PosesAreLookedUpInTheModelBeforeTheSharedLibrary) {
  auto *hero = new S3DModelBuffer;
  auto *own = new MovenaGL::S3DModelPose, *shared = new MovenaGL::S3DModelPose, *onlyShared = new MovenaGL::S3DModelPose;
  hero->poseLibrary.AddPoseAs(L"wave", own);
  // The same name in both libraries shows the order of the search: wave gives the model's own
  // pose, while bow is not in the model and comes from the shared library.
  composer.GetResourceAssets().poseLibrary.AddPoseAs(L"wave", shared);
  composer.GetResourceAssets().poseLibrary.AddPoseAs(L"bow", onlyShared);
  Store(L"hero", hero);
  Model *model = AddModel();
  EXPECT_EQ(model->GetPoseLibrary(), &composer.GetResourceAssets().poseLibrary);
  model->SetStringValue(19, L"hero");
  EXPECT_EQ(model->GetPoseLibrary(), &hero->poseLibrary);
  EXPECT_EQ(model->GetPoseAs(L"wave"), own);
  EXPECT_EQ(model->GetPoseAs(L"bow"), onlyShared);
  EXPECT_EQ(model->GetPoseAs(L"none"), nullptr);
  SSystem::SString name;
  // The search by pointer also reaches the shared library; a pose in neither library gives false.
  ASSERT_TRUE(model->GetPoseIdentityOf(name, onlyShared));
  EXPECT_EQ(Utf8(name), "bow");
  MovenaGL::S3DModelPose stray;
  EXPECT_FALSE(model->GetPoseIdentityOf(name, &stray));
}

TEST_F(ModelSerializerTest, AModelWritesItsIdsAndFlagAndReadsBackTheSame) {
  Store(L"hero", new S3DModelBuffer);
  Model *model = AddModel();
  model->SetStringValue(19, L"hero");
  // 0x105 has bits 0, 2 and 8. It differs from the initial 3 by clearing bit 1 and setting bits 2
  // and 8, so flags lost in writing or reading would show.
  model->SetIntegerValue(21, 0x105);
  SSystem::SXMLDocument element;
  ASSERT_EQ(model->WriteXML(nullptr, element, false), 0u);
  const std::string text = XmlText(element);
  EXPECT_EQ(text.find("free_toon"), std::string::npos) << text;
  EXPECT_NE(text.find("force_toon"), std::string::npos) << text;
  Model *copy = AddModel();
  SSystem::SXMLDocument document;
  const SSystem::SXMLDocument *read = FirstElement(document, text);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(copy->ReadXML(&composer, nullptr, nullptr, *read), 0u);
  EXPECT_EQ(copy->GetModelData(), model->GetModelData());
  EXPECT_EQ(copy->GetIntegerValue(21), 0x105);
  SSystem::SXMLDocument again;
  ASSERT_EQ(copy->WriteXML(nullptr, again, false), 0u);
  EXPECT_EQ(XmlText(again), text);
}

}  // namespace
