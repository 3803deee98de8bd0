// Compositions baked into models: bones and their tracks, mesh items into named mesh groups,
// markers, the walk's visibility rules and the merge passes, as the model shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/procedures/s3d_composition_baker_procedure.h"
#include "scene3d/composer/resource/s3d_resource_assets.h"
#include "scene3d/items/instancing/s3d_instance_record.h"
#include "scene3d/items/instancing/s3d_item_instancing_serializer.h"
#include "scene3d/items/instancing/s3d_multi_instance_serializer.h"
#include "scene3d/mesh_editor/baker/s3d_composition_baker.h"
#include "scene3d/model/s3d_model_bone_space.h"
#include "tests/scene3d/mesh_editor/mesh_editor_item_support.h"

namespace {

using namespace mesh_item_test;
using namespace MovenaGL;
namespace F = BakeFlag;

std::string Name(const SSystem::SString &text) { return composer_test::Utf8(text); }

// Names come in table order, which the expected lists show to be name order and not baking order:
// body.a.2@skin stands before body.a@skin although it belongs to the later instance, because a dot
// sorts before the mark.
std::vector<std::string> GroupNames(const S3DModelBuffer &model) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < model.groupTable.GetCount(); ++i) names.push_back(Name(model.groupTable.GetAt(i)->name));
  return names;
}

// Gives an item one static instance per x by writing the block its instancing parameter takes: a
// header, then 72 bytes for each record. The item parses the block itself, so its tables are not
// filled by hand.
void SetInstances(S3DSceneComposer::ItemSerializer &item, const std::vector<float> &xs) {
  std::vector<S3DInstanceRecord> records;
  for (float x : xs) {
    S3DInstanceMatrix m = S3DInstanceIdentity();
    m.m[3] = x;
    records.push_back({m, {0xFFFFFFFF, 0}});
  }
  const auto n = static_cast<uint32_t>(records.size());
  // The length field is 4 + 72 * n and the last field is the record count, so two instances give
  // 148 and 2. Both come from the same n as the buffer size.
  const S3DInstanceBlockHeader header{kInstanceBlockTag, 0, 4 + 72 * n, 0, n};
  std::vector<uint8_t> bytes(sizeof header + 72 * records.size());
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, records.data(), 72 * records.size());
  // A fatal assertion leaves only this helper: the calling test runs on with whatever instances
  // the item had before.
  ASSERT_NE(item.SetValue(item.FindParameter(L"instancing"), bytes.data(), static_cast<uint32_t>(bytes.size())), 0u);
}

// gtest builds a fresh fixture for each test, so model starts empty and params at the identity.
// Within one test both persist, so tests that bake several compositions give each a buffer of its
// own.
class BakeComposition : public MeshItemTest {
 protected:
  // Replaces the composition, so items found in an earlier one must be looked up again. The result
  // is left for the test body to assert, where a failure ends the test.
  bool Make(const std::string &children) {
    composition = Build(children);
    return composition != nullptr;
  }
  Item *MeshItem(const wchar_t *path) { return Find<Item>(*composition, path); }
  // The flags stay in params afterwards, so a later direct call with params repeats them.
  int32_t Bake(uint32_t flags = 0) {
    params.flags = flags;
    params.composition = L"comp";
    return BakeCompositionToModel(model, *composition, *composition, params);
  }

  S3DModelBuffer model;
  // The matrix is nine numbers by rows: entry 3 is how much of x goes into y. With the zero
  // translation these defaults leave positions as the composition has them.
  CompositionBakeParams params{0, L"comp", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
};

TEST_F(BakeComposition, ThePoseTimesFollowTheDescriptor) {
  // Duration is frames * scale * 1000 / fps in milliseconds, and the frame rate is fps / scale
  // times 65536. For 90 frames at 60 with scale 2 that is 180000 / 60 = 3000 and 30 * 65536 =
  // 1966080. A zero fps or a zero scale gives zero for both.
  struct Row {
    int64_t frames;
    uint32_t fps, scale, duration, ratio;
  } rows[] = {{30, 30, 1, 1000, 1966080}, {30, 0, 1, 0, 0}, {30, 30, 0, 0, 0}, {90, 60, 2, 3000, 1966080},
              // Both are rounded to the nearest: 666.7 ms and 280868.6.
              {2, 3, 1, 667, 196608}, {30, 30, 7, 7000, 280869}};
  for (const Row &row : rows) {
    ASSERT_TRUE(Make(""));
    info->totalFrames = row.frames;
    info->framesPerSecond = row.fps;
    info->frameScale = row.scale;
    S3DModelBuffer target;
    ASSERT_EQ(BakeCompositionToModel(target, *composition, *composition, params), 0);
    S3DModelPose *pose = target.poseLibrary.GetPoseAs(L"comp");
    ASSERT_NE(pose, nullptr) << row.frames << " " << row.fps;
    EXPECT_EQ(pose->metaInfo.duration, row.duration) << row.fps << "/" << row.scale;
    EXPECT_EQ(pose->metaInfo.frameRate, row.ratio) << row.fps << "/" << row.scale;
    EXPECT_EQ(pose->metaInfo.reserved, 0u);
  }
}

TEST_F(BakeComposition, WithoutTheAnimationTrackThePoseIsNotKept) {
  ASSERT_TRUE(Make(""));
  ASSERT_EQ(Bake(F::kNoAnimationTrack), 0);
  EXPECT_EQ(model.poseLibrary.GetPoseAs(L"comp"), nullptr);
}

TEST_F(BakeComposition, AFrameCountPastTheBudgetFailsBeforeSizingAnything) {
  // The space carries a sequencer so that it would become a bone with one matrix for each frame;
  // without it the huge count would size no matrix track.
  ASSERT_TRUE(Make("<space id=\"s\"><position value=\"0 0 0\"><sequencer><keyframe frame=\"0\" value=\"0 0 0\"/>"
                   "</sequencer></position></space>"));
  // The bake has to return 1 before it adds a bone or a pose, so the caller's model is not left
  // with half a result.
  info->totalFrames = int64_t{1} << 40;
  EXPECT_EQ(Bake(), 1);
  EXPECT_EQ(model.poseLibrary.GetPoseAs(L"comp"), nullptr);
  EXPECT_EQ(model.boneIndex.GetCount(), 0u);
}

TEST_F(BakeComposition, MeshItemsWithoutIdsAreNamedMeshThenNumbered) {
  // A scene file drops items without ids: add them the way an editor does.
  ASSERT_TRUE(Make(""));
  // None of the items has an id, so the names come from the bake: mesh for the first, then a
  // number directly after the word, without the dot that clashes between instances get.
  for (int i = 0; i < 3; ++i) {
    auto *item = BSLCast<Item>(static_cast<BSLObject *>(manager.CreateItem(L"mesh_editor")));
    ASSERT_NE(item, nullptr);
    composition->AddChildObject(composition.get(), item, nullptr);
    AddGrid(*item->GetMeshEditor(), 2, 2);
  }
  ASSERT_EQ(Bake(F::kWithoutBone), 0);
  EXPECT_EQ(GroupNames(model), (std::vector<std::string>{"mesh", "mesh1", "mesh2"}));
  EXPECT_EQ(model.GetMeshRecordCount(), 3u);
}

TEST_F(BakeComposition, PatchNamesGoBeforeTheMarkAndInstancesNumberClashes) {
  ASSERT_TRUE(Make("<mesh_editor id=\"body@skin\"/>"));
  Item *item = MeshItem(L"body@skin");
  ASSERT_NE(item, nullptr);
  // Of these four patches two are baked: hidden carries flag 0x4 and slot4 uses material slot 4,
  // and neither reaches the model. With two instances the total is 2 * 2 = 4 meshes.
  AddGrid(*item->GetMeshEditor(), 2, 2, L"a");
  AddGrid(*item->GetMeshEditor(), 2, 2, L"b", 0, 0, 5);
  AddGrid(*item->GetMeshEditor(), 2, 2, L"hidden", 0, 0x4);
  AddGrid(*item->GetMeshEditor(), 2, 2, L"slot4", 4);
  SetInstances(*item, {0, 10});
  ASSERT_EQ(Bake(F::kWithoutBone), 0);
  // The id is split at the mark, and the patch title and then the clash number go between the
  // halves: body, .a, .2, @skin. The mark text stays last, where the passes that merge by id look
  // for it.
  EXPECT_EQ(GroupNames(model),
            (std::vector<std::string>{"body.a.2@skin", "body.a@skin", "body.b.2@skin", "body.b@skin"}));
  EXPECT_EQ(model.GetMeshRecordCount(), 4u);
  // The second instance sits 10 along x: its group's centre says so.
  const auto *moved = model.groupTable.FindEntry(L"body.a.2@skin");
  ASSERT_NE(moved, nullptr);
  // A 2 by 2 grid spans 0 to 1, so its centre is 0.5, plus 10 for the instance.
  EXPECT_DOUBLE_EQ(moved->object.center[0], 10.5);
  EXPECT_DOUBLE_EQ(model.groupTable.FindEntry(L"body.a@skin")->object.center[0], 0.5);
}

// A clash numbers even a lone patch by its name: an unnamed one gives two dots.
TEST_F(BakeComposition, ALonePatchThatClashesStillTakesItsName) {
  ASSERT_TRUE(Make("<mesh_editor id=\"body\"/>"));
  Item *item = MeshItem(L"body");
  ASSERT_NE(item, nullptr);
  AddGrid(*item->GetMeshEditor(), 2, 2, L"");
  SetInstances(*item, {0, 10});
  ASSERT_EQ(Bake(F::kWithoutBone), 0);
  // The first instance takes the bare id because a lone patch needs no title. The second finds
  // body taken and joins body, a dot, the empty title and .2.
  EXPECT_EQ(GroupNames(model), (std::vector<std::string>{"body", "body..2"}));
}

TEST_F(BakeComposition, PatchesWithoutMaterialShareTheDefaultMaterial) {
  ASSERT_TRUE(Make("<mesh_editor id=\"m\"/>"));
  Item *item = MeshItem(L"m");
  // Slots 0 and 2 both lack a material but differ, so a default made per slot would show up as a
  // second library entry.
  AddGrid(*item->GetMeshEditor(), 2, 2, L"a", 0);
  AddGrid(*item->GetMeshEditor(), 2, 2, L"b", 2);
  ASSERT_EQ(Bake(F::kWithoutBone), 0);
  ASSERT_EQ(model.GetMeshRecordCount(), 2u);
  S3DMaterial *shared = model.materialLibrary.GetMaterialAs(L"@default_material");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(model.GetMeshRecord(0)->material, shared);
  EXPECT_EQ(model.GetMeshRecord(1)->material, shared);
  EXPECT_EQ(model.materialLibrary.GetMaterialCount(), 1u);
}

TEST_F(BakeComposition, StrictBakingFailsOnAMissingMaterialAndLenientFallsBack) {
  // A strict bake returns 1 and leaves no mesh record, a lenient one returns 0 and keeps the mesh.
  // Each pass has its own target, so neither result can affect the other.
  for (uint32_t flags : {F::kStrict, 0u}) {
    ASSERT_TRUE(Make("<mesh_editor id=\"m\"><material0 value=\"nowhere\"/></mesh_editor>"));
    Item *item = MeshItem(L"m");
    ASSERT_NE(item, nullptr);
    AddGrid(*item->GetMeshEditor(), 2, 2);
    S3DModelBuffer target;
    params.flags = flags | F::kWithoutBone;
    const int32_t result = BakeCompositionToModel(target, *composition, *composition, params);
    EXPECT_EQ(result, flags != 0 ? 1 : 0) << flags;
    EXPECT_EQ(target.GetMeshRecordCount(), flags != 0 ? 0u : 1u) << flags;
  }
}

TEST_F(BakeComposition, HiddenSpacesAreSkippedUnlessAllSpacesEvenWithAllItems) {
  // shown is visible, off is itself hidden, and in is visible inside a hidden space. kAllItems
  // admits only off and kAllSpaces only in, so each alone gives 2 meshes and both together give 3:
  // neither flag implies the other.
  struct Row {
    uint32_t flags;
    uint32_t meshes;
  } rows[] = {{0, 1}, {F::kAllItems, 2}, {F::kAllSpaces, 2}, {F::kAllItems | F::kAllSpaces, 3}};
  for (const Row &row : rows) {
    ASSERT_TRUE(Make("<mesh_editor id=\"shown\"/><mesh_editor id=\"off\"><visible value=\"false\"/></mesh_editor>"
                     "<space id=\"hid\"><visible value=\"false\"/><children><mesh_editor id=\"in\"/></children></space>"));
    for (const wchar_t *id : {L"shown", L"off", L"in"}) {
      Item *item = MeshItem(id);
      ASSERT_NE(item, nullptr);
      AddGrid(*item->GetMeshEditor(), 2, 2);
    }
    S3DModelBuffer target;
    params.flags = row.flags | F::kWithoutBone;
    ASSERT_EQ(BakeCompositionToModel(target, *composition, *composition, params), 0);
    EXPECT_EQ(target.GetMeshRecordCount(), row.meshes) << row.flags;
  }
}

TEST_F(BakeComposition, SpacesHoldingMeshesBecomeBonesAndTheRootNever) {
  // outer has no mesh directly under it but becomes a bone because inner below it holds one, which
  // gives inner a parent bone to be placed from. empty holds nothing and has no track, so it is
  // skipped.
  ASSERT_TRUE(Make("<space id=\"empty\"/>"
                   "<space id=\"outer\"><position value=\"1 0 0\"/><children>"
                   "<space id=\"inner\"><position value=\"0 2 0\"/><children><mesh_editor id=\"m\"/></children></space>"
                   "</children></space>"));
  Item *item = MeshItem(L"m");
  ASSERT_NE(item, nullptr);
  AddGrid(*item->GetMeshEditor(), 2, 2);
  params.translation[2] = 5;
  ASSERT_EQ(Bake(), 0);
  EXPECT_EQ(model.FindBone(L"empty"), nullptr);
  S3DModelBoneSpace *outer = model.FindBone(L"outer");
  S3DModelBoneSpace *inner = model.FindBone(L"inner");
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(model.boneIndex.GetCount(), 2u);
  EXPECT_EQ(inner->GetParentBone(), outer);
  // A root bone's offset gets the bake translation, a child's is relative to its parent.
  EXPECT_DOUBLE_EQ(outer->GetPosition()[0], 1);
  EXPECT_DOUBLE_EQ(outer->GetPosition()[2], 5);
  // inner stands at (1, 2, 5) in the model, yet its bone stores x 0 and y 2, its offset from
  // outer. An x of 1 here would count the parent's offset twice.
  EXPECT_DOUBLE_EQ(inner->GetPosition()[1], 2);
  EXPECT_DOUBLE_EQ(inner->GetPosition()[0], 0);
  // The unskinned mesh rides on its space's bone with every weight 1.
  ASSERT_EQ(inner->meshBindings.size(), 1u);
  EXPECT_EQ(inner->meshBindings[0].mesh, 0u);
  const S3DModelMeshRecord *mesh = model.GetMeshRecord(0);
  ASSERT_NE(mesh, nullptr);
  // The bone's weight map is addressed by vertex numbers of the whole model, so vertex v of a mesh
  // is found at positionIndex + v.
  for (uint64_t v = 0; v < mesh->vertexCount; ++v)
    EXPECT_FLOAT_EQ(inner->weightMap.GetValue(static_cast<uint64_t>(mesh->positionIndex) + v), 1.0f);
  EXPECT_TRUE(outer->meshBindings.empty());
}

TEST_F(BakeComposition, AnAnimatedSpaceIsABoneAndASkinnedItemMakesNoneForItsSpace) {
  // Keyframes at 0 and 4 need five frames, which is why totalFrames is set to 5 below.
  const std::string track = "<sequencer><keyframe frame=\"0\" value=\"0 0 0\"/><keyframe frame=\"4\" value=\"4 0 0\"/>"
                            "</sequencer>";
  ASSERT_TRUE(Make("<space id=\"moving\"><position value=\"0 0 0\">" + track + "</position></space>"
                   "<space id=\"holder\"><children><mesh_editor id=\"m\"><enable_bone value=\"true\"/></mesh_editor>"
                   "</children></space>"
                   "<bone_space id=\"b0\"><pose_weight value=\"0.25\"/><position value=\"0 0 0\">" + track +
                   "</position></bone_space>"));
  info->totalFrames = 5;
  S3DMeshEditor &mesh = *MeshItem(L"m")->GetMeshEditor();
  AddGrid(mesh, 2, 2);
  // The map carries the id of the bone space, and the flag set next marks it as a bone weight map.
  ASSERT_TRUE(mesh.InsertWeightMap(0, U"b0"));
  mesh.weightMapInfos.items[0]->flags = S3DMeshEditor::kBoneWeightMap;
  ASSERT_EQ(Bake(), 0);
  EXPECT_NE(model.FindBone(L"moving"), nullptr) << "a sequencer alone makes a space a bone";
  EXPECT_EQ(model.FindBone(L"holder"), nullptr) << "its only mesh is skinned to other bones";
  ASSERT_NE(model.FindBone(L"b0"), nullptr);
  S3DModelPose *pose = model.poseLibrary.GetPoseAs(L"comp");
  ASSERT_NE(pose, nullptr);
  S3DModelPose::AnimationEntry *joint = pose->FindAnimationEntry(L"b0");
  ASSERT_NE(joint, nullptr);
  EXPECT_DOUBLE_EQ(joint->physicsBlendWeight, 0.25) << "a bone space's track weighs by its pose weight";
}

TEST_F(BakeComposition, WithoutBoneNoBonesJointsOrSelectorsAreMade) {
  const std::string animated =
      "<space id=\"s\"><position value=\"0 0 0\"><sequencer><keyframe frame=\"0\" value=\"0 0 0\"/>"
      "<keyframe frame=\"4\" value=\"4 0 0\"/></sequencer></position><children><mesh_editor id=\"m\"/></children>"
      "</space>";
  // The pass with flags 0 is the control: the same composition yields one bone and one joint, so
  // the zeros of the other pass come from kWithoutBone. The mesh and the pose itself are kept in
  // both.
  for (uint32_t flags : {0u, F::kWithoutBone}) {
    ASSERT_TRUE(Make(animated));
    info->totalFrames = 5;
    AddGrid(*MeshItem(L"m")->GetMeshEditor(), 2, 2);
    S3DModelBuffer target;
    params.flags = flags;
    ASSERT_EQ(BakeCompositionToModel(target, *composition, *composition, params), 0);
    S3DModelPose *pose = target.poseLibrary.GetPoseAs(L"comp");
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(target.GetMeshRecordCount(), 1u) << flags;
    if (flags != 0) {
      EXPECT_EQ(target.boneIndex.GetCount(), 0u);
      EXPECT_EQ(pose->animationTable.GetCount(), 0u);
      continue;
    }
    ASSERT_EQ(target.boneIndex.GetCount(), 1u);
    S3DModelPose::AnimationEntry *joint = pose->FindAnimationEntry(L"s");
    ASSERT_NE(joint, nullptr);
    ASSERT_EQ(joint->matrixTrack.size(), 5u);
    EXPECT_FLOAT_EQ(joint->matrixTrack[4][3], 4.0f);
  }
}

TEST_F(BakeComposition, ASkinnedItemBindsEachNamedBoneWithItsWeights) {
  std::string bonesXml;
  for (int b = 0; b < 6; ++b) bonesXml += "<bone_space id=\"b" + std::to_string(b) + "\"/>";
  // b0 to b5 weigh 1 to 6, 21 in all. Without optimizing, each weight is divided by that sum, so
  // b0 gets 1/21 and b5 6/21. With kOptimizeBone the weights 1 and 2 are dropped and the other
  // four are rescaled so that the total is 1 again.
  for (uint32_t flags : {0u, F::kOptimizeBone}) {
    ASSERT_TRUE(Make("<mesh_editor id=\"m\"><enable_bone value=\"true\"/></mesh_editor>" + bonesXml));
    Item *item = MeshItem(L"m");
    ASSERT_NE(item, nullptr);
    S3DMeshEditor &mesh = *item->GetMeshEditor();
    Patch *patch = AddGrid(mesh, 2, 2);
    const char32_t *names[6] = {U"b0", U"b1", U"b2", U"b3", U"b4", U"b5"};
    for (uint64_t b = 0; b < 6; ++b) {
      ASSERT_TRUE(mesh.InsertWeightMap(b, names[b]));
      mesh.weightMapInfos.items[b]->flags = S3DMeshEditor::kBoneWeightMap;
    }
    // Every vertex weighs 1 to 6 on b0 to b5.
    const uint64_t vertices = patch->GetVertexCount();
    // Weights lie map after map: with 4 vertices, b2's weight for vertex 1 is at 2 * 4 + 1 = 9.
    for (uint64_t b = 0; b < 6; ++b)
      for (uint64_t v = 0; v < vertices; ++v) patch->weightMaps[static_cast<uint32_t>(b * vertices + v)] = 1.0f + b;
    S3DModelBuffer target;
    params.flags = flags;
    ASSERT_EQ(BakeCompositionToModel(target, *composition, *composition, params), 0);
    ASSERT_EQ(target.GetMeshRecordCount(), 1u);
    const S3DModelMeshRecord *record = target.GetMeshRecord(0);
    const uint64_t first = static_cast<uint64_t>(record->positionIndex);
    float sum = 0;
    int bound = 0;
    for (int b = 0; b < 6; ++b) {
      S3DModelBoneSpace *bone = target.FindBone((L"b" + std::to_wstring(b)).c_str());
      ASSERT_NE(bone, nullptr) << b;
      const float w = bone->weightMap.GetValue(first);
      // A bone stays bound even when its weight was dropped, so a binding alone does not show that
      // the bone still moves the mesh.
      if (!bone->meshBindings.empty()) ++bound;
      sum += w;
      if (flags != 0 && b < 2) {
        EXPECT_EQ(w, 0.0f) << "the two lightest are dropped";
      }
      if (flags == 0) {
        EXPECT_FLOAT_EQ(w, (1.0f + b) / 21.0f) << b;
      }
    }
    EXPECT_FLOAT_EQ(sum, 1.0f) << flags;
    EXPECT_EQ(bound, 6) << flags;
  }
}

TEST_F(BakeComposition, ABoneSpaceHandsItsSettingsToItsBoneInModelAxes) {
  // The bake turns 90 degrees about z: x goes to y.
  params.matrix[0] = 0, params.matrix[1] = -1, params.matrix[3] = 1, params.matrix[4] = 0;
  // plain sets nothing and shows the defaults, so a bit found only on b comes from b's settings.
  // The handle and the bend direction lie along x, so the turn must move each wholly into y.
  ASSERT_TRUE(Make("<bone_space id=\"plain\"/>"
                   "<bone_space id=\"b\"><bone_handle value=\"2 0 0\"/><bend_dir value=\"1 0 0\"/>"
                   "<enable_bend_dir value=\"true\"/><use_parent_axis value=\"true\"/>"
                   "<ik_terminate_flag value=\"true\"/><enable_physics value=\"true\"/>"
                   "<disable_bone_col value=\"true\"/><bend_max_angle value=\"45\"/>"
                   "<phys_ex_flags1 value=\"3\"/></bone_space>"));
  ASSERT_EQ(Bake(), 0);
  S3DModelBoneSpace *plain = model.FindBone(L"plain");
  S3DModelBoneSpace *bone = model.FindBone(L"b");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(plain->ik.flags, 2u) << "a bend direction is used only when enabled";
  EXPECT_EQ(plain->physics.ex_flags1, 0u);
  EXPECT_EQ(bone->boneFlags, 17u);
  EXPECT_EQ(bone->ik.flags, 2u | 4u | 8u | 0x8000u);
  EXPECT_FLOAT_EQ(bone->ik.maxBent, 45);
  EXPECT_NEAR(bone->boneHandle[1], 2, 1e-9);
  EXPECT_NEAR(bone->boneHandle[0], 0, 1e-9);
  EXPECT_NEAR(bone->ik.bendDirection[1], 1, 1e-6);
  // The 3 given in the scene survives in the low bits and 0x10000 is joined to it: the bake adds
  // to the value and does not replace it.
  EXPECT_EQ(bone->physics.ex_flags1, 0x10003u);
}

TEST_F(BakeComposition, MergeMeshJoinsASlotsPatchesAndShortensGroupIdsWhereFree) {
  ASSERT_TRUE(Make("<mesh_editor id=\"body\"/>"));
  Item *item = MeshItem(L"body");
  // Unmerged, the groups would be body.a, body.b and body.c with slots 0, 0 and 1. Patches are
  // joined within a slot, so c stays a mesh of its own while a and b become one of 4 + 4 = 8
  // vertices.
  AddGrid(*item->GetMeshEditor(), 2, 2, L"a");
  AddGrid(*item->GetMeshEditor(), 2, 2, L"b", 0, 0, 5);
  AddGrid(*item->GetMeshEditor(), 2, 2, L"c", 1, 0, 9);
  ASSERT_EQ(Bake(F::kWithoutBone | F::kMergeMesh), 0);
  EXPECT_EQ(model.GetMeshRecordCount(), 2u) << "a and b share slot 0";
  // The merge folds b's group into a's; a's id then shortens, c's title is taken by then.
  EXPECT_EQ(GroupNames(model), (std::vector<std::string>{"body", "body.c"}));
  EXPECT_EQ(model.GetMeshRecord(0)->vertexCount, 8u);
}

TEST_F(BakeComposition, AMultiInstanceItemBakesItsTargetOncePerInstanceUnderItsOwnName) {
  ASSERT_TRUE(Make("<mesh_editor id=\"m\"/><multi_instance id=\"many\"><instancing_target value=\"m\"/>"
                   "<position value=\"0 0 3\"/></multi_instance>"));
  AddGrid(*MeshItem(L"m")->GetMeshEditor(), 2, 2);
  auto *multi = Find<MovenaGL::S3DMultiInstanceSerializer>(*composition, L"many");
  ASSERT_NE(multi, nullptr);
  ASSERT_EQ(multi->GetTarget(), MeshItem(L"m"));
  // Offsets add up: x 4 from the instance plus the grid's 0.5, and z 3 from the multi-instance
  // item's position, give the centre (4.5, 3) checked below.
  SetInstances(*multi, {0, 4});
  ASSERT_EQ(Bake(F::kWithoutBone), 0);
  // The target's own instance, then the multi-instance item's two.
  EXPECT_EQ(GroupNames(model), (std::vector<std::string>{"m", "many", "many.p.2"}));
  // The second instance finds many taken, so the patch title p and the number 2 are added.
  EXPECT_DOUBLE_EQ(model.groupTable.FindEntry(L"many.p.2")->object.center[0], 4.5);
  EXPECT_DOUBLE_EQ(model.groupTable.FindEntry(L"many.p.2")->object.center[2], 3);
}

// Instances that instancing controllers add are gathered by the bake itself, after the statics.
TEST_F(BakeComposition, AnItemIsBakedOncePerStaticInstanceAndPerControllerInstance) {
  // Controller instances sit at z 7 and static ones at z 0, so a group's centre tells which kind
  // it came from.
  const std::string entry = "<instance_entry><position value=\"0 0 7\"/></instance_entry>";
  const struct {
    const char *name;
    std::string controllers;
    size_t bakes;
  } cases[] = {
      {"statics only", "", 2},
      {"three added", "<controllers>" + entry + entry + entry + "</controllers>", 5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Make("<mesh_editor id=\"m\">" + c.controllers + "</mesh_editor>"));
    AddGrid(*MeshItem(L"m")->GetMeshEditor(), 2, 2);
    SetInstances(*MeshItem(L"m"), {0, 10});
    S3DModelBuffer baked;
    params.flags = F::kWithoutBone;
    ASSERT_EQ(BakeCompositionToModel(baked, *composition, *composition, params), 0);
    ASSERT_EQ(baked.GetMeshRecordCount(), c.bakes);
    std::vector<double> zs;
    for (uint32_t i = 0; i < baked.groupTable.GetCount(); ++i) zs.push_back(baked.groupTable.GetAt(i)->object.center[2]);
    // With 2 statics, bakes - 2 is what the controllers added: 0 in the first case, 3 in the
    // second.
    EXPECT_EQ(std::count(zs.begin(), zs.end(), 7.0), static_cast<long>(c.bakes - 2));
  }
}

// When the dynamic table already leads with copies of the statics, the statics are not baked again.
TEST_F(BakeComposition, StaticCopiesLeadingTheDynamicTableAreBakedOnlyThere) {
  ASSERT_TRUE(Make("<mesh_editor id=\"m\"/>"));
  AddGrid(*MeshItem(L"m")->GetMeshEditor(), 2, 2);
  SetInstances(*MeshItem(L"m"), {0, 10});
  S3DItemInstancingSerializer *block = MeshItem(L"m")->GetInstancingRecord();
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->staticMatrices.count, 2u);
  // The dynamic table is filled by hand with five entries told apart by z, 0 to 4 in element 11;
  // the first two take the place of the statics.
  ASSERT_TRUE(block->collectedMatrices.SetLength(5));
  for (uint32_t k = 0; k < 5; ++k) {
    block->collectedMatrices.items[k] = S3DInstanceIdentity();
    block->collectedMatrices.items[k].m[11] = static_cast<float>(k);
  }
  // This flag tells the bake that the two statics are among the five; baking both tables would
  // give 2 + 5 = 7 meshes.
  block->staticsLeadCollected = true;
  ASSERT_EQ(Bake(F::kWithoutBone), 0);
  EXPECT_EQ(model.GetMeshRecordCount(), 5u) << "not seven";
  // The bare name goes to the first instance baked, so z 0 shows that the table is read from its
  // start.
  EXPECT_DOUBLE_EQ(model.groupTable.FindEntry(L"m")->object.center[2], 0);
}

// The sorted table is filled only when the item is drawn; a composition baked without drawing still
// bakes every listed instance, and a drawn one bakes its sorted table.
TEST_F(BakeComposition, ASortingItemBakesItsInstancesWhetherOrNotItWasDrawn) {
  ASSERT_TRUE(Make("<mesh_editor id=\"m\"><sort_instance value=\"true\"/></mesh_editor>"));
  AddGrid(*MeshItem(L"m")->GetMeshEditor(), 2, 2);
  SetInstances(*MeshItem(L"m"), {0, 10});
  S3DItemInstancingSerializer *block = MeshItem(L"m")->GetInstancingRecord();
  ASSERT_NE(block, nullptr);
  // Sorting is on and the sorted table is still empty, so a bake that read only that table would
  // produce no mesh.
  ASSERT_NE(block->sortingMode, 0);
  ASSERT_EQ(block->visibleMatrices.count, 0u);
  ASSERT_EQ(Bake(F::kWithoutBone), 0);
  EXPECT_EQ(model.GetMeshRecordCount(), 2u);

  // Drawn: the renderer's order, here the far instance first.
  ASSERT_TRUE(block->visibleMatrices.SetLength(1));
  // Only the far instance is put in, so one mesh at 10.5 shows that a filled table replaces the
  // static list instead of adding to it.
  block->visibleMatrices.items[0] = block->staticMatrices.items[1];
  S3DModelBuffer drawn;
  ASSERT_EQ(BakeCompositionToModel(drawn, *composition, *composition, params), 0);
  ASSERT_EQ(drawn.GetMeshRecordCount(), 1u);
  EXPECT_DOUBLE_EQ(drawn.groupTable.FindEntry(L"m")->object.center[0], 10.5);
}

TEST_F(BakeComposition, AnAnimatedItemUnderTheRootGetsABoneAtItsOwnPosition) {
  // The marker hangs directly under the root, so no space can carry its motion; it gets a bone
  // under its own id instead.
  ASSERT_TRUE(Make("<marker id=\"k\"><position value=\"1 0 0\"><sequencer><keyframe frame=\"0\" value=\"1 0 0\"/>"
                   "<keyframe frame=\"2\" value=\"3 0 0\"/></sequencer></position></marker>"));
  info->totalFrames = 3;
  ASSERT_EQ(Bake(), 0);
  EXPECT_EQ(model.boneIndex.GetCount(), 1u) << "the root is never a bone";
  S3DModelBoneSpace *bone = model.FindBone(L"k");
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(bone->GetParentBone(), &model.skeletonRoot);
  // Frame 2 holds the keyframe's own x of 3; counted from the bone, which sits at x 1, it would be
  // 2.
  S3DModelPose::AnimationEntry *joint = model.poseLibrary.GetPoseAs(L"comp")->FindAnimationEntry(L"k");
  ASSERT_NE(joint, nullptr);
  // The track was sampled before the bone was placed: translations are the track's own.
  EXPECT_FLOAT_EQ(joint->matrixTrack[2][3], 3.0f);
}

TEST_F(BakeComposition, AMarkerUnderABoneIsPlacedFromTheBoneAndNamesIt) {
  ASSERT_TRUE(Make("<marker id=\"free\"><marker_type value=\"position\"/><position value=\"1 2 3\"/><direction value=\"0 0 0\"/></marker>"
                   "<bone_space id=\"arm\"><position value=\"10 0 0\"/><children>"
                   "<marker id=\"tip\"><marker_type value=\"position\"/><position value=\"1 0 0\"/><direction value=\"0 3 0\"/>"
                   "<zoom value=\"2 2 2\"/></marker>"
                   "</children></bone_space>"));
  // A translation of 100 along y separates the two cases: free is placed in the model and gets y 2
  // + 100 = 102, while tip is stored relative to arm and stays at y 0, since the arm bone already
  // carries the translation.
  params.translation[1] = 100;
  ASSERT_EQ(Bake(), 0);
  S3DModelData::MarkerInfo *free = model.FindMarker(L"free");
  S3DModelData::MarkerInfo *tip = model.FindMarker(L"tip");
  ASSERT_NE(free, nullptr);
  ASSERT_NE(tip, nullptr);
  EXPECT_FLOAT_EQ(free->x, 1);
  EXPECT_FLOAT_EQ(free->y, 102);
  EXPECT_FLOAT_EQ(free->dz, 0) << "a zero direction stays zero";
  EXPECT_TRUE(free->referenceBone.IsEmpty());
  EXPECT_FLOAT_EQ(tip->x, 1) << "relative to the bone's origin";
  EXPECT_FLOAT_EQ(tip->y, 0);
  // Directions are brought to length 1, so (0, 3, 0) becomes (0, 1, 0); sizes are not, and keep
  // their 2.
  EXPECT_FLOAT_EQ(tip->dy, 1);
  EXPECT_FLOAT_EQ(tip->sx, 2);
  EXPECT_EQ(Name(tip->referenceBone), "arm");
}

TEST_F(BakeComposition, AMarkerTakesItsSpacesFrameThenTheBakeMatrixAndPhysicsMaterialsFillThePalette) {
  // The space is turned a quarter about z and raised by 5; the bake stretches x by 3.
  ASSERT_TRUE(Make("<space id=\"turn\"><position value=\"0 5 0\"/><rotation value=\"0 -1 0 1 0 0 0 0 1\"/><children>"
                   "<marker id=\"m\"><marker_type value=\"position\"/><position value=\"1 0 0\"/><direction value=\"0 2 0\"/>"
                   "<zoom value=\"2 1 1\"/></marker></children></space>"
                   "<bone_phys_material id=\"cloth\"><hardness value=\"0.25\"/></bone_phys_material>"
                   "<bone_phys_material><hardness value=\"0.5\"/></bone_phys_material>"));
  // The stretch comes after the space's turn. Position (1, 0, 0) turns to (0, 1, 0) and rises to
  // (0, 6, 0). Direction (0, 2, 0) turns to (-2, 0, 0), stretches to -6 and is normalized to -1.
  // Size (2, 1, 1) turns like a vector into (-1, 2, 1) and stretches to (-3, 2, 1), sign included.
  params.matrix[0] = 3;
  ASSERT_EQ(Bake(), 0);
  S3DModelData::MarkerInfo *marker = model.FindMarker(L"m");
  ASSERT_NE(marker, nullptr);
  const float got[9] = {marker->x, marker->y, marker->z, marker->dx, marker->dy, marker->dz,
                        marker->sx, marker->sy, marker->sz};
  const float want[9] = {0, 6, 0, -1, 0, 0, -3, 2, 1};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(got[k], want[k], 1e-5) << k;
  EXPECT_TRUE(marker->referenceBone.IsEmpty()) << "a plain space holding a marker is no bone";

  ASSERT_EQ(model.physMaterialPalette.GetCount(), 1u) << "a material without an id is left out";
  const auto *entry = model.physMaterialPalette.FindEntry(L"cloth");
  ASSERT_NE(entry, nullptr);
  EXPECT_DOUBLE_EQ(entry->object->hardness, 0.25);
}

TEST_F(BakeComposition, TwoMarkersOfOneIdAreBothKept) {
  // The loader numbers a repeated id; the second is renamed afterwards so that both carry one.
  ASSERT_TRUE(Make("<marker id=\"k\"><position value=\"1 0 0\"/></marker>"
                   "<marker id=\"k2\"><position value=\"2 0 0\"/></marker>"));
  auto *second = Find<S3DSceneComposer::ItemSerializer>(*composition, L"k2");
  ASSERT_NE(second, nullptr);
  second->SetID(L"k");
  ASSERT_EQ(Bake(), 0);
  std::vector<float> xs;
  for (uint32_t i = 0; i < model.markerTable.GetCount(); ++i) {
    EXPECT_EQ(Name(model.markerTable.GetAt(i)->name), "k");
    xs.push_back(model.markerTable.GetAt(i)->object->x);
  }
  // Both entries carry the same name, so their order in the table is kept out of the comparison.
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<float>{1, 2}));
}

TEST_F(BakeComposition, MaterialsSharingTheTextAfterTheMarkMergeUnderIt) {
  auto &library = composer->GetResourceAssets().materialLibrary;
  for (const wchar_t *id : {L"x@skin", L"y@skin", L"z@cloth", L"plain"}) library.AddMaterial(id, new S3DMaterial);
  // The model holds cloth before the bake, so z@cloth cannot take the bare text and becomes
  // cloth.1. x@skin and y@skin fold into skin, and plain has no mark and keeps its name.
  model.materialLibrary.AddMaterial(L"cloth", new S3DMaterial);
  ASSERT_TRUE(Make("<mesh_editor id=\"a\"><material0 value=\"x@skin\"/></mesh_editor>"
                   "<mesh_editor id=\"b\"><material0 value=\"y@skin\"/></mesh_editor>"
                   "<mesh_editor id=\"c\"><material0 value=\"z@cloth\"/></mesh_editor>"
                   "<mesh_editor id=\"d\"><material0 value=\"plain\"/></mesh_editor>"));
  for (const wchar_t *id : {L"a", L"b", L"c", L"d"}) AddGrid(*MeshItem(id)->GetMeshEditor(), 2, 2);
  ASSERT_EQ(Bake(F::kWithoutBone | F::kMergeByMaterialId), 0);
  EXPECT_NE(model.materialLibrary.GetMaterialAs(L"skin"), nullptr);
  EXPECT_NE(model.materialLibrary.GetMaterialAs(L"cloth.1"), nullptr);
  EXPECT_NE(model.materialLibrary.GetMaterialAs(L"plain"), nullptr);
  EXPECT_EQ(model.materialLibrary.GetMaterialAs(L"x@skin"), nullptr);
  EXPECT_EQ(model.materialLibrary.GetMaterialAs(L"z@cloth"), nullptr);
}

TEST_F(BakeComposition, SingleMeshGroupsSharingTheMarkTextMergeIntoOne) {
  ASSERT_TRUE(Make("<mesh_editor id=\"l@limb\"/><mesh_editor id=\"r@limb\"/><mesh_editor id=\"other\"/>"));
  // Each group starts with one mesh. The two marked ones join into limb with 4 + 4 = 8 vertices
  // while other, without a mark, is left alone: 3 meshes become 2.
  for (const wchar_t *id : {L"l@limb", L"r@limb", L"other"}) AddGrid(*MeshItem(id)->GetMeshEditor(), 2, 2);
  ASSERT_EQ(Bake(F::kWithoutBone | F::kMergeByMeshId), 0);
  EXPECT_EQ(model.GetMeshRecordCount(), 2u);
  const auto *limb = model.groupTable.FindEntry(L"limb");
  ASSERT_NE(limb, nullptr);
  EXPECT_EQ(model.GetMeshRecord(static_cast<uint64_t>(limb->object.firstMesh))->vertexCount, 8u);
  EXPECT_NE(model.groupTable.FindEntry(L"other"), nullptr);

  // The text after the mark already names a group: the merged one is numbered.
  ASSERT_TRUE(Make("<mesh_editor id=\"l@limb\"/><mesh_editor id=\"r@limb\"/><mesh_editor id=\"limb\"/>"));
  for (const wchar_t *id : {L"l@limb", L"r@limb", L"limb"}) AddGrid(*MeshItem(id)->GetMeshEditor(), 2, 2);
  // A new buffer, so that the limb group of the first bake cannot be the cause of the clash.
  S3DModelBuffer numbered;
  params.flags = F::kWithoutBone | F::kMergeByMeshId;
  ASSERT_EQ(BakeCompositionToModel(numbered, *composition, *composition, params), 0);
  EXPECT_EQ(GroupNames(numbered), (std::vector<std::string>{"limb", "limb.1"}));
}

TEST_F(BakeComposition, TheSceneProcedureBakesThroughTheInstalledHook) {
  // Checked first because the hook is called directly below, and a call through a null pointer
  // would crash the run.
  ASSERT_NE(S3DResourceCompositionBakerProc::GetBaker(), nullptr);
  ASSERT_TRUE(Make("<mesh_editor id=\"m\"/>"));
  AddGrid(*MeshItem(L"m")->GetMeshEditor(), 2, 2);
  S3DResourceCompositionBakerProc::BakeOptions options{F::kWithoutBone, L"comp", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {}};
  S3DModelBuffer target;
  // The hook makes a fresh instance from the descriptor: the added patch is not in it.
  EXPECT_EQ(S3DResourceCompositionBakerProc::GetBaker()(&target, composer.get(), info.get(), options), 0u);
  EXPECT_NE(target.poseLibrary.GetPoseAs(L"comp"), nullptr);
  // A null composer is answered with 1, the same failure code that the bake itself returns.
  EXPECT_EQ(S3DResourceCompositionBakerProc::GetBaker()(&target, nullptr, info.get(), options), 1u);
}

}  // namespace
