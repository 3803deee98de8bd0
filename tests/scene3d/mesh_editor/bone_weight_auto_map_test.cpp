// The arithmetic under bone auto-mapping and instance baking: how distances become weights and
// how an instance moves and tints a patch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "scene3d/mesh_editor/items/s3d_bone_weight_auto_map.h"
#include "scene3d/mesh_editor/items/s3d_patch_instance_transform.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "tests/scene3d/items/items_test_support.h"

namespace {

using MovenaGL::S3DMeshEditor;
using Patch = S3DMeshEditor::Patch;

TEST(BoneWeightAutoMap, WeightsFallFromTheNearestDistanceToNothingAtOneAndAQuarterOfIt) {
  struct Row {
    const char *name;
    std::vector<float> distances;
    std::vector<float> normalised;
  };
  const Row rows[] = {
      {"equal", {2, 2}, {0.5f, 0.5f}},
      {"1 and 1.2", {1, 1.2f}, {1 / 1.2f, 0.2f / 1.2f}},
      {"1 and 1.25", {1, 1.25f}, {1, 0}},
      {"far", {1, 3}, {1, 0}},
      {"on the bone", {0, 0.1f}, {1, 0}},
      {"three", {1, 1.1f, 1.3f}, {1 / 1.6f, 0.6f / 1.6f, 0}},
  };
  for (const Row &row : rows) {
    std::vector<float> weights(row.distances.size());
    const float sum = MovenaGL::S3DBoneDistanceWeights(row.distances.data(), row.distances.size(), weights.data());
    ASSERT_GT(sum, 0) << row.name;
    for (size_t i = 0; i < weights.size(); ++i) EXPECT_NEAR(weights[i] / sum, row.normalised[i], 1e-6) << row.name << " " << i;
  }
  // A vertex whose position is not a number weighs nothing anywhere.
  const float nan[2] = {std::nanf(""), std::nanf("")};
  float weights[2];
  EXPECT_EQ(MovenaGL::S3DBoneDistanceWeights(nan, 2, weights), 0);
}

TEST(BoneWeightAutoMap, AnInstanceMovesTurnsAndTintsEveryVertexAndCompletesShortArrays) {
  Patch patch;
  ASSERT_TRUE(patch.InsertVertices(0, 2));
  patch.positions[0] = {1, 0, 0};
  patch.positions[1] = {0, 2, 0};
  patch.normals[0] = {0, 0, 3};
  patch.colors[0] = {0x80FF4020, 0x10F0F0F0};
  patch.normals.count = 1;  // short: the second normal reads as zero
  patch.colors.count = 1;
  // A quarter turn about z, moved by (10, 0, 0).
  const float turn[12] = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0};
  patch.changed = patch.geometryChanged = 0;
  MovenaGL::S3DApplyInstanceTransform(patch, turn, MovenaGL::Color3D{0x7FFFFFFF, 0x40200010});
  EXPECT_FLOAT_EQ(patch.positions[0].x, 10);
  EXPECT_FLOAT_EQ(patch.positions[0].y, 1);
  EXPECT_FLOAT_EQ(patch.positions[1].x, 8);
  EXPECT_FLOAT_EQ(patch.normals[0].z, 1) << "made unit again";
  ASSERT_EQ(patch.normals.count, 2u);
  EXPECT_FLOAT_EQ(patch.normals[1].x, 0);
  ASSERT_EQ(patch.colors.count, 2u);
  // First colour: each byte x (m + 1) / 256, alpha 0x80 x 128 / 256 = 0x40.
  EXPECT_EQ(patch.colors[0].first, 0x40FF4020u);
  // Second: offset and held at 255 (0xF0 + 0x20), its alpha only multiplied (no 0x40 added).
  EXPECT_EQ(patch.colors[0].second, 0x08FFF0FFu);
  EXPECT_EQ(patch.colors[1].first, 0u);
  EXPECT_NE(patch.geometryChanged, 0);

  // The identity with a white multiplier changes nothing but the normals' length.
  Patch same;
  ASSERT_TRUE(same.InsertVertices(0, 1));
  same.positions[0] = {1, 2, 3};
  same.normals[0] = {0, 2, 0};
  same.colors[0] = {0x12345678, 0x9ABCDEF0};
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  MovenaGL::S3DApplyInstanceTransform(same, identity, MovenaGL::Color3D{0xFFFFFFFF, 0});
  EXPECT_FLOAT_EQ(same.positions[0].z, 3);
  EXPECT_FLOAT_EQ(same.normals[0].y, 1);
  EXPECT_EQ(same.colors[0].first, 0x12345678u);
  EXPECT_EQ(same.colors[0].second, 0x9ABCDEF0u);
}

// Three point bones: "root" at the origin with the children "near" at x = 10 and "far" at
// x = 100. The first vertex lies on "near", the second on "root": the maps come in the order
// the bones first take a weight, and "far", nearest to nothing, gets none.
class BoneAutoMapping : public items_test::ComposedItems {
 protected:
  std::unique_ptr<MovenaGL::S3DSceneComposer::Composition> composition;
};

TEST_F(BoneAutoMapping, MapsComeInTheOrderTheBonesFirstWeighAndAFarBoneGetsNone) {
  composition = Build(
      "<bone_space id=\"root\"><bone_handle value=\"0 0 0\"/><children>"
      "<bone_space id=\"near\"><position value=\"10 0 0\"/><bone_handle value=\"0 0 0\"/></bone_space>"
      "<bone_space id=\"far\"><position value=\"100 0 0\"/><bone_handle value=\"0 0 0\"/></bone_space>"
      "</children></bone_space>");
  ASSERT_NE(composition, nullptr);
  auto *root = Find<MovenaGL::S3DBoneSerializer>(*composition, L"root");
  ASSERT_NE(root, nullptr);

  S3DMeshEditor mesh;
  auto *patch = new Patch;
  ASSERT_TRUE(patch->InsertVertices(0, 3));
  patch->positions[0] = {10, 1, 0};
  patch->positions[1] = {0, 1, 0};
  patch->positions[2] = {5, 0, 0};  // halfway: half to each of the two
  ASSERT_GE(mesh.InsertPatchAt(0, patch), 0);
  int64_t selected = 1;
  MovenaGL::S3DBoneMappingTarget target;
  target.mesh = &mesh;
  target.selectedMap = &selected;
  MovenaGL::AutoMapBoneWeights(target, *composition, *root);

  ASSERT_EQ(mesh.GetWeightMapCount(), 2u);
  EXPECT_EQ(std::wstring(mesh.weightMapNames[0]->GetWideCharArray()), L"near");
  EXPECT_EQ(std::wstring(mesh.weightMapNames[1]->GetWideCharArray()), L"root");
  EXPECT_EQ(mesh.weightMapInfos[0]->flags, S3DMeshEditor::kBoneWeightMap);
  // The bind matrix is the bone's frame in the item's: "near" stands at x = 10.
  EXPECT_FLOAT_EQ(mesh.weightMapInfos[0]->matrix[3], 10);
  const Patch &mapped = *mesh.GetPatch(0);
  ASSERT_GE(mapped.weightMaps.count, 6u);
  const float expected[2][3] = {{1, 0, 0.5f}, {0, 1, 0.5f}};
  for (int m = 0; m < 2; ++m) {
    for (int v = 0; v < 3; ++v) EXPECT_FLOAT_EQ(mapped.weightMaps[m * 3 + v], expected[m][v]) << m << " " << v;
  }
  // The selected map steps down for each new map at or below it: once for map 0, not for map 1.
  EXPECT_EQ(selected, 0);
}

}  // namespace
