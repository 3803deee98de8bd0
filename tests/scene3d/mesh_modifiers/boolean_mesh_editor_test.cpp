#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_editor.h"
#include "tests/scene3d/mesh_modifiers/solid_mesh_support.h"

using MovenaGL::S3DBooleanMeshEditor;
using MovenaGL::S3DMeshEditor;
using solid_mesh_test::AddSolid;
using solid_mesh_test::Box;
using solid_mesh_test::Volume;
using solid_mesh_test::WatertightFault;

namespace {

using Patch = S3DMeshEditor::Patch;
using Set = S3DBooleanMeshEditor::OperandSet;

float Tolerance(const Set &set) {
  float low[3], high[3];
  set.GetBox(low, high);
  float d = 0;
  for (int i = 0; i < 3; ++i) d += (high[i] - low[i]) * (high[i] - low[i]);
  return 1e-4f * std::sqrt(d);
}

// One run of the engine in the order its controller drives it: `a` keeps side aSign (0: not
// output), `b` keeps bSign; the kept parts become patches of `out`.
struct BooleanRun {
  S3DBooleanMeshEditor engine;
  Set a, b;
  S3DMeshEditor out;

  bool Go(S3DMeshEditor &first, S3DMeshEditor &second, int aSign, int bSign, bool flipB = false) {
    S3DMaterial *const materials[4] = {nullptr, nullptr, nullptr, nullptr};
    const S3DMeshEditor::BuildOptions options;
    engine.BeginRun();
    if (!engine.BuildOperand(b, second, options, 0, materials)) return false;
    if (!engine.BuildOperand(a, first, options, S3DMeshEditor::kSelectNotLeftOut, materials)) return false;
    float low[3], high[3], low2[3], high2[3];
    a.GetBox(low, high);
    b.GetBox(low2, high2);
    for (int i = 0; i < 3; ++i) low[i] = std::fmin(low[i], low2[i]), high[i] = std::fmax(high[i], high2[i]);
    engine.IntersectEdges(a, b, low, high);
    engine.IntersectEdges(b, a, low, high);
    if (aSign != 0) {
      for (auto *buffer : a.buffers) engine.RebuildFaces(*buffer, aSign, false, Tolerance(a));
      S3DBooleanMeshEditor::EmitPatches(out, a, L"bool_dst", 0, -1);
    }
    if (bSign != 0) {
      for (auto *buffer : b.buffers) engine.RebuildFaces(*buffer, bSign, flipB, Tolerance(b));
      S3DBooleanMeshEditor::EmitPatches(out, b, L"bool_src", 0, -1);
    }
    return !engine.Failed();
  }
  using S3DMaterial = MovenaGL::S3DMaterial;
};

std::string Names(const S3DMeshEditor &editor) {
  std::string names;
  for (uint32_t i = 0; i < editor.GetPatchCount(); ++i) {
    SSystem::SString name = editor.GetPatch(i)->name;
    for (uint32_t k = 0; k < name.GetLength(); ++k) names += static_cast<char>(name.GetText()[k]);
    names += ' ';
  }
  return names;
}

TEST(BooleanMeshEditor, TheTestBoxIsAClosedOutwardSolid) {
  S3DMeshEditor editor;
  AddSolid(editor, Box({0, 0, 0}, {2, 2, 2}));
  EXPECT_NEAR(Volume(editor), 8.0, 1e-5);
  EXPECT_EQ(WatertightFault(editor), "");
}

// Overlapping boxes [0, 2]^3 and [1, 3]^3: the unit box they share is 1, each alone 8.
TEST(BooleanMeshEditor, OverlappingBoxesGiveTheClosedVolumesOfEachOperation) {
  struct Row {
    const char *name;
    int dstSign, srcSign;
    bool flip;
    double volume;
  } rows[] = {
      {"and: both inside each other", -1, -1, false, 1.0},
      {"or: both outside each other", 1, 1, false, 15.0},
      {"gouge: the first outside, the second inside and turned", 1, -1, true, 7.0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DMeshEditor dst, src;
    AddSolid(dst, Box({0, 0, 0}, {2, 2, 2}));
    AddSolid(src, Box({1, 1, 1}, {3, 3, 3}));
    BooleanRun run;
    ASSERT_TRUE(run.Go(dst, src, row.dstSign, row.srcSign, row.flip));
    EXPECT_EQ(Names(run.out), "bool_dst0 bool_src0 ");
    EXPECT_NEAR(Volume(run.out), row.volume, 1e-3);
    EXPECT_EQ(WatertightFault(run.out), "");
  }
}

// What is kept of the first alone: no vertex strictly inside the second, and the very
// triangles that close into 7 with the second's turned inside.
TEST(BooleanMeshEditor, CutKeepsOnlyThePartOutsideTheOtherOperand) {
  S3DMeshEditor dst, src;
  AddSolid(dst, Box({0, 0, 0}, {2, 2, 2}));
  AddSolid(src, Box({1, 1, 1}, {3, 3, 3}));
  BooleanRun cut;
  ASSERT_TRUE(cut.Go(dst, src, 1, 0));
  ASSERT_EQ(Names(cut.out), "bool_dst0 ");
  const Patch &kept = *cut.out.GetPatch(0);
  for (uint32_t t = 0; t < kept.triangles.count; ++t) {
    const auto p = solid_mesh_test::PositionOf(kept, kept.triangles[t]);
    EXPECT_FALSE(p[0] > 1.001f && p[1] > 1.001f && p[2] > 1.001f) << p[0] << " " << p[1] << " " << p[2];
  }
  BooleanRun gouge;
  ASSERT_TRUE(gouge.Go(dst, src, 1, -1, true));
  EXPECT_EQ(kept.triangles.count, gouge.out.GetPatch(0)->triangles.count);
}

}  // namespace
