/*
 * Drives the boolean mesh controller from outside, through its string, integer, boolean and binary
 * values and its apply call, and judges the result by patch names, volume and closedness. Tests
 * that apply an operation start from a Chain, which attaches an owner, picks the operation and
 * fills the running mesh and the operand; the test may then alter either before Apply edits the
 * running mesh in place. The remaining tests use a bare controller to check its words, its saved
 * forms and the calls it passes on to its owner.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_controller.h"
#include "system/string/s_string_array.h"
#include "tests/scene3d/mesh_modifiers/mesh_owner_item.h"
#include "tests/scene3d/mesh_modifiers/solid_mesh_support.h"

using MovenaGL::S3DBooleanMeshController;
using MovenaGL::S3DMeshEditor;
using mesh_modifier_test::MeshOwnerItem;
using solid_mesh_test::AddSolid;
using solid_mesh_test::Box;
using solid_mesh_test::Volume;
using solid_mesh_test::WatertightFault;

namespace {

using Patch = S3DMeshEditor::Patch;
using Controller = S3DBooleanMeshController;

// Narrows one character at a time, so it gives correct text for ASCII only. A null pointer gives
// an empty string, which the test of ignored words relies on when it prints its null entry.
std::string Utf8(const wchar_t *text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

// Each name is followed by a space, so the expected strings end in one too, and an editor without
// patches gives an empty string.
std::string Names(const S3DMeshEditor &editor) {
  std::string names;
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    const SSystem::SString &name = editor.GetPatch(i)->name;
    for (uint32_t k = 0; k < name.GetLength(); ++k) names += static_cast<char>(name.GetText()[k]);
    names += ' ';
  }
  return names;
}

// A controller attached to an owner, with the running mesh [0, 2]^3 and the operand [1, 3]^3.
struct Chain {
  // The owner is declared before the controller and so outlives it. The destructor body detaches
  // the two while both members still exist.
  MeshOwnerItem owner;
  Controller controller;
  S3DMeshEditor work;

  explicit Chain(const wchar_t *operation, bool withOperand = true) {
    controller.SetOwner(&owner);
    controller.SetStringValue(Controller::indexBooleanType, operation);
    AddSolid(work, Box({0, 0, 0}, {2, 2, 2}));
    if (withOperand) AddSolid(controller.GetOperand(), Box({1, 1, 1}, {3, 3, 3}));
  }
  ~Chain() { controller.SetOwner(nullptr); }
  // The running mesh is both input and output. The owner's mesh goes along as the second argument,
  // and one of the refused runs below works by changing its build options.
  S3DMeshEditor *Apply() { return controller.ApplyToMesh(&work, &owner.mesh); }
};

TEST(BooleanMeshController, OperationsGiveTheirPatchesAndClosedVolumes) {
  // The boxes hold 8 each and share the unit box [1, 2]^3. So "and" leaves 1, "or" leaves 8 + 8 -
  // 1 = 15, and "gouge_out" leaves 8 - 1 = 7.
  struct Row {
    const wchar_t *operation;
    const char *names;
    double volume;
  } rows[] = {
      {L"and", "bool_dst0 bool_src0 ", 1.0},
      {L"or", "bool_dst0 bool_src0 ", 15.0},
      {L"gouge_out", "bool_dst0 bool_src0 ", 7.0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(Utf8(row.operation));
    Chain chain(row.operation);
    ASSERT_EQ(chain.Apply(), &chain.work);
    EXPECT_EQ(Names(chain.work), row.names);
    EXPECT_NEAR(Volume(chain.work), row.volume, 1e-3);
    EXPECT_EQ(WatertightFault(chain.work), "");
    for (uint32_t i = 0; i < chain.work.GetPatchCount(); ++i)
      EXPECT_EQ(chain.work.GetPatch(i)->flags, Patch::kFixedNormals);
  }
}

TEST(BooleanMeshController, CutAndCutOutKeepOnlyTheRunningMeshesSide) {
  // Each result is an open surface, because the operand's side is not added to close it. That is
  // why closedness is not checked here and only the sum of the two volumes, 2 * 2 * 2 = 8, is
  // compared.
  Chain cut(L"cut"), cutOut(L"cut_out");
  cut.Apply();
  cutOut.Apply();
  EXPECT_EQ(Names(cut.work), "bool_dst0 ");
  EXPECT_EQ(Names(cutOut.work), "bool_dst0 ");
  // The two parts of the running mesh's surface together are the whole of it.
  EXPECT_NEAR(Volume(cut.work) + Volume(cutOut.work), 8.0, 1e-3);
}

TEST(BooleanMeshController, MaterialGivesTheInsidePartTheReplacementSlot) {
  // A negative slot replaces nothing: the inside part keeps the slot it was built from.
  const struct {
    // The running box is built from slot 0, so a replacement of -1 must leave 0 on the inside
    // part, while 3 must show up as 3.
    int32_t replacement;
    uint64_t insideLayer;
  } rows[] = {{3, 3}, {-1, 0}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.replacement);
    Chain chain(L"material");
    chain.controller.SetIntegerValue(Controller::indexReplaceMaterial, row.replacement);
    chain.Apply();
    // The prefix is followed by the slot the part was built from.
    ASSERT_EQ(Names(chain.work), "bool_dst0 bool_dst20 ");
    // The name "bool_dst20" is the prefix "bool_dst2" followed by slot 0, not slot 20. It still
    // ends in 0 when the layer has become 3, so the name tells the source slot and the layer the
    // final one.
    EXPECT_EQ(chain.work.GetPatch(0)->layer, 0u);
    EXPECT_EQ(chain.work.GetPatch(1)->layer, row.insideLayer);
    // The shape is the running mesh's: both parts together close into its volume.
    EXPECT_NEAR(Volume(chain.work), 8.0, 1e-3);
    EXPECT_EQ(WatertightFault(chain.work), "");
  }
}

// No operand: nothing crosses and every vertex is outside.
TEST(BooleanMeshController, AnEmptyOperandKeepsOrDropsTheRunningMeshWhole) {
  Chain cut(L"cut", false);
  // The second box comes from slot 2, which gives the patch name "bool_dst2". With nothing to cut
  // against, the whole 8 + 1 = 9 remains.
  AddSolid(cut.work, Box({5, 0, 0}, {6, 1, 1}), 2);
  cut.Apply();
  EXPECT_EQ(Names(cut.work), "bool_dst0 bool_dst2 ");
  EXPECT_NEAR(Volume(cut.work), 9.0, 1e-4);

  // With every vertex outside, "and" has no inside part to keep, so the ordinary box vanishes and
  // only the patch that takes no part in the operation is left.
  Chain both(L"and", false);
  AddSolid(both.work, Box({5, 0, 0}, {6, 1, 1}), 0, Patch::kBuildLeftOut);
  both.Apply();
  ASSERT_EQ(both.work.GetPatchCount(), 1u) << "only the exempt patch is left";
  EXPECT_EQ(both.work.GetPatch(0)->flags, Patch::kBuildLeftOut);
}

TEST(BooleanMeshController, ExemptPatchesStayInFrontAndLeftOutOnesAreDropped) {
  Chain chain(L"or");
  // Despite the flag names, the kBuildLeftOut box is the one that survives untouched, while the
  // kBuildExcluded box disappears. The volume shows it: 15 for the union plus 1 for the exempt box
  // is 16, where keeping both would give 17.
  AddSolid(chain.work, Box({5, 0, 0}, {6, 1, 1}), 0, Patch::kBuildLeftOut);
  AddSolid(chain.work, Box({8, 0, 0}, {9, 1, 1}), 0, Patch::kBuildExcluded);
  // Index 1 is the first box added by this test, since the Chain has already put its own at 0.
  // After the run it must stand ahead of the newly built patches.
  chain.work.GetPatch(1)->name = SSystem::SString(L"exempt");
  chain.Apply();
  EXPECT_EQ(Names(chain.work), "exempt bool_dst0 bool_src0 ");
  EXPECT_NEAR(Volume(chain.work), 16.0, 1e-3);
}

TEST(BooleanMeshController, EachOperationAlsoCutsTheCollisionPatches) {
  Chain chain(L"and");
  chain.controller.SetBooleanValue(Controller::indexEachOperation, true);
  // Only the running box is flagged. The operand's patch stays as AddSolid made it, yet a
  // collision patch is expected for both sides, each directly after its visible one.
  chain.work.GetPatch(0)->flags = Patch::kBuildFlagged;
  chain.Apply();
  ASSERT_EQ(Names(chain.work), "bool_dst0 bool_col_dst0 bool_src0 bool_col_src0 ");
  EXPECT_EQ(chain.work.GetPatch(1)->flags, 0x1000Cu);
  EXPECT_EQ(chain.work.GetPatch(3)->flags, 0x1000Cu);
  EXPECT_EQ(chain.work.GetPatch(0)->triangles.count, chain.work.GetPatch(1)->triangles.count);
}

TEST(BooleanMeshController, NothingAppendsTheOperandsPatchesAfterTheRunningOnes) {
  Chain chain(L"nothing");
  chain.controller.GetOperand().GetPatch(0)->name = SSystem::SString(L"operand");
  chain.work.GetPatch(0)->name = SSystem::SString(L"own");
  chain.Apply();
  EXPECT_EQ(Names(chain.work), "own operand ");
  EXPECT_EQ(chain.controller.GetOperand().updateMark, 0) << "the operand was brought up to date";
  // The boxes are only put side by side, so the shared unit box counts twice: 8 + 8 = 16, not the
  // 15 of "or".
  EXPECT_NEAR(Volume(chain.work), 16.0, 1e-4);
}

TEST(BooleanMeshController, TheRunningMeshStaysWhenTheRunCannotBeDone) {
  struct Row {
    const char *name;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the
    // finished Chain and breaks one condition of the run.
    void (*spoil)(Chain &chain);
  } rows[] = {
      {"no owner", [](Chain &chain) { chain.controller.SetOwner(nullptr); }},
      {"the owner draws lines",
       [](Chain &chain) {
         chain.owner.mesh.buildOptions.flags = S3DMeshEditor::kOtherPrimitives;
         chain.owner.mesh.buildOptions.primitiveMode = S3DMeshEditor::kPrimitiveLines;
       }},
      {"an operand position that is not finite",
       [](Chain &chain) { chain.controller.GetOperand().GetPatch(0)->positions[2].z = INFINITY; }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Chain chain(L"cut");
    row.spoil(chain);
    // Taken after the spoiling step and compared by address below, so a patch that was rebuilt
    // with equal contents would still fail the test.
    const Patch *before = chain.work.GetPatch(0);
    EXPECT_EQ(chain.Apply(), &chain.work);
    ASSERT_EQ(chain.work.GetPatchCount(), 1u);
    EXPECT_EQ(chain.work.GetPatch(0), before);
    // Six faces of two triangles with three indices each make 36, the count of the uncut box.
    EXPECT_EQ(before->triangles.count, 36u);
  }
}

TEST(BooleanMeshController, OperationWordsAreExact) {
  Controller controller;
  EXPECT_EQ(Utf8(controller.GetStringValue(Controller::indexBooleanType)), "nothing");
  // A value other than the default is set first, so that an ignored word can be told from one that
  // resets the operation to "nothing".
  controller.SetStringValue(Controller::indexBooleanType, L"gouge_out");
  EXPECT_EQ(controller.GetOperation(), Controller::operationGougeOut);
  // The cast gives the null entry the same type as the literals; a bare nullptr would keep the
  // list's element type from being deduced.
  for (const wchar_t *ignored : {L"CUT", L"Cut", L"cuts", L"", static_cast<const wchar_t *>(nullptr)}) {
    controller.SetStringValue(Controller::indexBooleanType, ignored);
    EXPECT_EQ(controller.GetOperation(), Controller::operationGougeOut) << Utf8(ignored);
  }
  SSystem::SStringArray words;
  EXPECT_TRUE(controller.ListValueChoices(Controller::indexBooleanType, words));
  ASSERT_EQ(words.count, 7u);
  std::string all;
  for (uint32_t i = 0; i < words.count; ++i) {
    const SSystem::SString &word = *words.items[i];
    for (uint32_t k = 0; k < word.GetLength(); ++k) all += static_cast<char>(word.GetText()[k]);
    all += ' ';
  }
  EXPECT_EQ(all, "nothing cut cut_out and gouge_out or material ");
  EXPECT_FALSE(controller.ListValueChoices(Controller::indexMesh, words));
  EXPECT_EQ(controller.GetIntegerValue(Controller::indexReplaceMaterial), 1);
  EXPECT_STREQ(controller.GetDisplayName(0), L"ブーリアン");
  EXPECT_EQ(controller.GetDisplayName(1), nullptr);
}

// The operand travels as the text and the binary form of its blocks.
TEST(BooleanMeshController, TheOperandRoundTripsThroughTextAndBinary) {
  Controller from;
  AddSolid(from.GetOperand(), Box({1, 1, 1}, {3, 3, 3}));
  const std::wstring text = from.GetStringValue(Controller::indexMesh);
  Controller byText;
  byText.SetStringValue(Controller::indexMesh, text.c_str());
  ASSERT_EQ(byText.GetOperand().GetPatchCount(), 1u);
  EXPECT_NEAR(Volume(byText.GetOperand()), 8.0, 1e-5);

  // A null buffer asks for the size needed, which the calls below then use.
  const uint32_t size = from.GetValue(nullptr, 0, Controller::indexMesh);
  ASSERT_GT(size, 16u);
  uint32_t header[4];
  // A buffer of exactly 16 bytes gets the header alone, whose third word counts the bytes that
  // follow it.
  EXPECT_EQ(from.GetValue(header, 16, Controller::indexMesh), 16u);
  EXPECT_EQ(header[0], 0x210u);
  EXPECT_EQ(header[2], size - 16);
  std::vector<uint8_t> bytes(size);
  // One byte short of the full size is refused with 0 instead of being filled in part.
  EXPECT_EQ(from.GetValue(bytes.data(), size - 1, Controller::indexMesh), 0u);
  ASSERT_EQ(from.GetValue(bytes.data(), size, Controller::indexMesh), size);
  Controller byBytes;
  EXPECT_EQ(byBytes.SetValue(Controller::indexMesh, bytes.data(), size), size);
  EXPECT_NEAR(Volume(byBytes.GetOperand()), 8.0, 1e-5);
  // Bytes that are no block list leave an empty operand, reported as nothing read.
  const uint8_t junk[7] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(byBytes.SetValue(Controller::indexMesh, junk, sizeof junk), 0u);
  // This controller held a box a moment ago, so a count of 0 shows that a failed read clears the
  // old operand.
  EXPECT_EQ(byBytes.GetOperand().GetPatchCount(), 0u);
}

TEST(BooleanMeshController, TheOperandsInterfaceAnswersForTheOwner) {
  MeshOwnerItem owner;
  Controller controller;
  // A made-up address that the test only compares and never follows; it just has to differ from
  // null.
  auto *material = reinterpret_cast<MovenaGL::S3DMaterial *>(0x40);
  owner.materials[2] = material;
  EXPECT_EQ(controller.GetMaterial(2), nullptr);
  controller.SetOwner(&owner);
  EXPECT_EQ(controller.GetMaterial(2), material);
  EXPECT_EQ(controller.GetOperand().GetMaterial(2), material) << "the operand asks through the controller";
  EXPECT_EQ(controller.GetMaterial(4), nullptr);
  controller.RefreshOutput(0, 0);
  EXPECT_EQ(owner.refreshes, 1u);
  EXPECT_EQ(controller.GetMeshEditor(), &controller.GetOperand());
  EXPECT_TRUE(controller.IsKindOf(&MovenaGL::S3DMeshEditorInterface::kClassRecord));
  EXPECT_TRUE(controller.IsKindOf(&MovenaGL::S3DMeshController::kClassRecord));
  // The result has to be the address of the interface part of the controller, which under multiple
  // inheritance may differ from the address of the object itself.
  EXPECT_EQ(controller.DynamicCast(&MovenaGL::S3DMeshEditorInterface::kClassRecord),
            static_cast<MovenaGL::S3DMeshEditorInterface *>(&controller));
  controller.SetOwner(nullptr);
}

}  // namespace
