// The space referencer, read from scene-file text: the owner item, space or bone moves into
// the frame of the space it names, without a jump at linking; a restart drops the correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/serializer/s3d_item_common_serializer.h"
#include "scene3d/composer/serializer/s3d_space_serializer.h"
#include "scene3d/items/cameras/s3d_space_reference_controller.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DScene;
using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DSpaceReferenceController;
using scene_test::ExpectNear3;

// Each test builds a composition from scene text, takes the referencer from the owner object,
// changes its parameters, and compares the target's link and global position. LinkOf and GlobalOf
// let the same checks run whether the target is an item or a space.
class SpaceReferencer : public items_test::ComposedItems {
 protected:
  // The referencer of the object with the id, after the composer's re-link pass.
  S3DSpaceReferenceController *Make(const std::string &children, const wchar_t *owner) {
    // Replaces the previous composition, so referencers, targets and spaces from an earlier call
    // are no longer valid.
    composition = Build(children);
    if (composition == nullptr) return nullptr;
    auto *serializer = Find<S3DSceneComposer::ItemSerializer>(*composition, owner);
    // Only the controller at index 0 is looked at, so the scene text has to list the space
    // referencer first.
    if (serializer == nullptr || serializer->GetControllerCount() == 0) return nullptr;
    auto *controller = BSLCast<S3DSpaceReferenceController>(
        static_cast<BSLObject *>(serializer->GetControllerAt(0)));
    if (controller != nullptr) controller->CollectSequenceFlags(0, nullptr, 2);
    return controller;
  }

  // The space serializer is itself the scene space, so the upcast gives the very address that
  // LinkOf returns for a linked object. An unknown id gives null.
  S3DScene::Space *SpaceOf(const wchar_t *id) {
    auto *space = Find<S3DSceneComposer::SpaceSerializer>(*composition, id);
    return space != nullptr ? static_cast<S3DScene::Space *>(space) : nullptr;
  }

  // An empty argument writes an empty ref_space, which leaves the owner unlinked until a test sets
  // the id.
  static std::string Referencer(const std::string &space) {
    return "<controllers><space_referencer><ref_space value=\"" + space +
           "\"/></space_referencer></controllers>";
  }

  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

// Global positions of a linked item or space.
std::vector<double> GlobalOf(SSystem::SObject *target) {
  // The position stays at the origin if the target is neither an item nor a space.
  double p[3] = {0, 0, 0};
  // Items and spaces share no call for this, so the type is tried first. The matrix is only there
  // because both calls fill it; the tests compare positions alone.
  if (auto *item = BSLCast<S3DScene::Item>(static_cast<BSLObject *>(target))) {
    double m[9];
    item->GetGlobalTransformation(m, p);
  } else if (auto *space = BSLCast<S3DScene::Space>(static_cast<BSLObject *>(target))) {
    double m[9];
    space->ApplyLinkTransformation(m, p);
  }
  return {p[0], p[1], p[2]};
}

// Gives null for an object that is neither an item nor a space, and also for one that has no link.
S3DScene::Space *LinkOf(SSystem::SObject *target) {
  if (auto *item = BSLCast<S3DScene::Item>(static_cast<BSLObject *>(target))) return item->GetLinkSpace();
  if (auto *space = BSLCast<S3DScene::Space>(static_cast<BSLObject *>(target))) return space->GetLinkSpace();
  return nullptr;
}

// The space "far" stands at x = 10 and the owner at x = 1. Linking keeps the owner at 1, which
// takes a correction of -10. Dropping that correction puts it at 10 + 1 = 11.
TEST_F(SpaceReferencer, TheOwnerKeepsItsPlaceWhenLinkedAndStandsInTheSpaceAfterARestart) {
  const std::string far = "<space id=\"far\"><position value=\"10 0 0\"/></space>";
  struct Row {
    const char *name;
    std::string owner;
  } rows[] = {
      {"item", "<model id=\"o\"><position value=\"1 2 3\"/>" + Referencer("") + "</model>"},
      {"space", "<space id=\"o\"><position value=\"1 2 3\"/>" + Referencer("") + "</space>"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DSpaceReferenceController *referencer = Make(far + row.owner, L"o");
    ASSERT_NE(referencer, nullptr);
    // No bone is named, so the target is the owner itself, the model item in one row and the space
    // in the other.
    SSystem::SObject *target = referencer->GetTarget();
    ASSERT_NE(target, nullptr);
    referencer->SetStringValue(S3DSpaceReferenceController::indexRefSpace, L"far");
    EXPECT_EQ(LinkOf(target), SpaceOf(L"far"));
    std::vector<double> at = GlobalOf(target);
    ExpectNear3(at.data(), {1, 2, 3});
    // This step keeps the correction: the position is still the one from before linking.
    referencer->ProgressFrame(nullptr, 2, 0);
    at = GlobalOf(target);
    ExpectNear3(at.data(), {1, 2, 3});
    // This is the restart. It discards the correction but not the link, which the next check
    // confirms.
    referencer->ProgressFrame(nullptr, 3, 0);
    EXPECT_EQ(LinkOf(target), SpaceOf(L"far"));
    at = GlobalOf(target);
    ExpectNear3(at.data(), {11, 2, 3});
    // An empty id links back to the owner's own parent, again without a jump.
    referencer->SetStringValue(S3DSpaceReferenceController::indexRefSpace, L"");
    EXPECT_STREQ(referencer->GetStringValue(S3DSpaceReferenceController::indexRefSpace), L"");
    // Linking back works out a new correction from the current place. The owner's own x is 1, so
    // staying at 11 now takes +10.
    EXPECT_NE(LinkOf(target), SpaceOf(L"far"));
    at = GlobalOf(target);
    ExpectNear3(at.data(), {11, 2, 3});
  }
}

// In contrast to an id set later, a link read from the file gives 10 + 1 = 11 at once, with no
// call to ProgressFrame in the test.
TEST_F(SpaceReferencer, ASceneFileLinkStartsWithoutTheCorrection) {
  // Building a composition restarts it: the owner stands at its own place inside the space.
  S3DSpaceReferenceController *referencer =
      Make("<space id=\"far\"><position value=\"10 0 0\"/></space><model id=\"o\"><position value=\"1 2 3\"/>" +
               Referencer("far") + "</model>",
           L"o");
  ASSERT_NE(referencer, nullptr);
  ASSERT_NE(referencer->GetTarget(), nullptr);
  EXPECT_EQ(LinkOf(referencer->GetTarget()), SpaceOf(L"far"));
  std::vector<double> at = GlobalOf(referencer->GetTarget());
  ExpectNear3(at.data(), {11, 2, 3});
}

// Space "a" holds "b", which holds "c". Linking "a" into any of the three would close a loop in
// the chain of links, and a global position, found by following that chain, could no longer be
// resolved.
TEST_F(SpaceReferencer, ASpaceIsNeverLinkedIntoItselfOrItsOwnSubtree) {
  const std::string children =
      "<space id=\"a\"><position value=\"1 0 0\"/>" + Referencer("c") +
      "<children><space id=\"b\"><children><space id=\"c\"/></children></space></children></space>"
      "<space id=\"d\"/>";
  S3DSpaceReferenceController *referencer = Make(children, L"a");
  ASSERT_NE(referencer, nullptr);
  S3DScene::Space *a = SpaceOf(L"a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(referencer->GetTarget(), static_cast<SSystem::SObject *>(a));
  // The scene text already names "c", so this link is what remains after the refusal at building.
  // It is the reference for the refusals below.
  S3DScene::Space *before = a->GetLinkSpace();
  EXPECT_NE(before, SpaceOf(L"c"));
  for (const wchar_t *id : {L"a", L"b", L"c"}) {
    referencer->SetStringValue(S3DSpaceReferenceController::indexRefSpace, id);
    // A refused id must leave the existing link in place, not clear it. The cast prints the
    // address, since a narrow stream has no text output for wide strings.
    EXPECT_EQ(a->GetLinkSpace(), before) << static_cast<const void *>(id);
    std::vector<double> at = GlobalOf(a);
    ExpectNear3(at.data(), {1, 0, 0});
  }
  // "d" lies outside the subtree, so it is accepted, which shows that the earlier refusals did not
  // disable the referencer.
  referencer->SetStringValue(S3DSpaceReferenceController::indexRefSpace, L"d");
  EXPECT_EQ(a->GetLinkSpace(), SpaceOf(L"d"));
}

// Neither owner can supply the bone "head": "s" is a space, and "m" is a model item that has been
// given no model. Both cases must leave the target null instead of falling back to the owner.
TEST_F(SpaceReferencer, ABoneTargetNeedsAModelWithThatBone) {
  const std::string children = "<space id=\"far\"/><space id=\"s\"><controllers><space_referencer>"
                               "<target_bone value=\"head\"/><ref_space value=\"far\"/></space_referencer>"
                               "</controllers></space><model id=\"m\"><controllers><space_referencer>"
                               "<target_bone value=\"head\"/><ref_space value=\"far\"/></space_referencer>"
                               "</controllers></model>";
  for (const wchar_t *owner : {L"s", L"m"}) {
    S3DSpaceReferenceController *referencer = Make(children, owner);
    ASSERT_NE(referencer, nullptr);
    EXPECT_EQ(referencer->GetTarget(), nullptr);
    SSystem::SStringArray bones;
    // With no bones to offer, the call reports false, not success with an empty list.
    EXPECT_FALSE(referencer->ListValueChoices(S3DSpaceReferenceController::indexTargetBone, bones));
    // Emptying the bone name makes the owner itself the target.
    referencer->SetStringValue(S3DSpaceReferenceController::indexTargetBone, nullptr);
    ASSERT_NE(referencer->GetTarget(), nullptr);
    // ref_space was not set again: the id stored from the scene text takes effect as soon as there
    // is a target. A null bone name counts as an empty one.
    EXPECT_EQ(LinkOf(referencer->GetTarget()), SpaceOf(L"far"));
  }
}

// The two spaces have to be among the choices, and the id of the model item must not be. Other
// entries are not ruled out.
TEST_F(SpaceReferencer, TheChoicesNameTheSpacesOfTheComposition) {
  S3DSpaceReferenceController *referencer =
      Make("<space id=\"x\"/><space id=\"y\"/><model id=\"m\">" + Referencer("x") + "</model>", L"m");
  ASSERT_NE(referencer, nullptr);
  SSystem::SStringArray choices;
  ASSERT_TRUE(referencer->ListValueChoices(S3DSpaceReferenceController::indexRefSpace, choices));
  std::vector<std::wstring> names;
  for (uint32_t i = 0; i < choices.GetLength(); ++i) names.emplace_back(choices[i]->GetWideCharArray());
  EXPECT_NE(std::find(names.begin(), names.end(), L"x"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), L"y"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), L"m"), names.end());
}

// Adds a model with bones to the composition. The model is filled by hand, so a test needs no
// model file.
class SpaceReferencerBones : public SpaceReferencer {
 protected:
  // The model item "m" draws a model with the bones "head" and "hand".
  S3DSpaceReferenceController *MakeWithBones(const std::string &children, const wchar_t *owner) {
    composition = Build(children);
    if (composition == nullptr) return nullptr;
    // The serializer only describes the scene item. The model has to be set on the ModelItem
    // behind it, hence the step through GetDescribedItem.
    auto *common = Find<S3DSceneComposer::ItemCommonSerializer>(*composition, L"m");
    auto *item = common != nullptr ? BSLCast<S3DScene::ModelItem>(static_cast<BSLObject *>(common->GetDescribedItem()))
                                   : nullptr;
    if (item == nullptr) return nullptr;
    head = new MovenaGL::S3DModelBoneSpace;
    model.RegisterBoneName(L"head", head);
    model.RegisterBoneName(L"hand", new MovenaGL::S3DModelBoneSpace);
    // The model is in place before the re-link pass below, so that pass can already look up bone
    // names.
    item->SetModel(&model);
    auto *serializer = Find<S3DSceneComposer::ItemSerializer>(*composition, owner);
    if (serializer == nullptr || serializer->GetControllerCount() == 0) return nullptr;
    auto *controller = BSLCast<S3DSpaceReferenceController>(static_cast<BSLObject *>(serializer->GetControllerAt(0)));
    if (controller != nullptr) controller->CollectSequenceFlags(0, nullptr, 2);
    return controller;
  }

  static std::vector<std::wstring> Names(const SSystem::SStringArray &choices) {
    std::vector<std::wstring> names;
    for (uint32_t i = 0; i < choices.GetLength(); ++i) names.emplace_back(choices[i]->GetWideCharArray());
    return names;
  }

  // The composition goes before the model it draws.
  void TearDown() override {
    // The composition is a member of the base fixture, so without this reset it would be destroyed
    // only after the model, which is a member of this class.
    composition.reset();
    SpaceReferencer::TearDown();
  }

  MovenaGL::S3DModelBuffer model;
  // Kept so that tests can compare a link or a target with this very bone. It stays null if the
  // build fails or "m" is not a model item.
  MovenaGL::S3DModelBoneSpace *head = nullptr;
};

// A bone is offered as the item id, "@" and the bone name, as in "m@head". The test feeds an
// offered name back in, so the format that is listed and the format that is parsed must agree.
TEST_F(SpaceReferencerBones, TheBoneChoicesItOffersResolve) {
  S3DSpaceReferenceController *referencer =
      MakeWithBones("<model id=\"m\"/><space id=\"s\">" + Referencer("") + "</space>", L"s");
  ASSERT_NE(referencer, nullptr);
  SSystem::SStringArray choices;
  ASSERT_TRUE(referencer->ListValueChoices(S3DSpaceReferenceController::indexRefSpace, choices));
  const std::vector<std::wstring> names = Names(choices);
  for (const wchar_t *bone : {L"m@head", L"m@hand"})
    EXPECT_NE(std::find(names.begin(), names.end(), bone), names.end()) << static_cast<const void *>(bone);
  referencer->SetStringValue(S3DSpaceReferenceController::indexRefSpace, L"m@head");
  ASSERT_NE(referencer->GetTarget(), nullptr);
  // The link goes to the registered bone space itself, not to the model item that carries it.
  EXPECT_EQ(LinkOf(referencer->GetTarget()), static_cast<S3DScene::Space *>(head));
}

TEST_F(SpaceReferencerBones, ABoneOfTheOwnersModelIsTheTargetByName) {
  S3DSpaceReferenceController *referencer = MakeWithBones(
      "<space id=\"far\"/><model id=\"m\"><controllers><space_referencer><ref_space value=\"far\"/>"
      "</space_referencer></controllers></model>",
      L"m");
  ASSERT_NE(referencer, nullptr);
  SSystem::SStringArray bones;
  ASSERT_TRUE(referencer->ListValueChoices(S3DSpaceReferenceController::indexTargetBone, bones));
  // This comparison depends on order: "hand" comes before "head" although "head" was registered
  // first.
  EXPECT_EQ(Names(bones), (std::vector<std::wstring>{L"hand", L"head"}));
  // Remembered because the target changes on the next line, and the item it leaves has to be
  // checked afterwards.
  SSystem::SObject *item = referencer->GetTarget();
  referencer->SetStringValue(S3DSpaceReferenceController::indexTargetBone, L"head");
  // The upcast goes through Space to SObject, so both sides are compared as the same base pointer.
  EXPECT_EQ(referencer->GetTarget(), static_cast<SSystem::SObject *>(static_cast<S3DScene::Space *>(head)));
  EXPECT_EQ(head->GetLinkSpace(), SpaceOf(L"far"));
  // The item it left is linked back to its own parent.
  EXPECT_NE(LinkOf(item), SpaceOf(L"far"));
  // Its own bone is no space to link the model item into.
  referencer->SetStringValue(S3DSpaceReferenceController::indexTargetBone, L"");
  referencer->SetStringValue(S3DSpaceReferenceController::indexRefSpace, L"m@hand");
  // Emptying the bone name made the model item the target again. The bones of its model are placed
  // by way of that item, so linking it to "m@hand" would make its place depend on itself.
  EXPECT_NE(LinkOf(referencer->GetTarget()), model.FindBone(L"hand"));
}

}  // namespace
