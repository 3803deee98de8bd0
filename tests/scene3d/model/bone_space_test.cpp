#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelBuffer;

class BoneSpaceTest : public model_test::ModelTest {
 protected:
  // A bone under the parent, registered in the model.
  S3DModelBoneSpace *AddBone(S3DModelBuffer &model, MovenaGL::S3DScene::Space *parent, const wchar_t *name,
                             const double matrix[9], const double position[3]) {
    auto *bone = new S3DModelBoneSpace;
    bone->SetMatrix(matrix);
    bone->SetPosition(position);
    parent->AddChildSpace(bone);
    model.RegisterBoneName(name, bone);
    bone->AttachModelBuffer(&model);
    return bone;
  }
};

const double kTurnZ[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // a quarter turn about z
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void ExpectFrame(const double m[9], const double t[3], const double em[9], const double et[3]) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], em[i], 1e-12) << "matrix " << i;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(t[i], et[i], 1e-12) << "position " << i;
}

TEST_F(BoneSpaceTest, ApplyingAModelFramePlacesTheBoneThere) {
  S3DModelBuffer model;
  const double at[3] = {1, 2, 3}, zero[3] = {0, 0, 0}, rest[3] = {0, 1, 0};
  S3DModelBoneSpace *arm = AddBone(model, &model.skeletonRoot, L"arm", kTurnZ, at);
  S3DModelBoneSpace *hand = AddBone(model, arm, L"hand", kIdentity, rest);
  double m[9], t[3];
  hand->CalcBoneTransformation(m, t);
  const double handAt[3] = {0, 2, 3};  // (1, 2, 3) + turn·(0, 1, 0)
  ExpectFrame(m, t, kTurnZ, handAt);

  // Its own frame again: nothing moves.
  hand->ApplyTransformation(m, t);
  ExpectFrame(hand->GetMatrix(), hand->boneOffset, kIdentity, zero);
  // Another frame: the bone reaches it through orientation and offset; the base stays.
  const double target[3] = {5, 5, 5};
  hand->ApplyTransformation(kIdentity, target);
  hand->CalcBoneTransformation(m, t);
  ExpectFrame(m, t, kIdentity, target);
  EXPECT_EQ(hand->GetPosition()[1], 1.0);
  // The frame computed from the parent given elsewhere.
  hand->CalcTransformationFrom(arm, kIdentity, zero, m, t);
  const double fromOrigin[3] = {3, -4, 2};  // the hand's local frame: turned back from (4, 3, 2)
  double expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(t[i], fromOrigin[i], 1e-12) << i;
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], 1e-12) << i;

  // A singular parent collapses the bone onto its origin instead of failing.
  const double flat[9] = {1, 0, 0, 0, 0, 0, 0, 0, 1};
  arm->SetMatrix(flat);
  hand->ApplyTransformation(kIdentity, target);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(hand->GetMatrix()[i], 0.0) << i;
  EXPECT_EQ(hand->boneOffset[1], -1.0);  // zero less the base position
}

TEST_F(BoneSpaceTest, ItemsInsideABoneFollowTheModelRootButNotItsOffset) {
  S3DModelBuffer model;
  const double at[3] = {1, 0, 0}, root[3] = {0, 10, 0};
  S3DModelBoneSpace *bone = AddBone(model, &model.skeletonRoot, L"b", kIdentity, at);
  model.rootTransform.SetMatrix(kTurnZ);
  model.rootTransform.SetPosition(root);
  model.rootTransform.boneOffset[2] = 7;
  double m[9], t[3];
  bone->ApplyLinkTransformation(m, t);
  const double expected[3] = {0, 11, 0};
  ExpectFrame(m, t, kTurnZ, expected);
  double p[3];
  EXPECT_EQ(bone->GetGlobalPosition(p), p);
  EXPECT_NEAR(p[1], 11.0, 1e-12);
  // A model shown by a scene item: the item's frame carries the root's.
  MovenaGL::S3DScene::Item item;
  item.SetMatrix(kTurnZ);
  const double shownAt[3] = {100, 0, 0};
  item.SetPosition(shownAt);
  model.ownerLink.Attach(&item);
  bone->ApplyLinkTransformation(m, t);
  const double halfTurn[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  const double shown[3] = {89, 0, 0};
  ExpectFrame(m, t, halfTurn, shown);
  EXPECT_NEAR(bone->GetGlobalPosition(p)[0], 89.0, 1e-12);
  model.ownerLink.Detach();
  // Without a model: only the bone's own chain.
  S3DModelBoneSpace loose;
  loose.SetPosition(at);
  loose.ApplyLinkTransformation(m, t);
  ExpectFrame(m, t, kIdentity, at);
}

TEST_F(BoneSpaceTest, WeightMapsBindTheMeshesTheyReallyWeigh) {
  S3DModelBuffer model;
  const float positions[5 * 4] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 2, 2, 0, 1};
  const uint32_t first[3] = {0, 1, 2}, second[3] = {0, 1, 2};
  ASSERT_EQ(model.AddIndexedTriangleList(nullptr, 0, 1, 3, positions, nullptr, nullptr, nullptr, first), 0);
  ASSERT_EQ(model.AddIndexedTriangleList(nullptr, 0, 1, 3, positions + 8, nullptr, nullptr, nullptr, second), 0);
  ASSERT_EQ(model.meshRecords[1]->positionIndex, 3);
  S3DModelBoneSpace bone;
  const float faint[2] = {1e-5f, 0};
  bone.BindWeightMap(&model, 1, 0, 2, faint);
  EXPECT_TRUE(bone.meshBindings.empty());
  EXPECT_EQ(bone.modelBuffer, &model);
  EXPECT_EQ(bone.weightMap.GetWindowStart(), 0u);  // widened to mesh 0's range
  EXPECT_EQ(bone.weightMap.GetValue(1), 1e-5f);

  const float real[2] = {0, 0.5f};
  bone.BindWeightMap(&model, 2, 0, 2, real);  // the weight falls on position 3: mesh 1
  ASSERT_EQ(bone.meshBindings.size(), 1u);
  EXPECT_EQ(bone.meshBindings[0].mesh, 1u);
  EXPECT_EQ(bone.weightMap.GetWindowStart(), 0u);
  EXPECT_EQ(bone.weightMap.GetWindowLength(), 6u);
  EXPECT_EQ(bone.weightMap.GetValue(3), 0.5f);

  // A range that wraps the index space binds and stores nothing.
  bone.BindWeightMap(&model, UINT64_MAX, 0, 2, real);
  EXPECT_TRUE(bone.meshBindings.empty());
  EXPECT_EQ(bone.weightMap.GetWindowLength(), 0u);
}

// Only meshes that share positions with the given range widen the window: a mesh that overlaps a
// widening mesh but not the range stays out.
TEST_F(BoneSpaceTest, OnlyMeshesTheWeightsReachWidenTheWindow) {
  S3DModelBuffer model;
  ASSERT_EQ(model.SetPositionPoolSize(5), 0);
  const uint32_t triangle[3] = {0, 1, 2};
  for (size_t start : {0, 2}) {  // meshes over pool positions 0..2 and 2..4
    ASSERT_EQ(model.AddIndexedTriangleList(nullptr, 0, 1, 3, model.positionPool.data() + start * 4, nullptr, nullptr,
                                           nullptr, triangle),
              0);
  }
  S3DModelBoneSpace bone;
  const float weight[1] = {0.5f};
  bone.BindWeightMap(&model, 0, 0, 1, weight);
  EXPECT_EQ(bone.weightMap.GetWindowStart(), 0u);
  EXPECT_EQ(bone.weightMap.GetWindowLength(), 3u);
  ASSERT_EQ(bone.meshBindings.size(), 1u);
  EXPECT_EQ(bone.meshBindings[0].mesh, 0u);
}

// A mesh reached only through its normals widens the window over its positions, but the
// weights fall on none of them, so it is not bound.
TEST_F(BoneSpaceTest, AMeshReachedThroughItsNormalsWidensTheWindowUnbound) {
  S3DModelBuffer model;
  ASSERT_EQ(model.SetPositionPoolSize(8), 0);
  const uint32_t triangle[3] = {0, 1, 2};
  for (size_t start : {0, 4}) {
    ASSERT_EQ(model.AddIndexedTriangleList(nullptr, 0, 1, 3, model.positionPool.data() + start * 4, nullptr, nullptr,
                                           nullptr, triangle),
              0);
  }
  model.meshRecords[0]->normalIndex = 0;
  model.meshRecords[1]->normalIndex = 10;
  const int64_t second = model.meshRecords[1]->positionIndex;
  ASSERT_GT(second, 2);
  S3DModelBoneSpace bone;
  const float weight[1] = {0.5f};
  bone.BindWeightMap(&model, 0, 11, 1, weight);  // position 0 of mesh 0, normal 11 of mesh 1
  ASSERT_EQ(bone.meshBindings.size(), 1u);
  EXPECT_EQ(bone.meshBindings[0].mesh, 0u);
  EXPECT_EQ(bone.weightMap.GetWindowStart(), 0u);
  EXPECT_EQ(bone.weightMap.GetWindowLength(), static_cast<uint64_t>(second) + 3);

  // Binding a mesh again replaces its matrices in the one entry.
  const float twice[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  bone.SetMeshBinding(0, twice, twice);
  ASSERT_EQ(bone.meshBindings.size(), 1u);
  EXPECT_EQ(bone.meshBindings[0].inverseMeshMatrix[0], 2.0f);
  EXPECT_EQ(bone.meshBindings[0].relativeMeshMatrix[5], 2.0f);
}

TEST_F(BoneSpaceTest, ResettingDynamicsHandsEachBoneItsParentsModelFrame) {
  S3DModelBuffer model;
  const double at[3] = {1, 2, 3}, rest[3] = {0, 1, 0}, zero[3] = {0, 0, 0};
  S3DModelBoneSpace *arm = AddBone(model, &model.skeletonRoot, L"arm", kTurnZ, at);
  S3DModelBoneSpace *hand = AddBone(model, arm, L"hand", kIdentity, rest);
  hand->boneHandle[0] = 4;
  hand->physicsState.velocity[1] = 9;
  hand->physicsState.contactCountdown = 3;
  model.skeletonRoot.ResetDynamics(kIdentity, zero);
  ExpectFrame(arm->physicsState.parentMatrix, arm->physicsState.parentPosition, kIdentity, zero);
  ExpectFrame(hand->physicsState.parentMatrix, hand->physicsState.parentPosition, kTurnZ, at);
  EXPECT_EQ(hand->physicsState.handle[0], 4.0);
  EXPECT_EQ(hand->physicsState.velocity[1], 0.0);
  EXPECT_EQ(hand->physicsState.contactCountdown, 0);
}

TEST_F(BoneSpaceTest, PhysicsWeightsRestartDownTheSkeleton) {
  S3DModelBuffer model;
  const double zero[3] = {0, 0, 0};
  S3DModelBoneSpace *a = AddBone(model, &model.skeletonRoot, L"a", kIdentity, zero);
  S3DModelBoneSpace *b = AddBone(model, a, L"b", kIdentity, zero);
  a->physicsWeight = 0.25;
  b->physicsWeight = 0.5;
  model.skeletonRoot.ResetPhysicsWeight();
  EXPECT_EQ(a->previousPhysicsWeight, 0.25);
  EXPECT_EQ(b->previousPhysicsWeight, 0.5);
  EXPECT_EQ(a->physicsWeight, 1.0);
  EXPECT_EQ(b->physicsWeight, 1.0);
}

}  // namespace
