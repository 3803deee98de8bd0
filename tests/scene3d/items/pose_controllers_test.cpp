// The pose controllers of a dynamic model item, read from scene-file text and run frame by
// frame: pose tracks, bone inverse kinematics and the inertial poser.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scene3d/items/models/s3d_pose_track.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/items/model_items_test_support.h"

namespace {

using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DSceneComposer;
using model_items_test::SetTurn;
using model_items_test::TurnOf;
using PoseTrack = MovenaGL::S3DDynamicModelSerializer::PoseTrack;

class PoseControllers : public model_items_test::ModelItems {
 protected:
  // The item "m" showing the hero with the controller elements given.
  void MakeWith(const std::string &controllers) {
    item = Make("<dynamic_model id=\"m\"><model value=\"hero\"/><controllers>" + controllers +
                "</controllers></dynamic_model>");
    ASSERT_NE(item, nullptr);
    ASSERT_GE(item->GetControllerCount(), 1u);
  }
  template <class T>
  T *Controller(int64_t index = 0) {
    return BSLCast<T>(static_cast<BSLObject *>(item->GetControllerAt(index)));
  }
  S3DModelBoneSpace *Bone(const wchar_t *name) { return ModelItems::Bone(item, name); }
  std::vector<double> TipOf(const wchar_t *name, const double offset[3]) {
    double m[9], p[3], o[3];
    Bone(name)->CalcBoneTransformation(m, p);
    MovenaGL::SceneApply(o, m, offset);
    return {p[0] + o[0], p[1] + o[1], p[2] + o[2]};
  }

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
    SetTurn(Bone(L"arm"), 0);
    item->PrepareInScene(nullptr);
    EXPECT_NEAR(TurnOf(Bone(L"arm")), row.arm, 1e-6) << row.blend;
  }
  // An endless weight from a script leaves the bones as they are.
  Controller<PoseTrack>()->SetRealValue(1, std::numeric_limits<double>::infinity());
  SetTurn(Bone(L"arm"), 30);
  item->PrepareInScene(nullptr);
  EXPECT_NEAR(TurnOf(Bone(L"arm")), 30, 1e-9);
}

TEST_F(PoseControllers, APoseTrackTextFollowsItsValueAndItsPosesFollowTheLibraries) {
  MakeWith("<pose_track><pose value=\"later,0.5\"/></pose_track>");
  auto *track = Controller<PoseTrack>();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetPoseValue(0).poseA, nullptr);  // not there yet
  hero->poseLibrary.AddPoseAs(L"later", model_items_test::TurnPose({{L"arm", 45}}));
  item->CollectSequenceFlags(0, 1);
  EXPECT_EQ(track->GetPoseValue(0).poseA, hero->poseLibrary.GetPoseAs(L"later"));
  EXPECT_DOUBLE_EQ(track->GetPoseValue(0).timeA, 0.5);

  S3DSceneComposer::PoseValue value;
  value.poseA = hero->poseLibrary.GetPoseAs(L"turn");
  track->SetPoseValue(0, value);
  EXPECT_STREQ(track->GetStringValue(0), L"turn");
  track->SetRealValue(1, 0.25);
  EXPECT_DOUBLE_EQ(track->GetRealValue(1), 0.25);

  SSystem::SStringArray choices;
  EXPECT_TRUE(track->ListValueChoices(0, choices));
  EXPECT_EQ(choices.GetLength(), 3u);
  EXPECT_FALSE(track->ListValueChoices(1, choices));

  PoseTrack loose;  // no owner: no text to give
  loose.SetPoseValue(0, value);
  EXPECT_EQ(loose.GetStringValue(0), nullptr);
}

}  // namespace
