#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_vertex_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_matrix_decomposition.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "tests/scene3d/model/model_test_support.h"

namespace {

using MovenaGL::S3DMaterial;
using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelBuffer;
using MovenaGL::S3DModelPose;

// A model drawing through a plain render buffer, so visibility and materials can be read back.
class PosedModel : public S3DModelBuffer {
 public:
  PosedModel() { ReplaceStorage(new MovenaGL::S3DRenderVertexBuffer, true); }
};

class PoseApplicationTest : public model_test::ModelTest {
 protected:
  static void AddTriangle(S3DModelBuffer &model) {
    const float positions[12] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_EQ(model.AddIndexedTriangleList(nullptr, 0, 1, 3, positions, nullptr, nullptr, nullptr, indices), 0);
  }
  static void Group(S3DModelBuffer &model, const wchar_t *name, int32_t first, int32_t count) {
    S3DModelBuffer::GroupRecord record;
    record.firstMesh = first;
    record.meshCount = count;
    model.InsertGroup(name, record);
  }
  static S3DModelBoneSpace *AddBone(S3DModelBuffer &model, const wchar_t *name) {
    auto *bone = new S3DModelBoneSpace;
    model.skeletonRoot.AddChildSpace(bone);
    bone->AttachModelBuffer(&model);
    model.RegisterBoneName(name, bone);
    return bone;
  }
  static void SetMorphNames(S3DModelBuffer &model, uint64_t mesh, std::vector<const wchar_t *> names) {
    for (const wchar_t *name : names) model.meshRecords[mesh]->morphTargetNames.emplace_back(name);
  }
  static std::vector<std::pair<int64_t, float>> MorphApplication(S3DModelBuffer &model, int64_t mesh) {
    std::vector<std::pair<int64_t, float>> pairs;
    int64_t target = 0;
    float weight = 0;
    for (uint64_t e = 0; model.GetMorphingApplication(mesh, &target, &weight, e) == 0; ++e) {
      pairs.emplace_back(target, weight);
    }
    return pairs;
  }
  // A rotation of `degrees` about z as a quaternion (w, x, y, z).
  static std::array<double, 4> AboutZ(double degrees) {
    const double half = degrees * M_PI / 360;
    return {std::cos(half), 0, 0, std::sin(half)};
  }
  static double AngleAboutZ(const double *m) { return std::atan2(m[3], m[0]) * 180 / M_PI; }
  S3DMaterial red, blue;
};

TEST_F(PoseApplicationTest, TracksReadTheirKeysAtATimeHeldToThePose) {
  S3DModelPose pose;
  pose.metaInfo.duration = 1000;
  S3DModelPose::AnimationEntry joint;
  joint.rotation[0] = 0.5;  // the static value, used when a track has fewer than two keys
  joint.rotation[3] = std::sqrt(0.75);
  joint.offset[0] = 9;
  joint.physicsBlendWeight = 0.75;
  joint.rotationTrack = {AboutZ(0), AboutZ(90), AboutZ(180)};
  joint.offsetTrack = {{5, 5, 5}};
  joint.physicsBlendTrack = {0.0f, 1.0f};
  struct Row {
    const char *name;
    uint32_t duration;
    double seconds;
    double angle;
    double blend;
  };
  for (const Row row : {Row{"between keys 0 and 1", 1000, 0.25, 45, 0.25}, Row{"past the end", 1000, 3, 180, 1},
                        Row{"before the start", 1000, -1, 0, 0}, Row{"no number", 1000, NAN, 0, 0}, Row{"infinite", 1000, INFINITY, 0, 0},
                        Row{"no duration", 0, 0.5, 0, 0}}) {
    pose.metaInfo.duration = row.duration;
    MovenaGL::S3DMatrixDecomposition transform;
    double offset[3];
    double blend = -1;
    pose.EvaluateJoint(joint, row.seconds, transform, offset, blend);
    double m[9];
    MovenaGL::S3DQuaternionToMatrix(m, transform.quaternion);
    EXPECT_NEAR(AngleAboutZ(m), row.angle, 1e-9) << row.name;
    // Keys are mixed component by component, then brought back to length 1.
    const double *q = transform.quaternion;
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1, 1e-12) << row.name;
    EXPECT_NEAR(blend, row.blend, 1e-9) << row.name;
    EXPECT_EQ(offset[0], 9) << row.name;  // one offset key: the static offset
  }

  // A matrix track overrides the others and picks a key without interpolation; one key is the
  // static value again.
  pose.metaInfo.duration = 1000;
  S3DModelPose::AnimationEntry matrices;
  matrices.matrixTrack.resize(3);
  for (int k = 0; k < 3; ++k) {
    matrices.matrixTrack[k] = {2, 0, 0, 2.0f * k, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2};  // divided by element 15
  }
  matrices.rotationTrack = {AboutZ(0), AboutZ(90)};
  MovenaGL::S3DMatrixDecomposition transform;
  double offset[3];
  double blend = 0;
  pose.EvaluateJoint(matrices, 0.75, transform, offset, blend);
  EXPECT_EQ(offset[0], 1.0);  // key 1
  EXPECT_NEAR(transform.matrix[0], 1.0, 1e-12);
  EXPECT_NEAR(transform.matrix[1], 0.0, 1e-12);
  matrices.matrixTrack.resize(1);
  matrices.rotationTrack.clear();
  pose.EvaluateJoint(matrices, 0.75, transform, offset, blend);
  EXPECT_EQ(offset[0], 0.0);
  EXPECT_NEAR(transform.quaternion[0], 1.0, 1e-12);
}

TEST_F(PoseApplicationTest, JointsBlendIntoTheirBonesByWeight) {
  PosedModel model;
  S3DModelBoneSpace *arm = AddBone(model, L"arm");
  S3DModelBoneSpace *leg = AddBone(model, L"leg");
  leg->boneFlags = S3DModelBoneSpace::bonePhysics;
  S3DModelPose pose;
  S3DModelPose::AnimationEntry joint;
  const auto quarter = AboutZ(90);
  std::copy(quarter.begin(), quarter.end(), joint.rotation);
  joint.offset[1] = 4;
  joint.physicsBlendWeight = 0.5;
  pose.AddAnimationEntry(L"arm", joint);
  pose.AddAnimationEntry(L"leg", joint);

  // Nothing below 1e-8: not even the binding.
  pose.ApplyPoseTo(&model, 0.5e-8, 0);
  EXPECT_EQ(pose.boundModel, nullptr);
  EXPECT_EQ(arm->changedFlags & 1, 0u);
  EXPECT_EQ(model.boneMatricesDirty, 0);

  pose.ApplyPoseTo(&model, 0.5, 0);
  EXPECT_EQ(pose.boundModel, &model);
  EXPECT_NEAR(AngleAboutZ(arm->GetMatrix()), 45, 1e-9);
  EXPECT_NEAR(arm->boneOffset[1], 2, 1e-12);
  EXPECT_NEAR(arm->physicsWeight, 0.5 * 0.5 + 1.0 * 0.5, 1e-12);
  EXPECT_NE(arm->changedFlags & 1, 0u);
  EXPECT_EQ(model.boneMatricesDirty, 1);
  // A physics bone moves by (1 - b)(1 - (1 - c)(1 - w)) = 0.5 * 1 with c = 1.
  EXPECT_NEAR(AngleAboutZ(leg->GetMatrix()), 45, 1e-9);
  // With c = 0 it moves by 0.5 * (1 - 0.5) = 0.25 of the way.
  S3DModelBoneSpace *tail = AddBone(model, L"tail");
  tail->boneFlags = S3DModelBoneSpace::bonePhysics;
  tail->physicsWeight = 0;
  pose.AddAnimationEntry(L"tail", joint);
  pose.ApplyPoseTo(&model, 0.5, 0);
  EXPECT_NEAR(AngleAboutZ(tail->GetMatrix()), 22.5, 1e-9);

  // 0.999995 still blends (below 0.99999999).
  arm->SetMatrix(std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}.data());
  arm->boneOffset[1] = 0;
  pose.ApplyPoseTo(&model, 0.999995, 0);
  EXPECT_NEAR(arm->boneOffset[1], 4 * 0.999995, 1e-12);
  EXPECT_NE(arm->boneOffset[1], 4.0);
}

TEST_F(PoseApplicationTest, JointsFindTheirBonesOrTheLocalRoot) {
  PosedModel model;
  S3DModelPose pose;
  S3DModelPose::AnimationEntry joint;
  joint.offset[0] = 3;
  pose.AddAnimationEntry(L"nobody", joint);
  pose.ApplyPoseTo(&model, 1, 0);
  EXPECT_EQ(model.boneMatricesDirty, 0);  // no bone matched

  pose.AddAnimationEntry(L"@local", joint);
  pose.ApplyPoseTo(&model, 1, 0);
  EXPECT_EQ(model.rootTransform.boneOffset[0], 3);
  EXPECT_EQ(model.boneMatricesDirty, 1);

  // A bone of that name wins over the root.
  PosedModel named;
  S3DModelBoneSpace *local = AddBone(named, L"@local");
  pose.ApplyPoseTo(&named, 1, 0);
  EXPECT_EQ(local->boneOffset[0], 3);
  EXPECT_EQ(named.rootTransform.boneOffset[0], 0);
}

TEST_F(PoseApplicationTest, ProductModeComposesOntoWhatTheBoneHolds) {
  PosedModel model;
  S3DModelBoneSpace *arm = AddBone(model, L"arm");
  arm->boneOffset[0] = 1;
  S3DModelPose pose;
  S3DModelPose::AnimationEntry joint;
  const auto quarter = AboutZ(90);
  std::copy(quarter.begin(), quarter.end(), joint.rotation);
  joint.offset[0] = 2;
  pose.AddAnimationEntry(L"arm", joint);

  // The orientation was not set since its flag was cleared: the pose's replaces it.
  const auto tilted = std::array<double, 9>{0, -1, 0, 1, 0, 0, 0, 0, 1};
  std::copy(tilted.begin(), tilted.end(), arm->Info().matrix);
  pose.ProductPoseTo(&model, 1, 0);
  EXPECT_NEAR(AngleAboutZ(arm->GetMatrix()), 90, 1e-9);
  EXPECT_EQ(arm->boneOffset[0], 3);
  // Now it is set: the next product multiplies onto it, half a quarter at weight 0.5.
  pose.ProductPoseTo(&model, 0.5, 0);
  EXPECT_NEAR(AngleAboutZ(arm->GetMatrix()), 135, 1e-9);
  EXPECT_EQ(arm->boneOffset[0], 4);

  // The pose's turn goes on the left of what the bone holds: Rz(90) x Rx(90).
  S3DModelBoneSpace *hand = AddBone(model, L"hand");
  hand->SetMatrix(std::array<double, 9>{1, 0, 0, 0, 0, -1, 0, 1, 0}.data());
  pose.AddAnimationEntry(L"hand", joint);
  pose.ProductPoseTo(&model, 1, 0);
  const std::array<double, 9> turned{0, 0, 1, 1, 0, 0, 0, 1, 0};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(hand->GetMatrix()[i], turned[i], 1e-12) << i;
}

TEST_F(PoseApplicationTest, MorphWeightsAreReplacedBlendedOrAdded) {
  PosedModel model;
  AddTriangle(model);
  SetMorphNames(model, 0, {L"smile", L"frown", L"blink"});
  Group(model, L"face", 0, 1);
  S3DModelPose pose;
  S3DModelPose::MorphingEntry morph;
  morph.targetMeshes = {SSystem::SString(L"smile"), SSystem::SString(L"missing"), SSystem::SString(L"blink")};
  morph.weights = {0.8f, 0.4f, 1e-9f};
  pose.AddMorphingEntry(L"face", morph);

  // Full weight: the pairs as they are, the absent name's -1 included.
  pose.ApplyPoseTo(&model, 1, 0);
  EXPECT_EQ(MorphApplication(model, 0),
            (std::vector<std::pair<int64_t, float>>{{0, 0.8f}, {-1, 0.4f}, {2, 1e-9f}}));

  struct Row {
    const char *name;
    bool product;
    double weight;
    std::vector<std::pair<int64_t, float>> before, after;
  };
  const std::vector<Row> rows = {
      {"blend moves halfway; 1e-8 and less dropped", false, 0.5, {{1, 0.6f}}, {{-1, 0.2f}, {0, 0.4f}, {1, 0.3f}}},
      {"product adds and clamps", true, 0.5, {{0, 0.9f}, {1, 0.2f}}, {{-1, 0.2f}, {0, 1.0f}, {1, 0.2f}}},
      {"product at weight 1 replaces", true, 1.0, {{0, 0.9f}, {1, 0.2f}}, {{0, 0.8f}, {-1, 0.4f}, {2, 1e-9f}}},
  };
  for (const Row &row : rows) {
    std::vector<int64_t> targets;
    std::vector<float> weights;
    for (const auto &[t, w] : row.before) {
      targets.push_back(t);
      weights.push_back(w);
    }
    model.SetMorphingApplication(0, targets.data(), weights.data(), targets.size());
    if (row.product) {
      pose.ProductPoseTo(&model, row.weight, 0);
    } else {
      pose.ApplyPoseTo(&model, row.weight, 0);
    }
    const auto after = MorphApplication(model, 0);
    ASSERT_EQ(after.size(), row.after.size()) << row.name;
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].first, row.after[i].first) << row.name << " " << i;
      EXPECT_NEAR(after[i].second, row.after[i].second, 1e-6) << row.name << " " << i;
    }
  }

  // Fewer values than target meshes: the one frame there is, the missing values 0; no weights
  // at all: 1 for the entry's own target, 0 for the others.
  S3DModelPose::MorphingEntry *entry = pose.FindMorphingEntry(L"face");
  ASSERT_NE(entry, nullptr);
  entry->weights = {0.7f, 0.3f};
  pose.ApplyPoseTo(&model, 1, 0);
  EXPECT_EQ(MorphApplication(model, 0), (std::vector<std::pair<int64_t, float>>{{0, 0.7f}, {-1, 0.3f}, {2, 0.0f}}));
  entry->weights.clear();
  entry->target = SSystem::SString(L"blink");
  pose.boundModel = nullptr;
  pose.ApplyPoseTo(&model, 1, 0);
  EXPECT_EQ(MorphApplication(model, 0), (std::vector<std::pair<int64_t, float>>{{0, 0.0f}, {-1, 0.0f}, {2, 1.0f}}));
}

TEST_F(PoseApplicationTest, MorphingFollowsDivisionsToTheirSplitMeshes) {
  PosedModel model;
  AddTriangle(model);
  AddTriangle(model);
  SetMorphNames(model, 0, {L"a.smile"});
  SetMorphNames(model, 1, {L"x", L"b.smile"});
  Group(model, L"face.a", 0, 1);
  Group(model, L"face.b", 1, 1);
  auto division = std::make_unique<S3DModelBuffer::Division>();
  division->morphTargets = {SSystem::SString(L"smile")};
  division->meshes.push_back({SSystem::SString(L"face.a"), {SSystem::SString(L"a.smile")}});
  division->meshes.push_back({SSystem::SString(L"face.b"), {SSystem::SString(L"b.smile")}});
  model.divisionTable.Insert(L"face", std::move(division));
  S3DModelPose pose;
  S3DModelPose::MorphingEntry morph;
  morph.target.AssignWide(L"smile");
  morph.targetMeshes = {SSystem::SString(L"smile")};
  pose.AddMorphingEntry(L"face", morph);  // no weights: 1 on the target
  pose.ApplyPoseTo(&model, 1, 0);
  EXPECT_EQ(MorphApplication(model, 0), (std::vector<std::pair<int64_t, float>>{{0, 1.0f}}));
  EXPECT_EQ(MorphApplication(model, 1), (std::vector<std::pair<int64_t, float>>{{1, 1.0f}}));
}

TEST_F(PoseApplicationTest, SelectorsApplyFromWeight0_99999AndStayInsideTheModel) {
  PosedModel model;
  AddTriangle(model);
  AddTriangle(model);
  AddTriangle(model);
  Group(model, L"hat", 0, 2);
  Group(model, L"coat", 2, 5);  // runs past the meshes
  model.materialLibrary.AddMaterialAs(L"red", &red);
  model.materialLibrary.AddMaterialAs(L"blue", &blue);
  S3DModelPose pose;
  pose.metaInfo.duration = 1000;
  S3DModelPose::MeshSelectorEntry hat, coatShown;
  hat.sequence = {1, 0};
  coatShown.visible = false;  // no keys: the static flag
  pose.AddMeshSelectorEntry(L"hat", hat);
  pose.AddMeshSelectorEntry(L"coat", coatShown);
  S3DModelPose::MaterialSelectorEntry coat;
  coat.materialIds = {SSystem::SString(L"red"), SSystem::SString(L"blue"), SSystem::SString(L"none")};
  coat.sequence = {1, 2};
  pose.AddMaterialSelectorEntry(L"coat", coat);

  pose.ApplyPoseTo(&model, 0.99998, 1);  // below 0.99999: joints and morphs only
  EXPECT_TRUE(model.IsEnabledToRenderMesh(0));
  EXPECT_EQ(model.GetMaterialToRenderMesh(2), nullptr);

  pose.ApplyPoseTo(&model, 0.999995, 0);
  EXPECT_TRUE(model.IsEnabledToRenderMesh(0));
  EXPECT_TRUE(model.IsEnabledToRenderMesh(1));
  EXPECT_FALSE(model.IsEnabledToRenderMesh(2));
  EXPECT_EQ(model.GetMaterialToRenderMesh(2), &blue);
  pose.ApplyPoseTo(&model, 1, 1);
  EXPECT_FALSE(model.IsEnabledToRenderMesh(0));
  EXPECT_FALSE(model.IsEnabledToRenderMesh(1));
  EXPECT_EQ(model.GetMaterialToRenderMesh(2), &blue);  // "none" resolves to nothing: unchanged

  // A change of the tables drops the binding; removing the selector leaves the meshes as they are.
  pose.RemoveMeshSelectorEntry(L"hat");
  EXPECT_EQ(pose.boundModel, nullptr);
  model.EnableToRenderMesh(0, 2, true);
  pose.ApplyPoseTo(&model, 1, 1);
  EXPECT_TRUE(model.IsEnabledToRenderMesh(0));
  std::unique_ptr<S3DModelPose::MaterialSelectorEntry> detached(pose.DetachMaterialSelectorEntry(L"coat"));
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(detached->materialIds.size(), 3u);
  EXPECT_EQ(pose.FindMaterialSelectorEntry(L"coat"), nullptr);
  EXPECT_EQ(pose.DetachMaterialSelectorEntry(L"coat"), nullptr);
}

// The selector's material leaves the model's library after the pose was bound to it: applying
// the pose again sets no freed material on the meshes, which draw without one.
TEST_F(PoseApplicationTest, ASelectedMaterialThatEndsIsSetOnNoMesh) {
  PosedModel model;
  AddTriangle(model);
  Group(model, L"coat", 0, 1);
  model.materialLibrary.AddMaterial(L"wool", new S3DMaterial);
  S3DModelPose pose;
  S3DModelPose::MaterialSelectorEntry coat;
  coat.materialIds = {SSystem::SString(L"wool")};
  pose.AddMaterialSelectorEntry(L"coat", coat);
  pose.ApplyPoseTo(&model, 1, 0);
  ASSERT_NE(model.GetMaterialToRenderMesh(0), nullptr);

  model.materialLibrary.RemoveMaterialAs(L"wool");
  EXPECT_EQ(model.GetMaterialToRenderMesh(0), nullptr);
  pose.ApplyPoseTo(&model, 1, 0);
  EXPECT_EQ(model.GetMaterialToRenderMesh(0), nullptr);
}

TEST_F(PoseApplicationTest, BakingWritesAnotherPoseIntoAKeyframe) {
  S3DModelPose source;
  source.metaInfo.duration = 1000;
  S3DModelPose::AnimationEntry moving;
  moving.offsetTrack = {{0, 0, 0}, {10, 0, 0}};
  source.AddAnimationEntry(L"arm", moving);
  S3DModelPose::AnimationEntry off;
  off.disabled = true;
  source.AddAnimationEntry(L"off", off);
  S3DModelPose::MorphingEntry smile;
  smile.target.AssignWide(L"grin");
  smile.targetMeshes = {SSystem::SString(L"smile")};
  smile.weights = {0, 1};
  source.AddMorphingEntry(L"face", smile);
  S3DModelPose::MeshSelectorEntry hat;
  hat.sequence = {1, 0};
  source.AddMeshSelectorEntry(L"hat", hat);

  S3DModelPose frame;
  frame.metaInfo = {0, 1000, 3 << 16};  // three frames a second: F = 3
  frame.AddMissingEntriesFrom(source);
  EXPECT_EQ(frame.FindAnimationEntry(L"off"), nullptr);
  S3DModelPose::AnimationEntry *arm = frame.FindAnimationEntry(L"arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_TRUE(arm->offsetTrack.empty());
  S3DModelPose::MorphingEntry *face = frame.FindMorphingEntry(L"face");
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->targetMeshes.size(), 3u);  // "", then the target, then the target meshes
  EXPECT_EQ(face->targetMeshes[1].Compare(L"grin"), 0);
  EXPECT_EQ(face->targetMeshes[2].Compare(L"smile"), 0);
  ASSERT_NE(frame.FindMeshSelectorEntry(L"hat"), nullptr);
  EXPECT_TRUE(frame.FindMeshSelectorEntry(L"hat")->visible);
  frame.AddMissingEntriesFrom(source);  // nothing twice
  EXPECT_EQ(frame.FindMorphingEntry(L"face")->targetMeshes.size(), 3u);

  S3DModelPose::MaterialSelectorEntry coat;
  coat.sequence = {5, 6, 7};
  frame.AddMaterialSelectorEntry(L"coat", coat);
  frame.AddMaterialSelectorEntry(L"cap", S3DModelPose::MaterialSelectorEntry{});
  frame.PrepareSingleFrame();
  EXPECT_EQ(frame.FindMorphingEntry(L"face")->weights.size(), 3u);
  // One key each: the first one kept, or 0 where there was none.
  EXPECT_EQ(frame.FindMaterialSelectorEntry(L"coat")->sequence, (std::vector<uint32_t>{5}));
  EXPECT_EQ(frame.FindMaterialSelectorEntry(L"cap")->sequence, (std::vector<uint32_t>{0}));
  arm->offsetTrack.assign(3, {0, 0, 0});
  frame.FindMeshSelectorEntry(L"hat")->sequence = {1, 1, 1};

  // At 0.5 s of the source (offset 5) into frame 1 of 3 (at 0.5 s), then at 0 s into frame 0.
  frame.BakePoseAt(source, 0.5, 0.5, 1);
  EXPECT_EQ(arm->offsetTrack[1][0], 5);
  EXPECT_EQ(arm->offset[0], 0);  // the static value only at time 0
  frame.BakePoseAt(source, 0, 1, 0.5);
  EXPECT_EQ(arm->offsetTrack[0][0], 5);  // halfway from the own 0 towards the source's 10
  EXPECT_EQ(arm->offset[0], 5);
  frame.BakePoseAt(source, 1, 1, 1);
  EXPECT_EQ(frame.FindMeshSelectorEntry(L"hat")->sequence, (std::vector<uint8_t>{1, 1, 0}));
  EXPECT_TRUE(frame.FindMeshSelectorEntry(L"hat")->visible);
  // Baked at time 0, the selector's static visibility follows too (the source's hat is off at
  // its end).
  frame.BakePoseAt(source, 0, 1, 1);
  EXPECT_EQ(frame.FindMeshSelectorEntry(L"hat")->sequence, (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_FALSE(frame.FindMeshSelectorEntry(L"hat")->visible);

  // The frame count is taken in 64 bits: 100 s at 30 frames a second are 3,000 frames. The
  // source's keys lie on this pose's 100 s as well: 0.5 s is 1/200 of the way to its end.
  S3DModelPose longer;
  longer.metaInfo = {0, 100000, 30 << 16};
  longer.AddMissingEntriesFrom(source);
  S3DModelPose::AnimationEntry *longArm = longer.FindAnimationEntry(L"arm");
  longArm->offsetTrack.assign(3000, {0, 0, 0});
  longer.BakePoseAt(source, 50, 0.5, 1);
  EXPECT_FLOAT_EQ(longArm->offsetTrack[1499][0], 0.05f);
}

TEST_F(PoseApplicationTest, BakingWithAWeightBlendsAndSelectorsTakeOnlyKeysThereAre) {
  S3DModelPose source;
  source.metaInfo.duration = 1000;
  S3DModelPose::AnimationEntry joint;
  joint.physicsBlendWeight = 1;
  joint.zRotationAngle = 30;
  source.AddAnimationEntry(L"arm", joint);
  S3DModelPose::MorphingEntry smile;
  smile.targetMeshes = {SSystem::SString(L""), SSystem::SString(L"smile")};
  smile.weights = {0, 1};
  source.AddMorphingEntry(L"face", smile);
  S3DModelPose::MaterialSelectorEntry keyed, unkeyed;
  keyed.sequence = {4};
  source.AddMaterialSelectorEntry(L"coat", keyed);
  source.AddMaterialSelectorEntry(L"cap", unkeyed);

  S3DModelPose frame;
  frame.metaInfo = {0, 1000, 1 << 16};
  S3DModelPose::AnimationEntry own;
  own.physicsBlendWeight = 0;
  frame.AddAnimationEntry(L"arm", own);
  S3DModelPose::MaterialSelectorEntry held;
  held.sequence = {7};
  frame.AddMaterialSelectorEntry(L"coat", held);
  frame.AddMaterialSelectorEntry(L"cap", held);
  S3DModelPose::MorphingEntry face;
  face.targetMeshes = {SSystem::SString(L""), SSystem::SString(L"smile")};
  face.weights = {0, 0};
  frame.AddMorphingEntry(L"face", face);
  frame.AddMissingEntriesFrom(source);

  frame.BakePoseAt(source, 0, 0, 0.25);
  EXPECT_NEAR(frame.FindAnimationEntry(L"arm")->physicsBlendWeight, 0.25, 1e-12);
  EXPECT_NEAR(frame.FindMorphingEntry(L"face")->weights[1], 0.25f, 1e-6f);
  // Below the selector weight nothing is chosen.
  EXPECT_EQ(frame.FindMaterialSelectorEntry(L"coat")->sequence, (std::vector<uint32_t>{7}));

  frame.BakePoseAt(source, 0, 0, 1);
  EXPECT_EQ(frame.FindMaterialSelectorEntry(L"coat")->sequence, (std::vector<uint32_t>{4}));
  EXPECT_EQ(frame.FindMaterialSelectorEntry(L"cap")->sequence, (std::vector<uint32_t>{7}));

  // A joint added from the source keeps its turn about z.
  S3DModelPose empty;
  empty.AddMissingEntriesFrom(source);
  ASSERT_NE(empty.FindAnimationEntry(L"arm"), nullptr);
  EXPECT_EQ(empty.FindAnimationEntry(L"arm")->zRotationAngle, 30);
  EXPECT_EQ(empty.FindAnimationEntry(L"arm")->physicsBlendWeight, 1.0);
}

// A source of another duration than the pose it is baked into is read on that pose's timeline
// for its joints and its selectors alike: a 1 s source baked into a 2 s pose at 1.0 s gives the
// joint and the selector the source's middle, not the joint its end and the selector its start.
TEST_F(PoseApplicationTest, BakingReadsEveryTableOfTheSourceAtOneInstant) {
  S3DModelPose source;
  source.metaInfo.duration = 1000;
  S3DModelPose::AnimationEntry moving;
  moving.offsetTrack = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
  source.AddAnimationEntry(L"arm", moving);
  S3DModelPose::MeshSelectorEntry hat;
  hat.sequence = {0, 1, 0};
  source.AddMeshSelectorEntry(L"hat", hat);

  S3DModelPose frame;
  frame.metaInfo = {0, 2000, 1 << 16};  // one frame a second: F = 2
  frame.AddMissingEntriesFrom(source);
  frame.PrepareSingleFrame();
  S3DModelPose::AnimationEntry *arm = frame.FindAnimationEntry(L"arm");
  ASSERT_NE(arm, nullptr);
  arm->offsetTrack.assign(2, {0, 0, 0});
  frame.FindMeshSelectorEntry(L"hat")->sequence = {0, 0, 0};
  frame.BakePoseAt(source, 1.0, 1.0, 1);
  EXPECT_FLOAT_EQ(arm->offsetTrack[0][0], 10.0f) << "the joint at the source's middle key";
  EXPECT_EQ(frame.FindMeshSelectorEntry(L"hat")->sequence, (std::vector<uint8_t>{0, 1, 0}))
      << "the selector at the same key";
}

}  // namespace
