// The pose controllers of a dynamic model item, read from scene-file text and run frame by
// frame: pose tracks, bone inverse kinematics and the inertial poser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "scene3d/items/models/s3d_ik_bone_track.h"
#include "scene3d/items/models/s3d_inertial_pose_controller.h"
#include "scene3d/composer/sequencer/s3d_pose_sequencer.h"
#include "scene3d/items/models/s3d_pose_track.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/string/s_string_array.h"
#include "system/xml/s_xml_document.h"
#include "tests/scene3d/items/model_items_test_support.h"

namespace {

using MovenaGL::S3DInertialPoseController;
using MovenaGL::S3DModelPose;
using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DSceneComposer;
using model_items_test::SetTurn;
using model_items_test::TurnOf;
using IKBoneTrack = MovenaGL::S3DDynamicModelSerializer::IKBoneTrack;
using PoseTrack = MovenaGL::S3DDynamicModelSerializer::PoseTrack;

// Builds one dynamic model item from scene text, drives its controllers by hand and compares the
// turns of single bones with values worked out beforehand. MakeWith puts the controller elements
// into the item, and Controller, Bone and TipOf then read through the shared item pointer. A
// typical test lays down known turns, runs PrepareInScene and reads the turns back. After a change
// to the pose library, CollectSequenceFlags has to run before the holders find a pose by its name.
// MakeWith replaces the item, so controllers are fetched again after it.
class PoseControllers : public model_items_test::ModelItems {
 protected:
  // The item "m" showing the hero with the controller elements given.
  void MakeWith(const std::string &controllers) {
    item = Make("<dynamic_model id=\"m\"><model value=\"hero\"/><controllers>" + controllers +
                "</controllers></dynamic_model>");
    // A fatal assertion leaves only this helper, not the test that called it, so many tests check
    // the controller they get before they use it.
    ASSERT_NE(item, nullptr);
    ASSERT_GE(item->GetControllerCount(), 1u);
  }
  // The index follows the order of the elements in the text, so the second of two controllers is
  // 1.
  template <class T>
  T *Controller(int64_t index = 0) {
    return BSLCast<T>(static_cast<BSLObject *>(item->GetControllerAt(index)));
  }
  // The call is qualified because this one-argument Bone hides the base's; without it the compiler
  // would look only here.
  S3DModelBoneSpace *Bone(const wchar_t *name) { return ModelItems::Bone(item, name); }
  // Turns an offset given in the bone's own frame by the bone's full matrix and adds the bone's
  // position. An offset of (0, 1, 0) is thus the point one unit along the bone's y axis, wherever
  // its ancestors have carried it.
  std::vector<double> TipOf(const wchar_t *name, const double offset[3]) {
    double m[9], p[3], o[3];
    Bone(name)->CalcBoneTransformation(m, p);
    MovenaGL::SceneApply(o, m, offset);
    return {p[0] + o[0], p[1] + o[1], p[2] + o[2]};
  }

  // Null until MakeWith has run, and afterwards the item of the latest call.
  MovenaGL::S3DDynamicModelSerializer *item = nullptr;
};

// Pose tracks.

TEST_F(PoseControllers, APoseTrackBlendsBothItsPosesByItsWeight) {
  struct Row {
    const char *blend;
    double arm;
  } const rows[] = {
      {"1", 54},    // turn at 1 → 90, then rest at 0.4 → 54
      {"0.5", 36},  // turn at 0.5 → 45, rest at 0.2 → 36
      {"0", 0},     // nothing at all
  };
  for (const Row &row : rows) {
    MakeWith(std::string("<pose_track><pose value=\"turn,0,rest,0,0.4\"/><blend_weight value=\"") + row.blend +
             "\"/></pose_track>");
    // The poses are laid over the turn the bone already has, so the start must be known. At weight
    // 0.5 the arm goes from 0 to 45 by the first pose, then 0.2 of the way from 45 back to 0,
    // which is 36.
    SetTurn(Bone(L"arm"), 0);
    item->PrepareInScene(nullptr);
    EXPECT_NEAR(TurnOf(Bone(L"arm")), row.arm, 1e-6) << row.blend;
  }
  // An endless weight from a script leaves the bones as they are.
  Controller<PoseTrack>()->SetRealValue(1, std::numeric_limits<double>::infinity());
  // 30 is neither the pose's 90 nor the rest pose's 0, so any blending at all would show.
  SetTurn(Bone(L"arm"), 30);
  item->PrepareInScene(nullptr);
  EXPECT_NEAR(TurnOf(Bone(L"arm")), 30, 1e-9);
}

TEST_F(PoseControllers, APoseTrackTextFollowsItsValueAndItsPosesFollowTheLibraries) {
  // A name that the library lacks is no loading error: the track keeps the name and its time of
  // 0.5, and holds no pose for now.
  MakeWith("<pose_track><pose value=\"later,0.5\"/></pose_track>");
  auto *track = Controller<PoseTrack>();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetPoseValue(0).poseA, nullptr);  // not there yet
  hero->poseLibrary.AddPoseAs(L"later", model_items_test::TurnPose({{L"arm", 45}}));
  // This pass looks the names up again. It uses the name and time kept from the text, so timeA is
  // still 0.5 below.
  item->CollectSequenceFlags(0, 1);
  EXPECT_EQ(track->GetPoseValue(0).poseA, hero->poseLibrary.GetPoseAs(L"later"));
  EXPECT_DOUBLE_EQ(track->GetPoseValue(0).timeA, 0.5);

  S3DSceneComposer::PoseValue value;
  value.poseA = hero->poseLibrary.GetPoseAs(L"turn");
  // Only poseA is set, and the text built from the value is then the bare name. The text that was
  // read, "later,0.5", no longer counts.
  track->SetPoseValue(0, value);
  EXPECT_STREQ(track->GetStringValue(0), L"turn");
  track->SetRealValue(1, 0.25);
  EXPECT_DOUBLE_EQ(track->GetRealValue(1), 0.25);

  SSystem::SStringArray choices;
  EXPECT_TRUE(track->ListValueChoices(0, choices));
  // The three are "turn" and "rest", which the hero starts with, and "later" from above. The
  // weight, parameter 1, has no list to choose from.
  EXPECT_EQ(choices.GetLength(), 3u);
  EXPECT_FALSE(track->ListValueChoices(1, choices));

  PoseTrack loose;  // no owner: no text to give
  loose.SetPoseValue(0, value);
  EXPECT_EQ(loose.GetStringValue(0), nullptr);
}

// A pose that leaves the library (a script may remove it, or load the library again) while
// the item's own pose, a pose track, a keyed pose track and an IK reference pose all name it:
// none of them may use it afterwards, and the next lookup by name finds a pose that has come
// back under the same id.
TEST_F(PoseControllers, HoldersOfARemovedPoseLetGoOfItAndFindItsSuccessorByName) {
  struct Row {
    const char *how;
    void (*remove)(MovenaGL::S3DModelPoseLibrary &library);
  } const rows[] = {
      {"removed by id", [](MovenaGL::S3DModelPoseLibrary &library) { library.RemovePoseAs(L"walk"); }},
      {"all removed",
       [](MovenaGL::S3DModelPoseLibrary &library) { library.RemovePoseRange(0, library.GetPoseCount()); }},
      {"read again",
       [](MovenaGL::S3DModelPoseLibrary &library) {
         SSystem::SXMLDocument empty;
         library.ReadLibraryXML(empty);
       }},
  };
  for (const Row &row : rows) {
    // Clears what the row before put back at its end, so that "walk" with a turn of 60 is the one
    // pose in the library when the item is read.
    hero->poseLibrary.RemovePoseRange(0, hero->poseLibrary.GetPoseCount());
    hero->poseLibrary.AddPoseAs(L"walk", model_items_test::TurnPose({{L"arm", 60}}));
    // The IK weight of 0 keeps the track from touching the arm during PrepareInScene. The one
    // restoration in this test is then the direct RestoreChain call, and the expected turn is
    // halved once. The third controller names the pose in a keyframe only.
    item = Make("<dynamic_model id=\"m\"><model value=\"hero\"/><pose value=\"walk\"/><controllers>"
                "<pose_track><pose value=\"walk\"/></pose_track>"
                "<bone_ik><bone_id value=\"hand\"/><ik_weight value=\"0\"/><ref_pose value=\"walk\"/></bone_ik>"
                "<pose_track><pose value=\"\"><sequencer><keyframe frame=\"0\" value=\"walk\"/></sequencer></pose>"
                "</pose_track></controllers></dynamic_model>");
    ASSERT_NE(item, nullptr) << row.how;
    auto *track = Controller<PoseTrack>(0);
    auto *ik = Controller<IKBoneTrack>(1);
    auto *keyed = Controller<PoseTrack>(2);
    ASSERT_TRUE(track != nullptr && ik != nullptr && keyed != nullptr) << row.how;
    auto *keys = BSLCast<S3DSceneComposer::PoseSequencer>(static_cast<BSLObject *>(keyed->GetParameterSequencer(0)));
    ASSERT_NE(keys, nullptr) << row.how;
    item->CollectSequenceFlags(0, 1);
    const S3DModelPose *walk = hero->poseLibrary.GetPoseAs(L"walk");
    ASSERT_NE(walk, nullptr);
    // Four separate holders must point at the same library pose first, or finding them null later
    // would prove nothing. Parameter 10 of the IK track is its reference pose.
    const S3DModelPose *named[] = {item->GetPose().poseA, track->GetPoseValue(0).poseA, ik->GetPoseValue(10).poseA,
                                   keys->GetPoseValue(0).poseA};
    for (const S3DModelPose *pose : named) ASSERT_EQ(pose, walk) << row.how;

    row.remove(hero->poseLibrary);
    // Checked before anything runs: on a dangling value the frame below would read freed memory.
    const S3DModelPose *left[] = {item->GetPose().poseA, track->GetPoseValue(0).poseA, ik->GetPoseValue(10).poseA,
                                  keys->GetPoseValue(0).poseA, keys->GetFramePose(0).poseA};
    for (const S3DModelPose *pose : left) ASSERT_EQ(pose, nullptr) << row.how;
    SetTurn(Bone(L"arm"), 10);
    item->PrepareInScene(nullptr);
    // Without a reference pose the aim is no turn, so 10 becomes 5. Had a track still used the
    // removed pose, the frame before would have put the arm at 60.
    ik->RestoreChain(Bone(L"hand"));
    EXPECT_NEAR(TurnOf(Bone(L"arm")), 5, 1e-9) << row.how << ": half way back to no turn, nothing posed";

    // The successor has the old id but a turn of its own. The holders are compared with the
    // library's present pointer, since having any pose again is not enough.
    hero->poseLibrary.AddPoseAs(L"walk", model_items_test::TurnPose({{L"arm", 30}}));
    const S3DModelPose *back = hero->poseLibrary.GetPoseAs(L"walk");
    item->CollectSequenceFlags(0, 1);
    EXPECT_EQ(item->GetPose().poseA, back) << row.how;
    EXPECT_EQ(track->GetPoseValue(0).poseA, back) << row.how;
    EXPECT_EQ(ik->GetPoseValue(10).poseA, back) << row.how;
    EXPECT_EQ(keys->GetPoseValue(0).poseA, back) << row.how;
    EXPECT_STREQ(track->GetStringValue(0), L"walk") << row.how;
  }
}

// Bone inverse kinematics.

TEST_F(PoseControllers, RestorationTurnsTheNearestAncestorsHalfWayBack) {
  struct Row {
    int32_t effectJoints;
    int restored;  // ancestors of "tip" turned back, nearest first
  } const rows[] = {{3, 3}, {1, 1}, {0, 1}, {-4, 1}, {5, 5}, {1000000, 5}};
  // Counts below 1 are raised to 1, and counts above the number of ancestors stop at the last one.
  // So 0 and -4 turn the hand alone, while 1000000 turns the same five bones as 5.
  for (const Row &row : rows) {
    MakeWith("<bone_ik><bone_id value=\"tip\"/><effect_joints value=\"" + std::to_string(row.effectJoints) +
             "\"/></bone_ik>");
    auto *ik = Controller<IKBoneTrack>();
    ASSERT_NE(ik, nullptr);
    // Parameter 9 is the share of the way back that one restoration takes; the default of 0.5
    // turns 90 into 45.
    EXPECT_DOUBLE_EQ(ik->GetRealValue(9), 0.5);
    // Nearest first, because the check below takes the index as the distance from "tip": with a
    // count of 3, hand, arm and chest are at 45, and spine and hip stay at 90.
    const wchar_t *const ancestors[] = {L"hand", L"arm", L"chest", L"spine", L"hip"};
    for (const wchar_t *name : ancestors) SetTurn(Bone(name), 90);
    ik->RestoreChain(Bone(L"tip"));
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(TurnOf(Bone(ancestors[i])), i < row.restored ? 45 : 90, 1e-9)
          << "effect joints " << row.effectJoints << ", ancestor " << i;
  }
}

TEST_F(PoseControllers, RestorationAimsAtTheReferencePose) {
  MakeWith("<bone_ik><bone_id value=\"hand\"/><ref_pose value=\"turn\"/></bone_ik>");
  auto *ik = Controller<IKBoneTrack>();
  ASSERT_NE(ik, nullptr);
  ASSERT_NE(ik->GetPoseValue(10).poseA, nullptr);
  SetTurn(Bone(L"arm"), 0);
  ik->RestoreChain(Bone(L"hand"));
  EXPECT_NEAR(TurnOf(Bone(L"arm")), 45, 1e-9);  // half way to the pose's 90
  SetTurn(Bone(L"arm"), -90);
  // From -90 the middle of the way to 90 is 0. Halving the turn, as happens without a reference
  // pose, would give -45.
  ik->RestoreChain(Bone(L"hand"));
  EXPECT_NEAR(TurnOf(Bone(L"arm")), 0, 1e-9);

  // Two reference poses blend by their weight first: half way between 90 and 0 is 45, and
  // the bone goes half way there. A weight that is as good as none keeps the first pose.
  struct Row {
    const char *pose;
    double turned;
  } const rows[] = {{"turn,0,rest,0,0.5", 22.5}, {"turn,0,rest,0,0.0005", 45}};
  for (const Row &row : rows) {
    MakeWith(std::string("<bone_ik><bone_id value=\"hand\"/><ref_pose value=\"") + row.pose + "\"/></bone_ik>");
    auto *blended = Controller<IKBoneTrack>();
    ASSERT_NE(blended, nullptr);
    // Makes sure the second pose was found. Otherwise the 45 of the last row could come from a
    // missing pose and not from its tiny weight.
    ASSERT_NE(blended->GetPoseValue(10).poseB, nullptr) << row.pose;
    SetTurn(Bone(L"arm"), 0);
    blended->RestoreChain(Bone(L"hand"));
    // The tolerance tells a skipped blend from a tiny one: blending by 0.0005 would aim at 89.955
    // and end at 44.9775, which is not within 1e-6 of 45.
    EXPECT_NEAR(TurnOf(Bone(L"arm")), row.turned, 1e-6) << row.pose;
  }
}

TEST_F(PoseControllers, TheReferencePoseTextFollowsItsValueAndItsPoseTheLibrary) {
  MakeWith("<bone_ik><bone_id value=\"hand\"/><ref_pose value=\"later,0.5\"/></bone_ik>");
  auto *ik = Controller<IKBoneTrack>();
  ASSERT_NE(ik, nullptr);
  EXPECT_EQ(ik->GetPoseValue(10).poseA, nullptr);  // not there yet
  hero->poseLibrary.AddPoseAs(L"later", model_items_test::TurnPose({{L"arm", 45}}));
  // As with a pose track, this pass repeats the lookup by name; adding the pose to the library
  // does not reach the holders by itself.
  item->CollectSequenceFlags(0, 1);
  EXPECT_EQ(ik->GetPoseValue(10).poseA, hero->poseLibrary.GetPoseAs(L"later"));
  S3DSceneComposer::PoseValue value;
  value.poseA = hero->poseLibrary.GetPoseAs(L"turn");
  ik->SetPoseValue(10, value);
  EXPECT_STREQ(ik->GetStringValue(10), L"turn") << "the value's own text, not the one read";
}

TEST_F(PoseControllers, TheSolverBringsTheChosenTipPointToTheTarget) {
  // Without the handle tip the solver moves the hand's origin to the target. With it, the moved
  // point is (0, 1, 0) in the hand's frame plus the tip offset, so an offset of 0.5 along x gives
  // (0.5, 1, 0).
  struct Row {
    bool handleTip;
    double offset[3];
    double point[3];  // in the hand's frame
  } const rows[] = {{false, {0, 0, 0}, {0, 0, 0}}, {true, {0, 0, 0}, {0, 1, 0}}, {true, {0.5, 0, 0}, {0.5, 1, 0}}};
  for (const Row &row : rows) {
    // The tip bone weight, the gimbal weight and the bone stability are all 0 here, so the close
    // match with the target is shown for those settings and not for the defaults.
    MakeWith(std::string("<bone_ik><bone_id value=\"hand\"/><position value=\"1 3 0\"/><handle_tip value=\"") +
             (row.handleTip ? "true" : "false") + "\"/><tip_offset value=\"" + std::to_string(row.offset[0]) +
             " 0 0\"/><tip_bone_weight value=\"0\"/><gimbal_weight value=\"0\"/>"
             "<bone_stability value=\"0\"/></bone_ik>");
    item->PrepareInScene(nullptr);
    const auto tip = TipOf(L"hand", row.point);
    EXPECT_NEAR(tip[0], 1, 1e-6) << row.handleTip << row.offset[0];
    EXPECT_NEAR(tip[1], 3, 1e-6) << row.handleTip << row.offset[0];
    EXPECT_NEAR(tip[2], 0, 1e-6) << row.handleTip << row.offset[0];
    // The solver writes bone matrices, so the model must be marked for its bone matrices to be
    // worked out again.
    EXPECT_NE(item->GetEmbeddedModel().boneMatricesDirty, 0);
  }
}

TEST_F(PoseControllers, AnIKTrackWithoutWeightNumberOrBoneLeavesTheBonesAlone) {
  const char *const rows[] = {
      "<ik_weight value=\"0\"/><bone_id value=\"hand\"/>",
      "<ik_weight value=\"0.00000001\"/><bone_id value=\"hand\"/>",
      "<bone_id value=\"nobody\"/>",
      "<bone_id value=\"\"/>",
  };
  for (const char *row : rows) {
    MakeWith(std::string("<bone_ik><position value=\"1 3 0\"/>") + row + "</bone_ik>");
    // Restoration alone would bring these turns down to 45, so finding 90 afterwards shows that
    // neither restoration nor solving has run.
    SetTurn(Bone(L"arm"), 90);
    SetTurn(Bone(L"chest"), 90);
    item->PrepareInScene(nullptr);
    EXPECT_NEAR(TurnOf(Bone(L"arm")), 90, 1e-9) << row;
    EXPECT_NEAR(TurnOf(Bone(L"chest")), 90, 1e-9) << row;
  }
  // A weight that is no number (a script may set one) counts as none.
  MakeWith("<bone_ik><position value=\"1 3 0\"/><bone_id value=\"hand\"/></bone_ik>");
  Controller<IKBoneTrack>()->SetRealValue(6, std::numeric_limits<double>::quiet_NaN());
  SetTurn(Bone(L"arm"), 90);
  item->PrepareInScene(nullptr);
  EXPECT_NEAR(TurnOf(Bone(L"arm")), 90, 1e-9);
  // A target that is no number restores but does not solve, and leaves numbers behind.
  MakeWith("<bone_ik><bone_id value=\"hand\"/></bone_ik>");
  auto *ik = Controller<IKBoneTrack>();
  S3DSceneComposer::Vector3 nowhere;
  // One component is enough to spoil the target; the other two keep what a new Vector3 holds.
  nowhere.v[0] = std::numeric_limits<double>::quiet_NaN();
  ik->SetVectorValue(1, nowhere);
  SetTurn(Bone(L"arm"), 90);
  item->PrepareInScene(nullptr);
  // 45 is half of 90, so the chain was restored once even though the target could not be solved
  // for.
  EXPECT_NEAR(TurnOf(Bone(L"arm")), 45, 1e-9);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(std::isfinite(Bone(L"hand")->GetMatrix()[i]));

  SSystem::SStringArray bones;
  EXPECT_TRUE(ik->ListValueChoices(0, bones));
  // Six bones can be chosen: hip, spine, chest, arm, hand and tip.
  EXPECT_EQ(bones.GetLength(), 6u);
}

// The inertial poser.

TEST_F(PoseControllers, TargetCountMakesAndCutsTheBoneParameters) {
  S3DInertialPoseController poser;
  struct Row {
    // Five parameters are fixed and one more is made for each bone, so 3 bones give 8. The count
    // is held between 0 and 256: 100000 gives 261 parameters and -5 gives 5.
    int32_t count;
    uint64_t parameters;
  } const rows[] = {{3, 8}, {1, 6}, {3, 8}, {100000, 261}, {-5, 5}, {2, 7}};
  std::vector<const wchar_t *> firstKeys;
  for (const Row &row : rows) {
    poser.SetIntegerValue(4, row.count);
    EXPECT_EQ(poser.GetParameterCount(), row.parameters) << row.count;
    EXPECT_EQ(poser.GetIntegerValue(4), static_cast<int32_t>(row.parameters - 5)) << row.count;
    if (row.parameters >= 8) {
      EXPECT_STREQ(poser.GetParameterKey(7), L"target_bone2");
      EXPECT_STREQ(poser.GetParameterFriendlyName(7), L"ボーン2");
      EXPECT_EQ(poser.GetParameterType(7), S3DSceneComposer::typeCommand);
      EXPECT_EQ(poser.GetParameterFlags(7), 0x5u);
      // The first row with three bones keeps the key pointers. Later rows compare the pointer
      // itself and not just its letters, so a key taken before the count was cut must be the same
      // text once the bone is back.
      if (firstKeys.empty())
        firstKeys = {poser.GetParameterKey(5), poser.GetParameterKey(6), poser.GetParameterKey(7)};
      else
        EXPECT_EQ(poser.GetParameterKey(7), firstKeys[2]);  // the same texts again
    }
  }
  // Bone 100000 lies beyond the limit of 256, so the name is dropped and the list is not stretched
  // to hold it. It keeps the two entries of the last row.
  poser.SetStringValue(5 + 100000, L"far");  // past any bone a file may name
  EXPECT_EQ(poser.GetStringValue(5 + 100000), nullptr);
  EXPECT_EQ(poser.boneNames.size(), 2u);
}

TEST_F(PoseControllers, AWrittenInertialPoserNamesItsCountBeforeItsBonesAndReadsBackTheSame) {
  MakeWith("<inertial_poser><target_count value=\"2\"/><target_bone0 value=\"arm\"/>"
           "<target_bone1 value=\"hand\"/><free_angle value=\"12\"/></inertial_poser>");
  SSystem::SXMLDocument written;
  ASSERT_EQ(item->WriteXML(nullptr, written, false), 0u);
  const std::string text = composer_test::XmlText(written);
  const size_t count = text.find("target_count"), bone = text.find("target_bone0");
  ASSERT_NE(count, std::string::npos) << text;
  ASSERT_NE(bone, std::string::npos) << text;
  // Setting the count makes and cuts the bone parameters, so in a file read from top to bottom it
  // has to stand before the bones it makes room for.
  EXPECT_LT(count, bone) << text;

  const size_t from = text.find("<inertial_poser"), to = text.find("</inertial_poser>");
  ASSERT_LT(from, to) << text;
  // The found end is where the closing tag starts, so the tag's length is added to keep the
  // element whole when it is cut out and read again.
  MakeWith(text.substr(from, to + std::strlen("</inertial_poser>") - from));
  auto *poser = Controller<S3DInertialPoseController>();
  ASSERT_NE(poser, nullptr);
  EXPECT_DOUBLE_EQ(poser->freeAngle, 12);
  ASSERT_EQ(poser->bones.size(), 2u);
  // The item is a new one by now, and Bone looks in it, so the poser must have found its bones in
  // the new model and not in the first.
  EXPECT_EQ(poser->bones[0], Bone(L"arm"));
  EXPECT_EQ(poser->bones[1], Bone(L"hand"));
}

// One poser on the arm, already past its capturing step. Hardness and effect are 0, so in the
// fading test attenuation alone changes the velocity.
class InertialPoser : public PoseControllers {
 protected:
  void SetUp() override {
    PoseControllers::SetUp();
    MakeWith("<inertial_poser><target_count value=\"1\"/><target_bone0 value=\"arm\"/>"
             "<hardness value=\"0\"/><effect value=\"0\"/><free_angle value=\"30\"/></inertial_poser>");
    poser = Controller<S3DInertialPoseController>();
    // GoogleTest skips the test body after a fatal failure in SetUp, so the tests below use the
    // poser without checking it again.
    ASSERT_NE(poser, nullptr);
    ASSERT_EQ(poser->bones.size(), 1u);
    ASSERT_EQ(poser->bones[0], Bone(L"arm"));
    item->PrepareInScene(nullptr);  // the first step captures
    ASSERT_FALSE(poser->resetRequest);
  }
  // UpdateInScene gathers the time and PrepareInScene spends it. In the other order a step would
  // use the time of the frame before.
  void Frame(double ms) {
    item->UpdateInScene(nullptr, ms);
    item->PrepareInScene(nullptr);
  }
  S3DInertialPoseController *poser = nullptr;
};

TEST_F(InertialPoser, VelocityFadesByTheAttenuationPerSixtiethOfASecond) {
  // The factor is (1 - attenuation) raised to the number of sixtieths in the step: 100 ms are six,
  // so 0.2 leaves 0.8 to the sixth, about 0.262, and 50 ms at 0.5 leave 0.125.
  struct Row {
    double attenuation;
    double ms;
    double factor;
  } const rows[] = {{0, 100, 1}, {0.2, 100, std::pow(0.8, 6)}, {0.5, 50, std::pow(0.5, 3)}, {1, 100, 0}};
  for (const Row &row : rows) {
    poser->SetRealValue(1, row.attenuation);
    poser->states[0].velocity[0] = 0.1;  // a small swing: the tip stays within its cone
    poser->states[0].velocity[1] = poser->states[0].velocity[2] = 0;
    Frame(row.ms);
    EXPECT_NEAR(poser->states[0].velocity[0], 0.1 * row.factor, 1e-12) << row.attenuation;
  }
}

TEST_F(InertialPoser, TheCarriedVelocityIsSmoothedByTheStepOverAFiftiethCappedAtAHalf) {
  // The weights are the step in milliseconds over 50, at most 0.5: 20 gives 0.4 and 10 gives 0.2,
  // while 100 would give 2 and is cut to 0.5.
  struct Row {
    double ms;
    double weight;
  } const rows[] = {{100, 0.5}, {20, 0.4}, {10, 0.2}};
  double x = 0;
  for (const Row &row : rows) {
    poser->states[0].carried[0] = 0;
    // Grows from row to row, since the velocity comes from the way moved since the last frame.
    // Setting the hip to the same place twice would carry the arm nowhere.
    x += 1;
    const double at[3] = {x, 0, 0};
    Bone(L"hip")->SetPosition(at);  // carries the arm one unit along x
    Frame(row.ms);
    // With the old value at 0, what remains is the weight times the new speed in units per second:
    // one unit in 20 ms is 50, and 0.4 of that is 20.
    EXPECT_NEAR(poser->states[0].carried[0], row.weight * 1000 / row.ms, 1e-9) << row.ms;
  }
}

TEST_F(InertialPoser, AFrameWithoutTimeReappliesTheLastRotation) {
  poser->states[0].velocity[0] = 5;  // a swing under way
  Frame(50);
  // A copy, because the bone's own matrix is overwritten before the comparison.
  std::vector<double> swung(Bone(L"arm")->GetMatrix(), Bone(L"arm")->GetMatrix() + 9);
  // Makes sure that the arm did swing; otherwise the last check would pass with a rotation that
  // does nothing.
  EXPECT_GT(std::fabs(TurnOf(Bone(L"arm"))), 1);
  SetTurn(Bone(L"arm"), 0);  // this frame's pose laid down again
  Frame(0);
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(Bone(L"arm")->GetMatrix()[i], swung[i]) << i;
}

TEST_F(InertialPoser, NoFreeAngleKeepsTheTipOnItsPosedDirection) {
  poser->SetRealValue(0, 0);
  // The same push swings the arm by more than a degree in the test above, where the free angle is
  // 30. Here the angle, parameter 0, is 0.
  poser->states[0].velocity[0] = 5;
  Frame(50);
  scene_test::ExpectNear3(poser->states[0].direction, {0, 1, 0}, 1e-9);
  EXPECT_NEAR(TurnOf(Bone(L"arm")), 0, 1e-9);
  // A reset captures the bones again.
  item->ProgressFrame(3, 0);
  EXPECT_TRUE(poser->resetRequest);
}

TEST_F(InertialPoser, WildSettingsAndTimesLeaveFiniteBones) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0, 1, -1, 30, 1e300, -1e300, inf, -inf, nan, 0.5};
  const double times[] = {0, 16, 1e9, -5, nan, inf, 0.001};
  uint32_t seed = 7;
  // A fixed seed makes the rounds the same on each run, so a failing round can be repeated.
  // Unsigned arithmetic wraps by definition, and the lowest eight bits are dropped because they
  // vary least in this kind of generator.
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 300; ++round) {
    for (int64_t index = 0; index < 4; ++index) poser->SetRealValue(index, values[next(10)]);
    // Now and then the arm's ancestor gets a matrix filled with one value, which may be infinite
    // or no number, so bad input also arrives through the parent.
    if (next(5) == 0) Bone(L"chest")->SetMatrix(std::vector<double>(9, values[next(10)]).data());
    Frame(times[next(7)]);
    for (const wchar_t *name : {L"arm", L"hand"})
      for (int i = 0; i < 9; ++i) ASSERT_TRUE(std::isfinite(Bone(name)->GetMatrix()[i])) << round;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(std::isfinite(poser->states[0].direction[i])) << round;
      ASSERT_TRUE(std::isfinite(poser->states[0].velocity[i])) << round;
    }
    // Only the chest is put right. The poser's state is carried through all 300 rounds, so a bad
    // number kept in it would show in a later one.
    model_items_test::SetTurn(Bone(L"chest"), 0);
  }
}

TEST_F(PoseControllers, TheScenesFrameRunsThePoseControllersOfItsItems) {
  MakeWith("<pose_track><pose value=\"turn\"/></pose_track>"
           "<inertial_poser><target_count value=\"1\"/><target_bone0 value=\"hand\"/></inertial_poser>");
  auto *poser = Controller<S3DInertialPoseController>(1);
  ASSERT_NE(poser, nullptr);
  MovenaGL::S3DScene scene;
  scene.GetRootSpace().AddChildSpace(composition.get());
  // Two frames are needed: the first captures the bones and the second makes a real step.
  for (int frame = 0; frame < 2; ++frame) {
    scene.Update(100);
    EXPECT_GT(poser->elapsed, 0) << frame;  // gathered by the scene's update
    scene.PrepareSpace(&scene.GetRootSpace(), true);
  }
  EXPECT_NEAR(TurnOf(Bone(L"arm")), 90, 1e-9);
  EXPECT_FALSE(poser->resetRequest);  // captured in the first frame, stepped in the second
  // PrepareSpace has used up the time that Update gathered, so the next frame starts counting from
  // zero.
  EXPECT_EQ(poser->elapsed, 0);
  EXPECT_NE(item->GetEmbeddedModel().boneMatricesDirty, 0);
}

}  // namespace
