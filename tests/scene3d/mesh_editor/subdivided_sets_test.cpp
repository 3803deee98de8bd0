#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/subdivision/s3d_mesh_editor_subdivided_sets.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshEditor;
using MovenaGL::S3DMeshEditorSampling;
using MovenaGL::S3DMeshEditorSubdividedSets;
using mesh_editor_test::PatchInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;

void MakeGrid(Patch &patch, uint64_t columns, uint64_t lines, uint64_t freeVertices = 0) {
  patch.columns = columns;
  patch.lines = lines;
  ASSERT_TRUE(patch.InsertVertices(0, columns * lines + freeVertices));
  ASSERT_TRUE(patch.InsertFaces(0, columns * lines));
}

void Bind(Patch &patch, std::vector<uint32_t> vertices, uint32_t flags = 0) {
  ASSERT_NE(patch.ShrinkPoints(flags, vertices.data(), vertices.size()), 0u);
}

// The set steps as the subdivision runs them: the grid of `columns` x `lines`, the free
// vertices with their source entries, then every grid vertex in line order.
void Subdivide(const Patch &source, Patch &target, uint64_t columns, uint64_t lines) {
  const uint64_t grid = source.GetGridSize();
  const uint64_t free = source.GetVertexCount() - grid;
  MakeGrid(target, columns, lines, free);
  target.flags = source.flags;
  S3DMeshEditorSubdividedSets sets;
  sets.Begin(source, target);
  for (uint64_t k = 0; k < free; ++k) {
    target.degenerateMap[static_cast<uint32_t>(columns * lines + k)] = source.degenerateMap[static_cast<uint32_t>(grid + k)];
  }
  sets.EnterFreeVertices(target);
  for (uint64_t i = 0; i < lines; ++i) {
    for (uint64_t j = 0; j < columns; ++j) {
      sets.DecideGridVertex(source, target, i, j,
                            S3DMeshEditorSampling::At(i, j, source.columns, source.lines, columns, lines, source.flags));
    }
  }
  sets.Finish(target);
}

std::vector<uint32_t> Entries(const Patch &patch) {
  std::vector<uint32_t> entries;
  for (uint32_t v = 0; v < patch.degenerateMap.GetCount(); ++v) entries.push_back(patch.degenerateMap[v]);
  return entries;
}

std::vector<uint32_t> Members(const Patch &patch, uint32_t set) {
  const auto &entry = patch.degenerateSet.GetList(set);
  const auto &pool = patch.degenerateSet.Pool();
  return std::vector<uint32_t>(pool.Data() + entry.offset, pool.Data() + entry.offset + entry.length);
}

}  // namespace

TEST(MeshEditorSubdividedSets, SamplingSplitsEachStepAndWrapsTheRing) {
  // An open 3 x 3 grid to 5 x 5: new column 1 is halfway along source step 0.
  S3DMeshEditorSampling at = S3DMeshEditorSampling::At(0, 1, 3, 3, 5, 5, 0);
  EXPECT_EQ(at.column0, 0u);
  EXPECT_EQ(at.s, 0.5);
  EXPECT_EQ(at.line0, 0u);
  EXPECT_EQ(at.t, 0.0);
  at = S3DMeshEditorSampling::At(4, 4, 3, 3, 5, 5, 0);
  EXPECT_EQ(at.column0, 2u);
  EXPECT_EQ(at.column1, 0u);  // wraps whatever the flags
  EXPECT_EQ(at.columnPrevious, 1u);
  EXPECT_EQ(at.linePrevious, 1u);
  // In an open grid the step before the first line and column is that line or column itself.
  at = S3DMeshEditorSampling::At(0, 0, 3, 3, 5, 5, 0);
  EXPECT_EQ(at.columnPrevious, 0u);
  EXPECT_EQ(at.linePrevious, 0u);
  // A ring of 4 columns divided by 3: new column 11 is two thirds from column 3 to column 0.
  at = S3DMeshEditorSampling::At(0, 11, 4, 1, 12, 1, Patch::kColumnRing);
  EXPECT_EQ(at.column0, 3u);
  EXPECT_EQ(at.column1, 0u);
  EXPECT_NEAR(at.s, 2.0 / 3.0, 1e-12);
  EXPECT_EQ(S3DMeshEditorSampling::At(0, 0, 4, 1, 12, 1, Patch::kColumnRing).columnPrevious, 3u);
}

TEST(MeshEditorSubdividedSets, NewVerticesJoinTheSetTheirSourceCornersShare) {
  struct Row {
    const char *name;
    uint64_t columns, lines;
    std::vector<std::vector<uint32_t>> sets;
    uint64_t newColumns, newLines;
    std::vector<uint32_t> entries;
    uint32_t setCount = 1;
  };
  const Row rows[] = {
      // A pole line: the new line 0 is in the pole's set, the line halfway to line 1 in none.
      {"pole", 3, 3, {{0, 1, 2}}, 3, 5, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // On a source vertex, halfway along an edge of the set, halfway out of it.
      {"edge", 3, 2, {{0, 1}}, 5, 2, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
      // Two columns each one point: the new column between them is one point too, a new set.
      {"two point columns", 2, 2, {{0, 2}, {1, 3}}, 3, 2, {1, 3, 2, 1, 3, 2}, 3},
      // Four corners in one set.
      {"cell", 2, 2, {{0, 1, 2, 3}}, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Patch source, target;
    MakeGrid(source, row.columns, row.lines);
    for (const auto &set : row.sets) Bind(source, set);
    Subdivide(source, target, row.newColumns, row.newLines);
    ASSERT_TRUE(PatchInvariantsHold(target));
    EXPECT_EQ(Entries(target), row.entries);
    EXPECT_EQ(target.degenerateSet.GetListCount(), row.setCount);
  }
}

TEST(MeshEditorSubdividedSets, WeldedEndsOfAnOpenLatheGiveEachNewLineASetOfItsOwn) {
  Patch source, target;
  MakeGrid(source, 3, 2);
  Bind(source, {0, 2}, 5);
  Bind(source, {3, 5}, 0);
  Subdivide(source, target, 3, 3);
  ASSERT_TRUE(PatchInvariantsHold(target));
  EXPECT_EQ(Entries(target), (std::vector<uint32_t>{1, 0, 1, 3, 0, 3, 2, 0, 2}));
  ASSERT_EQ(target.degenerateSet.GetListCount(), 3u);
  EXPECT_EQ(target.degenerateSet.GetList(2).pointFlag, 5u);
  EXPECT_EQ(Members(target, 2), (std::vector<uint32_t>{3, 5}));
  EXPECT_EQ(Members(target, 0), (std::vector<uint32_t>{0, 2}));
}

// The same weld across lines: each column's top and bottom vertex are one point, and the
// new column between two source columns closes on line 0 with a set of its own.
TEST(MeshEditorSubdividedSets, WeldedFirstAndLastLinesGiveEachNewColumnASetOfItsOwn) {
  Patch source, target;
  MakeGrid(source, 2, 3);
  Bind(source, {0, 4}, 5);
  Bind(source, {1, 5}, 0);
  Subdivide(source, target, 3, 3);
  ASSERT_TRUE(PatchInvariantsHold(target));
  EXPECT_EQ(Entries(target), (std::vector<uint32_t>{1, 3, 2, 0, 0, 0, 1, 3, 2}));
  ASSERT_EQ(target.degenerateSet.GetListCount(), 3u);
  EXPECT_EQ(target.degenerateSet.GetList(2).pointFlag, 5u);
  EXPECT_EQ(Members(target, 2), (std::vector<uint32_t>{1, 7}));
  EXPECT_EQ(Members(target, 0), (std::vector<uint32_t>{0, 6}));
}

TEST(MeshEditorSubdividedSets, FreeVerticesKeepTheirSetsAndStaleEntriesAreDropped) {
  Patch source, target;
  MakeGrid(source, 2, 2, 3);
  Bind(source, {4, 5}, 7);
  Bind(source, {0, 3});  // diagonal corners: no new vertex lies on both
  Subdivide(source, target, 3, 3);
  ASSERT_TRUE(PatchInvariantsHold(target));
  EXPECT_EQ(Members(target, 0), (std::vector<uint32_t>{9, 10}));
  EXPECT_EQ(target.degenerateSet.GetList(0).pointFlag, 7u);
  EXPECT_EQ(Members(target, 1), (std::vector<uint32_t>{0, 8}));

  // A source entry naming a set that is not there reads as no set.
  Patch stale, out;
  MakeGrid(stale, 2, 2, 1);
  stale.degenerateMap[0] = 9;
  stale.degenerateMap[4] = 9;
  Subdivide(stale, out, 3, 3);
  ASSERT_TRUE(PatchInvariantsHold(out));
  for (uint32_t e : Entries(out)) EXPECT_EQ(e, 0u);
}
