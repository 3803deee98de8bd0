/*
 * Imports skinned GLB fixtures and checks what the skin and its morphs became in the model. Each
 * test calls Import first and then reads bones, bindings and poses back from the fixture's model.
 * The weights of a vertex are looked up per bone, while morph weights sit in the poses as one flat
 * list beside the target names. An empty target name stands for the base mesh, which comes first
 * in an animation track but last in a blend shape.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/scene3d/model_files/gltf_import_support.h"

namespace {

using gltf_import::GLTFImportTest;
using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelPose;

class GLTFSkinTest : public GLTFImportTest {
 protected:
  // Gives one weight per vertex of mesh 0, or an empty list when there is no such mesh or it has
  // no positions. The bone has to exist, because the result of Bone is dereferenced directly.
  std::vector<float> WeightsOf(const wchar_t *bone) {
    const MovenaGL::S3DModelMeshRecord *mesh = model->GetMeshRecord(0);
    std::vector<float> out;
    if (mesh == nullptr || mesh->positionIndex < 0) return out;
    for (uint64_t v = 0; v < mesh->vertexCount; ++v) {
      // The weight map is keyed by position in the shared pool, so vertex v of the mesh is found
      // at positionIndex + v.
      out.push_back(Bone(bone)->weightMap.GetValue(static_cast<uint64_t>(mesh->positionIndex) + v));
    }
    return out;
  }
};

TEST_F(GLTFSkinTest, JointsGetTheSummedWeightsOfTheirSlotsAndMeshMatricesInEngineAxes) {
  struct Row {
    const char *file;
    bool bound;
    float hipY, kneeY;  // the inverse mesh matrix's translation in y
  } rows[] = {
      // The joint frames times their inverse binds are the identity: only minus the joint's
      // position in engine axes remains.
      {"skinned.glb", true, 1.0f, 2.0f},
      // Identity inverse binds: the frame in engine axes cancels the position.
      {"skinned_no_inverse.glb", true, 0.0f, 0.0f},
      // Inverse binds that are no 4x4 float matrices bind nothing.
      {"skinned_mat3.glb", false, 0, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.file);
    ASSERT_EQ(Import(row.file), 0);
    ASSERT_NE(model->GetMeshRecord(0), nullptr) << gltf_import::Printable(importer->errors);
    ASSERT_NE(Bone(L"Body"), nullptr);
    // Six zeros, not an empty list: a mesh that failed to load would give an empty list and so
    // could not pass for an unbound one.
    const std::vector<float> none(6, 0.0f);
    EXPECT_EQ(WeightsOf(L"Hip"), row.bound ? std::vector<float>({1, 1, 0.5f, 0.5f, 0, 0}) : none);
    EXPECT_EQ(WeightsOf(L"Knee"), row.bound ? std::vector<float>({0, 0, 0.5f, 0.5f, 1, 1}) : none);
    EXPECT_EQ(WeightsOf(L"Root"), none);
    EXPECT_TRUE(Bone(L"Root")->meshBindings.empty());
    const struct {
      const wchar_t *bone;
      float y;
    } joints[] = {{L"Hip", row.hipY}, {L"Knee", row.kneeY}};
    for (const auto &joint : joints) {
      const auto &bindings = Bone(joint.bone)->meshBindings;
      ASSERT_EQ(bindings.size(), row.bound ? 1u : 0u);
      if (!row.bound) continue;
      EXPECT_EQ(bindings[0].mesh, 0u);
      const float *inverse = bindings[0].inverseMeshMatrix;
      EXPECT_NEAR(inverse[3], 0.0f, 1e-6);
      EXPECT_NEAR(inverse[7], joint.y, 1e-6);
      EXPECT_NEAR(inverse[11], 0.0f, 1e-6);
      // The matrices are stored row by row, so 0, 5, 10 and 15 are the diagonal and 3, 7 and 11
      // the translation.
      for (int i : {0, 5, 10, 15}) {
        EXPECT_NEAR(inverse[i], 1.0f, 1e-6);
        EXPECT_NEAR(bindings[0].relativeMeshMatrix[i], 1.0f, 1e-6);
      }
    }
  }
}

TEST_F(GLTFSkinTest, AWeightsTrackWritesTheBaseWeightFirstThenEachTarget) {
  ASSERT_EQ(Import("skinned.glb"), 0);
  S3DModelPose *kick = model->poseLibrary.GetPoseAs(L"Kick");
  ASSERT_NE(kick, nullptr);
  S3DModelPose::MorphingEntry *leg = kick->morphingTable.Find(L"Leg");
  ASSERT_NE(leg, nullptr);
  ASSERT_EQ(leg->targetMeshes.size(), 2u);
  EXPECT_EQ(leg->targetMeshes[0].GetLength(), 0u);
  EXPECT_EQ(std::wstring(leg->targetMeshes[1].GetWideCharArray()), L"Bend");
  // Two targets over 60 frames give 120 weights, interleaved by frame. Index 60 is therefore frame
  // 30, target 0, where base and Bend each weigh 0.5.
  ASSERT_EQ(leg->weights.size(), 120u);
  EXPECT_FLOAT_EQ(leg->weights[0], 1.0f);
  EXPECT_FLOAT_EQ(leg->weights[1], 0.0f);
  EXPECT_FLOAT_EQ(leg->weights[60], 0.5f);
  EXPECT_FLOAT_EQ(leg->weights[61], 0.5f);
  EXPECT_NE(kick->animationTable.Find(L"Knee"), nullptr);
}

TEST_F(GLTFSkinTest, ABlendShapeBindsItsMorphTargetWithTheBaseLast) {
  ASSERT_EQ(Import("skinned.glb"), 0);
  S3DModelPose *joy = model->poseLibrary.GetPoseAs(L"vrm.blendshape.joy");
  ASSERT_NE(joy, nullptr);
  ASSERT_EQ(joy->morphingTable.GetCount(), 1u);
  S3DModelPose::MorphingEntry *leg = joy->morphingTable.Find(L"Leg");
  ASSERT_NE(leg, nullptr);
  // A target index past the mesh's morphs and a mesh past the file are passed over.
  ASSERT_EQ(leg->targetMeshes.size(), 2u);
  EXPECT_EQ(std::wstring(leg->targetMeshes[0].GetWideCharArray()), L"Bend");
  EXPECT_EQ(leg->targetMeshes[1].GetLength(), 0u);
  // Bend is bound at 0.5 and the base takes the remaining 1 - 0.5.
  EXPECT_EQ(leg->weights, (std::vector<float>{0.5f, 0.5f}));
  EXPECT_TRUE(joy->animationTable.GetCount() == 0);
}

}  // namespace
