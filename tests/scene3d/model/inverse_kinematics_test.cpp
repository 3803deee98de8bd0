/*
 * Poses a chain of four bones with OperateInverseKinematics and checks where the tip lands and
 * which bones turned, then calls the bend limit and S3DApplyGimbalTwist directly with hand-made
 * rotations. The fixture builds a straight chain anew for each test, and the expected positions
 * follow from its unit bone lengths. Bones keep the pose a call leaves in them, so tests that run
 * several rows through the solver first put back the orientations they depend on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/model/skeleton/s3d_gimbal_twist.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DScene;

// Matrices here are 3x3 by rows, so column 1 (elements 1, 4 and 7) is where the y axis, and with
// it a bone's handle, ends up.
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double kZero[3] = {0, 0, 0};

// A chain of bones one unit apart along y, each handle pointing at the next, under a plain
// space: chest, shoulder, elbow, hand (the tip).
class InverseKinematicsTest : public model_test::ModelTest {
 protected:
  // Each bone is added under the one before it, so its offset counts from its parent: chest at the
  // origin, shoulder at (0, 1, 0), elbow at (0, 2, 0), hand at (0, 3, 0).
  void SetUp() override {
    ModelTest::SetUp();
    S3DScene::Space *parent = &base;
    for (int i = 0; i < 4; ++i) {
      auto *bone = new S3DModelBoneSpace;
      const double offset[3] = {0, i == 0 ? 0.0 : 1.0, 0};
      bone->SetPosition(offset);
      bone->boneHandle[1] = 1;
      parent->AddChildSpace(bone);
      bones.push_back(bone);
      parent = bone;
    }
  }
  void TearDown() override {
    // Runs from the tip to the chest and detaches each bone before deleting it, so no space is
    // left with a deleted child. The test i-- > 0 stops the unsigned counter before it wraps.
    for (size_t i = bones.size(); i-- > 0;) {
      if (S3DScene::Space *owner = bones[i]->GetOwnerSpace()) owner->DetachChildSpace(bones[i]);
      delete bones[i];
    }
  }
  S3DModelBoneSpace *chest() { return bones[0]; }
  S3DModelBoneSpace *shoulder() { return bones[1]; }
  S3DModelBoneSpace *elbow() { return bones[2]; }
  S3DModelBoneSpace *hand() { return bones[3]; }
  static std::vector<double> Orientation(S3DModelBoneSpace *bone) {
    return std::vector<double>(bone->GetMatrix(), bone->GetMatrix() + 9);
  }
  // Position of the hand in model space, with the turns of all its parents applied; the
  // orientation in m is dropped.
  std::vector<double> TipPosition() {
    double m[9], p[3];
    hand()->CalcBoneTransformation(m, p);
    return {p[0], p[1], p[2]};
  }

  S3DScene::Space base;
  std::vector<S3DModelBoneSpace *> bones;
};

TEST_F(InverseKinematicsTest, AReachableTargetIsMetByTheTwoBoneLimb) {
  // The target is sqrt(2), about 1.41, from the shoulder, less than the two units of the arm, so
  // the tip can meet it exactly.
  const double target[3] = {1, 2, 0};  // shoulder at (0, 1, 0), arm of two units
  hand()->OperateInverseKinematics(target, kIdentity, kZero, 1, 1, 0, 0);
  const auto tip = TipPosition();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(tip[i], target[i], 1e-9) << i;
  EXPECT_EQ(Orientation(chest()), std::vector<double>(kIdentity, kIdentity + 9));  // one joint only
}

TEST_F(InverseKinematicsTest, OutOfReachTheLimbIsStraightenedTowardsTheTarget) {
  // Five units from the shoulder with an arm of two: the straight arm along x ends at (0 + 2, 1,
  // 0).
  const double target[3] = {5, 1, 0};
  hand()->OperateInverseKinematics(target, kIdentity, kZero, 1, 1, 0, 0);
  const auto tip = TipPosition();
  EXPECT_NEAR(tip[0], 2, 1e-9);
  EXPECT_NEAR(tip[1], 1, 1e-9);
  EXPECT_NEAR(tip[2], 0, 1e-9);
}

TEST_F(InverseKinematicsTest, TheChainEndsAtTerminateAndTrackPositionJoints) {
  const double target[3] = {6, 0, 0};  // out of reach: the sweep would go on to the chest
  struct Row {
    const char *name;
    uint32_t elbowIK, shoulderIK, shoulderBone;
    bool shoulderMoves, chestMoves;
  };
  const Row rows[] = {
      {"the whole chain", 0, 0, 0, true, true},
      {"ik_terminate at the elbow: the last joint moved", S3DModelBoneSpace::ikTerminate, 0, 0, true, false},
      {"track_pos at the shoulder ends the chain before it", 0, 0, S3DModelBoneSpace::boneTrackPosition, true, false},
  };
  for (const Row &row : rows) {
    // The previous row left the chain bent; without this its turns would count as movement in the
    // next row.
    for (S3DModelBoneSpace *bone : bones) bone->SetMatrix(kIdentity);
    elbow()->ik.flags = row.elbowIK;
    shoulder()->ik.flags = row.shoulderIK;
    shoulder()->boneFlags = row.shoulderBone;
    // A joint count of -1 sets no limit, so the sweep climbs until a flag stops it or it reaches
    // the chest.
    hand()->OperateInverseKinematics(target, kIdentity, kZero, -1, 1, 0, 0);
    const std::vector<double> identity(kIdentity, kIdentity + 9);
    double model[9], position[3];
    // Read in model space, so the shoulder's result includes whatever the chest did, while the
    // chest is judged by its own matrix.
    shoulder()->CalcBoneTransformation(model, position);
    EXPECT_EQ(std::vector<double>(model, model + 9) != identity, row.shoulderMoves) << row.name;
    EXPECT_EQ(Orientation(chest()) != identity, row.chestMoves) << row.name;
  }
}

TEST_F(InverseKinematicsTest, OnlyTheTipTurnsWithoutJointsAndTakesTheTargetRotation) {
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  const double target[3] = {1, 1, 0};
  struct Row {
    const char *name;
    double tipWeight;
    double expected[9];
  };
  const Row rows[] = {
      {"wTip 0 leaves the tip", 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"wTip 1 gives the target rotation", 1, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const Row &row : rows) {
    hand()->SetMatrix(kIdentity);
    // With a joint count of 0 the position of the target moves nothing; only the last argument,
    // the tip weight, decides whether the hand takes the rotation.
    hand()->OperateInverseKinematics(target, quarter, kZero, 0, 1, 0, row.tipWeight);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(hand()->GetMatrix()[i], row.expected[i], 1e-9) << row.name << " " << i;
    EXPECT_EQ(Orientation(elbow()), std::vector<double>(kIdentity, kIdentity + 9)) << row.name;
    EXPECT_EQ(Orientation(shoulder()), std::vector<double>(kIdentity, kIdentity + 9)) << row.name;
  }
}

TEST_F(InverseKinematicsTest, AMaximumBendHoldsTheHandleAtItsAngle) {
  S3DModelBoneSpace *bone = chest();  // no bone parent: the model orientation is its own
  bone->ik.flags = S3DModelBoneSpace::ikMaxBent;
  bone->ik.maxBent = 45;
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // the handle turned by 90°
  // False reports that the orientation was cut back: the handle asks for 90° and is allowed 45°.
  EXPECT_FALSE(bone->SetModelOrientationLimited(bone->LimitCosine(), quarter));
  double turned[3];
  for (int r = 0; r < 3; ++r) turned[r] = bone->GetMatrix()[r * 3 + 1];
  // turned is the handle's direction, a unit vector, so its y component is the cosine of the angle
  // to the y axis.
  EXPECT_NEAR(std::acos(turned[1]) * 180 / M_PI, 45, 1e-9);
  EXPECT_NEAR(turned[2], 0, 1e-12);
  // 0.5 radians is about 28.6°, under the limit, so the matrix is stored as given and can be
  // compared exactly.
  const double slight[9] = {std::cos(0.5), -std::sin(0.5), 0, std::sin(0.5), std::cos(0.5), 0, 0, 0, 1};
  EXPECT_TRUE(bone->SetModelOrientationLimited(bone->LimitCosine(), slight));  // about 29°
  EXPECT_EQ(Orientation(bone), std::vector<double>(slight, slight + 9));
}

TEST_F(InverseKinematicsTest, TheGimbalTwistTurnsAnOrientationOntoTheTargetsTwist) {
  const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // 90° about z
  const double sixty[9] = {0.5, -std::sqrt(0.75), 0, std::sqrt(0.75), 0.5, 0, 0, 0, 1};
  struct Row {
    const char *name;
    double weight;
    double axis[3];
    const double *expected;
  };
  // Weight acts on the cosine, not the angle: from cos 0° = 1 to cos 90° = 0, halfway is 0.5,
  // which is 60° and not 45°. The axis of length 2 shows that its length does not matter.
  const Row rows[] = {
      {"weight 1 takes the target's twist", 1, {0, 0, 2}, quarter},
      {"weight 0.5 moves the cosine halfway", 0.5, {0, 0, 1}, sixty},
      {"weight 0.01 or less leaves it", 0.01, {0, 0, 1}, kIdentity},
  };
  for (const Row &row : rows) {
    double out[9];
    MovenaGL::S3DApplyGimbalTwist(out, row.weight, quarter, kIdentity, row.axis);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(out[i], row.expected[i], 1e-9) << row.name << " " << i;
  }
}

}  // namespace
