// The editing commands of a bone space as an editor or a script runs them: resetting and
// mirroring a bone tree with the items and meshes it carries, spreading physics values, and
// registering and expanding poses through an edit host.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene3d/composer/resource/s3d_resource_container.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_edit_commands.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_edit_host.h"
#include "scene3d/model/pose/s3d_model_pose.h"
#include "scene3d/model/s3d_model_pose_library.h"
#include "system/object/s_smart_object.h"
#include "tests/scene3d/mesh_editor/mesh_editor_item_support.h"

namespace {

using namespace mesh_item_test;
using MovenaGL::S3DBoneSerializer;
using B = MovenaGL::S3DBoneSerializer;
using C = S3DSceneComposer;

// Null text becomes an empty string, so captions and ids can be logged without a check.
std::string Utf8(const wchar_t *text) { return composer_test::Utf8(SSystem::SString(text != nullptr ? text : L"")); }

// Records every call and applies writes through the item's own setters.
class RecordingHost : public C::EditHost {
 public:
  // The reply is whatever the test put into `answer`; the default 0 differs from kConfirmed and so
  // counts as a refusal.
  int32_t ShowMessage(const wchar_t *text, const wchar_t *caption, int32_t kind) override {
    calls.push_back("message " + Utf8(caption) + " " + std::to_string(kind) + ": " + Utf8(text));
    return answer;
  }
  // The log line holds the item's id and the parameter index but not the value; values are checked
  // on the item itself, which is why the write is also carried out. The three setters below follow
  // the same pattern.
  void SetMatrixParameter(C::Composition *, C::ItemSerializer *item, int64_t index, const C::Matrix3 &value) override {
    calls.push_back("matrix " + Utf8(item->GetID()) + " " + std::to_string(index));
    item->SetMatrixValue(index, value);
  }
  void SetVectorParameter(C::Composition *, C::ItemSerializer *item, int64_t index, const C::Vector3 &value) override {
    calls.push_back("vector " + Utf8(item->GetID()) + " " + std::to_string(index));
    item->SetVectorValue(index, value);
  }
  void SetRealParameter(C::Composition *, C::ItemSerializer *item, int64_t index, double value) override {
    calls.push_back("real " + Utf8(item->GetID()) + " " + std::to_string(index));
    item->SetRealValue(index, value);
  }
  void SetIntegerParameter(C::Composition *, C::ItemSerializer *item, int64_t index, int32_t value) override {
    calls.push_back("integer " + Utf8(item->GetID()) + " " + std::to_string(index));
    item->SetIntegerValue(index, value);
  }
  // Only logs the start of the step; the host keeps no state to restore. Its place in the log
  // shows that the step opens before the writes it covers.
  void BeginUndoStep(C::Composition *, C::ItemSerializer *item, const wchar_t *caption) override {
    calls.push_back("undo " + Utf8(item->GetID()) + " " + Utf8(caption));
  }
  void NotifyAssetEdited(const C::ResourceAssets::Entry *entry) override {
    calls.push_back("edited " + composer_test::Utf8(entry->id));
  }
  void NotifyAssetCommitted(const C::ResourceAssets::Entry *) override { calls.push_back("committed"); }

  std::vector<std::string> calls;
  int32_t answer = 0;
};

// Fills the matrix row by row as cos, 0, sin / 0, 1, 0 / -sin, 0, cos. For 45 degrees the first
// element is about 0.7071, and a negative angle flips just the two sine terms.
C::Matrix3 TurnY(double degrees) {
  const double a = degrees * M_PI / 180;
  C::Matrix3 m;
  const double rows[9] = {std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)};
  for (int i = 0; i < 9; ++i) m.m[i] = rows[i];
  return m;
}

// Arm "a" with child "b"; below "b" a plain space holding bone "c"; a mesh item on "a".
const char kTree[] =
    "<bone_space id=\"a\"><position value=\"0.3 1 0\"/><bone_handle value=\"1 2 3\"/><bend_dir value=\"1 0 0\"/>"
    "<children><bone_space id=\"b\"><position value=\"2 0 0\"/><children>"
    "<space id=\"plain\"><children><bone_space id=\"c\"><position value=\"5 0 0\"/></bone_space></children></space>"
    "</children></bone_space>"
    "<mesh_editor id=\"skin\"><position value=\"4 0 0\"/></mesh_editor>"
    "</children></bone_space>";

class BoneEditCommands : public MeshItemTest {
 protected:
  // Returns null when composing failed, so an assert on the result covers both a missing
  // composition and a missing bone.
  B *Bone(const wchar_t *id) { return composition != nullptr ? Find<B>(*composition, id) : nullptr; }
};

// One command on the root carries over to the child bone, to the mesh item and to the points
// inside the mesh. It stops at the plain space, so bone "c" keeps its place although "b" above it
// moves.
TEST_F(BoneEditCommands, MirroringMovesTheTreeItsItemsAndMeshesAcrossAndTwiceGivesThemBack) {
  Compose("", kTree);
  B *a = Bone(L"a");
  ASSERT_NE(a, nullptr);
  a->SetMatrixValue(B::indexRotation, TurnY(30));
  Item *skin = Find<Item>(*composition, L"skin");
  ASSERT_NE(skin, nullptr);
  AddGrid(*skin->GetMeshEditor(), 2, 2, L"p", 0, 0, 1);  // x = 1, 2

  // The command is started by the write itself: false works here just as true does for the second
  // mirroring.
  a->SetBooleanValue(B::indexCmdReverseBone, false);
  const C::Vector3 p = a->GetVectorValue(B::indexPosition);
  EXPECT_DOUBLE_EQ(p.v[0], -0.3);
  EXPECT_DOUBLE_EQ(p.v[1], 1);
  // Mirroring in x negates the matrix elements that mix x with another axis. In a turn about y
  // those are the two sine terms, so 30 degrees becomes -30 and the cosines stay.
  const C::Matrix3 r = a->GetMatrixValue(B::indexRotation), expected = TurnY(-30);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(r.m[i], expected.m[i], 1e-12) << i;
  EXPECT_DOUBLE_EQ(a->GetBoneHandle()[0], -1);
  EXPECT_DOUBLE_EQ(a->GetBoneHandle()[2], 3);
  EXPECT_DOUBLE_EQ(a->GetVectorValue(B::indexBendDir).v[0], -1);
  EXPECT_DOUBLE_EQ(Bone(L"b")->GetVectorValue(B::indexPosition).v[0], -2);
  EXPECT_DOUBLE_EQ(Bone(L"c")->GetVectorValue(B::indexPosition).v[0], 5) << "a plain space ends the walk";
  EXPECT_DOUBLE_EQ(skin->GetVectorValue(B::indexPosition).v[0], -4);
  // Holding the reference across the second mirroring relies on the patches being changed in place
  // and not replaced; the last check on x reads through it again.
  const Patch &patch = *skin->GetMeshEditor()->GetPatch(0);
  EXPECT_FLOAT_EQ(patch.positions[0].x, -1);
  EXPECT_FLOAT_EQ(patch.positions[1].x, -2);
  // A non-zero mark shows that the mesh was flagged as changed along with its points.
  EXPECT_NE(skin->GetMeshEditor()->updateMark, 0);

  // Mirroring is its own inverse, so position, rotation and mesh points must all return to where
  // they started.
  a->SetBooleanValue(B::indexCmdReverseBone, true);
  EXPECT_DOUBLE_EQ(a->GetVectorValue(B::indexPosition).v[0], 0.3);
  const C::Matrix3 back = a->GetMatrixValue(B::indexRotation), original = TurnY(30);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(back.m[i], original.m[i], 1e-12) << i;
  EXPECT_FLOAT_EQ(patch.positions[1].x, 2);
  // The command keeps no state: it reads false even right after true was written to it.
  EXPECT_FALSE(a->GetBooleanValue(B::indexCmdReverseBone));
}

// Covers both routes: without a host the command writes straight to the bones, with one it sends
// the writes through the host after opening a single undo step.
TEST_F(BoneEditCommands, ResettingRunsOnFalseTooAndGoesThroughTheHostAsOneUndoStep) {
  Compose("", kTree);
  B *a = Bone(L"a");
  ASSERT_NE(a, nullptr);
  for (const wchar_t *id : {L"a", L"b", L"c"}) {
    Bone(id)->SetMatrixValue(B::indexRotation, TurnY(45));
    C::Vector3 zoom;
    zoom.v[0] = zoom.v[1] = zoom.v[2] = 2;
    Bone(id)->SetVectorValue(B::indexZoom, zoom);
  }
  // No host is set yet. The reset reaches "a" and "b" and returns their rotation to identity and
  // their zoom to 1.
  a->SetBooleanValue(B::indexCmdResetMatrix, false);
  EXPECT_DOUBLE_EQ(a->GetMatrixValue(B::indexRotation).m[0], 1);
  EXPECT_DOUBLE_EQ(Bone(L"b")->GetVectorValue(B::indexZoom).v[1], 1);
  EXPECT_DOUBLE_EQ(Bone(L"b")->GetVectorValue(B::indexPosition).v[0], 2) << "positions stay";
  // "c" sits behind the plain space and is not reset, so it still has the cosine of 45 degrees,
  // which is the square root of 0.5.
  EXPECT_NEAR(Bone(L"c")->GetMatrixValue(B::indexRotation).m[0], std::sqrt(0.5), 1e-12);

  RecordingHost host;
  composition->SetEditHost(&host);
  Bone(L"b")->SetMatrixValue(B::indexRotation, TurnY(45));
  // Run on "b", whose one child is the plain space, so the log holds the undo step and the two
  // writes to "b" alone: index 1 for the rotation and index 2 for the zoom.
  Bone(L"b")->SetBooleanValue(B::indexCmdResetMatrix, true);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"undo b ボーン行列リセット", "matrix b 1", "vector b 2"}));
  EXPECT_DOUBLE_EQ(Bone(L"b")->GetMatrixValue(B::indexRotation).m[0], 1);
  // The composition holds a pointer to a local host and outlives it, so the host is detached
  // before the test ends.
  composition->SetEditHost(nullptr);
}

// Two directions are covered: copying a bone's values to the bones below it, and pulling the
// values of the referenced material item back into one bone.
TEST_F(BoneEditCommands, PhysicsValuesSpreadDownTheChainAndFromReferencedMaterials) {
  Compose("", "<bone_phys_material id=\"cloth\"><attenuation value=\"0.5\"/></bone_phys_material>"
              "<bone_space id=\"a\"><enable_physics value=\"true\"/><phys_material_ref value=\"cloth\"/>"
              "<children><bone_space id=\"b\"><enable_physics value=\"true\"/><children>"
              "<bone_space id=\"c\"><enable_physics value=\"true\"/></bone_space></children></bone_space>"
              "</children></bone_space>");
  B *a = Bone(L"a");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->GetMaterialItem(), nullptr);
  // Written after the load and into the bone's record alone, so the copy can be told apart from
  // values read afresh through the reference.
  a->GetPhysMaterial().hardness = 0.25;  // this bone's own value, unlike the item's
  // Hands down the reference as well as the values. The descendants get 0.25 from "a" and not the
  // cloth item's hardness, while the 0.5 for attenuation goes back to the cloth item.
  a->SetBooleanValue(B::indexCmdCopyPhysParams, true);
  for (const wchar_t *id : {L"b", L"c"}) {
    EXPECT_EQ(Utf8(Bone(id)->GetStringValue(B::indexPhysMaterialRef)), "cloth") << Utf8(id);
    EXPECT_NE(Bone(id)->GetMaterialItem(), nullptr) << Utf8(id);
    EXPECT_DOUBLE_EQ(Bone(id)->GetPhysMaterial().hardness, 0.25) << Utf8(id);
    EXPECT_DOUBLE_EQ(Bone(id)->GetPhysMaterial().attenuation, 0.5) << Utf8(id);
  }

  // Applying the referenced material puts the item's values back, through the host in order.
  RecordingHost host;
  composition->SetEditHost(&host);
  Bone(L"c")->SetBooleanValue(B::indexCmdApplyRefPhysParams, true);
  // One undo step and eleven writes, for the parameter indices 42 to 52. The last of them, 52, is
  // an integer and so goes through the integer setter.
  ASSERT_EQ(host.calls.size(), 12u);
  EXPECT_EQ(host.calls[0], "undo c ボーン物理演算パラメータ反映");
  EXPECT_EQ(host.calls[1], "real c 42");
  EXPECT_EQ(host.calls[11], "integer c 52");
  // The 0.25 that the copy brought to "c" has been replaced by the hardness of the cloth item.
  EXPECT_DOUBLE_EQ(Bone(L"c")->GetPhysMaterial().hardness, a->GetMaterialItem()->GetMaterial().hardness);
  composition->SetEditHost(nullptr);
}

// Registering writes to the library the bone names and goes through questions and notifications;
// expanding reads the composer's own library and writes to the bones. Both take the pose id from
// the bone.
TEST_F(BoneEditCommands, PosesAreRegisteredIntoTheNamedLibraryAndExpandedBack) {
  Compose("", "<bone_space id=\"a\"><param_ref_pose_lib value=\"lib\"/><param_cmd_pose_id value=\"wave\"/><children>"
              "<bone_space id=\"b\"><enable_physics value=\"true\"/><pose_weight value=\"0\"/><children>"
              "<bone_space id=\"c\"/></children></bone_space></children></bone_space>");
  B *a = Bone(L"a");
  ASSERT_NE(a, nullptr);
  // Without a host nothing happens and nothing is said.
  a->SetBooleanValue(B::indexCmdRegisterPose, true);
  RecordingHost host;
  composition->SetEditHost(&host);
  // The named library "lib" does not exist yet, so the command ends with one error message and
  // sends no notification.
  a->SetBooleanValue(B::indexCmdRegisterPose, true);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0], "message エラー 0: 保存先のポーズライブラリ「lib」がありません。");

  // The library's pose exists only in a library it refers to: confirmed, it is written there.
  auto *library = new MovenaGL::S3DModelPoseLibrary;
  auto *referenced = new MovenaGL::S3DModelPoseLibrary;
  auto *existing = new MovenaGL::S3DModelPose;
  // The pose goes into the inner library alone. Finding it later through "lib" shows that the
  // search follows references, and that an overwrite lands where the pose already lives.
  referenced->AddPoseAs(L"wave", existing);
  library->AddReferenceLibrary(referenced);
  composer->GetResourceAssets().SetResource(
      L"lib", new C::ResourceContainer(new SSystem::SSmartObject(static_cast<BSLObject *>(library)), L"pose_lib",
                                       nullptr, nullptr, nullptr));
  a->SetMatrixValue(B::indexRotation, TurnY(90));
  host.calls.clear();
  host.answer = 0;
  // The answer is not kConfirmed, so the command stops at the question: no notifications and no
  // entries in the pose.
  a->SetBooleanValue(B::indexCmdRegisterPose, true);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0], "message 確認 2: 保存先のポーズ「wave」は既に存在しています。\n上書きしますか？");
  EXPECT_EQ(existing->FindAnimationEntry(L"a"), nullptr) << "not confirmed: nothing written";
  host.answer = C::EditHost::kConfirmed;
  host.calls.clear();
  a->SetBooleanValue(B::indexCmdRegisterPose, true);
  // The notification names "lib", the library the bone refers to, although the entries were
  // written to a pose in the library behind it. It comes before the commit.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"message 確認 2: 保存先のポーズ「wave」は既に存在しています。\n上書きしますか？",
                                                  "edited lib", "committed"}));
  const MovenaGL::S3DModelPose::AnimationEntry *entry = existing->FindAnimationEntry(L"a");
  ASSERT_NE(entry, nullptr);
  // The rotation is kept as a quaternion with w first. A turn of 90 degrees about y uses the half
  // angle of 45, so w and y are both the square root of 0.5, about 0.7071.
  EXPECT_NEAR(entry->rotation[0], std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(entry->rotation[2], std::sqrt(0.5), 1e-9);
  // "b" has physics enabled and a pose weight of 0, which leaves it out, yet the walk goes on to
  // "c" below it.
  EXPECT_EQ(existing->FindAnimationEntry(L"b"), nullptr) << "physics with no pose weight is left out";
  EXPECT_NE(existing->FindAnimationEntry(L"c"), nullptr) << "but its children are not";
  delete referenced;

  // Expanding takes the composer's own library; a missing pose is reported.
  auto *own = new MovenaGL::S3DModelPose;
  // This is a second pose called "wave", separate from the one in "lib". The expansion finds this
  // one, as its single entry for "c" shows in the log.
  composer->GetResourceAssets().poseLibrary.AddPoseAs(L"wave", own);
  MovenaGL::S3DModelPose::AnimationEntry turned;
  turned.rotation[0] = std::sqrt(0.5), turned.rotation[3] = std::sqrt(0.5);  // a quarter about z
  turned.physicsBlendWeight = 0.5;
  own->AddAnimationEntry(L"c", turned);
  host.calls.clear();
  // The pose has an entry for "c" alone, so "a" and "b" are not written. The undo step still
  // belongs to "a", the bone the command was run on.
  a->SetBooleanValue(B::indexCmdRestorePose, true);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"undo a ポーズ展開", "matrix c 1", "vector c 2", "real c 40"}));
  const C::Matrix3 m = Bone(L"c")->GetMatrixValue(B::indexRotation);
  // A quarter turn about z has the rows 0, -1, 0 / 1, 0, 0 / 0, 0, 1, so elements 1 and 3 carry
  // its direction; swapped signs would mean a turn the other way.
  EXPECT_NEAR(m.m[1], -1, 1e-9);
  EXPECT_NEAR(m.m[3], 1, 1e-9);
  // The entry's physicsBlendWeight arrives as the bone's pose weight, written through index 40.
  EXPECT_DOUBLE_EQ(Bone(L"c")->GetPoseWeight(), 0.5);
  a->SetStringValue(B::indexCmdPoseId, L"none");
  host.calls.clear();
  // The pose is looked up before an undo step opens, so a missing one leaves the single message in
  // the log and no empty step.
  a->SetBooleanValue(B::indexCmdRestorePose, true);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"message エラー 0: 展開元のポーズ「none」が見つかりません。"}));
  composition->SetEditHost(nullptr);
}

}  // namespace

namespace {

// Mirroring a mesh of many patches: every point crosses the x = 0 plane, and selecting every
// point (a set ordered by patch address) stays near linear whatever order the patches lie in.
TEST(MirrorMeshObject, ManyPatchesAreMirroredQuickly) {
  using Patch = MovenaGL::S3DMeshEditor::Patch;
  MovenaGL::S3DMeshEditorObject object;
  constexpr uint32_t kPatches = 500, kVertices = 400;
  for (uint32_t p = 0; p < kPatches; ++p) {
    auto *patch = new Patch();
    ASSERT_TRUE(patch->InsertVertices(0, kVertices));
    // x runs from 1 to 400 in each patch whatever its number, so the checks at the end hold for
    // any patch order. The patch number goes into y.
    for (uint32_t v = 0; v < kVertices; ++v) patch->positions[v] = Patch::Vector3{1.0f + v, static_cast<float>(p), 0};
    ASSERT_GE(object.InsertPatchAt(0, patch), 0);  // each in front: the list runs against allocation order
  }
  // The steady clock is not moved by changes to the system time, and the timing starts after the
  // patches are built, so it covers the mirroring alone.
  const auto start = std::chrono::steady_clock::now();
  MovenaGL::S3DMirrorMeshObject(object);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0) << "inserting patch by patch in list order moves the set's tail each time";
  // Mirroring leaves all points selected: 500 patches of 400 vertices make 200000.
  EXPECT_EQ(object.selection.GetLength(), kPatches * kVertices);
  for (uint32_t p = 0; p < kPatches; ++p) {
    const Patch &patch = *object.GetPatch(p);
    EXPECT_FLOAT_EQ(patch.positions[0].x, -1.0f);
    // The last vertex started at 1 + 399 = 400 and must end at -400.
    EXPECT_FLOAT_EQ(patch.positions[kVertices - 1].x, -static_cast<float>(kVertices));
  }
}

}  // namespace
