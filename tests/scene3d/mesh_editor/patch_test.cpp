/*
 * Checks a patch's class identity, its copying, and the insertion and removal of vertex and face
 * ranges. The fixture gives vertices, weights and faces values derived from their original
 * numbers, so the arrays show afterwards which elements moved, vanished or were opened. Vertex
 * edits must also carry along the indices stored in triangles, edges, sets and seam points, while
 * face edits leave the triangle indices to the caller. The tables pin down single calls, and a
 * seeded random sequence then mixes the edits and checks the shared invariants after each step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "system/object/s_object.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshEditor;
using mesh_editor_test::PatchInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;

// A grid of columns x lines plus `freeVertices`, with `maps` weight maps whose value at map m,
// vertex v is 100 m + v, and the given free triangles; vertex v lies at x = v.
void Fill(Patch &patch, uint64_t columns, uint64_t lines, uint32_t freeVertices, uint64_t maps,
          const std::vector<uint32_t> &triangles = {}) {
  patch.columns = columns;
  patch.lines = lines;
  // Must be set before the vertices are inserted, because InsertVertices opens room in the weight
  // maps according to this count.
  patch.weightMapCount = maps;
  const uint32_t v = static_cast<uint32_t>(columns * lines) + freeVertices;
  ASSERT_TRUE(patch.InsertVertices(0, v));
  for (uint32_t i = 0; i < v; ++i) patch.positions[i].x = static_cast<float>(i);
  for (uint64_t m = 0; m < maps; ++m) {
    // With 10 vertices, vertex 4 of map 1 is stored at 1 * 10 + 4 = 14 and holds 104.
    for (uint32_t i = 0; i < v; ++i) patch.weightMaps[static_cast<uint32_t>(m * v + i)] = static_cast<float>(100 * m + i);
  }
  // InsertFaces opens the per-face arrays but adds no triangle indices, so these are appended
  // separately to make the counts match.
  ASSERT_TRUE(patch.InsertFaces(0, columns * lines + triangles.size() / 3));
  for (uint32_t i : triangles) patch.triangles.Add(i);
  // Stamps each face with its own number, so that a removal shows which face went. Numbers past
  // 255 would wrap.
  for (uint32_t f = 0; f < patch.faceShifter.count; ++f) patch.faceShifter[f] = static_cast<uint8_t>(f);
}

// As x starts out as the vertex number, this list shows which vertices remain and in which order;
// inserted ones read 0.
std::vector<float> Xs(const Patch &patch) {
  std::vector<float> xs;
  for (uint32_t i = 0; i < patch.positions.count; ++i) xs.push_back(patch.positions[i].x);
  return xs;
}

}  // namespace

TEST(MeshEditorPatch, IsABslObjectNamedForItsClass) {
  Patch patch;
  BSLObject &object = patch;
  EXPECT_STREQ(object.GetClassName(), "MovenaGL::S3DMeshEditor::Patch");
  EXPECT_TRUE(object.IsKindOf(&Patch::kClassRecord));
  EXPECT_TRUE(object.IsKindOf(&BSLObject::kClassRecord));
  EXPECT_EQ(object.DynamicCast(&Patch::kClassRecord), static_cast<void *>(&patch));
  // A patch does not descend from SObject, so the cast finds no such base and gives null.
  EXPECT_EQ(object.DynamicCast(&SSystem::SObject::kClassRecord), nullptr);
}

TEST(MeshEditorPatch, CopyFromCopiesEverythingButTheSeamsAndBlock) {
  Patch source;
  Fill(source, 3, 2, 3, 2, {6, 7, 8});
  source.name.AssignUTF8("頂点 patch");
  source.layer = 2;
  source.flags = Patch::kColumnRing | Patch::kFixedNormals;
  source.edges.Append({0, 1});
  const uint32_t members[] = {6, 7};
  source.degenerateSet.AppendList(1, members, 2);
  source.degenerateMap[6] = source.degenerateMap[7] = 1;
  ASSERT_TRUE(PatchInvariantsHold(source));
  ASSERT_TRUE(source.positions.ReallocateExactly(13));  // a capacity the growth rule never gives

  MovenaGL::S3DMeshSeamList seams;
  Patch copy;
  // Set before the copy, so that the check below can tell a kept pointer from one overwritten by
  // the source's null.
  copy.seamList = &seams;
  ASSERT_TRUE(copy.CopyFrom(source));
  EXPECT_EQ(copy.seamList, &seams);
  EXPECT_EQ(std::u16string(copy.name.items, copy.name.count), u"頂点 patch");
  EXPECT_EQ(copy.columns, 3u);
  EXPECT_EQ(copy.lines, 2u);
  EXPECT_EQ(copy.layer, 2u);
  EXPECT_EQ(copy.flags, source.flags);
  EXPECT_EQ(Xs(copy), Xs(source));
  ASSERT_EQ(copy.weightMaps.count, source.weightMaps.count);
  EXPECT_EQ(0, std::memcmp(copy.weightMaps.items, source.weightMaps.items, sizeof(float) * source.weightMaps.count));
  EXPECT_EQ(copy.triangles.count, 3u);
  EXPECT_EQ(copy.degenerateSet.GetListCount(), 1u);
  EXPECT_EQ(copy.edges.GetCount(), 1u);
  // The sum is 3 when each of the three marks is 1: a copy counts as changed in all respects.
  EXPECT_EQ(copy.changed + copy.geometryChanged + copy.faceMapsChanged, 3);
  EXPECT_TRUE(PatchInvariantsHold(copy));

  // A smaller target block is taken to the source's capacity; a larger one is kept.
  EXPECT_EQ(copy.positions.capacity, 13u);
  Patch roomy;
  ASSERT_TRUE(roomy.positions.Reserve(200));
  ASSERT_TRUE(roomy.CopyFrom(source));
  EXPECT_EQ(roomy.positions.capacity, 200u);

  // An empty source frees every array of the target.
  Patch empty;
  // The target still holds the arrays of the earlier copy, so zero capacities prove that the
  // blocks were released and not merely emptied.
  ASSERT_TRUE(copy.CopyFrom(empty));
  for (uint32_t capacity : {copy.positions.capacity, copy.weightMaps.capacity, copy.faceMaps.capacity,
                            copy.triangles.capacity, copy.degenerateMap.GetCapacity(), copy.edges.GetCapacity()}) {
    EXPECT_EQ(capacity, 0u);
  }
  EXPECT_EQ(copy.positions.items, nullptr);
}

TEST(MeshEditorPatchRanges, InsertVerticesOpensEveryMapAndRenumbersStoredIndices) {
  struct Row {
    const char *name;
    uint64_t index, count;
    std::vector<float> xs;     // positions after, new vertices 0
    std::vector<float> map1;   // map 1 after
    // The triangle starts as (1, 2, 3) and the edge as (1, 3). Inserting one vertex at 2 leaves 1
    // alone and moves 2 to 3 and 3 to 4, giving (1, 3, 4) and (1, 4).
    std::vector<uint32_t> triangle;
    uint64_t edgeFirst, edgeSecond;
    uint32_t member;
  };
  const Row rows[] = {
      {"at 0", 0, 2, {0, 0, 0, 1, 2, 3}, {0, 0, 100, 101, 102, 103}, {3, 4, 5}, 3, 5, 5},
      {"inside", 2, 1, {0, 1, 0, 2, 3}, {100, 101, 0, 102, 103}, {1, 3, 4}, 1, 4, 4},
      {"past the end appends", 99, 1, {0, 1, 2, 3, 0}, {100, 101, 102, 103, 0}, {1, 2, 3}, 1, 3, 3},
  };
  for (const Row &row : rows) {
    Patch patch;
    Fill(patch, 0, 0, 4, 2, {1, 2, 3});
    patch.edges.Append({1, 3});
    const uint32_t member = 3;
    patch.degenerateSet.AppendList(0, &member, 1);
    patch.degenerateMap[3] = 1;
    MovenaGL::S3DMeshSeamList seams;
    Patch other;
    auto seam = std::make_unique<MovenaGL::S3DMeshSeam>();
    seam->points.Append({&patch, 3});
    // Has the same vertex number but another patch, so it must stay at 3 when this patch's
    // vertices move.
    seam->points.Append({&other, 3});
    seams.Append(std::move(seam));
    // The patch reaches its seam points through this list; without it they would keep their old
    // numbers.
    patch.seamList = &seams;

    ASSERT_TRUE(patch.InsertVertices(row.index, row.count)) << row.name;
    EXPECT_EQ(Xs(patch), row.xs) << row.name;
    // Map 1 starts at the new vertex count. After one insertion into four vertices that is index
    // 5, as map 0 has grown by one value too.
    EXPECT_EQ(std::vector<float>(patch.weightMaps.items + patch.positions.count,
                                 patch.weightMaps.items + 2 * patch.positions.count),
              row.map1)
        << row.name;
    EXPECT_EQ(std::vector<uint32_t>(patch.triangles.items, patch.triangles.items + 3), row.triangle) << row.name;
    EXPECT_EQ(patch.edges[0].first, row.edgeFirst) << row.name;
    EXPECT_EQ(patch.edges[0].second, row.edgeSecond) << row.name;
    EXPECT_EQ(patch.degenerateSet.Pool()[0], row.member) << row.name;
    EXPECT_EQ(seams.GetSeam(0)->points[0].vertex, row.member) << row.name;
    EXPECT_EQ(seams.GetSeam(0)->points[1].vertex, 3u) << row.name << ": another patch's point moved";
    // The first new vertex: an index past the four old ones is taken as the end, so 99 becomes 4.
    const uint32_t fresh = row.index > 4 ? 4 : static_cast<uint32_t>(row.index);
    EXPECT_EQ(patch.colors[fresh].first, 0xFFFFFFFFu) << row.name;
    EXPECT_EQ(patch.colors[fresh].second, 0u) << row.name;
    EXPECT_EQ(patch.degenerateMap[fresh], 0u) << row.name;
    EXPECT_TRUE(PatchInvariantsHold(patch)) << row.name;
  }
}

TEST(MeshEditorPatchRanges, InsertVerticesGrowsByTheRuleAndRefusesCountsPastThirtyTwoBits) {
  Patch patch;
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 96; ++i) {
    ASSERT_TRUE(patch.InsertVertices(0, 1));
    // Records a capacity when it differs from the last one, so the list holds the growth steps and
    // not 96 entries.
    if (capacities.empty() || capacities.back() != patch.positions.capacity) capacities.push_back(patch.positions.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{8, 16, 24, 40, 64, 96}));

  patch.weightMapCount = 0;
  patch.changed = 0;
  EXPECT_FALSE(patch.InsertVertices(0, uint64_t{1} << 32));
  // Fits in 32 bits by itself, but 96 more do not: a 32-bit sum would wrap to 95 and look like a
  // small, valid count.
  EXPECT_FALSE(patch.InsertVertices(0, UINT32_MAX));
  EXPECT_EQ(patch.GetVertexCount(), 96u);
  // The mark was cleared just before, and both insertions were refused; it is raised nevertheless.
  EXPECT_EQ(patch.changed, 1);
  // The maps' total counts too: 96 + 2^31 vertices fit, 2 x that values do not.
  Patch mapped;
  Fill(mapped, 0, 0, 3, 2);
  // Here 3 + 2^31 vertices would fit, but two maps of them need 2^32 + 6 values. The refusal must
  // come before any array grows, or the lengths would no longer agree.
  EXPECT_FALSE(mapped.InsertVertices(1, uint64_t{1} << 31));
  EXPECT_EQ(mapped.GetVertexCount(), 3u);
  EXPECT_TRUE(PatchInvariantsHold(mapped));

  // A map count far beyond the values present neither inserts nor loops over absent maps.
  mapped.weightMapCount = uint64_t{1} << 40;
  EXPECT_FALSE(mapped.InsertVertices(0, 1));
  mapped.RemoveVertices(0, 1);
  EXPECT_EQ(mapped.GetVertexCount(), 2u);
  // The six values made up two maps of three vertices. Each of those loses one value, and the
  // claimed 2^40 maps are not visited.
  EXPECT_EQ(mapped.weightMaps.count, 4u);
  // Small enough to pass the size checks, yet far more maps than the four values hold.
  mapped.weightMapCount = 1000000000;
  // 10^9 maps of 3 vertices make 3 * 10^9 values, which still fits in 32 bits, so the refusal has
  // to come from comparing the claim with the values present.
  EXPECT_FALSE(mapped.InsertVertices(0, 1));
  EXPECT_EQ(mapped.weightMaps.count, 4u);
}

TEST(MeshEditorPatchRanges, RemoveVerticesTakesWhatWasOnThemAndRenumbersTheRest) {
  struct Row {
    const char *name;
    uint64_t first, count;
    std::vector<float> xs;
    std::vector<float> map1;
    uint32_t edges;       // left
    // A set that loses a member is kept, even with a single one left.
    uint32_t members;     // left in set 0
    uint32_t seamPoints;  // of this patch, left
    std::vector<uint32_t> triangles;
    // Removing vertex 6 drops triangle (6, 7, 8) with its face 6, so stamp 7 moves up behind the
    // grid's. The other triangle, (7, 8, 9), is renumbered to (6, 7, 8).
    std::vector<uint8_t> shifters;  // grid faces 0..5 then the free triangles' faces
  };
  // 3 x 2 grid (0..5) and free 6..9; triangles (6, 7, 8) and (7, 8, 9); edges (1, 2), (7, 9);
  // set 0 {6, 9}; seam points 6 and 9.
  const Row rows[] = {
      {"a free vertex", 6, 1, {0, 1, 2, 3, 4, 5, 7, 8, 9}, {100, 101, 102, 103, 104, 105, 107, 108, 109}, 2, 1, 1,
       {6, 7, 8}, {0, 1, 2, 3, 4, 5, 7}},
      {"the last, run clipped", 9, 50, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {100, 101, 102, 103, 104, 105, 106, 107, 108}, 1, 1,
       1, {6, 7, 8}, {0, 1, 2, 3, 4, 5, 6}},
      {"before everything", 0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {101, 102, 103, 104, 105, 106, 107, 108, 109}, 2, 2, 2,
       {5, 6, 7, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"at the end: nothing", 10, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}, 2, 2, 2, {6, 7, 8, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Row &row : rows) {
    Patch patch;
    Fill(patch, 3, 2, 4, 2, {6, 7, 8, 7, 8, 9});
    patch.edges.Append({1, 2});
    patch.edges.Append({7, 9});
    const uint32_t members[] = {6, 9};
    patch.degenerateSet.AppendList(0, members, 2);
    patch.degenerateMap[6] = patch.degenerateMap[9] = 1;
    MovenaGL::S3DMeshSeamList seams;
    auto seam = std::make_unique<MovenaGL::S3DMeshSeam>();
    seam->points.Append({&patch, 6});
    seam->points.Append({&patch, 9});
    seams.Append(std::move(seam));
    patch.seamList = &seams;
    ASSERT_TRUE(PatchInvariantsHold(patch));
    // Cleared so that the marks seen below come from the removal. The row that removes nothing
    // expects all three as well.
    patch.changed = patch.geometryChanged = patch.faceMapsChanged = 0;

    patch.RemoveVertices(row.first, row.count);
    EXPECT_EQ(Xs(patch), row.xs) << row.name;
    const uint32_t v = patch.positions.count;
    // The old stride of 10 no longer applies: map 1 begins at the vertex count left after the
    // removal.
    EXPECT_EQ(std::vector<float>(patch.weightMaps.items + v, patch.weightMaps.items + 2 * v), row.map1) << row.name;
    EXPECT_EQ(patch.edges.GetCount(), row.edges) << row.name;
    EXPECT_EQ(patch.degenerateSet.GetList(0).length, row.members) << row.name;
    EXPECT_EQ(seams.GetSeam(0)->points.GetCount(), row.seamPoints) << row.name;
    EXPECT_EQ(std::vector<uint32_t>(patch.triangles.items, patch.triangles.items + patch.triangles.count),
              row.triangles)
        << row.name;
    EXPECT_EQ(std::vector<uint8_t>(patch.faceShifter.items, patch.faceShifter.items + patch.faceShifter.count),
              row.shifters)
        << row.name;
    EXPECT_EQ(patch.changed + patch.geometryChanged + patch.faceMapsChanged, 3) << row.name;
    // In the row that removes vertex 0 the grid still counts 6 cells, and the nine vertices left
    // are enough for it.
    EXPECT_TRUE(PatchInvariantsHold(patch)) << row.name;
  }
}

TEST(MeshEditorPatchRanges, FacesOpenAsNormalFacesAndCloseWithoutTouchingTheTriangles) {
  Patch patch;
  Fill(patch, 2, 2, 3, 0, {4, 5, 6});
  // A value unlike the default 1 makes this face traceable: opening two faces at 1 moves it to 3,
  // and removing them brings it back to 1.
  patch.faceMaps[1] = 255;
  ASSERT_TRUE(patch.InsertFaces(1, 2));
  EXPECT_EQ(std::vector<uint8_t>(patch.faceMaps.items, patch.faceMaps.items + patch.faceMaps.count),
            (std::vector<uint8_t>{1, 1, 1, 255, 1, 1, 1}));
  EXPECT_EQ(patch.faceShifter[1], 0);
  // The face that was number 1 took its stamp along; the opened face in its old place has 0.
  EXPECT_EQ(patch.faceShifter[3], 1);
  EXPECT_EQ(patch.triangles.count, 3u);
  ASSERT_TRUE(patch.InsertFaces(1000, 1));  // appends
  EXPECT_EQ(patch.faceMaps.count, 8u);

  patch.RemoveFaces(1, 2);
  EXPECT_EQ(std::vector<uint8_t>(patch.faceMaps.items, patch.faceMaps.items + patch.faceMaps.count),
            (std::vector<uint8_t>{1, 255, 1, 1, 1, 1}));
  // Six faces are left, so a run from 4 takes the last two, however large the count is.
  patch.RemoveFaces(4, uint64_t{1} << 40);  // clipped
  patch.RemoveFaces(uint64_t{1} << 40, 1);  // nothing
  EXPECT_EQ(patch.faceMaps.count, 4u);
  EXPECT_EQ(patch.faceNormals.count, 4u);
  EXPECT_EQ(patch.faceShifter.count, 4u);
  EXPECT_EQ(patch.triangles.count, 3u);
  // Together with the four present faces the count would pass 32 bits, so nothing is inserted.
  EXPECT_FALSE(patch.InsertFaces(0, UINT32_MAX));
  EXPECT_EQ(patch.faceMaps.count, 4u);
}

TEST(MeshEditorPatchRanges, RemoveVerticesLaysOutSetsStoredOutOfOrder) {
  // Stored sets may name their runs in any order: set 0 owns pool [2, 4), set 1 pool [0, 2).
  const uint32_t block[] = {2, 4, 0, 2, 2, 0, 2, 0, 5, 6, 1, 2};
  Patch patch;
  Fill(patch, 0, 0, 7, 0);
  // Fills the sets alone; the map is a separate array and is set by hand below. The invariants are
  // not checked yet, because runs stored out of order do not meet them.
  patch.degenerateSet.ReadBlock(block, sizeof block);
  ASSERT_EQ(patch.degenerateSet.GetListCount(), 2u);
  for (uint32_t v : {1, 2}) patch.degenerateMap[v] = 1;
  for (uint32_t v : {5, 6}) patch.degenerateMap[v] = 2;

  patch.RemoveVertices(0, 1);
  const auto &sets = patch.degenerateSet;
  ASSERT_EQ(sets.Pool().GetCount(), 4u);
  // Set 0 held {1, 2} and set 1 held {5, 6}. Each member drops by one, and the pool is written
  // anew in set order, so set 1 now starts at 2.
  EXPECT_EQ(std::vector<uint32_t>(sets.Pool().Data(), sets.Pool().Data() + 4), (std::vector<uint32_t>{0, 1, 4, 5}));
  EXPECT_EQ(sets.GetList(1).offset, 2u);
  EXPECT_TRUE(PatchInvariantsHold(patch));
}

TEST(MeshEditorPatchRanges, BoundedRandomEditsKeepEveryInvariant) {
  // A fixed seed makes the sequence repeat, so a failing step number can be reached again.
  std::mt19937 random(99);
  // Returns 0 for an empty range, where the remainder would divide by zero.
  auto below = [&](uint64_t n) { return n == 0 ? 0 : random() % n; };
  MovenaGL::S3DMeshSeamList seams;
  seams.Append(std::make_unique<MovenaGL::S3DMeshSeam>());
  Patch patch;
  patch.seamList = &seams;
  Fill(patch, 3, 3, 2, 2, {9, 10, 0});
  for (int step = 0; step < 400; ++step) {
    const uint32_t v = patch.GetVertexCount();
    const uint32_t grid = static_cast<uint32_t>(patch.GetGridSize());
    switch (random() % 6) {
      case 0:  // free vertices anywhere past the grid, sometimes far past the end
        // The offset reaches up to two places past the last vertex, so appending through an index
        // beyond the end is covered too.
        ASSERT_TRUE(patch.InsertVertices(grid + below(v - grid + 3), 1 + below(4)));
        break;
      case 1:  // free vertices, or a range running far past the end
        // Starting at the grid's end or later keeps the grid's vertices, on which columns and
        // lines depend. The start may also be one past the last vertex, where nothing is removed.
        patch.RemoveVertices(grid + below(v - grid + 2), random() % 2 ? 1 + below(3) : uint64_t{1} << 40);
        break;
      case 2:
        if (v > 0) {
          // The face is appended at the end, where the face of the next free triangle belongs.
          // Face and three indices must both be in before the check, or the per-face count is off.
          ASSERT_TRUE(patch.InsertFaces(patch.GetFaceCount(), 1));
          for (int k = 0; k < 3; ++k) patch.triangles.Add(static_cast<uint32_t>(below(v)));
        }
        break;
      case 3: {  // a set of two free vertices in no set yet
        std::vector<uint32_t> members;
        for (uint32_t i = grid; i < v && members.size() < 2; ++i) {
          // Skips vertices already in a set, as a vertex may belong to one at most. If fewer than
          // two are picked, the step changes nothing.
          if (patch.degenerateMap[i] == 0 && below(3) == 0) members.push_back(i);
        }
        if (members.size() == 2) {
          const uint32_t set = patch.degenerateSet.AppendList(0, members.data(), 2);
          for (uint32_t m : members) patch.degenerateMap[m] = set + 1;
        }
        break;
      }
      case 4:
        if (v > 0) {
          const uint64_t a = below(v), b = below(v);
          patch.edges.Append({std::min(a, b), std::max(a, b)});
          // Append puts the edge last, so the list is sorted again to restore the order the
          // invariants ask for.
          std::sort(patch.edges.Data(), patch.edges.Data() + patch.edges.GetCount(),
                    [](const auto &x, const auto &y) { return x.first != y.first ? x.first < y.first : x.second < y.second; });
        }
        break;
      default:
        // Points gather here in no order and may repeat; later vertex edits have to renumber or
        // drop each one.
        if (v > 0) seams.GetSeam(0)->points.Append({&patch, below(v)});
        break;
    }
    ASSERT_TRUE(PatchInvariantsHold(patch)) << "after step " << step;
  }
}
