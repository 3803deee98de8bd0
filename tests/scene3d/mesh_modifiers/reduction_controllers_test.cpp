/*
 * Runs two mesh controllers on small solids and judges what ApplyToMesh leaves in the running
 * mesh. The reduction controller needs an owner and at least one pass; it then replaces the
 * running patches with thinned ones, one for each slot in use. The baked controller overwrites the
 * running mesh with a copy of the mesh it holds. Results are read through patch names, layers,
 * signed projected area and enclosed volume, so the tests do not depend on which triangles
 * survive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "scene3d/mesh_modifiers/baked/s3d_baked_mesh_controller.h"
#include "scene3d/mesh_modifiers/reduction/s3d_simple_mesh_reduction_controller.h"
#include "tests/scene3d/mesh_modifiers/mesh_owner_item.h"
#include "tests/scene3d/mesh_modifiers/solid_mesh_support.h"

using MovenaGL::S3DBakedMeshController;
using MovenaGL::S3DMeshEditor;
using MovenaGL::S3DSimpleMeshReductionController;
using mesh_modifier_test::MeshOwnerItem;
using solid_mesh_test::AddSolid;
using solid_mesh_test::Box;
using solid_mesh_test::Solid;

namespace {

using Patch = S3DMeshEditor::Patch;
using Reduction = S3DSimpleMeshReductionController;

// A wavy sheet of n x n cells, two triangles each.
Solid Sheet(int n) {
  Solid sheet;
  // Rows of n + 1 points, so point (x, y) has index y * (n + 1) + x, which the triangles count on.
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      sheet.points.push_back({float(x), float(y), 0.3f * std::sin(0.7f * x) * std::cos(0.45f * y)});
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // For n = 4 the cell (1, 2) has a = 11, b = 12, c = 16 and d = 17. Both triangles run
      // counter-clockwise seen from +z, so each adds +0.5 to the projected area.
      const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      sheet.triangles.insert(sheet.triangles.end(), {a, b, d, a, d, c});
    }
  return sheet;
}

std::string Names(const S3DMeshEditor &editor) {
  std::string names;
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    const SSystem::SString &name = editor.GetPatch(i)->name;
    // Each character is cut to one byte, which keeps plain ASCII names exact; other names would
    // come out garbled.
    for (uint32_t k = 0; k < name.GetLength(); ++k) names += static_cast<char>(name.GetText()[k]);
    // Every name is followed by a space, the last one too, so a single patch reads "reducted_0 "
    // and an empty mesh gives an empty string.
    names += ' ';
  }
  return names;
}

// The area of the triangles seen from above, each signed by its winding.
double ProjectedArea(const Patch &patch) {
  double area = 0;
  for (uint32_t t = 0; t + 2 < patch.triangles.count; t += 3) {
    const auto a = solid_mesh_test::PositionOf(patch, patch.triangles[t]);
    const auto b = solid_mesh_test::PositionOf(patch, patch.triangles[t + 1]);
    const auto c = solid_mesh_test::PositionOf(patch, patch.triangles[t + 2]);
    // Half the z part of the cross product. Heights drop out, so a sheet of n x n cells gives n *
    // n however wavy it is, while a triangle folded over would subtract.
    area += 0.5 * ((double{b[0]} - a[0]) * (double{c[1]} - a[1]) - (double{b[1]} - a[1]) * (double{c[0]} - a[0]));
  }
  return area;
}

struct ReductionChain {
  MeshOwnerItem owner;
  Reduction reduction;
  S3DMeshEditor work;

  explicit ReductionChain(int32_t repetition) {
    reduction.SetOwner(&owner);
    reduction.SetIntegerValue(Reduction::indexRepetition, repetition);
  }
  // Runs before the members are destroyed, so the owner is unlinked while both it and the
  // controller still exist.
  ~ReductionChain() { reduction.SetOwner(nullptr); }
  S3DMeshEditor *Apply() { return reduction.ApplyToMesh(&work, &owner.mesh); }
};

TEST(SimpleMeshReductionController, PassesThinTheSheetAndKeepItsOutline) {
  struct Row {
    int32_t repetition;
    // The pass count follows the repetition up to 8; a repetition of 100 still runs 8.
    int32_t passes;
  } rows[] = {{1, 1}, {3, 3}, {8, 8}, {100, 8}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.repetition);
    ReductionChain chain(row.repetition);
    AddSolid(chain.work, Sheet(24));
    ASSERT_EQ(chain.Apply(), &chain.work);
    EXPECT_EQ(chain.reduction.GetLastPassCount(), row.passes);
    ASSERT_EQ(Names(chain.work), "reducted_0 ");
    const Patch &reduced = *chain.work.GetPatch(0);
    EXPECT_EQ(reduced.flags, Patch::kFixedNormals);
    EXPECT_EQ(reduced.layer, 0u);
    // 24 * 24 cells of six indices make 3456 before the reduction, and every row must end below
    // that.
    EXPECT_LT(reduced.triangles.count, 24u * 24u * 6u);
    EXPECT_GT(reduced.triangles.count, 0u);
    // If an outline vertex moved inward or a triangle were lost or flipped, the sum would leave
    // 576.
    EXPECT_NEAR(ProjectedArea(reduced), 24.0 * 24.0, 1e-2);
  }
}

TEST(SimpleMeshReductionController, EachSlotInUseGivesOnePatchNamedAfterIt) {
  ReductionChain chain(1);
  AddSolid(chain.work, Sheet(6), 2);
  AddSolid(chain.work, Sheet(6), 0, Patch::kBuildLeftOut);  // exempt patches are reduced too
  AddSolid(chain.work, Sheet(6), 2);
  chain.Apply();
  // The patches come in ascending slot order although slot 2 was filled first, and its two sheets
  // end in one patch.
  EXPECT_EQ(Names(chain.work), "reducted_0 reducted_2 ");
  EXPECT_EQ(chain.work.GetPatch(1)->layer, 2u);
  // The two sheets of slot 2 lie on top of each other and both count: 36 + 36 = 72.
  EXPECT_NEAR(ProjectedArea(*chain.work.GetPatch(1)), 2 * 36.0, 1e-3);
}

TEST(SimpleMeshReductionController, PatchesLeftOutOfBuildingLeaveTheMeshEmpty) {
  ReductionChain chain(1);
  AddSolid(chain.work, Sheet(4), 0, Patch::kBuildExcluded);
  AddSolid(chain.work, Sheet(4), 1, Patch::kBuildExcluded);
  chain.Apply();
  EXPECT_EQ(chain.work.GetPatchCount(), 0u);
}

// No pass would make every slot a patch without faces: the mesh is kept instead.
TEST(SimpleMeshReductionController, NoPassOrNoOwnerLeavesTheMeshAsItWas) {
  for (const int32_t repetition : {0, -3}) {
    ReductionChain chain(repetition);
    const Patch *patch = AddSolid(chain.work, Sheet(4));
    chain.Apply();
    ASSERT_EQ(chain.work.GetPatchCount(), 1u);
    // The same pointer shows that the patch itself was kept, not rebuilt with equal contents.
    EXPECT_EQ(chain.work.GetPatch(0), patch);
    EXPECT_EQ(patch->triangles.count, 4u * 4u * 6u);
  }
  // A controller never given an owner leaves the mesh alone even at its default of one pass.
  Reduction alone;
  S3DMeshEditor work;
  const Patch *patch = AddSolid(work, Sheet(4));
  alone.ApplyToMesh(&work, &work);
  EXPECT_EQ(work.GetPatch(0), patch);
}

TEST(SimpleMeshReductionController, ParametersKeepWhatIsSet) {
  Reduction reduction;
  EXPECT_EQ(reduction.GetRealValue(Reduction::indexReducing), 0.5);
  EXPECT_EQ(reduction.GetIntegerValue(Reduction::indexRepetition), 1);
  reduction.SetRealValue(Reduction::indexReducing, 1.5);  // not clamped
  reduction.SetIntegerValue(Reduction::indexRepetition, 40);
  EXPECT_EQ(reduction.GetRealValue(Reduction::indexReducing), 1.5);
  EXPECT_EQ(reduction.GetIntegerValue(Reduction::indexRepetition), 40);
  // Reading the integer parameter as a real gives 0, not its value of 40.
  EXPECT_EQ(reduction.GetRealValue(Reduction::indexRepetition), 0.0);
  EXPECT_STREQ(reduction.GetTagName(), L"simple_mesh_reductor");
  EXPECT_EQ(reduction.GetParameterFlags(Reduction::indexReducing), 0x41u);
}

TEST(BakedMeshController, TheRunningMeshBecomesACopyOfTheBakedMesh) {
  S3DBakedMeshController first, second;
  AddSolid(first.GetBakedMesh(), Box({0, 0, 0}, {1, 1, 1}));
  AddSolid(second.GetBakedMesh(), Box({0, 0, 0}, {2, 2, 2}));
  second.GetBakedMesh().GetPatch(0)->name = SSystem::SString(L"later");
  S3DMeshEditor work;
  AddSolid(work, Box({0, 0, 0}, {3, 3, 3}));
  // Two in a chain: the later one's mesh.
  S3DMeshEditor *result = second.ApplyToMesh(first.ApplyToMesh(&work, &work), &work);
  // The boxes have volumes 1, 8 and 27, so a volume of 8 can come only from the second controller.
  ASSERT_EQ(result, &work);
  EXPECT_EQ(Names(work), "later ");
  EXPECT_NEAR(solid_mesh_test::Volume(work), 8.0, 1e-5);
  // Distinct patches: the running mesh holds its own copy, so changing it does not reach the baked
  // one.
  EXPECT_NE(work.GetPatch(0), second.GetBakedMesh().GetPatch(0));
  EXPECT_NE(work.updateMark, 0);

  S3DBakedMeshController empty;
  empty.ApplyToMesh(&work, &work);
  EXPECT_EQ(work.GetPatchCount(), 0u);
}

TEST(BakedMeshController, TheBakedMeshTravelsAsTextAndBinary) {
  S3DBakedMeshController from, byText, byBytes;
  AddSolid(from.GetBakedMesh(), Box({0, 0, 0}, {2, 2, 2}));
  byText.SetStringValue(S3DBakedMeshController::indexMesh, from.GetStringValue(S3DBakedMeshController::indexMesh));
  EXPECT_NEAR(solid_mesh_test::Volume(byText.GetBakedMesh()), 8.0, 1e-5);
  // Without a buffer the call returns the size needed; the second call fills a buffer of exactly
  // that size.
  const uint32_t size = from.GetValue(nullptr, 0, S3DBakedMeshController::indexMesh);
  std::vector<uint8_t> bytes(size);
  ASSERT_EQ(from.GetValue(bytes.data(), size, S3DBakedMeshController::indexMesh), size);
  EXPECT_EQ(byBytes.SetValue(S3DBakedMeshController::indexMesh, bytes.data(), size), size);
  EXPECT_NEAR(solid_mesh_test::Volume(byBytes.GetBakedMesh()), 8.0, 1e-5);
  EXPECT_EQ(from.GetStringValue(1), nullptr);
  EXPECT_TRUE(from.IsKindOf(&MovenaGL::S3DMeshEditorInterface::kClassRecord));
}

}  // namespace
