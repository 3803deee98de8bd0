/*
 * Exercises line and column edits on a mesh patch whose grid wraps round, by building a small
 * patch, editing it and checking vertices, cells and sets against worked values. A grid vertex is
 * line * columns + column, free vertices follow the grid, and triangle faces follow its cells, so
 * an edit must renumber whatever names a vertex: triangles, edges, degenerate sets and seam
 * points. MakeGrid and Set build patches with known numbers; RandomPatch feeds the tests that run
 * a fast edit beside a slow one. PatchInvariantsHold is called after edits because right sample
 * values can still hide tables that disagree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_vertex_sample.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshEditor;
using mesh_editor_test::PatchInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;

// columns x lines with one weight map; vertex (l, c) lies at (c, 10 l), has u = c, v = l and
// weight 100 l + c; line 0 is white over black, the other lines black over white.
void MakeGrid(Patch &patch, uint64_t columns, uint64_t lines) {
  // The dimensions and weightMapCount go in before InsertVertices: that call gives weightMaps its
  // room, one value per vertex and map, and the loop below writes to it straight away.
  patch.columns = columns;
  patch.lines = lines;
  patch.weightMapCount = 1;
  // A fatal assertion returns only from this helper. The calling test goes on with a part-built
  // patch, already marked as failed.
  ASSERT_TRUE(patch.InsertVertices(0, columns * lines));
  // One cell per vertex, not (columns - 1) * (lines - 1): the grid wraps, so the last line and
  // column have cells too.
  ASSERT_TRUE(patch.InsertFaces(0, columns * lines));
  for (uint32_t v = 0; v < columns * lines; ++v) {
    const float l = static_cast<float>(v / columns), c = static_cast<float>(v % columns);
    patch.positions[v] = {c, 10.0f * l, 0.0f};
    patch.texCoords[v] = {c, l};
    patch.weightMaps[v] = 100.0f * l + c;
    patch.colors[v] = v < columns ? Patch::ColorPair{0xFFFFFFFFu, 0u} : Patch::ColorPair{0u, 0xFFFFFFFFu};
  }
}

// Writes a set straight into the tables, so a test picks both its number and its flag. The map
// holds the set's index plus one, and 0 for a vertex in no set. Nothing is taken out of earlier
// sets, so the members of separate calls must not overlap.
void Set(Patch &patch, std::vector<uint32_t> members, uint32_t flags = 0) {
  const uint32_t set = patch.degenerateSet.AppendList(flags, members.data(), static_cast<uint32_t>(members.size()));
  for (uint32_t m : members) patch.degenerateMap[m] = set + 1;
}

// Takes the set's index, which is the map value less one. The lists share one pool, each entry
// giving offset and length. The copy is sorted because these tests fix which vertices belong, not
// their order in the pool.
std::vector<uint32_t> Members(const Patch &patch, uint32_t set) {
  const auto &entry = patch.degenerateSet.GetList(set);
  std::vector<uint32_t> members;
  for (uint32_t k = 0; k < entry.length; ++k) members.push_back(patch.degenerateSet.Pool()[entry.offset + k]);
  std::sort(members.begin(), members.end());
  return members;
}

}  // namespace

TEST(MeshEditorPatchGrid, ANewLineOrColumnLiesBetweenItsWrappingNeighbours) {
  struct Row {
    const char *name;
    bool column;
    uint64_t index;
    float t;
    float y;       // the new vertex at column 1 (line 1 for a column): its y (x for a column)
    float weight;  // and its weight
    uint32_t first, second;
  };
  // Lines at y 0, 10, 20; columns at x 0, 1, 2.
  const Row rows[] = {
      {"line between 0 and 1", false, 1, 0.5f, 5.0f, 51.0f, 0x7F7F7F7Fu, 0x7F7F7F7Fu},
      {"line at the end, between the last and line 0", false, 3, 0.5f, 10.0f, 101.0f, 0x7F7F7F7Fu, 0x7F7F7F7Fu},
      {"line at 0, between the old last and old first", false, 0, 0.25f, 15.0f, 151.0f, 0x3F3F3F3Fu, 0xBFBFBFBFu},
      {"line with t 0 copies the previous line", false, 2, 0.0f, 10.0f, 101.0f, 0u, 0xFFFFFFFFu},
      {"line with t 1 copies the next line", false, 2, 1.0f, 20.0f, 201.0f, 0u, 0xFFFFFFFFu},
      // White with white at 128 each: 127 + 127 per channel.
      {"column between 1 and 2", true, 2, 0.5f, 1.5f, 101.5f, 0u, 0xFEFEFEFEu},
      {"column at the end, between the last and column 0", true, 3, 0.5f, 1.0f, 101.0f, 0u, 0xFEFEFEFEu},
  };
  for (const Row &row : rows) {
    Patch patch;
    MakeGrid(patch, 3, 3);
    if (row.column) {
      patch.InsertColumn(row.index, row.t);
      ASSERT_EQ(patch.columns, 4u) << row.name;
    } else {
      patch.InsertLine(row.index, row.t);
      ASSERT_EQ(patch.lines, 4u) << row.name;
    }
    ASSERT_TRUE(PatchInvariantsHold(patch)) << row.name;
    const uint32_t v = static_cast<uint32_t>(row.column ? patch.columns + row.index : row.index * patch.columns + 1);
    EXPECT_FLOAT_EQ(row.column ? patch.positions[v].x : patch.positions[v].y, row.y) << row.name;
    EXPECT_FLOAT_EQ(patch.weightMaps[v], row.weight) << row.name;
    EXPECT_EQ(patch.colors[v].first, row.first) << row.name;
    EXPECT_EQ(patch.colors[v].second, row.second) << row.name;
    // MakeGrid writes no normals, and a blend of zero normals must stay zero. Dividing by their
    // length would give NaN, which fails this comparison.
    EXPECT_EQ(patch.normals[v].x + patch.normals[v].y + patch.normals[v].z, 0.0f) << row.name;
  }
}

TEST(MeshEditorPatchGrid, NewCellsTakeTheFaceMapsOfANeighbouringLineOrColumn) {
  struct Row {
    const char *name;
    bool column;
    uint64_t index;
    uint8_t expected;  // new cell at column 0 (line 0 for a column)
  };
  // Cell bytes: line l, column c holds 10 l + c + 1.
  const Row rows[] = {
      {"line 0 copies the line after it", false, 0, 1},
      {"a middle line copies the one after it", false, 1, 11},
      {"the last place copies the line before it", false, 3, 21},
      {"column 0 copies the column after it", true, 0, 1},
      {"the last column place copies the one before it", true, 3, 3},
  };
  for (const Row &row : rows) {
    Patch patch;
    MakeGrid(patch, 3, 3);
    // The bytes run from 1 to 23, so a new cell left at 0 can't pass for a copied one.
    for (uint32_t f = 0; f < 9; ++f) patch.faceMaps[f] = static_cast<uint8_t>(10 * (f / 3) + f % 3 + 1);
    if (row.column) {
      patch.InsertColumn(row.index, 0.5f);
      EXPECT_EQ(patch.faceMaps[static_cast<uint32_t>(row.index)], row.expected) << row.name;
    } else {
      patch.InsertLine(row.index, 0.5f);
      EXPECT_EQ(patch.faceMaps[static_cast<uint32_t>(row.index * 3)], row.expected) << row.name;
    }
    EXPECT_EQ(patch.faceShifter[static_cast<uint32_t>(row.column ? row.index : row.index * 3)], 0) << row.name;
  }
}

// Two rules give a new line its sets. A vertex joins a set when the vertices before and after it
// are both in that set, and the line's ends are welded when both neighbouring lines have welded
// ends. The column edits follow the same rules with the roles exchanged.
TEST(MeshEditorPatchGrid, NewLinesJoinTheSetsTheirNeighboursShare) {
  {  // a pole on line 0: the new line's neighbours are not in one set, so it stays out
    Patch patch;
    MakeGrid(patch, 3, 3);
    Set(patch, {0, 1, 2});
    patch.InsertLine(1, 0.5f);
    ASSERT_TRUE(PatchInvariantsHold(patch));
    ASSERT_EQ(patch.degenerateSet.GetListCount(), 1u);
    EXPECT_EQ(Members(patch, 0), (std::vector<uint32_t>{0, 1, 2}));
  }
  {  // column 0 is one point on every line: the new line's vertex of column 0 joins it
    Patch patch;
    MakeGrid(patch, 3, 3);
    Set(patch, {0, 3, 6}, 1);
    patch.InsertLine(1, 0.5f);
    ASSERT_TRUE(PatchInvariantsHold(patch));
    ASSERT_EQ(patch.degenerateSet.GetListCount(), 1u);
    EXPECT_EQ(Members(patch, 0), (std::vector<uint32_t>{0, 3, 6, 9}));
    EXPECT_EQ(patch.degenerateSet.GetList(0).pointFlag, 1u);
  }
  {  // first and last column welded line by line: the new line is welded the same way
    Patch patch;
    MakeGrid(patch, 3, 3);
    Set(patch, {0, 2}, 2);
    Set(patch, {3, 5}, 4);
    Set(patch, {6, 8}, 8);
    patch.InsertLine(3, 0.5f);
    ASSERT_TRUE(PatchInvariantsHold(patch));
    ASSERT_EQ(patch.degenerateSet.GetListCount(), 4u);
    EXPECT_EQ(patch.degenerateMap[9], patch.degenerateMap[11]);
    EXPECT_EQ(Members(patch, patch.degenerateMap[9] - 1), (std::vector<uint32_t>{9, 11}));
    EXPECT_EQ(patch.degenerateMap[10], 0u);
  }
  {  // a single line welded end to end: the line added after it, between it and itself, too
    Patch patch;
    MakeGrid(patch, 3, 1);
    Set(patch, {0, 2});
    // Vertex 3 has vertex 0 on both sides. One vertex sharing a set with itself must not count as
    // two neighbours agreeing: 3 and 5 get a set of their own instead of joining that of 0 and 2.
    patch.InsertLine(1, 0.5f);
    ASSERT_TRUE(PatchInvariantsHold(patch));
    ASSERT_EQ(patch.degenerateSet.GetListCount(), 2u);
    EXPECT_EQ(Members(patch, 1), (std::vector<uint32_t>{3, 5}));
  }
  {  // the same for a column between welded first and last lines
    Patch patch;
    MakeGrid(patch, 3, 3);
    Set(patch, {0, 6});
    Set(patch, {1, 7});
    Set(patch, {2, 8});
    // The width grows to 4, so the new column is vertices 1, 5 and 9. Its ends 1 and 9 are welded,
    // while 5 lies on the middle line, where there is no set.
    patch.InsertColumn(1, 0.5f);
    ASSERT_TRUE(PatchInvariantsHold(patch));
    EXPECT_NE(patch.degenerateMap[1], 0u);
    EXPECT_EQ(patch.degenerateMap[1], patch.degenerateMap[9]);
    EXPECT_EQ(patch.degenerateMap[5], 0u);
  }
}

TEST(MeshEditorPatchGrid, RemovalsDropTheSetsLeftWithFewerThanTwoMembers) {
  Patch patch;
  MakeGrid(patch, 3, 3);
  Set(patch, {3, 4});     // all on line 1
  Set(patch, {0, 5, 6});  // one on line 1
  Set(patch, {1, 7});     // none
  // Vertices 3, 4 and 5 go, and 6 and 7 drop to 3 and 4. {3, 4} empties, {0, 5, 6} becomes {0, 3}
  // and {1, 7} becomes {1, 4}. Dropping the first set also lowers the map values of the later
  // ones.
  patch.RemoveLine(1);
  ASSERT_TRUE(PatchInvariantsHold(patch));
  ASSERT_EQ(patch.degenerateSet.GetListCount(), 2u);
  EXPECT_EQ(Members(patch, 0), (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(Members(patch, 1), (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(patch.degenerateMap[4], 2u);

  patch.RemoveColumn(0);  // takes 0 and 3: the first set goes, the second becomes set 0
  ASSERT_TRUE(PatchInvariantsHold(patch));
  ASSERT_EQ(patch.degenerateSet.GetListCount(), 1u);
  // With 0 and 3 gone, the old members 1 and 4 count as 0 and 2.
  EXPECT_EQ(Members(patch, 0), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(patch.degenerateMap[0], 1u);

  // A lathe welded line by line loses a member of every line's set at once; the set between
  // them stays, numbered first.
  Patch lathe;
  MakeGrid(lathe, 3, 4);
  Set(lathe, {0, 2}, 1);
  Set(lathe, {3, 5}, 1);
  Set(lathe, {4, 7}, 6);
  Set(lathe, {6, 8}, 1);
  Set(lathe, {9, 11}, 1);
  lathe.RemoveColumn(0);
  ASSERT_TRUE(PatchInvariantsHold(lathe));
  ASSERT_EQ(lathe.degenerateSet.GetListCount(), 1u);
  EXPECT_EQ(Members(lathe, 0), (std::vector<uint32_t>{2, 4}));
  EXPECT_EQ(lathe.degenerateSet.GetList(0).pointFlag, 6u);
  EXPECT_EQ(lathe.degenerateMap[2], 1u);
  // Vertex 1 is the old 2, whose partner went; its map value must return to 0 and not go on naming
  // a dropped set.
  EXPECT_EQ(lathe.degenerateMap[1], 0u);
}

TEST(MeshEditorPatchGrid, RemovingAColumnTakesTheFacesOfItsOwnTriangles) {
  // Triangle 0 sits on vertex 0 (line 0), triangle 1 on free vertices only. Lines are removed
  // from the last: by the time line 0 goes, one cell is gone already.
  Patch patch;
  MakeGrid(patch, 3, 2);
  ASSERT_TRUE(patch.InsertVertices(6, 3));
  ASSERT_TRUE(patch.InsertFaces(6, 2));
  // Triangle k owns face grid size + k, here 6 and 7, which is why two faces went in behind the
  // six cells.
  for (uint32_t i : {0u, 6u, 7u, 6u, 7u, 8u}) patch.triangles.Add(i);
  patch.faceMaps[6] = 1;
  patch.faceMaps[7] = 255;
  patch.faceShifter[7] = 3;
  // Cells 0 and 3 and face 6 go. Triangle 1 moves to the front, its vertices 6, 7 and 8 become 4,
  // 5 and 6, and its face 7 becomes 4, the first behind the four cells left.
  patch.RemoveColumn(0);
  ASSERT_TRUE(PatchInvariantsHold(patch));
  ASSERT_EQ(patch.triangles.count, 3u);
  EXPECT_EQ(patch.triangles[0], 4u);
  EXPECT_EQ(patch.faceMaps[4], 255);
  EXPECT_EQ(patch.faceShifter[4], 3);
}

TEST(MeshEditorPatchGrid, SwappingLinesCarriesEveryReferenceAndTwiceRestores) {
  MovenaGL::S3DMeshSeamList seams;
  seams.Append(std::make_unique<MovenaGL::S3DMeshSeam>());
  // Stays empty and serves only as another owner: a seam point with the same vertex number but
  // this patch must be left alone.
  Patch other;
  Patch patch;
  patch.seamList = &seams;
  MakeGrid(patch, 2, 3);
  ASSERT_TRUE(patch.InsertVertices(6, 1));
  ASSERT_TRUE(patch.InsertFaces(6, 1));
  for (uint32_t i : {0u, 5u, 6u}) patch.triangles.Add(i);
  patch.edges.Append({0, 5});
  patch.edges.Append({2, 3});
  Set(patch, {1, 6});
  seams.GetSeam(0)->points.Append({&patch, 4});
  seams.GetSeam(0)->points.Append({&other, 4});
  patch.faceMaps[0] = 255;
  // Cleared after the build, so the check further down sees what SwapLine raises.
  patch.geometryChanged = patch.changed = 0;

  patch.SwapLine(2, 0);
  ASSERT_TRUE(PatchInvariantsHold(patch));
  EXPECT_EQ(patch.positions[0].y, 20.0f);
  EXPECT_EQ(patch.positions[4].y, 0.0f);
  EXPECT_EQ(patch.faceMaps[4], 255);
  EXPECT_EQ(patch.weightMaps[5], 1.0f);
  EXPECT_EQ(patch.triangles[0], 4u);
  EXPECT_EQ(patch.triangles[1], 1u);
  ASSERT_EQ(patch.edges.GetCount(), 2u);  // (0, 5) became (4, 1), sorted behind (2, 3)
  // The order goes by the first vertex. The ends of an edge aren't turned round, so (4, 1) keeps
  // its larger number in front.
  EXPECT_EQ(patch.edges[0].first, 2u);
  EXPECT_EQ(patch.edges[1].first, 4u);
  EXPECT_EQ(patch.edges[1].second, 1u);
  EXPECT_EQ(Members(patch, 0), (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(patch.degenerateMap[5], 1u);
  EXPECT_EQ(seams.GetSeam(0)->points[0].vertex, 0u);
  EXPECT_EQ(seams.GetSeam(0)->points[1].vertex, 4u);  // another patch's point stays
  EXPECT_EQ(patch.geometryChanged, 1);

  patch.SwapLine(0, 2);
  ASSERT_TRUE(PatchInvariantsHold(patch));
  for (uint32_t v = 0; v < 6; ++v) EXPECT_EQ(patch.positions[v].y, 10.0f * static_cast<float>(v / 2)) << v;
  EXPECT_EQ(patch.triangles[0], 0u);
  EXPECT_EQ(seams.GetSeam(0)->points[0].vertex, 4u);
  EXPECT_EQ(Members(patch, 0), (std::vector<uint32_t>{1, 6}));
}

TEST(MeshEditorPatchGrid, EditsOutOfRangeLeaveThePatchAndItsFlagsAlone) {
  struct Row {
    const char *name;
    uint64_t columns, lines;
    void (*edit)(Patch &);
  };
  const Row rows[] = {
      {"line past the count", 3, 2, [](Patch &p) { p.InsertLine(3, 0.5f); }},
      {"column past the count", 3, 2, [](Patch &p) { p.InsertColumn(4, 0.5f); }},
      {"line into no columns", 0, 2, [](Patch &p) { p.InsertLine(0, 0.5f); }},
      {"column into no lines", 3, 0, [](Patch &p) { p.InsertColumn(0, 0.5f); }},
      {"removing the only line", 3, 1, [](Patch &p) { p.RemoveLine(0); }},
      {"removing the only column", 1, 3, [](Patch &p) { p.RemoveColumn(0); }},
      {"removing a line past the count", 3, 2, [](Patch &p) { p.RemoveLine(2); }},
      {"removing a column past the count", 3, 2, [](Patch &p) { p.RemoveColumn(1ull << 40); }},
      {"swapping a line with itself", 3, 2, [](Patch &p) { p.SwapLine(1, 1); }},
      {"swapping with a line past the count", 3, 2, [](Patch &p) { p.SwapLine(0, 2); }},
      {"a grid claiming more than the vertices", 1ull << 32, 1ull << 32, [](Patch &p) { p.InsertLine(0, 0.5f); }},
      {"removing from a grid past the vertices", 1ull << 33, 2, [](Patch &p) { p.RemoveColumn(0); }},
  };
  for (const Row &row : rows) {
    Patch patch;
    MakeGrid(patch, 3, 2);
    // Overwritten after the build, so the dimensions can claim a grid that the six vertices and
    // six faces in the arrays don't match.
    patch.columns = row.columns;
    patch.lines = row.lines;
    patch.geometryChanged = patch.faceMapsChanged = patch.changed = 0;
    row.edit(patch);
    EXPECT_EQ(patch.GetVertexCount(), 6u) << row.name;
    EXPECT_EQ(patch.GetFaceCount(), 6u) << row.name;
    EXPECT_EQ(patch.columns, row.columns) << row.name;
    EXPECT_EQ(patch.lines, row.lines) << row.name;
    EXPECT_EQ(patch.geometryChanged + patch.faceMapsChanged + patch.changed, 0) << row.name;
  }
}

// NaN fails every comparison, so a clamp of plain less and greater tests would let it through.
// Colours use a whole weight in 256ths: 0.3 * 256 = 76.8 rounds to 77, which leaves 179 for white,
// and 255 * 179 / 256 = 178.3 drops to 178, or 0xB2. Cutting 76.8 down to 76 would give 0xB3.
TEST(MeshEditorPatchGrid, InterpolateToClampsItsFactorAndRoundsTheColourWeight) {
  struct Row {
    const char *name;
    float x;
    float position;
    uint32_t color;
  };
  const Row rows[] = {
      {"x -1 acts as 0", -1.0f, 0.0f, 0xFFFFFFFFu},
      {"x NaN acts as 0", std::nanf(""), 0.0f, 0xFFFFFFFFu},
      {"x 2 acts as 1", 2.0f, 8.0f, 0x00000000u},
      {"x 0.5 weighs 128 each", 0.5f, 4.0f, 0x7F7F7F7Fu},
      {"x 0.3 rounds 76.8 to 77", 0.3f, 2.4f, 0xB2B2B2B2u},
  };
  for (const Row &row : rows) {
    float mine[2] = {1.0f, 2.0f};
    // b carries three maps and a only two, so the blend has to stop at a's count: the 100 has no
    // place in mine.
    float theirs[3] = {3.0f, 6.0f, 100.0f};
    S3DMeshEditor::VertexSample a{{0, 0, 0}, {1, 0, 0}, {0, 0}, {0xFFFFFFFFu, 0}, 2, mine};
    S3DMeshEditor::VertexSample b{{8, 0, 0}, {0, 1, 0}, {8, 4}, {0, 0xFFFFFFFFu}, 3, theirs};
    a.InterpolateTo(b, row.x);
    EXPECT_FLOAT_EQ(a.position[0], row.position) << row.name;
    // The position runs from 0 to 8 while v runs from 0 to 4 and mine[1] from 2 to 6, so both
    // checks can use half the position.
    EXPECT_FLOAT_EQ(a.texCoord[1], row.position / 2.0f) << row.name;
    EXPECT_EQ(a.color[0], row.color) << row.name;
    EXPECT_FLOAT_EQ(mine[1], 2.0f + row.position / 2.0f) << row.name;
    // At 0.5 the normals (1, 0, 0) and (0, 1, 0) blend to (0.5, 0.5, 0), only about 0.707 long, so
    // the result has to be normalised again.
    const float length = std::hypot(a.normal[0], a.normal[1], a.normal[2]);
    EXPECT_NEAR(length, 1.0f, 1e-6f) << row.name;
  }
}

// One patch goes through 300 random edits with no expected values, only the invariants after each
// step. Damage that a single edit leaves behind can thus surface in a later one, and the fixed
// seed makes the reported step useful.
TEST(MeshEditorPatchGrid, BoundedRandomGridEditsKeepEveryInvariant) {
  std::mt19937 random(104);
  auto below = [&](uint64_t n) { return n == 0 ? 0 : random() % n; };
  MovenaGL::S3DMeshSeamList seams;
  seams.Append(std::make_unique<MovenaGL::S3DMeshSeam>());
  Patch patch;
  patch.seamList = &seams;
  MakeGrid(patch, 3, 3);
  ASSERT_TRUE(patch.InsertVertices(9, 2));
  for (int step = 0; step < 300; ++step) {
    const uint32_t v = patch.GetVertexCount();
    switch (random() % 8) {
      // The draw reaches one past the last valid place: with 3 lines below(5) gives 0 to 4, and 4
      // must be refused.
      case 0: patch.InsertLine(below(patch.lines + 2), 0.5f); break;
      case 1: patch.InsertColumn(below(patch.columns + 2), 0.25f); break;
      // At least two lines always stay, but an index equal to the count still comes up.
      case 2: if (patch.lines > 2) patch.RemoveLine(below(patch.lines + 1)); break;
      case 3: if (patch.columns > 2) patch.RemoveColumn(below(patch.columns + 1)); break;
      case 4: patch.SwapLine(below(patch.lines + 1), below(patch.lines)); break;
      case 5: {  // a set over a few vertices, dissolving what held them
        std::vector<uint32_t> members;
        for (int k = 0; k < 3; ++k) {
          const uint32_t m = static_cast<uint32_t>(below(v));
          if (std::find(members.begin(), members.end(), m) == members.end()) members.push_back(m);
        }
        patch.ShrinkPoints(static_cast<uint32_t>(below(4)), members.data(), members.size());
        break;
      }
      case 6:
        if (v > 0) {
          // The face goes in at the end and its three indices follow, so faces and triangles match
          // again before the invariants are checked.
          ASSERT_TRUE(patch.InsertFaces(patch.GetFaceCount(), 1));
          for (int k = 0; k < 3; ++k) patch.triangles.Add(static_cast<uint32_t>(below(v)));
          const uint64_t a = below(v), b = below(v);
          patch.edges.Append({std::max(a, b), std::max(a, b)});  // the largest so far: stays sorted
          std::sort(patch.edges.Data(), patch.edges.Data() + patch.edges.GetCount(),
                    [](const auto &x, const auto &y) { return x.first != y.first ? x.first < y.first : x.second < y.second; });
        }
        break;
      default:
        if (v > 0) seams.GetSeam(0)->points.Append({&patch, below(v)});
        break;
    }
    ASSERT_TRUE(PatchInvariantsHold(patch)) << "after step " << step;
    // Each inserted line adds a whole row of vertices, so growth could compound; this caps it.
    ASSERT_LE(patch.GetVertexCount(), 4000u);
  }
}

namespace {

// A small random patch: grid, free vertices, maps, face bytes, triangles, edges, sets.
void RandomPatch(Patch &patch, std::mt19937 &random) {
  auto below = [&](uint64_t n) { return n == 0 ? 0 : random() % n; };
  // Both dimensions start at 1, so there is at least one vertex for below(v) to name.
  patch.columns = 1 + below(5);
  patch.lines = 1 + below(5);
  patch.weightMapCount = below(3);
  const uint64_t v = patch.columns * patch.lines + below(4);
  ASSERT_TRUE(patch.InsertVertices(0, v));
  const uint64_t triangles = below(5);
  // Grid cells come first, then one face for each triangle added below.
  ASSERT_TRUE(patch.InsertFaces(0, patch.GetGridSize() + triangles));
  for (uint64_t t = 0; t < 3 * triangles; ++t) patch.triangles.Add(static_cast<uint32_t>(below(v)));
  for (uint32_t i = 0; i < v; ++i) {
    // y holds the vertex's own number, and each face gets its number in its normal, so an element
    // moved to the wrong place can't match by chance.
    patch.positions[i] = {static_cast<float>(random() % 100), static_cast<float>(i), 0.0f};
    patch.colors[i].first = static_cast<uint32_t>(random());
  }
  for (uint32_t i = 0; i < patch.weightMaps.count; ++i) patch.weightMaps[i] = static_cast<float>(random() % 1000);
  for (uint32_t f = 0; f < patch.GetFaceCount(); ++f) {
    patch.faceMaps[f] = static_cast<uint8_t>(random());
    patch.faceShifter[f] = static_cast<uint8_t>(random());
    patch.faceNormals[f].x = static_cast<float>(f);
  }
  for (uint64_t e = below(4); e-- > 0;) patch.edges.Append({below(v), below(v)});
  std::sort(patch.edges.Data(), patch.edges.Data() + patch.edges.GetCount(),
            [](const auto &x, const auto &y) { return x.first != y.first ? x.first < y.first : x.second < y.second; });
  // A later set takes vertices over from an earlier one and dissolves it, so the patch can end up
  // with fewer than three sets.
  for (int s = 0; s < 3; ++s) {
    std::vector<uint32_t> members;
    for (uint64_t k = 2 + below(3); k-- > 0;) {
      const uint32_t m = static_cast<uint32_t>(below(v));
      if (std::find(members.begin(), members.end(), m) == members.end()) members.push_back(m);
    }
    patch.ShrinkPoints(static_cast<uint32_t>(s), members.data(), members.size());
  }
}

// Compares bytes, so even 0.0 and -0.0 count as different. Empty arrays pass without a look at
// their pointers, which may be null and must not reach memcmp.
template <class T>
::testing::AssertionResult SameArray(const char *what, const SSystem::SArray<T> &a, const SSystem::SArray<T> &b) {
  if (a.count != b.count) return ::testing::AssertionFailure() << what << ": " << a.count << " against " << b.count;
  if (a.count != 0 && std::memcmp(a.items, b.items, sizeof(T) * a.count) != 0) return ::testing::AssertionFailure() << what;
  return ::testing::AssertionSuccess();
}

template <class T>
::testing::AssertionResult SameArray(const char *what, const MovenaGL::S3DMeshArray<T> &a, const MovenaGL::S3DMeshArray<T> &b) {
  if (a.GetCount() != b.GetCount()) return ::testing::AssertionFailure() << what << ": " << a.GetCount() << " against " << b.GetCount();
  if (a.GetCount() != 0 && std::memcmp(a.Data(), b.Data(), sizeof(T) * a.GetCount()) != 0) return ::testing::AssertionFailure() << what;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SamePatch(const Patch &a, const Patch &b) {
  if (a.columns != b.columns || a.lines != b.lines) return ::testing::AssertionFailure() << "grid";
  for (auto result : {SameArray("positions", a.positions, b.positions), SameArray("normals", a.normals, b.normals),
                      SameArray("coordinates", a.texCoords, b.texCoords), SameArray("colours", a.colors, b.colors),
                      SameArray("maps", a.weightMaps, b.weightMaps), SameArray("face normals", a.faceNormals, b.faceNormals),
                      SameArray("face maps", a.faceMaps, b.faceMaps), SameArray("shifters", a.faceShifter, b.faceShifter),
                      SameArray("triangles", a.triangles, b.triangles), SameArray("set map", a.degenerateMap, b.degenerateMap),
                      SameArray("set records", a.degenerateSet.Records(), b.degenerateSet.Records()),
                      SameArray("set pool", a.degenerateSet.Pool(), b.degenerateSet.Pool())}) {
    if (!result) return result;
  }
  if (a.edges.GetCount() != b.edges.GetCount()) return ::testing::AssertionFailure() << "edge count";
  for (uint32_t i = 0; i < a.edges.GetCount(); ++i) {
    if (a.edges[i].first != b.edges[i].first || a.edges[i].second != b.edges[i].second) return ::testing::AssertionFailure() << "edge " << i;
  }
  // Both patches need a seam list with at least one seam by this point.
  const auto &sa = a.seamList->GetSeam(0)->points, &sb = b.seamList->GetSeam(0)->points;
  if (sa.GetCount() != sb.GetCount()) return ::testing::AssertionFailure() << "seam points";
  for (uint32_t i = 0; i < sa.GetCount(); ++i) {
    // The two patches have different addresses, so the pointers can't be compared directly. What
    // has to agree is whether a point belongs to its own side's patch.
    if (sa[i].vertex != sb[i].vertex || (sa[i].patch == &a) != (sb[i].patch == &b)) return ::testing::AssertionFailure() << "seam point " << i;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// Opening or closing a column in one pass gives what a vertex and a face on each line, one at
// a time from the last line up, give.
TEST(MeshEditorPatchGrid, AColumnInOnePassIsTheLineByLineEdit) {
  std::mt19937 random(1040);
  Patch other;
  for (int round = 0; round < 300; ++round) {
    const bool open = round % 2 == 0;
    MovenaGL::S3DMeshSeamList fastSeams, slowSeams;
    fastSeams.Append(std::make_unique<MovenaGL::S3DMeshSeam>());
    slowSeams.Append(std::make_unique<MovenaGL::S3DMeshSeam>());
    Patch fast, slow;
    fast.seamList = &fastSeams;
    slow.seamList = &slowSeams;
    RandomPatch(fast, random);
    ASSERT_TRUE(slow.CopyFrom(fast));
    for (int k = 0; k < 4; ++k) {
      const uint64_t vertex = random() % (fast.GetVertexCount() + 2);  // now and then past the end
      const bool mine = random() % 3 != 0;
      // Both lists get the same points, each naming its own side's patch. About a third name the
      // other patch and must keep their vertex number.
      fastSeams.GetSeam(0)->points.Append({mine ? &fast : &other, vertex});
      slowSeams.GetSeam(0)->points.Append({mine ? &slow : &other, vertex});
    }
    const uint64_t c = fast.columns, l = fast.lines;
    // Opening allows index c, behind the last column; closing must name a column that is there.
    const uint64_t index = random() % (open ? c + 1 : c);
    if (open) {
      ASSERT_TRUE(fast.OpenColumn(index));
      // Going up from the last line keeps index + j * c valid, since an insertion moves only what
      // lies behind it. For 3 columns, 2 lines and index 1 it inserts at 4 and then at 1, and the
      // new vertices end up at 1 and 5, column 1 of a grid four wide.
      for (uint64_t j = l; j-- > 0;) {
        ASSERT_TRUE(slow.InsertVertices(index + j * c, 1));
        ASSERT_TRUE(slow.InsertFaces(index + j * c, 1));
      }
      slow.columns = c + 1;
    } else {
      // A lone column can't be closed: the call returns false and the round has nothing to
      // compare.
      ASSERT_EQ(fast.CloseColumn(index), c >= 2);
      if (c < 2) continue;
      for (uint64_t j = l; j-- > 0;) {
        slow.RemoveVertices(index + j * c, 1);
        slow.RemoveFaces(index + j * c, 1);
      }
      slow.columns = c - 1;
    }
    ASSERT_TRUE(SamePatch(fast, slow)) << "round " << round << (open ? ", open " : ", close ") << index << " of " << c << " x " << l;
    EXPECT_EQ(fast.geometryChanged + fast.faceMapsChanged + fast.changed, 3);
  }
}

TEST(MeshEditorPatchGrid, AStoredMapCountFarPastTheValuesDoesNotStallAColumnEdit) {
  // 2^63 maps of six vertices wrap to 0 values in 64 bits: the count must not pass as agreeing.
  Patch patch;
  MakeGrid(patch, 3, 2);
  // Emptied to agree with the wrapped product, as 6 * 2^63 is 3 * 2^64. A loop over the stored
  // count would run 2^63 times.
  patch.weightMaps.count = 0;
  patch.weightMapCount = uint64_t{1} << 63;
  patch.RemoveColumn(0);
  EXPECT_EQ(patch.columns, 2u);
  EXPECT_EQ(patch.GetVertexCount(), 4u);
  // Four vertices times 2^63 wrap to 0 as well, so the insert meets the same false match.
  patch.InsertColumn(0, 0.5f);  // refused by the vertex insert: maps the values do not bear out
  EXPECT_EQ(patch.GetVertexCount(), 4u);
}

// The sets a new column's vertices join come out as joining them one at a time gives: each
// join makes the shared set again, last, with the new vertex behind its members.
TEST(MeshEditorPatchGrid, ANewColumnJoinsItsSetsAsOneJoinAfterAnotherWould) {
  std::mt19937 random(1041);
  // Gives the map value, index plus one, or 0 when the vertex has no set or the value lies past
  // the list.
  auto number = [](const Patch &patch, uint64_t v) -> uint32_t {
    const uint32_t k = patch.degenerateMap[static_cast<uint32_t>(v)];
    return k != 0 && k - 1 < patch.degenerateSet.GetListCount() ? k : 0;
  };
  int joinedRounds = 0;
  for (int round = 0; round < 300; ++round) {
    Patch fast;
    RandomPatch(fast, random);
    const uint64_t c = fast.columns, l = fast.lines;
    // With a single column, both neighbours of the new one would be the same column.
    if (c < 2) continue;
    const uint64_t index = random() % (c + 1);
    // These are columns of the widened grid: with c = 3, index 0 gives p = 3 by wrapping and n =
    // 1, while index 3 gives p = 2 and n = 0.
    const uint64_t w = c + 1, p = index == 0 ? c : index - 1, n = index + 1 == w ? 0 : index + 1;
    // Neighbours sharing sets on some lines, numbered in the grid after the insertion.
    auto old = [&](uint64_t j, uint64_t column) { return j * c + (column > index ? column - 1 : column); };
    for (uint64_t j = 0; j < l; ++j) {
      if (random() % 2 == 0) continue;
      // For c = 3 and index 0, old() turns columns 3 and 1 back into 2 and 0. The third member
      // ties in the next line; with one line it would repeat the first, hence the size of 2 then.
      const uint32_t members[] = {static_cast<uint32_t>(old(j, p)), static_cast<uint32_t>(old(j, n)),
                                  static_cast<uint32_t>(old((j + 1) % l, p))};
      fast.ShrinkPoints(static_cast<uint32_t>(j), members, random() % 2 == 0 || l == 1 ? 2 : 3);
    }
    Patch slow;
    ASSERT_TRUE(slow.CopyFrom(fast));
    fast.InsertColumn(index, 0.5f);
    ASSERT_TRUE(slow.OpenColumn(index));
    bool joined = false;
    if (p != n && p != index && n != index) {
      for (uint64_t j = 0; j < l; ++j) {
        // Looked up afresh on each line, because a join renumbers the sets.
        const uint32_t shared = number(slow, j * w + p);
        if (number(slow, j * w + index) != 0 || shared == 0 || number(slow, j * w + n) != shared) continue;
        const auto &entry = slow.degenerateSet.GetList(shared - 1);
        // Copied out first, as ShrinkPoints changes the pool these members lie in.
        std::vector<uint32_t> list(slow.degenerateSet.Pool().Data() + entry.offset,
                                   slow.degenerateSet.Pool().Data() + entry.offset + entry.length);
        list.push_back(static_cast<uint32_t>(j * w + index));
        ASSERT_NE(slow.ShrinkPoints(entry.pointFlag, list.data(), list.size()), 0u);
        joined = true;
      }
    }
    // The ends' weld comes after; rounds where it applies are not this test's.
    const uint64_t last = (l - 1) * w;
    // InsertColumn welds the new column's ends when both neighbouring columns have theirs in one
    // set. The loop above doesn't, so the two sides would rightly differ.
    if ((number(slow, p) != 0 && number(slow, p) == number(slow, last + p)) &&
        (number(slow, n) != 0 && number(slow, n) == number(slow, last + n))) {
      continue;
    }
    joinedRounds += joined ? 1 : 0;
    ASSERT_TRUE(PatchInvariantsHold(fast)) << "round " << round;
    // Only the set tables are compared: OpenColumn takes no blend factor, so slow's new vertices
    // hold no blended values.
    ASSERT_TRUE(SameArray("set map", fast.degenerateMap, slow.degenerateMap)) << "round " << round;
    ASSERT_TRUE(SameArray("set records", fast.degenerateSet.Records(), slow.degenerateSet.Records())) << "round " << round;
    ASSERT_TRUE(SameArray("set pool", fast.degenerateSet.Pool(), slow.degenerateSet.Pool())) << "round " << round;
  }
  // Without this the test could pass on rounds in which no vertex joined a set.
  EXPECT_GT(joinedRounds, 30);
}
