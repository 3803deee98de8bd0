// The sound item of a composition: its sound bound through the composer, its own sound along
// the timeline and item events, and the instances other objects place and play.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/items/sound/s3d_sound_item_serializer.h"
#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/s3d_scene.h"
#include "tests/scene3d/items/items_test_support.h"
#include "tests/scene3d/items/sound_test_support.h"

namespace {

using MovenaGL::S3DSoundItemSerializer;
using MovenaGL::S3DSceneComposer;
using sound_test::Inner;
using sound_test::Ledger;

// Each test builds a composition around one sound item with Item, drives that item directly, and
// reads the outcome partly from the item and partly from the ledger. Clones of the registered
// sound note into the same ledger, so its counters cover each player made from it, whoever holds
// it.
class SoundItems : public items_test::ComposedItems {
 protected:
  // Registers a new handle under the id. A test that needs a second sound adds it before giving
  // its id to the item.
  void AddSound(const wchar_t *id) {
    composer->GetResourceAssets().SetResource(
        id, new S3DSceneComposer::ResourceContainer(
                new SSystem::SSmartObject(static_cast<BSLObject *>(sound_test::MakeSound(&ledger))), L"audio",
                nullptr, nullptr, nullptr));
  }

  // The sound is registered before Build because the body refers to it by id. Each call replaces
  // the previous composition, so item and instance pointers from an earlier loop pass must not be
  // used again. The model "m" is there to serve as an instance owner. A failed build gives null.
  S3DSoundItemSerializer *Item(const std::string &body) {
    AddSound(L"se");
    composition = Build("<sound_item id=\"s\">" + body + "</sound_item><model id=\"m\"/>");
    return composition != nullptr ? Find<S3DSoundItemSerializer>(*composition, L"s") : nullptr;
  }

  // Declared before the composition and therefore destroyed after it: a NotingPlayer counts down
  // "live" in its destructor.
  Ledger ledger;
  std::unique_ptr<S3DSceneComposer::Composition> composition;
};

// With a limit of 2, the third instance pushes out the first, although that is the only one
// playing. Index 0 is the newest.
TEST_F(SoundItems, InstancesBeyondTheLimitFreeTheOldestPlayerAndKeepTheNewestFirst) {
  S3DSoundItemSerializer *item = Item("<sound value=\"se\"/><max_instance value=\"2\"/>");
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->GetSource(), nullptr);
  S3DSoundItemSerializer::Instance *first = item->NewInstance(0, nullptr, nullptr, nullptr, 1);
  item->PlayInstance(first);
  S3DSoundItemSerializer::Instance *second = item->NewInstance(0, nullptr, nullptr, nullptr, 1);
  S3DSoundItemSerializer::Instance *third = item->NewInstance(0, nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(item->GetInstanceCount(), 2u);
  EXPECT_EQ(item->GetInstanceAt(0), third);
  EXPECT_EQ(item->GetInstanceAt(1), second);
  EXPECT_FALSE(item->HoldsInstance(first));
  // The first one's player was stopped and kept for the next instance.
  EXPECT_EQ(item->GetFreePlayerCount(), 1u);
  // NotingPlayer counts a stop only while it is playing, so the 1 can come only from the first
  // instance, the one that was played.
  EXPECT_EQ(ledger.stops, 1);
  // The next instance takes the free player instead of cloning, and then pushes out the second
  // instance, whose player becomes free: 1 - 1 + 1 leaves one free player again.
  const int clones = ledger.clones;
  item->NewInstance(0, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(ledger.clones, clones);
  EXPECT_EQ(item->GetFreePlayerCount(), 1u);  // the one pushed out in turn
}

// Zero and negative limits lift the configured limit but not the built-in budget. The 300 requests
// must not be fewer than the budget, or the count could not reach it.
TEST_F(SoundItems, ALimitOfZeroOrBelowKeepsEveryInstanceUpToTheBudget) {
  for (const char *limit : {"0", "-1"}) {
    SCOPED_TRACE(limit);
    S3DSoundItemSerializer *item = Item(std::string("<sound value=\"se\"/><max_instance value=\"") + limit + "\"/>");
    ASSERT_NE(item, nullptr);
    for (int i = 0; i < 300; ++i) item->NewInstance(0, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(item->GetInstanceCount(), S3DSoundItemSerializer::kMaxUnlimitedInstances);
  }
}

// 2147483647 is the largest signed 32-bit value, so it must neither overflow nor raise the budget.
TEST_F(SoundItems, ALimitAboveTheBudgetKeepsNoMoreInstancesThanTheBudget) {
  S3DSoundItemSerializer *item = Item("<sound value=\"se\"/><max_instance value=\"2147483647\"/>");
  ASSERT_NE(item, nullptr);
  for (int i = 0; i < 300; ++i) item->NewInstance(0, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(item->GetInstanceCount(), S3DSoundItemSerializer::kMaxUnlimitedInstances);
  // Every instance beyond holds a player of its own: the players stay within the budget too.
  EXPECT_LE(static_cast<uint64_t>(ledger.live), S3DSoundItemSerializer::kMaxUnlimitedInstances + 2);
}

// Bits 0 and 1 are set in each row. "music" adds bit 4, giving 0b10011, and "user0" adds bit 7,
// giving 128 + 3 = 131. "default" and an unknown name both leave just 3.
TEST_F(SoundItems, AVolumeLinePutsInstancePlayersOnItsLineAndTheTotals) {
  struct Row {
    const char *line;
    uint32_t mask;
  } rows[] = {{"music", 0b10011}, {"user0", (1u << 7) | 3}, {"default", 3}, {"nonsense", 3}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.line);
    S3DSoundItemSerializer *item =
        Item(std::string("<sound value=\"se\"/><volume_line value=\"") + row.line + "\"/>");
    ASSERT_NE(item, nullptr);
    S3DSoundItemSerializer::Instance *instance = item->NewInstance(0, nullptr, nullptr, nullptr, 1);
    item->PlayInstance(instance);
    // The mask is read from the handle, while the playing flag belongs to the inner player, hence
    // the cast here and the call to Inner below.
    auto *handle = BSLCast<MovenaGL::MGLAudioPlayer>(static_cast<BSLObject *>(instance->player.get()));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetVolumeLineMask(), row.mask);
    EXPECT_TRUE(Inner(handle)->playing);
  }
}

// NotingPlayer reports 44100 samples a second, so a seek of 1.5 seconds becomes 1.5 x 44100 =
// 66150. The factor 0.5 given to NewInstance times the item's volume 0.5 makes 0.25 on each
// channel.
TEST_F(SoundItems, PlayingAnInstanceSeeksToTheStartAndSetsItsVolume) {
  S3DSoundItemSerializer *item = Item("<sound value=\"se\"/><seek value=\"1.5\"/><volume value=\"0.5\"/>");
  ASSERT_NE(item, nullptr);
  S3DSoundItemSerializer::Instance *instance = item->NewInstance(0, nullptr, nullptr, nullptr, 0.5);
  item->PlayInstance(instance);
  ASSERT_FALSE(ledger.seeks.empty());
  EXPECT_EQ(ledger.seeks.back(), 66150);
  ASSERT_FALSE(ledger.volumes.empty());
  // No listener in the scene: both channels take factor x volume.
  EXPECT_FLOAT_EQ(ledger.volumes.back()[0], 0.25f);
  EXPECT_FLOAT_EQ(ledger.volumes.back()[1], 0.25f);
  // Starts at -1 so that the 0 below proves the call wrote a value.
  double seconds = -1;
  EXPECT_TRUE(item->GetPlayingTimeOfInstance(instance, &seconds));
  EXPECT_EQ(seconds, 0);
  // An instance the item does not hold is ignored.
  S3DSoundItemSerializer::Instance stranger;
  // The stranger lives on the stack, so releasing it must not delete it. The item has to recognise
  // its own instances before acting on a pointer.
  EXPECT_FALSE(item->GetPlayingTimeOfInstance(&stranger, &seconds));
  item->PlayInstance(&stranger);
  item->ReleaseInstance(&stranger);
  EXPECT_EQ(item->GetInstanceCount(), 1u);
}

// In range, the sample is seconds times frequency: 0.5 x 44100 = 22050. Converting a double beyond
// the int64_t range is undefined in C++, so the value has to be clamped before the cast: to
// INT64_MAX above and to 0 below.
TEST_F(SoundItems, ASeekPastTheSampleRangeStartsAtTheNearestValidSample) {
  struct Row {
    const char *seek;
    int64_t sample;
  } rows[] = {{"1e300", INT64_MAX}, {"-1e300", 0}, {"0.5", 22050}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.seek);
    // The ledger outlives each row. Without clearing, the size check below would count the seeks
    // of earlier rows.
    ledger.seeks.clear();
    S3DSoundItemSerializer *item = Item(std::string("<sound value=\"se\"/><seek value=\"") + row.seek + "\"/>");
    ASSERT_NE(item, nullptr);
    item->PlayInstance(item->NewInstance(0, nullptr, nullptr, nullptr, 1));
    ASSERT_EQ(ledger.seeks.size(), 1u);
    EXPECT_EQ(ledger.seeks.back(), row.sample);
  }
}

// The limit of 8 leaves room for all three instances, so one that disappears went because of its
// sound or its owner and not because of the limit.
TEST_F(SoundItems, InstancesGoWhenTheirSoundEndsOrTheirOwnerGoes) {
  S3DSoundItemSerializer *item = Item("<sound value=\"se\"/><max_instance value=\"8\"/>");
  ASSERT_NE(item, nullptr);
  auto *owner = Find<S3DSceneComposer::ItemSerializer>(*composition, L"m");
  ASSERT_NE(owner, nullptr);
  S3DSoundItemSerializer::Instance *once = item->NewInstance(1, nullptr, nullptr, nullptr, 1);
  item->PlayInstance(once);
  S3DSoundItemSerializer::Instance *owned = item->NewInstance(2, owner, nullptr, nullptr, 1);
  item->PlayInstance(owned);
  // Never played and without an owner, this one must survive each update: a sound that has not
  // started is not taken for one that has ended.
  S3DSoundItemSerializer::Instance *kept = item->NewInstance(0, nullptr, nullptr, nullptr, 1);
  item->UpdateInScene(nullptr, 16);
  EXPECT_EQ(item->GetInstanceCount(), 3u);

  // Clears the flag directly on the inner player, as when a sound runs out by itself, with no Stop
  // from the item.
  Inner(once->player.get())->playing = false;
  item->UpdateInScene(nullptr, 16);
  EXPECT_FALSE(item->HoldsInstance(once));
  EXPECT_EQ(item->GetInstanceCount(), 2u);

  // The owner destroyed: its instance goes at the next update, and its pointer is never used.
  ASSERT_EQ(composition->RemoveChildObject(composition.get(), owner), 0u);
  item->UpdateInScene(nullptr, 16);
  // The inner player of this instance was never ended, so the loss of the owner alone removes it.
  EXPECT_FALSE(item->HoldsInstance(owned));
  EXPECT_TRUE(item->HoldsInstance(kept));
}

TEST_F(SoundItems, TheOwnSoundFollowsPlayOnForwardProgressAndTheItemEvents) {
  S3DSoundItemSerializer *item = Item("<sound value=\"se\"/>");
  ASSERT_NE(item, nullptr);
  item->SetBooleanValue(S3DSoundItemSerializer::indexPlay, true);
  EXPECT_FALSE(item->IsPlayingOwnSound());  // stored only
  // Setting "play" only stores the wish; this forward step makes the item active and starts the
  // player.
  item->ProgressFrame(0, 1);
  EXPECT_TRUE(item->IsPlayingOwnSound());
  EXPECT_TRUE(item->IsActive());
  EXPECT_TRUE(Inner(item->GetPlayer())->playing);

  item->ExtendNotifyControllers(L"StopItem", nullptr, nullptr, nullptr);
  EXPECT_FALSE(item->IsActive());
  EXPECT_FALSE(Inner(item->GetPlayer())->playing);
  // "play" was not set again after StopItem, so the stop left the stored value alone and StartItem
  // resumes from it.
  item->ExtendNotifyControllers(L"StartItem", nullptr, nullptr, nullptr);
  EXPECT_TRUE(Inner(item->GetPlayer())->playing);

  // While active, an update follows "play" turned off.
  item->SetBooleanValue(S3DSoundItemSerializer::indexPlay, false);
  item->UpdateInScene(nullptr, 16);
  EXPECT_FALSE(item->IsPlayingOwnSound());
  EXPECT_FALSE(Inner(item->GetPlayer())->playing);
  // The item was still active after "play" went off; this call is what makes it inactive.
  item->ProgressFrame(3, 0);
  EXPECT_FALSE(item->IsActive());
}

// The sound loops, so it would not end by itself. Clearing the id has to stop the player and then
// let it go.
TEST_F(SoundItems, ClearingTheSoundEndsTheOwnSound) {
  S3DSoundItemSerializer *item = Item("<sound value=\"se\"/><loop value=\"true\"/>");
  ASSERT_NE(item, nullptr);
  item->SetBooleanValue(S3DSoundItemSerializer::indexPlay, true);
  item->ProgressFrame(0, 1);
  ASSERT_TRUE(Inner(item->GetPlayer())->playing);
  // Taken as a baseline, since the building and starting above may already have moved the
  // counters. Exactly one stop and one destroyed player are expected; the registered sound stays.
  const int stops = ledger.stops, live = ledger.live;
  // Nothing could reach a player left sounding once the item lets go of it.
  item->SetStringValue(S3DSoundItemSerializer::indexSound, L"");
  EXPECT_EQ(item->GetSource(), nullptr);
  EXPECT_EQ(item->GetPlayer(), nullptr);
  EXPECT_EQ(ledger.stops, stops + 1);
  EXPECT_EQ(ledger.live, live - 1);
}

// With a limit of 1, the second instance pushes out the first and leaves one free player, so both
// kinds of holding exist before the sound changes. Free players are clones of the old sound and
// must not be reused for the new one.
TEST_F(SoundItems, ChangingTheSoundDropsInstancesAndFreePlayers) {
  S3DSoundItemSerializer *item = Item("<sound value=\"se\"/><max_instance value=\"1\"/>");
  ASSERT_NE(item, nullptr);
  AddSound(L"other");
  item->NewInstance(0, nullptr, nullptr, nullptr, 1);
  item->NewInstance(0, nullptr, nullptr, nullptr, 1);
  ASSERT_EQ(item->GetFreePlayerCount(), 1u);
  // The same id again, or the composer collecting the flags again, keeps everything.
  item->SetStringValue(S3DSoundItemSerializer::indexSound, L"se");
  item->CollectSequenceFlags(0, 15);
  EXPECT_EQ(item->GetInstanceCount(), 1u);
  EXPECT_EQ(item->GetFreePlayerCount(), 1u);
  MovenaGL::MGLAudioPlayerInterface *before = item->GetSource();
  item->SetStringValue(S3DSoundItemSerializer::indexSound, L"other");
  EXPECT_NE(item->GetSource(), before);
  EXPECT_EQ(item->GetInstanceCount(), 0u);
  EXPECT_EQ(item->GetFreePlayerCount(), 0u);
  // An id naming nothing is kept but plays nothing.
  item->SetStringValue(S3DSoundItemSerializer::indexSound, L"missing");
  EXPECT_EQ(item->GetSource(), nullptr);
  // NewInstance still returns an instance when there is no source, only with a null player, and
  // PlayInstance has to accept it.
  S3DSoundItemSerializer::Instance *silent = item->NewInstance(0, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(silent->player, nullptr);
  item->PlayInstance(silent);
}

TEST_F(SoundItems, WithoutDistanceEffectsInstanceVolumesAreSetOnlyWhenPlayed) {
  S3DSoundItemSerializer *item = Item("<sound value=\"se\"/><env_volume value=\"true\"/><volume value=\"0.5\"/>");
  ASSERT_NE(item, nullptr);
  item->PlayInstance(item->NewInstance(0, nullptr, nullptr, nullptr, 1));
  // The count after playing is the baseline: the volume change and the update that follow must not
  // add an entry.
  const size_t set = ledger.volumes.size();
  item->SetRealValue(S3DSoundItemSerializer::indexVolume, 1.0);
  item->UpdateInScene(nullptr, 16);
  EXPECT_EQ(ledger.volumes.size(), set);
  // With distance fading on as well, every update sets them again.
  item->SetBooleanValue(S3DSoundItemSerializer::indexFadeVolume, true);
  item->UpdateInScene(nullptr, 16);
  ASSERT_GT(ledger.volumes.size(), set);
  // Factor 1 times the new volume 1.0. The update gets no scene, so there is no listener to lower
  // it.
  EXPECT_FLOAT_EQ(ledger.volumes.back()[0], 1.0f);
}

TEST_F(SoundItems, ParametersReadBackAndDependOnTheirSwitches) {
  S3DSoundItemSerializer *item = Item("<sound value=\"se\"/><directional value=\"true\"/><cone_angle value=\"60\"/><angle_gradation value=\"30\"/>");
  ASSERT_NE(item, nullptr);
  // The cosine of 60 degrees is 0.5, and the gradation matches cos(60 + 30) - cos(60) = 0 - 0.5.
  EXPECT_NEAR(item->coneCosine_, 0.5, 1e-12);
  EXPECT_NEAR(item->coneGradation_, -0.5, 1e-12);
  EXPECT_STREQ(item->GetStringValue(S3DSoundItemSerializer::indexVolumeLine), L"default");
  // A negative limit reads back unchanged; it is not normalised to zero on the way in.
  item->SetIntegerValue(S3DSoundItemSerializer::indexMaxInstance, -3);
  EXPECT_EQ(item->GetIntegerValue(S3DSoundItemSerializer::indexMaxInstance), -3);
  EXPECT_FALSE(item->IsParameterActive(S3DSoundItemSerializer::indexFadeReach));
  item->SetBooleanValue(S3DSoundItemSerializer::indexFadeVolume, true);
  EXPECT_TRUE(item->IsParameterActive(S3DSoundItemSerializer::indexFadeReach));
  item->SetBooleanValue(S3DSoundItemSerializer::indexDirectional, false);
  EXPECT_FALSE(item->IsParameterActive(S3DSoundItemSerializer::indexDirection));
  item->SetBooleanValue(S3DSoundItemSerializer::indexDirectional, true);
  EXPECT_TRUE(item->IsParameterActive(S3DSoundItemSerializer::indexDirection));
  // "directional" is still on here, so the environment volume overrides that switch and makes the
  // direction inactive.
  item->SetBooleanValue(S3DSoundItemSerializer::indexEnvVolume, true);
  EXPECT_FALSE(item->IsParameterActive(S3DSoundItemSerializer::indexDirection));
  EXPECT_FALSE(item->IsParameterActive(S3DSoundItemSerializer::indexZoom));
  EXPECT_STREQ(item->GetScriptClassName(), L"RuxalTez4.SceneSoundItem");
}

// The rows depend on their order. Reach 30 plus latitude 10 makes 40: the sound starts at 35 and
// 39, below that mark, yet at 40.5 it keeps going if it was already sounding and stays silent if
// not. It has stopped by 41.5. The margin keeps a listener near the edge from toggling the sound
// at each update.
TEST_F(SoundItems, WithDistanceFadingAndAutoPlayTheListenersDistanceStartsAndStopsTheSound) {
  S3DSoundItemSerializer *item = Item(
      "<sound value=\"se\"/><fade_volume value=\"true\"/><auto_play value=\"true\"/><fade_reach value=\"30\"/>"
      "<fade_latitude value=\"10\"/>");
  ASSERT_NE(item, nullptr);
  MovenaGL::S3DScene scene;
  MovenaGL::S3DScene::Camera camera;
  scene.SetMainCamera(&camera);
  item->ProgressFrame(0, 0);
  ASSERT_TRUE(item->IsActive());
  struct Row {
    double z;
    bool sounding;
  } rows[] = {{45, false}, {35, true}, {40.5, true}, {41.5, false}, {40.5, false}, {39, true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.z);
    item->SetVectorValue(S3DSoundItemSerializer::indexPosition, {{0, 0, row.z}});
    item->UpdateInScene(&scene, 16);
    MovenaGL::MGLAudioPlayerInterface *player = item->GetPlayer();
    // The item may have no player before the first start, which counts as silent.
    EXPECT_EQ(player != nullptr && Inner(player)->playing, row.sounding);
  }
  // The camera is declared after the scene and is destroyed first, so it is detached before the
  // scene could be left with a dangling pointer.
  scene.SetMainCamera(nullptr);
}

}  // namespace
