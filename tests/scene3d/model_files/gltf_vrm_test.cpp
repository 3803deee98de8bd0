/*
 * Checks what the importer makes of a VRM extension: spring bones become bone physics, colliders
 * become markers, and blend shape groups become poses. Each test imports a fixture into the shared
 * model and compares bones, markers or poses with a table of expected rows. Malformed entries are
 * part of the fixtures, so exact counts and the importer's error list matter as much as the
 * values. The last test imports twice and relies on the second read replacing the first one's
 * results.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/scene3d/model_files/gltf_import_support.h"

namespace {

using gltf_import::GLTFImportTest;
using MovenaGL::S3DModelBoneSpace;
using MovenaGL::S3DModelData::MarkerInfo;

class GLTFVRMTest : public GLTFImportTest {};

// The expected hardness is the square of the stiffness: 0.5 gives 0.25 and 0.8 gives 0.64. In the
// flags, 0x10000 is common to the three bones and the low bits name collider groups, so groups 0
// and 3 add 1 + 8 = 9.
TEST_F(GLTFVRMTest, SpringBoneGroupsGiveTheirSubtreesAPhysicsMaterial) {
  ASSERT_EQ(Import("vrm_springs.glb"), 0);
  struct Row {
    const wchar_t *bone;
    bool physics;
    double stiffness, hardness, radius;
    uint32_t flags;
  } rows[] = {
      // No "stiffiness": 0.5; collider groups 0 and 3 (17, -1 and a text are not group bits).
      {L"Hair", true, 0.5, 0.25, 0.0, 0x10009},
      {L"HairTip", true, 0.5, 0.25, 0.0, 0x10009},
      {L"Tail", true, 0.8, 0.64, 0.05, 0x10000},
  };
  for (const Row &row : rows) {
    S3DModelBoneSpace *bone = Bone(row.bone);
    ASSERT_NE(bone, nullptr);
    const std::string name(row.bone, row.bone + wcslen(row.bone));
    // Comparing with 1u relies on bonePhysics being the lowest bit.
    EXPECT_EQ(bone->boneFlags & S3DModelBoneSpace::bonePhysics, row.physics ? 1u : 0u) << name;
    EXPECT_DOUBLE_EQ(bone->physics.shrinkable, row.stiffness) << name;
    EXPECT_DOUBLE_EQ(bone->physics.elasticity, row.stiffness) << name;
    // Compared with a tolerance because 0.8 * 0.8 is not exactly 0.64 in doubles.
    EXPECT_NEAR(bone->physics.hardness, row.hardness, 1e-12) << name;
    EXPECT_DOUBLE_EQ(bone->physics.collision_radius, row.radius) << name;
    EXPECT_EQ(bone->physics.ex_flags1, row.flags) << name;
    EXPECT_DOUBLE_EQ(bone->physics.attenuation, 0.995) << name;
    EXPECT_DOUBLE_EQ(bone->physics.limited_angle, 120.0) << name;
  }
  // Hips lies outside the spring subtrees and must stay without physics.
  EXPECT_EQ(Bone(L"Hips")->boneFlags & S3DModelBoneSpace::bonePhysics, 0u);
}

// Marker numbers run on across groups while colliderIndex holds the group's own index. Group 0
// gives markers 0 and 1, the malformed group 1 gives none, and group 2 goes on with marker 2.
TEST_F(GLTFVRMTest, CollidersBecomeNumberedMarkersInEngineAxes) {
  ASSERT_EQ(Import("vrm_springs.glb"), 0);
  struct Row {
    const wchar_t *name;
    int32_t group;
    float x, y, z, radius;
    const wchar_t *bone;
  } rows[] = {
      {L"vrm.bone_collider0", 0, 0.0f, -0.1f, -0.02f, 0.5f, L"Hips"},
      {L"vrm.bone_collider1", 0, 0, 0, 0, 0, L"Hips"},
      // The group that is no object still counts; a node that names no entry gives no bone.
      {L"vrm.bone_collider2", 2, 0, 0, 0, 1, L""},
      {L"vrm.bone_collider3", 2, 2, 0, 0, 0, L""},
      {L"vrm.bone_collider4", 2, 0, 0, 0, 3, L""},
  };
  for (const Row &row : rows) {
    const std::string name(row.name, row.name + wcslen(row.name));
    MarkerInfo *marker = model->FindMarker(row.name);
    ASSERT_NE(marker, nullptr) << name;
    EXPECT_EQ(marker->kind, MarkerInfo::kindBoneCollider) << name;
    EXPECT_EQ(marker->shape, MarkerInfo::shapeSphere) << name;
    EXPECT_EQ(marker->colliderIndex, row.group) << name;
    EXPECT_FLOAT_EQ(marker->x, row.x) << name;
    EXPECT_FLOAT_EQ(marker->y, row.y) << name;
    EXPECT_FLOAT_EQ(marker->z, row.z) << name;
    EXPECT_FLOAT_EQ(marker->radius, row.radius) << name;
    EXPECT_FLOAT_EQ(marker->dz, 1.0f) << name;
    // A marker without a bone may hold a null text, which must not reach the std::wstring
    // constructor.
    EXPECT_EQ(std::wstring(marker->referenceBone.GetWideCharArray() ? marker->referenceBone.GetWideCharArray() : L""),
              row.bone)
        << name;
  }
  EXPECT_EQ(model->markerTable.GetCount(), 5u);
}

// Two groups called Joy may not share one name, so the second becomes Joy1. The reports are
// compared as a whole list, which fixes their order too: first an invalid bind specification, then
// a blend shape without a name.
TEST_F(GLTFVRMTest, BlendShapeGroupsBecomePosesNamedByPresetFirst) {
  ASSERT_EQ(Import("vrm_springs.glb"), 0);
  for (const wchar_t *id : {L"vrm.blendshape.NoBinds", L"vrm.blendshape.Joy", L"vrm.blendshape.Wink",
                            L"vrm.blendshape.Joy1"}) {
    EXPECT_NE(model->poseLibrary.GetPoseAs(id), nullptr) << std::string(id, id + wcslen(id));
  }
  EXPECT_EQ(model->poseLibrary.GetPoseCount(), 4u);
  EXPECT_EQ(importer->errors, (std::vector<std::wstring>{L"VRM ブレンドシェイプのバインド指定が不正です",
                                                           L"VRM ブレンドシェイプ名がありません"}))
      << gltf_import::Printable(importer->errors);
}

// Each bind gives every mesh group of its glTF mesh the named morph target at weight / 100;
// then every entry of the pose ends with the base mesh (an empty name) at 1 - the sum.
std::wstring WideOf(SSystem::SString text) {
  // Maps a null text to an empty one, so the base mesh's missing name compares equal to L"".
  const wchar_t *wide = text.GetWideCharArray();
  return wide != nullptr ? wide : L"";
}

// For joy, target 1 weighs 0.5 and target 0 weighs 0.25, which leaves 1 - 0.75 = 0.25 for the base
// mesh.
TEST_F(GLTFVRMTest, BlendShapeBindsWeighTheMorphTargetsAndTheBaseMesh) {
  ASSERT_EQ(Import("vrm_blend_shapes.glb"), 0);
  const struct {
    const wchar_t *pose;
    std::vector<int> targets;  // morph target index of each bind, in order
    std::vector<float> weights;
  } rows[] = {
      {L"vrm.blendshape.joy", {1, 0}, {0.5f, 0.25f, 0.25f}},
      {L"vrm.blendshape.half", {0}, {0.5f, 0.5f}},
  };
  // Filled from the first pose and used to check the second, so joy must stay the first row: it is
  // the one that binds both targets.
  std::vector<std::wstring> groups;
  std::vector<std::vector<std::wstring>> morphNames;  // per mesh group: target 0, target 1
  for (const auto &row : rows) {
    const std::string name(row.pose, row.pose + wcslen(row.pose));
    MovenaGL::S3DModelPose *pose = model->poseLibrary.GetPoseAs(row.pose);
    ASSERT_NE(pose, nullptr) << name;
    ASSERT_EQ(pose->morphingTable.GetCount(), 2u) << name << ": one entry per primitive of the mesh";
    for (uint32_t i = 0; i < 2; ++i) {
      const auto *entry = pose->morphingTable.GetAt(i);
      const auto &morph = entry->value;
      ASSERT_EQ(morph.targetMeshes.size(), row.targets.size() + 1) << name;
      ASSERT_EQ(morph.weights.size(), row.weights.size()) << name;
      for (size_t w = 0; w < row.weights.size(); ++w) EXPECT_FLOAT_EQ(morph.weights[w], row.weights[w]) << name;
      EXPECT_EQ(morph.targetMeshes.back().GetLength(), 0u) << name << ": the base mesh comes last";
      const std::wstring group = WideOf(entry->name);
      // True for both entries of the first pose only. From the second pose on, two groups are
      // known and the names are compared instead.
      if (groups.size() < 2) {
        // The first pose names both targets of each group: joy binds target 1, then 0.
        groups.push_back(group);
        // Swaps the two names back, because joy lists target 1 before target 0. After this,
        // morphNames[i][t] is indexed by the morph target's number.
        morphNames.push_back({WideOf(morph.targetMeshes[1]), WideOf(morph.targetMeshes[0])});
        EXPECT_NE(morphNames.back()[0], morphNames.back()[1]) << name;
        continue;
      }
      ASSERT_EQ(group, groups[i]) << name;
      // The base mesh, one past the bound targets, is left out here. For half, the single target
      // must carry the name that joy gave to target 0.
      for (size_t t = 0; t < row.targets.size(); ++t) {
        EXPECT_EQ(WideOf(morph.targetMeshes[t]), morphNames[i][row.targets[t]]) << name;
      }
    }
  }
  EXPECT_NE(groups[0], groups[1]);
  EXPECT_NE(morphNames[0][0], morphNames[1][0]) << "each group names its own morph mesh";
}

TEST_F(GLTFVRMTest, TheExtensionIsFoundUnderEitherKeyAndOnlyAsAnObject) {
  ASSERT_EQ(Import("vrm_lower_case.glb"), 0);
  EXPECT_EQ(model->markerTable.GetCount(), 5u);
  EXPECT_NE(Bone(L"Tail")->boneFlags & S3DModelBoneSpace::bonePhysics, 0u);
    // Reads into the same model as before, so the zero counts below also require that the five
    // markers of the first import are gone. The malformed extension is passed over silently, with
    // success and no report.
    ASSERT_EQ(Import("vrm_not_object.glb"), 0);
  EXPECT_EQ(model->markerTable.GetCount(), 0u);
  EXPECT_EQ(model->poseLibrary.GetPoseCount(), 0u);
  EXPECT_TRUE(importer->errors.empty()) << gltf_import::Printable(importer->errors);
}

}  // namespace
