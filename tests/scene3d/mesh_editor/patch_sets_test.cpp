/*
 * Checks how vertices are bound into degenerate sets, released and collected, on patches of eight
 * free vertices without grid or faces. Two stores must agree throughout: the set list with its
 * shared pool, and a map giving each vertex its set index plus one. The helpers fill both by hand
 * and read both back, so a test can compare the complete state after one call. Dissolving a set
 * lowers the number of those behind it, which is why the expected maps change even for vertices
 * the call did not name.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshEditor;
using mesh_editor_test::PatchInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;
using Sets = std::vector<std::vector<uint32_t>>;

// Eight free vertices bound into the given sets.
void MakeSets(Patch &patch, const Sets &sets) {
  ASSERT_TRUE(patch.InsertVertices(0, 8));
  for (const auto &members : sets) {
    const uint32_t set = patch.degenerateSet.AppendList(0, members.data(), static_cast<uint32_t>(members.size()));
    for (uint32_t m : members) patch.degenerateMap[m] = set + 1;
  }
  // Building the fixture may raise the marks; cleared here, they show what the tested call alone
  // did.
  patch.changed = patch.geometryChanged = 0;
}

// Keeps the list order and the member order within each run, so the comparison also notices sets
// or members that changed places.
Sets SetsOf(const Patch &patch) {
  Sets sets;
  for (uint32_t s = 0; s < patch.degenerateSet.GetListCount(); ++s) {
    const auto &entry = patch.degenerateSet.GetList(s);
    const uint32_t *pool = patch.degenerateSet.Pool().Data();
    sets.emplace_back(pool + entry.offset, pool + entry.offset + entry.length);
  }
  return sets;
}

std::vector<uint32_t> MapOf(const Patch &patch) {
  return std::vector<uint32_t>(patch.degenerateMap.Data(), patch.degenerateMap.Data() + patch.degenerateMap.GetCount());
}

}  // namespace

TEST(MeshEditorPatchSets, DissolvingAndShrinkingRenumberTheSets) {
  struct Row {
    const char *name;
    Sets before;
    std::vector<uint32_t> shrink;  // empty: UntiShrinkPoint(vertex)
    uint32_t vertex;
    // What ShrinkPoints returns: the new set's index plus one, or 0 when refused. It stays 0 in
    // the rows that call UntiShrinkPoint.
    uint32_t result;
    Sets after;
    std::vector<uint32_t> map;
    uint8_t changed;
  };
  // In the row across two sets, shrinking {1, 2} dissolves {0, 1} and {2, 3}. Set {4, 5} moves
  // from number 3 to 1, the new set is appended as number 2, and vertices 0 and 3 are left with 0.
  const Row rows[] = {
      {"dissolve set 0 of three", {{0, 1}, {2, 3}, {4, 5}}, {}, 1, 0, {{2, 3}, {4, 5}}, {0, 0, 1, 1, 2, 2, 0, 0}, 1},
      {"a vertex in no set", {{0, 1}}, {}, 6, 0, {{0, 1}}, {1, 1, 0, 0, 0, 0, 0, 0}, 0},
      {"a vertex past the map", {{0, 1}}, {}, 99, 0, {{0, 1}}, {1, 1, 0, 0, 0, 0, 0, 0}, 0},
      {"shrink across two sets dissolves both", {{0, 1}, {2, 3}, {4, 5}}, {1, 2}, 0, 2, {{4, 5}, {1, 2}},
       {0, 2, 2, 0, 1, 1, 0, 0}, 1},
      {"a whole set plus one", {{0, 1}, {2, 3}}, {0, 1, 6}, 0, 2, {{2, 3}, {0, 1, 6}}, {2, 2, 1, 1, 0, 0, 2, 0}, 1},
      {"fresh vertices", {}, {7, 5}, 0, 1, {{7, 5}}, {0, 0, 0, 0, 0, 1, 0, 1}, 1},
      {"refused: one vertex", {{0, 1}}, {3}, 0, 0, {{0, 1}}, {1, 1, 0, 0, 0, 0, 0, 0}, 0},
      {"refused: past the vertices", {{0, 1}}, {3, 8}, 0, 0, {{0, 1}}, {1, 1, 0, 0, 0, 0, 0, 0}, 0},
      {"refused: listed twice", {{0, 1}}, {3, 4, 3}, 0, 0, {{0, 1}}, {1, 1, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Row &row : rows) {
    Patch patch;
    MakeSets(patch, row.before);
    uint32_t result = 0;
    if (row.shrink.empty()) {
      patch.UntiShrinkPoint(row.vertex);
    } else {
      result = patch.ShrinkPoints(4, row.shrink.data(), row.shrink.size());
    }
    EXPECT_EQ(result, row.result) << row.name;
    EXPECT_EQ(SetsOf(patch), row.after) << row.name;
    EXPECT_EQ(MapOf(patch), row.map) << row.name;
    EXPECT_EQ(patch.changed, row.changed) << row.name;
    // One expected value serves both marks: a refused or idle call must leave both at 0.
    EXPECT_EQ(patch.geometryChanged, row.changed) << row.name;
    if (result != 0) {
      EXPECT_EQ(patch.degenerateSet.GetList(result - 1).pointFlag, 4u) << row.name;
    }
    EXPECT_TRUE(PatchInvariantsHold(patch)) << row.name;
  }
}

TEST(MeshEditorPatchSets, CollectingAPointGivesEveryMemberOfItsSet) {
  Patch patch;
  MakeSets(patch, {{0, 1}, {5, 2, 7}});
  SSystem::SArray<S3DMeshEditor::PatchPoint> points;
  points.Add({&patch, 7});  // points already there are kept and may come again
  EXPECT_TRUE(patch.CollectDegeneratedPoints(2, points));
  ASSERT_EQ(points.count, 4u);
  // The first 7 was there before; 5, 2, 7 follow in the set's stored order, not starting from the
  // vertex asked for.
  const uint64_t expected[] = {7, 5, 2, 7};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(points[i].vertex, expected[i]) << i;
    EXPECT_EQ(points[i].patch, &patch) << i;
  }
  // Vertex 3 is in no set and 8 is one past the map. Cut to 32 bits, 2^40 would become 0, a member
  // of the first set, so the range test has to use the full width.
  for (uint64_t vertex : {uint64_t{3}, uint64_t{8}, uint64_t{1} << 40}) {
    EXPECT_FALSE(patch.CollectDegeneratedPoints(vertex, points)) << vertex;
  }
  // A map entry that names no set.
  patch.degenerateMap[3] = 9;
  // Entry 9 means set index 8, while two sets exist. The count below shows that the failed calls
  // added no points.
  EXPECT_FALSE(patch.CollectDegeneratedPoints(3, points));
  EXPECT_EQ(points.count, 4u);
}
