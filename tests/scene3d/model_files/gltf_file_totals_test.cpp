#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "scene3d/model/s3d_model_memory.h"

#include "tests/scene3d/model_files/gltf_import_support.h"

namespace {

using gltf_import::GLTFImportTest;
using gltf_import::KeepingImporter;

class GLTFFileTotalsTest : public GLTFImportTest {};

// The limits hold for the whole file: with a small budget the first items still fit and the
// rest are refused, whatever item they come in.
TEST_F(GLTFFileTotalsTest, SkinWeightsStopAtTheFileTotal) {
  // The walks of the two-joint list (2, and 2 + 6 vertices for the mesh) and one joint's six
  // weights fit; the second joint's six do not.
  ASSERT_EQ(Import("skinned.glb", [](KeepingImporter &i) { i.skinWeightsLeft = 2 + 8 + 6; }), 0);
  EXPECT_EQ(Bone(L"Hip")->meshBindings.size(), 1u);
  EXPECT_TRUE(Bone(L"Knee")->meshBindings.empty());
  EXPECT_EQ(Bone(L"Knee")->weightMap.GetWindowLength(), 0u);
}

TEST_F(GLTFFileTotalsTest, AnimationsStopAtTheFileTotals) {
  // Walk (60 frames of one track and one joint) fits; Endless (65,536 frames) does not.
  ASSERT_EQ(Import("animated.glb", [](KeepingImporter &i) { i.animationSamplesLeft = 60 * 2 + 100000; }), 0);
  EXPECT_EQ(model->poseLibrary.GetPoseAs(L"Walk")->animationTable.Find(L"Arm")->matrixTrack.size(), 60u);
  EXPECT_TRUE(model->poseLibrary.GetPoseAs(L"Endless")->animationTable.Find(L"Arm")->matrixTrack.empty());
  EXPECT_TRUE(gltf_import::Holds(importer->errors, L"Endless：アニメーションが大きすぎます"))
      << gltf_import::Printable(importer->errors);
  // Key values: Walk's four reads take 2 + 8 + 3 + 9; its second channel's values are past them.
  ASSERT_EQ(Import("animated.glb", [](KeepingImporter &i) { i.animationKeyValuesLeft = 2 + 8 + 3; }), 0);
  EXPECT_TRUE(gltf_import::Holds(importer->errors, L"Walk：キーフレーム値を取得できません"))
      << gltf_import::Printable(importer->errors);
  EXPECT_TRUE(gltf_import::Holds(importer->errors, L"Late：キーフレーム時間を取得できません"));
}

TEST_F(GLTFFileTotalsTest, VRMItemsStopAtTheFileTotal) {
  // The five blend shape groups come first; the spring bones and colliders find it spent.
  ASSERT_EQ(Import("vrm_springs.glb", [](KeepingImporter &i) { i.vrmItemsLeft = 5; }), 0);
  EXPECT_EQ(model->poseLibrary.GetPoseCount(), 4u);
  EXPECT_EQ(model->markerTable.GetCount(), 0u);
  EXPECT_EQ(Bone(L"Tail")->boneFlags & MovenaGL::S3DModelBoneSpace::bonePhysics, 0u);
}

}  // namespace

namespace {

// Restores the process's totals after a case that lowered them.
struct TotalsRestore {
  ~TotalsRestore() {
    MovenaGL::mglSetModelMemoryBudget(MovenaGL::kDefaultModelMemoryBudget);
    MovenaGL::mglSetImageMemoryBudget(MovenaGL::kDefaultImageMemoryBudget);
  }
};

class GLTFMemoryTotalsTest : public GLTFImportTest {};

bool AnyEndsWith(const std::vector<std::wstring> &texts, const std::wstring &end) {
  for (const std::wstring &t : texts)
    if (t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0) return true;
  return false;
}

// Vertices and animation keys count to one model memory total shared by every load in flight:
// what another load holds leaves this one less, the refused mesh and animation are told, and
// the load gives back what it counted when it ends.
TEST_F(GLTFMemoryTotalsTest, VerticesAndKeysCountToOneTotalSharedByLoads) {
  TotalsRestore restore;
  ASSERT_EQ(MovenaGL::mglGetModelMemoryInUse(), 0u);
  ASSERT_EQ(Import("skinned.glb"), 0) << gltf_import::Printable(importer->errors);
  ASSERT_GT(model->GetMeshCount(), 0u);
  const uint64_t skinned = importer->modelMemory.Charged();
  EXPECT_GT(skinned, 0u);
  EXPECT_EQ(MovenaGL::mglGetModelMemoryInUse(), skinned);
  importer.reset();
  EXPECT_EQ(MovenaGL::mglGetModelMemoryInUse(), 0u) << "the load ended without giving its count back";

  // Another load holds all but a few bytes of the total.
  MovenaGL::mglSetModelMemoryBudget(uint64_t{1} << 20);
  ASSERT_TRUE(MovenaGL::mglChargeModelMemory((uint64_t{1} << 20) - 16));
  ASSERT_EQ(Import("skinned.glb"), 0);
  EXPECT_EQ(model->GetMeshCount(), 0u);
  EXPECT_TRUE(AnyEndsWith(importer->errors, L"：データ量が上限を超えています"))
      << gltf_import::Printable(importer->errors);
  ASSERT_EQ(Import("animated.glb"), 0);
  EXPECT_TRUE(model->poseLibrary.GetPoseAs(L"Walk") == nullptr ||
              model->poseLibrary.GetPoseAs(L"Walk")->animationTable.Find(L"Arm") == nullptr ||
              model->poseLibrary.GetPoseAs(L"Walk")->animationTable.Find(L"Arm")->matrixTrack.empty());
  EXPECT_FALSE(importer->errors.empty()) << "the refused animation is not told";
  importer.reset();
  MovenaGL::mglRefundModelMemory((uint64_t{1} << 20) - 16);
  EXPECT_EQ(MovenaGL::mglGetModelMemoryInUse(), 0u);
}

}  // namespace
