// The sub-composition instance item: one dynamic instance of a sub-composition item kept at the
// item's place while "create" is on, recreated up to a limit, and a target that goes away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/composition/s3d_composition_info.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/subcomp/s3d_sub_comp_instance_serializer.h"
#include "scene3d/items/subcomp/s3d_sub_composition_serializer.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene_test_support.h"
#include "system/file/s_memory_reference_file.h"
#include "system/string/s_string_array.h"

namespace {

using MovenaGL::S3DSceneComposer;
using MovenaGL::S3DSubCompInstanceSerializer;
using MovenaGL::S3DSubCompositionSerializer;
using Composition = S3DSceneComposer::Composition;

// "short" ends after 3 frames: one 50 ms update at 60 frames a second.
std::string Scene(const std::string &instanceParameters) {
  // The parameters go in as raw XML after the item's position and target, so a caller passes whole
  // elements or an empty string. "sub" stands at x = 1 and "user" at x = 5, and the placement test
  // depends on both. "sub" is hidden so that it shows no main instance of its own beside the
  // dynamic ones.
  return "<scene><compositions>"
         "<composition id=\"short\" total_frames=\"3\" frames_per_sec=\"60\" frame_scale=\"1\"><space id=\"\"/>"
         "</composition>"
         "<composition id=\"users\" total_frames=\"1000\"><space id=\"\"><children>"
         "<sub_composition id=\"sub\"><position value=\"1 0 0\"/><ref_composition value=\"short\"/>"
         "<comp_visible value=\"false\"/></sub_composition>"
         "<subcomp_instance id=\"user\"><position value=\"5 0 0\"/><sub_comp value=\"sub\"/>" +
         instanceParameters +
         "</subcomp_instance>"
         "</children></space></composition>"
         "</compositions></scene>";
}

class SubCompInstance : public scene_test::SceneTest {
 protected:
  // The assertions here return from Load and not from the test that called it, so after a failure
  // the test still goes on with whatever pointers were set.
  void Load(const std::string &instanceParameters) {
    std::string text = Scene(instanceParameters);
    SSystem::SMemoryReferenceFile file(text.data(), text.size());
    ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
    host.reset(composer.CreateComposition(composer.FindCompositionInfo(L"users", false), nullptr, 0));
    ASSERT_NE(host, nullptr);
    // Both pointers belong to the host's tree. They end with the host, or earlier if the item is
    // removed from it.
    sub = BSLCast<S3DSubCompositionSerializer>(host->FindItemByPath(L"sub"));
    user = BSLCast<S3DSubCompInstanceSerializer>(host->FindItemByPath(L"user"));
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(user, nullptr);
  }

  // One frame: the items update, then the timeline moves on.
  void Frame(double f) {
    sub->UpdateInScene(&scene, 50);
    user->UpdateInScene(&scene, 50);
    // Flag 0 is the plain step. The reset further down passes 3 instead.
    host->ApplySpaceSequencers(0, f);
  }

  // Members are destroyed in reverse order: the host goes before the scene and the composer, and
  // the composer before the manager it was given.
  MovenaGL::S3DCompositionManager manager;
  S3DSceneComposer composer{&manager};
  MovenaGL::S3DScene scene;
  std::unique_ptr<Composition> host;
  S3DSubCompositionSerializer *sub = nullptr;
  S3DSubCompInstanceSerializer *user = nullptr;
};

// One creation at the start and two recreations make three. Frame 1 advances the instance by 50 ms
// * 60 / 1000 = 3 frames, which is its whole length, so the count goes to 2. Frame 2 does the same
// and takes it to 3, and from then on the limit holds.
TEST_F(SubCompInstance, AnEndedInstanceIsRecreatedUpToTheLimitThenAgainAfterAReset) {
  Load("<recreate_limit value=\"2\"/>");
  ASSERT_EQ(user->GetTargetItem(), sub);
  // The first is made when the timeline starts; each frame the instance plays its 3 frames and
  // ends, and the next frame makes another.
  EXPECT_EQ(user->GetCreatedCount(), 1u);
  std::vector<uint64_t> counts;
  for (int f = 1; f <= 8; ++f) {
    Frame(f);
    counts.push_back(user->GetCreatedCount());
  }
  EXPECT_EQ(counts, (std::vector<uint64_t>{2, 3, 3, 3, 3, 3, 3, 3}));
  // The third instance has ended as well and nothing may replace it, so the item is left with
  // none.
  EXPECT_EQ(user->GetInstance(), nullptr);
  // A reset of the timeline counts again from zero.
  host->ApplySpaceSequencers(3, 0);
  EXPECT_NE(user->GetInstance(), nullptr);
  EXPECT_EQ(user->GetCreatedCount(), 1u);
}

TEST_F(SubCompInstance, ALimitOfMinusOneCountsAsUnsigned) {
  Load("<recreate_limit value=\"-1\"/>");
  for (int f = 1; f <= 20; ++f) Frame(f);
  // Read as unsigned, -1 is the largest limit there is. One creation a frame would give about 21
  // here, and the check asks for just enough to rule out a small limit.
  EXPECT_GE(user->GetCreatedCount(), 6u);
}

TEST_F(SubCompInstance, TheInstanceStandsWhereTheItemIsInTheTargetsFrame) {
  Load("");
  host->ApplySpaceSequencers(0, 1);
  Composition *instance = user->GetInstance();
  ASSERT_NE(instance, nullptr);
  // The position is kept relative to the target: the item's 5 less the target's 1 is 4.
  EXPECT_DOUBLE_EQ(instance->GetPosition()[0], 4);
  double m[9], p[3];
  instance->ApplyLinkTransformation(m, p);
  // The link transformation adds the target's place again, 1 + 4, and lands on the item.
  EXPECT_DOUBLE_EQ(p[0], 5);
  // Tracking follows the item.
  const double moved[3] = {7, 0, 0};
  user->SetPosition(moved);
  host->ApplySpaceSequencers(0, 2);
  // The pointer taken before the move is still the one in use, so tracking shifts the living
  // instance instead of making another: 7 - 1 = 6.
  EXPECT_DOUBLE_EQ(instance->GetPosition()[0], 6);
}

TEST_F(SubCompInstance, CreateOffKeepsTheInstanceUnlessForcedAndStopReleasesIt) {
  Load("");
  host->ApplySpaceSequencers(0, 1);
  Composition *instance = user->GetInstance();
  ASSERT_NE(instance, nullptr);
  // Turning "create" off stops new instances but leaves the present one standing. The release
  // takes the second flag as well.
  user->SetBooleanValue(S3DSubCompInstanceSerializer::indexCreate, false);
  host->ApplySpaceSequencers(0, 2);
  EXPECT_EQ(user->GetInstance(), instance);
  user->SetBooleanValue(S3DSubCompInstanceSerializer::indexForceRelease, true);
  host->ApplySpaceSequencers(0, 3);
  EXPECT_EQ(user->GetInstance(), nullptr);
  // The target must have dropped the instance from its own list too, not merely the item its
  // pointer.
  EXPECT_EQ(sub->GetDynamicInstanceCount(), 0u);

  // The force flag stays on here, and an instance is made all the same, so forcing acts just while
  // "create" is off.
  user->SetBooleanValue(S3DSubCompInstanceSerializer::indexCreate, true);
  host->ApplySpaceSequencers(0, 4);
  ASSERT_NE(user->GetInstance(), nullptr);
  // The stop event releases at once, with no timeline step in between.
  user->ExtendNotifyControllers(L"StopItem", nullptr, nullptr, nullptr);
  EXPECT_EQ(user->GetInstance(), nullptr);
  EXPECT_EQ(sub->GetDynamicInstanceCount(), 0u);
}

TEST_F(SubCompInstance, ATargetDestroyedLeavesAnEmptyLinkAndTheOldInstanceIsNeverUsed) {
  // Five recreations leave room for more, so an empty instance at the end cannot be put down to a
  // used-up limit.
  Load("<recreate_limit value=\"5\"/>");
  host->ApplySpaceSequencers(0, 1);
  ASSERT_NE(user->GetInstance(), nullptr);
  auto *item = BSLCast<S3DSceneComposer::ItemSerializer>(host->FindItemByPath(L"sub"));
  // After this the fixture's "sub" pointer is dead, so Frame cannot be used any more. The loop
  // below updates "user" by itself.
  ASSERT_EQ(host->RemoveChildObject(host.get(), item), 0u);
  EXPECT_EQ(user->GetTargetItem(), nullptr);
  // Under ASan a followed stale pointer would be a use after free.
  for (int f = 2; f <= 4; ++f) {
    user->UpdateInScene(&scene, 50);
    host->ApplySpaceSequencers(0, f);
  }
  EXPECT_EQ(user->GetInstance(), nullptr);
  // Finishing is a second moment when the item would release its instance, this time with no
  // target left to release it to.
  user->ExtendNotifyControllers(L"FinishItem", nullptr, nullptr, nullptr);
  EXPECT_EQ(user->GetInstance(), nullptr);
}

TEST_F(SubCompInstance, PathsThatNameNoSubCompositionMakeNothing) {
  Load("");
  // The four cases are an empty path, an unknown id, an item of the wrong class, which is the
  // instance item itself, and a missing child below the right item.
  for (const wchar_t *path : {L"", L"nowhere", L"user", L"sub\\none"}) {
    user->SetStringValue(S3DSubCompInstanceSerializer::indexSubComp, path);
    host->ApplySpaceSequencers(0, 1);
    EXPECT_EQ(user->GetInstance(), nullptr);
    EXPECT_EQ(user->GetTargetItem(), nullptr);
  }
  // The common parameters 7-18 are neither written nor read.
  for (int64_t i = 0; i <= 23; ++i) EXPECT_EQ(user->IsParameterActive(i), i < 7 || i > 18) << i;
  SSystem::SStringArray choices;
  // The choices offer the items that could be a target, so "user" is absent from the list.
  EXPECT_TRUE(user->ListValueChoices(S3DSubCompInstanceSerializer::indexSubComp, choices));
  ASSERT_EQ(choices.count, 1u);
  EXPECT_STREQ(choices.items[0]->GetWideCharArray(), L"sub");
}

TEST_F(SubCompInstance, AnInstanceItemAskingAnEnclosingItemForItsOwnCompositionStopsAtTheBuildDepth) {
  // b's instance item asks the item that plays b (in a) for another b while b is being built.
  std::string text =
      "<scene><compositions>"
      "<composition id=\"a\"><space id=\"\"><children><sub_composition id=\"to_b\"><ref_composition value=\"b\"/>"
      "</sub_composition></children></space></composition>"
      "<composition id=\"b\"><space id=\"\"><children><subcomp_instance id=\"u\"><sub_comp value=\"\\to_b\"/>"
      "<recreate_limit value=\"-1\"/></subcomp_instance></children></space></composition>"
      "</compositions></scene>";
  SSystem::SMemoryReferenceFile file(text.data(), text.size());
  ASSERT_EQ(composer.LoadStream(&file, nullptr), 0u);
  // The live count is shared by all compositions in the process, so the end is compared with this
  // start and not with zero.
  const uint64_t before = S3DSubCompositionSerializer::GetLiveInstanceCount();
  // Building a builds b, whose "u" asks "to_b" for a further b, which brings its own "u". With a
  // recreate limit of -1 the item's own limit cannot end this.
  host.reset(composer.CreateComposition(composer.FindCompositionInfo(L"a", false), nullptr, 0));
  ASSERT_NE(host, nullptr);
  auto *toB = BSLCast<S3DSubCompositionSerializer>(host->FindItemByPath(L"to_b"));
  ASSERT_NE(toB, nullptr);
  // The build ends (within the build depth and the instance budget) and leaves nothing behind.
  EXPECT_LE(toB->GetDynamicInstanceCount(), S3DSubCompositionSerializer::kMaxLiveInstances);
  EXPECT_LE(S3DSubCompositionSerializer::GetLiveInstanceCount(), S3DSubCompositionSerializer::kMaxLiveInstances);
  host.reset();
  EXPECT_EQ(S3DSubCompositionSerializer::GetLiveInstanceCount(), before);
}

TEST(SubCompInstanceRegistration, TheTagMakesTheClass) {
  MovenaGL::S3DCompositionManager manager;
  // The caller owns the item that CreateItem returns, hence the smart pointer.
  std::unique_ptr<S3DSceneComposer::ItemSerializer> item(manager.CreateItem(L"subcomp_instance"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsKindOf(&S3DSubCompInstanceSerializer::kClassRecord));
}

}  // namespace
