/*
 * Tests a pose track, whose keyframes carry a text naming a pose and the pose value found from it.
 * Ids are looked up in the owner's shared library, while blends of two poses are baked into the
 * track's own stock under generated ids. The fixture installs the lookup, fills the shared library
 * and builds tracks from pairs of frame and text. The tests then follow a value through
 * evaluation, parsing, baking, key removal, and saving and loading, checking both the keyframe
 * text and the number of stock poses. The lookup has to be in place before a track is bound, and
 * the shared library has to outlive the tracks.
 */
#include <gtest/gtest.h>

#include <cwctype>
#include <memory>
#include <string>

#include "scene3d/composer/sequencer/s3d_pose_sequencer.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "tests/scene3d/composer/composer_test_support.h"

namespace {

using composer_test::Key;
using composer_test::SequencerPtr;
using MovenaGL::S3DModelPose;
using MovenaGL::S3DModelPoseLibrary;
using MovenaGL::S3DSceneComposer;
using PoseValue = S3DSceneComposer::PoseValue;
using PoseSequencer = S3DSceneComposer::PoseSequencer;

// In these tests the owner object is itself the library, so a cast is all the lookup needs.
S3DModelPoseLibrary *OwnerLibrary(BSLObject *owner) {
  return BSLCast<S3DModelPoseLibrary>(owner);
}

// A shared library holding P (joint "arm") and Q (joint "leg"); tracks bind to it as their
// owner's shared library.
class PoseTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lookup is set on the class, not on one track, so it would stay in force for later tests
    // if TearDown did not clear it.
    PoseSequencer::SetOwnerPoseLibraryLookup(&OwnerLibrary);
    p = new S3DModelPose();
    p->AddAnimationEntry(L"arm", S3DModelPose::AnimationEntry{});
    q = new S3DModelPose();
    q->AddAnimationEntry(L"leg", S3DModelPose::AnimationEntry{});
    // From here on the library looks after the poses; the fixture keeps p and q for comparing
    // addresses and does not delete them.
    shared.AddPoseAs(L"P", p);
    shared.AddPoseAs(L"Q", q);
  }
  void TearDown() override { PoseSequencer::SetOwnerPoseLibraryLookup(nullptr); }

  // Builds a track with one keyframe per pair, the text at index k going to the keyframe just
  // inserted at k. Give the pairs in ascending frame order, so that list position and keyframe
  // index agree.
  std::unique_ptr<PoseSequencer> Track(std::initializer_list<std::pair<int32_t, const wchar_t *>> keys) {
    std::unique_ptr<PoseSequencer> track(
        static_cast<PoseSequencer *>(S3DSceneComposer::CreateSequencerOfType(S3DSceneComposer::typePose)));
    // Bound before the texts are set, so that an id such as "P" can be found in the shared
    // library.
    track->BindOwnerResources(&shared);
    int64_t k = 0;
    for (const auto &key : keys) {
      track->InsertKeyFrame(k, Key(key.first, 1, 1));
      track->SetStringValue(k++, key.second);
    }
    return track;
  }
  // Accepts "$<", eight upper-case hex digits and ">", which makes 2 + 8 + 1 = 11 characters. The
  // length is tested first, so back() is not reached on an empty string.
  static bool IsStockId(const wchar_t *text) {
    const std::wstring id = text != nullptr ? text : L"";
    if (id.size() != 11 || id.compare(0, 2, L"$<") != 0 || id.back() != L'>') return false;
    for (size_t i = 2; i < 10; ++i) {
      // iswxdigit also takes a to f, hence the second test that turns lower case away.
      if (!std::iswxdigit(id[i]) || std::iswlower(id[i])) return false;
    }
    return true;
  }

  // A fixture member outlives the test body, so the tracks, which are locals there, are destroyed
  // before the library they refer to.
  S3DModelPoseLibrary shared;
  S3DModelPose *p = nullptr;
  S3DModelPose *q = nullptr;
};

// Poses are compared by address, so an equal copy does not pass; times and weight allow for
// rounding.
void ExpectPose(const PoseValue &v, const S3DModelPose *a, const S3DModelPose *b, double ta,
                double tb, double w, const std::string &what) {
  EXPECT_EQ(v.poseA, a) << what;
  EXPECT_EQ(v.poseB, b) << what;
  EXPECT_NEAR(v.timeA, ta, 1e-12) << what;
  EXPECT_NEAR(v.timeB, tb, 1e-12) << what;
  EXPECT_NEAR(v.weight, w, 1e-12) << what;
}

TEST_F(PoseTrack, EvaluationPlaysOnePoseOrCrossFadesTwo) {
  // Both keys name P, so the time is interpolated instead of fading: from 0 to 2 over ten frames
  // gives 1 at frame 5. Frame 5.9 is cut to 5 and also gives 1, not 1.18.
  auto same = Track({{0, L"P"}, {10, L"P,2"}});
  ExpectPose(same->GetFramePose(5), p, nullptr, 1, 0, 0, "one pose, frame 5");
  ExpectPose(same->GetFramePose(5.9), p, nullptr, 1, 0, 0, "whole frames only");

  // Different poses fade by the share of the interval passed, 5 / 10 = 0.5. On the first key or
  // before it, and from the last key on, one pose stands alone in poseA with weight 0.
  auto two = Track({{0, L"P"}, {10, L"Q"}});
  ExpectPose(two->GetFramePose(5), p, q, 0, 0, 0.5, "cross-fade at 5");
  ExpectPose(two->GetFramePose(0), p, nullptr, 0, 0, 0, "frame 0");
  ExpectPose(two->GetFramePose(-3), p, nullptr, 0, 0, 0, "before the first");
  for (double f : {10.0, 11.0, 1e9}) ExpectPose(two->GetFramePose(f), q, nullptr, 0, 0, 0, "at or after 10");

  // An unknown id is kept as text and gives no pose.
  auto unknown = Track({{0, L"nobody"}, {10, L"Q"}});
  EXPECT_STREQ(unknown->GetStringValue(0), L"nobody");
  ExpectPose(unknown->GetFramePose(5), nullptr, q, 0, 0, 0.5, "unknown first pose");

  auto empty = Track({});
  // Index -1 addresses the track's own value. It is kept as given, with no baking of p and q, and
  // evaluation of a track without keyframes does not fall back to it.
  empty->SetPoseValue(-1, PoseValue{p, q, 1, 2, 0.5});
  ExpectPose(empty->GetFramePose(3), nullptr, nullptr, 0, 0, 0, "no keyframes");
  ExpectPose(empty->GetPoseValue(-1), p, q, 1, 2, 0.5, "own value kept");
}

TEST_F(PoseTrack, SharedPoseKeyFramesWriteTheirIdAndTime) {
  auto track = Track({{0, L""}});
  // A single shared pose is stored by name, with the time written to three decimals; a time of
  // zero is left out, as the "Q" below shows. Nothing enters the stock.
  track->SetPoseValue(0, PoseValue{p, nullptr, 0.5, 0, 0});
  EXPECT_STREQ(track->GetStringValue(0), L"P,0.500");
  track->SetPoseValue(0, PoseValue{q, nullptr, 0, 0, 0});
  EXPECT_STREQ(track->GetStringValue(0), L"Q");
  EXPECT_EQ(track->GetPoseStock().GetPoseCount(), 0u);

  // The full text form, as owners write it, reads back every field.
  ExpectPose(track->ParsePoseValue(L"P,1.250,Q,2.000,0.750"), p, q, 1.25, 2, 0.75, "full form");
  // Fields not reached stay null or zero, and what was read before the stop is kept. Here the
  // blank before 3 is allowed and weight stays 0 although both poses are set.
  ExpectPose(track->ParsePoseValue(L"P, 3,Q"), p, q, 3, 0, 0, "ends early");
  ExpectPose(track->ParsePoseValue(L"P,x,Q,1,1"), p, nullptr, 0, 0, 0, "stops at a bad time");
  // A time goes on to the next part only when the comma follows it at once.
  ExpectPose(track->ParsePoseValue(L"P,1.5x,Q,1,1"), p, nullptr, 1.5, 0, 0, "text after time A");
  ExpectPose(track->ParsePoseValue(L"P,1.5 ,Q,1,1"), p, nullptr, 1.5, 0, 0, "a blank after time A");
  ExpectPose(track->ParsePoseValue(L"P,1,Q,2x,0.5"), p, q, 1, 2, 0, "text after time B");
  ExpectPose(track->ParsePoseValue(L""), nullptr, nullptr, 0, 0, 0, "empty");
}

TEST_F(PoseTrack, AReloadedSharedLibraryIsLookedUpAgainOnRequest) {
  auto track = Track({{0, L"P"}, {10, L"Q,1.5"}});
  // "P" comes anew, as when the model's library is loaded again.
  auto *reloaded = new S3DModelPose();
  // Makes sure that index 0 really is P before it is removed by position.
  ASSERT_EQ(shared.GetEntryAt(0)->pose, p);
  // The new pose was allocated while the old one still existed, so their addresses differ and the
  // comparison by address below means something.
  shared.RemovePoseRange(0, 1);
  shared.AddPoseAs(L"P", reloaded);
  p = nullptr;
  // Flag 2 lacks bit 0, so the keyframe keeps what it had; flag 1 has it and makes the track
  // resolve its texts again. Both calls return 0.
  EXPECT_EQ(track->CollectSequenceFlags(0, nullptr, 2), 0u);
  EXPECT_NE(track->GetPoseValue(0).poseA, reloaded) << "only bit 0 asks";
  EXPECT_EQ(track->CollectSequenceFlags(0, nullptr, 1), 0u);
  ExpectPose(track->GetPoseValue(0), reloaded, nullptr, 0, 0, 0, "the new P");
  // Looking up again goes through the whole text, so the time 1.5 after the id survives.
  ExpectPose(track->GetPoseValue(1), q, nullptr, 1.5, 0, 0, "Q with its time");
}

TEST_F(PoseTrack, BlendsBakeIntoOneStockPoseReusedByTheNextBlend) {
  auto track = Track({{0, L""}, {10, L""}});
  // Two poses with a weight cannot be written as one shared id, so setting them bakes the mix and
  // the keyframe's text becomes the new stock id.
  track->SetPoseValue(0, PoseValue{p, q, 0, 0, 0.5});
  // Copied into a string of its own, because the keyframe's text is set again later and must be
  // compared with this first id.
  const std::wstring id = track->GetStringValue(0);
  EXPECT_TRUE(IsStockId(id.c_str())) << std::string(id.begin(), id.end());
  ASSERT_EQ(track->GetPoseStock().GetPoseCount(), 1u);
  S3DModelPose *baked = track->GetPoseStock().GetPoseAs(id.c_str(), true);
  ASSERT_NE(baked, nullptr);
  ExpectPose(track->GetPoseValue(0), baked, nullptr, 0, 0, 0, "keyframe holds the baked pose");
  EXPECT_NE(baked->FindAnimationEntry(L"arm"), nullptr);
  EXPECT_NE(baked->FindAnimationEntry(L"leg"), nullptr) << "the second pose's joints joined";

  // Another blend on the same keyframe reuses the stock pose and its id.
  track->SetPoseValue(0, PoseValue{q, p, 0, 0, 0.25});
  EXPECT_EQ(std::wstring(track->GetStringValue(0)), id);
  EXPECT_EQ(track->GetPoseStock().GetPoseCount(), 1u);
  EXPECT_EQ(track->GetPoseValue(0).poseA, baked);

  // Named by a second keyframe, the stock pose is copied: each keyframe owns its own.
  track->SetStringValue(1, id.c_str());
  S3DModelPose *copy = track->GetPoseValue(1).poseA;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, baked);
  EXPECT_EQ(track->GetPoseStock().GetPoseCount(), 2u);
  // Removing the first keyframe takes its stock pose along and moves the other to index 0, which
  // is why the copy is asked for by frame 10.
  track->RemoveKeyFrame(0);
  EXPECT_EQ(track->GetPoseStock().GetPoseCount(), 1u);
  EXPECT_EQ(track->GetFramePose(10).poseA, copy);
  EXPECT_NE(copy->FindAnimationEntry(L"leg"), nullptr);
}

// A value without pose A empties the keyframe's text and is kept as given, also when its pose B
// is the stock pose the old text named (a fade into the keyframe's own blend).
TEST_F(PoseTrack, AValueWithoutPoseAKeepsItsPoseBAndTimes) {
  auto track = Track({{0, L""}, {10, L"Q"}});
  track->SetPoseValue(0, PoseValue{p, q, 0, 0, 0.5});
  S3DModelPose *baked = track->GetPoseValue(0).poseA;
  ASSERT_NE(baked, nullptr);
  // Clearing the text drops the last name of the baked pose, but the same call still uses that
  // pose as pose B. It must therefore stay in the stock, or the keyframe would refer to a deleted
  // pose.
  track->SetPoseValue(0, PoseValue{nullptr, baked, 0.75, 1.5, 0.25});
  EXPECT_STREQ(track->GetStringValue(0), L"");
  ExpectPose(track->GetPoseValue(0), nullptr, baked, 0.75, 1.5, 0.25, "stock pose as pose B");
  EXPECT_EQ(track->GetPoseStock().GetPoseCount(), 1u);

  track->SetPoseValue(1, PoseValue{nullptr, p, 2, 3, 0.5});
  EXPECT_STREQ(track->GetStringValue(1), L"");
  ExpectPose(track->GetPoseValue(1), nullptr, p, 2, 3, 0.5, "shared pose as pose B");
}

// A keyframe's pose value is read out of its poses to be baked or copied: poses that are not
// live are refused before that, for a keyframe and for the track's own value alike.
TEST_F(PoseTrack, PoseValuesNamingNoLivePoseAreRefused) {
  auto track = Track({{0, L"P"}, {10, L""}});
  track->SetPoseValue(-1, PoseValue{q, nullptr, 1, 0, 0});
  // Zeroed storage with the size and a generous alignment for a pose: a plausible address at which
  // no pose was ever constructed. The bytes are checked at the end to show that nothing wrote
  // there.
  alignas(16) unsigned char notAPose[sizeof(S3DModelPose)] = {};
  auto *ended = new S3DModelPose;
  delete ended;  // only its address is used below
  for (int64_t index : {int64_t{0}, int64_t{1}, int64_t{-1}}) {
    for (void *address : {static_cast<void *>(notAPose), static_cast<void *>(ended)}) {
      for (bool asPoseB : {false, true}) {
        const std::string what = "key " + std::to_string(index) + (asPoseB ? " pose B" : " pose A");
        // One of the two live poses is swapped for the bad address, so the refusal must work for
        // either place. With two good poses the weight of 0.5 would bake a blend in a keyframe.
        PoseValue forged{p, q, 3, 0, 0.5};
        (asPoseB ? forged.poseB : forged.poseA) = static_cast<S3DModelPose *>(address);
        // The text may be null, which is treated as empty here, and is copied because the pointer
        // need not survive the next call.
        const std::wstring before = track->GetStringValue(index) != nullptr ? track->GetStringValue(index) : L"";
        track->SetPoseValue(index, forged);
        EXPECT_EQ(track->GetStringValue(index) != nullptr ? track->GetStringValue(index) : L"", before) << what;
        // A count of zero shows that no stock pose was made on the way to the refusal.
        EXPECT_EQ(track->GetPoseStock().GetPoseCount(), 0u) << what;
      }
    }
  }
  ExpectPose(track->GetPoseValue(0), p, nullptr, 0, 0, 0, "keyframe 0 as it was");
  ExpectPose(track->GetPoseValue(1), nullptr, nullptr, 0, 0, 0, "keyframe 1 as it was");
  ExpectPose(track->GetPoseValue(-1), q, nullptr, 1, 0, 0, "the track's own value as it was");
  for (unsigned char byte : notAPose) ASSERT_EQ(byte, 0);
}

TEST_F(PoseTrack, AStockPoseLeavesOnlyWithTheLastKeyFrameNamingIt) {
  auto track = Track({{0, L"$<00000001>"}, {10, L"$<00000001>"}, {20, L"P"}});
  track->GetPoseStock().AddPoseAs(L"$<00000001>", new S3DModelPose());
  // Index 0 is removed twice: first the key at frame 10 still has the same text, then that key
  // itself goes and the pose with it. The key at frame 20 is left.
  track->RemoveKeyFrame(0);
  EXPECT_EQ(track->GetPoseStock().GetPoseCount(), 1u) << "an equal text still names it";
  track->RemoveKeyFrame(0);
  EXPECT_EQ(track->GetPoseStock().GetPoseCount(), 0u);
  EXPECT_EQ(track->GetFramePose(20).poseA, p);
}

TEST_F(PoseTrack, SavedTracksKeepOnlyNamedStockPosesAndReadBackUnderNewIds) {
  auto track = Track({{0, L""}, {10, L"Q"}});
  track->SetPoseValue(0, PoseValue{p, q, 0, 0, 0.5});
  const std::wstring oldId = track->GetStringValue(0);
  // A stock pose no keyframe names is not saved.
  track->GetPoseStock().AddPoseAs(L"$<00000001>", new S3DModelPose());

  SSystem::SXMLDocument written;
  written.SetTag(L"track");
  track->WriteXML(written, S3DSceneComposer::typePose, false);
  const SSystem::SXMLDocument *stock =
      written.FindElement(SSystem::SXMLDocument::xmlTag, L"pose_stock");
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(written.GetChildAt(written.GetChildCount() - 1), stock) << "the stock comes last";
  // Writing also prunes the live track: of the baked pose and the unnamed one added above, the
  // baked one remains.
  EXPECT_EQ(track->GetPoseStock().GetPoseCount(), 1u);
  EXPECT_EQ(composer_test::XmlText(written).find("00000001"), std::string::npos);

  auto again = Track({});
  again->ReadXML(written, S3DSceneComposer::typePose);
  ASSERT_EQ(again->GetKeyFrameCount(), 2u);
  const std::wstring newId = again->GetStringValue(0);
  EXPECT_TRUE(IsStockId(newId.c_str()));
  // Reading gives the stock pose a fresh id and changes the keyframe's text to match, so text and
  // stock must be renamed together.
  EXPECT_NE(newId, oldId);
  EXPECT_EQ(again->GetPoseStock().GetPoseCount(), 1u) << "the old id is pruned";
  S3DModelPose *baked = again->GetPoseValue(0).poseA;
  ASSERT_NE(baked, nullptr);
  EXPECT_EQ(again->GetPoseStock().GetPoseAs(newId.c_str(), true), baked);
  EXPECT_NE(baked->FindAnimationEntry(L"leg"), nullptr);
  EXPECT_STREQ(again->GetStringValue(1), L"Q");
  EXPECT_EQ(again->GetPoseValue(1).poseA, q);

  // A copy owns its stock: the original can go first.
  SequencerPtr copy(again->Duplicate());
  // Destroying the source before the copy is used would expose a stock pose that the two still
  // shared.
  again.reset();
  EXPECT_NE(copy->GetFramePose(0).poseA, nullptr);
  EXPECT_NE(copy->GetFramePose(0).poseA->FindAnimationEntry(L"leg"), nullptr);
}

}  // namespace
