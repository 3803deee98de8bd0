#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshEditor;
using mesh_editor_test::EditorInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;
using Point = S3DMeshEditor::PatchPoint;

// A grid at x = column, y = line (plus `x0`), texture (column, line), inserted at the end; every
// vertex's first colour names its source vertex, and map m holds 10 m + vertex.
Patch *AddGrid(S3DMeshEditor &editor, uint64_t columns, uint64_t lines, uint32_t flags = 0, float x0 = 0.0f,
               uint64_t freeVertices = 0) {
  auto *patch = new Patch();
  patch->columns = columns;
  patch->lines = lines;
  patch->flags = flags;
  EXPECT_TRUE(patch->InsertVertices(0, columns * lines + freeVertices));
  EXPECT_TRUE(patch->InsertFaces(0, columns * lines));
  EXPECT_GE(editor.InsertPatchAt(editor.GetPatchCount(), patch), 0);
  const uint32_t v = patch->GetVertexCount();
  for (uint32_t k = 0; k < v; ++k) {
    const float c = k < columns * lines ? static_cast<float>(k % columns) : 100.0f + k;
    const float l = k < columns * lines ? static_cast<float>(k / columns) : 0.0f;
    patch->positions[k] = {x0 + c, l, 0.0f};
    patch->normals[k] = {0.0f, 0.0f, -1.0f};
    patch->texCoords[k] = {c, l};
    patch->colors[k] = {0xFF000000u | k, 0x00000000u};
    for (uint64_t m = 0; m < patch->weightMapCount; ++m) patch->weightMaps[static_cast<uint32_t>(m * v + k)] = 10.0f * m + k;
  }
  return patch;
}

S3DMeshEditor::BuildOptions Divisions(uint32_t h, uint32_t d, uint32_t method = 0) {
  S3DMeshEditor::BuildOptions options;
  options.horizontalDivision = h;
  options.verticalDivision = d;
  options.divisionMethod = method;
  return options;
}

std::u16string Name(const S3DMeshEditor &editor, uint32_t map) {
  const SSystem::SString &name = *editor.weightMapNames.items[map];
  return std::u16string(name.items, name.count);
}

void ExpectNear(const Patch::Vector3 &a, float x, float y, float z, const char *what) {
  EXPECT_NEAR(a.x, x, 1e-5) << what;
  EXPECT_NEAR(a.y, y, 1e-5) << what;
  EXPECT_NEAR(a.z, z, 1e-5) << what;
}

}  // namespace

TEST(MeshEditorSubdivision, AnOpenGridTakesItsSourceValuesOnSourceVerticesAndBlendsBetween) {
  S3DMeshEditor source;
  ASSERT_TRUE(source.InsertWeightMap(0, U"a"));
  ASSERT_TRUE(source.InsertWeightMap(1, U"b"));
  source.weightMapInfos.items[1]->flags = 1;
  Patch *from = AddGrid(source, 3, 3);
  from->name.AssignUTF16(u"面", 1);
  from->layer = 2;
  from->faceMaps[0] = 0;    // a hole
  from->faceMaps[4] = 255;  // reversed
  from->faceShifter[1] = 2;
  from->edges.Append({0, 1});
  from->colors[1].first = 0xFF0000FFu;

  S3DMeshEditor editor;
  editor.SubdivideFrom(source, Divisions(2, 2));
  ASSERT_TRUE(EditorInvariantsHold(editor));
  ASSERT_EQ(editor.GetPatchCount(), 1u);
  ASSERT_EQ(editor.GetWeightMapCount(), 2u);
  EXPECT_EQ(Name(editor, 1), u"b");
  EXPECT_EQ(editor.weightMapInfos.items[1]->flags, 1u);
  const Patch &made = *editor.GetPatch(0);
  EXPECT_EQ(made.columns, 5u);
  EXPECT_EQ(made.lines, 5u);
  EXPECT_EQ(std::u16string(made.name.items, made.name.count), u"面");
  EXPECT_EQ(made.layer, 2u);
  EXPECT_EQ(made.edges.GetCount(), 0u);
  for (uint32_t f = 0; f < made.GetFaceCount(); ++f) EXPECT_EQ(made.faceShifter[f], 0) << f;

  // New (2l, 2c) is source (l, c), whole vertex.
  const uint32_t v = made.GetVertexCount();
  for (uint32_t l = 0; l < 3; ++l) {
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t to = 2 * l * 5 + 2 * c, from_ = l * 3 + c;
      SCOPED_TRACE(to);
      ExpectNear(made.positions[to], static_cast<float>(c), static_cast<float>(l), 0.0f, "position");
      EXPECT_EQ(made.texCoords[to].u, static_cast<float>(c));
      EXPECT_EQ(made.colors[to].first, from->colors[from_].first);
      EXPECT_EQ(made.weightMaps[v + to], 10.0f + from_);
    }
  }
  // (0, 1) halfway between source (0, 0) and (0, 1): colours per channel, weights linearly.
  ExpectNear(made.positions[1], 0.5f, 0.0f, 0.0f, "halfway");
  EXPECT_EQ(made.texCoords[1].u, 0.5f);
  EXPECT_EQ(made.weightMaps[v + 1], 10.5f);
  EXPECT_EQ(made.colors[1].first, 0xFE00007Fu);  // each channel's halves truncate
  // The middle of cell (0, 0) blends its four corners.
  ExpectNear(made.positions[6], 0.5f, 0.5f, 0.0f, "cell middle");
  EXPECT_EQ(made.weightMaps[6], 2.0f);

  // Each new cell takes its source cell's face byte.
  for (uint32_t i = 0; i < 5; ++i) {
    for (uint32_t j = 0; j < 5; ++j) {
      const uint32_t sourceCell = std::min<uint32_t>(i / 2, 2) * 3 + std::min<uint32_t>(j / 2, 2);
      EXPECT_EQ(made.faceMaps[i * 5 + j], from->faceMaps[sourceCell]) << i << ", " << j;
    }
  }
  // Updated: normals recomputed, used vertices built; the stored form is stale.
  EXPECT_EQ(editor.updateMark, 0);
  EXPECT_EQ(editor.unsavedMark, 1);
  EXPECT_EQ(made.geometryChanged, 0);
  EXPECT_EQ(made.faceMapsChanged, 0);
}

TEST(MeshEditorSubdivision, GridSizesFollowTheDivisionsAndTheRings) {
  struct Row {
    const char *name;
    uint64_t columns, lines;
    uint32_t flags, h, d;
    uint64_t newColumns, newLines;
  };
  const Row rows[] = {
      {"open", 3, 3, 0, 2, 2, 5, 5},
      {"ring of columns", 4, 2, Patch::kColumnRing, 3, 1, 12, 2},
      {"ring of lines", 2, 3, Patch::kLineRing, 1, 2, 2, 6},
      {"h 0 divides only the lines", 3, 3, 0, 0, 2, 3, 5},
      {"one column is never divided across", 1, 3, Patch::kColumnRing, 4, 3, 1, 7},
      {"no grid is copied", 0, 5, 0, 2, 2, 0, 5},
      {"divisions past 2^22 vertices copy the patch", 3, 3, 0, 1500, 1500, 3, 3},
      {"a division near 2^32 copies the patch", 3, 3, 0, UINT32_MAX, 1, 3, 3},
      {"both near 2^32", 3, 3, Patch::kColumnRing | Patch::kLineRing, UINT32_MAX, UINT32_MAX, 3, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DMeshEditor source, editor;
    AddGrid(source, row.columns, row.lines, row.flags);
    editor.SubdivideFrom(source, Divisions(row.h, row.d));
    ASSERT_TRUE(EditorInvariantsHold(editor));
    ASSERT_EQ(editor.GetPatchCount(), 1u);
    EXPECT_EQ(editor.GetPatch(0)->columns, row.newColumns);
    EXPECT_EQ(editor.GetPatch(0)->lines, row.newLines);
    EXPECT_EQ(editor.GetPatch(0)->GetVertexCount(), row.newColumns * row.newLines);
  }
}

TEST(MeshEditorSubdivision, ARingsLastNewColumnsLieBetweenItsLastColumnAndColumnZero) {
  S3DMeshEditor source, editor;
  AddGrid(source, 4, 2, Patch::kColumnRing | Patch::kFixedNormals);
  editor.SubdivideFrom(source, Divisions(3, 1));
  const Patch &made = *editor.GetPatch(0);
  ASSERT_EQ(made.columns, 12u);
  // Column 11: two thirds of the way from source column 3 (x 3) to source column 0 (x 0).
  ExpectNear(made.positions[11], 1.0f, 0.0f, 0.0f, "column 11");
  ExpectNear(made.positions[10], 2.0f, 0.0f, 0.0f, "column 10");
  ExpectNear(made.positions[12 + 9], 3.0f, 1.0f, 0.0f, "line 1 column 9");
  // An open grid's last new column lies on the source's last column.
  S3DMeshEditor open, openMade;
  AddGrid(open, 4, 2);
  openMade.SubdivideFrom(open, Divisions(3, 1));
  ASSERT_EQ(openMade.GetPatch(0)->columns, 10u);
  ExpectNear(openMade.GetPatch(0)->positions[9], 3.0f, 0.0f, 0.0f, "open last column");
}

// Line fractions below a half still blend in the next line: an open grid's and a line ring's.
TEST(MeshEditorSubdivision, ThirdsOfALineStepBlendInTheNextLine) {
  S3DMeshEditor open, openMade;
  AddGrid(open, 2, 2);
  openMade.SubdivideFrom(open, Divisions(1, 3));
  const Patch &grid = *openMade.GetPatch(0);
  ASSERT_EQ(grid.lines, 4u);
  ExpectNear(grid.positions[1 * 2 + 0], 0.0f, 1.0f / 3.0f, 0.0f, "open line 1");
  ExpectNear(grid.positions[2 * 2 + 1], 1.0f, 2.0f / 3.0f, 0.0f, "open line 2");
  S3DMeshEditor ring, ringMade;
  AddGrid(ring, 2, 3, Patch::kLineRing);
  ringMade.SubdivideFrom(ring, Divisions(1, 3));
  const Patch &closed = *ringMade.GetPatch(0);
  ASSERT_EQ(closed.lines, 9u);
  // Line 8: two thirds of the way from source line 2 (y 2) back to source line 0.
  ExpectNear(closed.positions[8 * 2], 0.0f, 2.0f / 3.0f, 0.0f, "ring line 8");
  ExpectNear(closed.positions[4 * 2 + 1], 1.0f, 4.0f / 3.0f, 0.0f, "ring line 4");
}

TEST(MeshEditorSubdivision, AnUnchangedPatchIsAnExactCopy) {
  S3DMeshEditor source, editor;
  ASSERT_TRUE(source.InsertWeightMap(0, U"w"));
  Patch *from = AddGrid(source, 1, 3, 0, 0.0f, 2);
  from->faceShifter[1] = 3;
  from->edges.Append({0, 3});
  ASSERT_TRUE(from->InsertFaces(from->GetFaceCount(), 1));
  from->triangles.Add(0), from->triangles.Add(3), from->triangles.Add(4);
  editor.SubdivideFrom(source, Divisions(4, 1));
  ASSERT_TRUE(EditorInvariantsHold(editor));
  const Patch &made = *editor.GetPatch(0);
  EXPECT_EQ(made.columns, 1u);
  EXPECT_EQ(made.faceShifter[1], 3);
  ASSERT_EQ(made.edges.GetCount(), 1u);
  EXPECT_EQ(made.edges[0].second, 3u);
  ASSERT_EQ(made.triangles.count, 3u);
  EXPECT_EQ(made.triangles[2], 4u);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(made.weightMaps[k], static_cast<float>(k));
}

TEST(MeshEditorSubdivision, FreeVerticesAndTrianglesComeBehindTheNewGrid) {
  S3DMeshEditor source, editor;
  ASSERT_TRUE(source.InsertWeightMap(0, U"w"));
  Patch *from = AddGrid(source, 2, 2, 0, 0.0f, 3);  // vertices 4, 5, 6 free
  const uint32_t sourceSetFlag = 9;
  const uint32_t freeSet[] = {5, 6};
  ASSERT_NE(from->ShrinkPoints(sourceSetFlag, freeSet, 2), 0u);
  ASSERT_TRUE(from->InsertFaces(from->GetFaceCount(), 2));
  const uint32_t corners[] = {4, 5, 6, 0, 5, 6};
  for (uint32_t c : corners) from->triangles.Add(c);
  from->faceMaps[5] = 255;
  editor.SubdivideFrom(source, Divisions(2, 2));
  ASSERT_TRUE(EditorInvariantsHold(editor));
  const Patch &made = *editor.GetPatch(0);
  ASSERT_EQ(made.GetVertexCount(), 9u + 3u);
  ASSERT_EQ(made.GetFaceCount(), 9u + 2u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(made.positions[9 + k].x, from->positions[4 + k].x) << k;
    EXPECT_EQ(made.colors[9 + k].first, from->colors[4 + k].first) << k;
    EXPECT_EQ(made.weightMaps[9 + k], from->weightMaps[4 + k]) << k;
  }
  // Free vertex numbers grow by 9 - 4; a grid vertex number stays as it is.
  const std::vector<uint32_t> expected{9, 10, 11, 0, 10, 11};
  EXPECT_EQ(std::vector<uint32_t>(made.triangles.items, made.triangles.items + made.triangles.count), expected);
  EXPECT_EQ(made.faceMaps[9], 1);
  EXPECT_EQ(made.faceMaps[10], 255);
  // The free vertices keep their set and its flag word.
  ASSERT_NE(made.degenerateMap[10], 0u);
  EXPECT_EQ(made.degenerateMap[10], made.degenerateMap[11]);
  EXPECT_EQ(made.degenerateSet.GetList(made.degenerateMap[10] - 1).pointFlag, sourceSetFlag);
}

TEST(MeshEditorSubdivision, CurvedPlacementFollowsTheNormals) {
  // Normals perpendicular to the chord: the curve is the straight line.
  S3DMeshEditor flat, flatMade;
  AddGrid(flat, 2, 1, Patch::kFixedNormals);
  flatMade.SubdivideFrom(flat, Divisions(2, 1, 1));
  ExpectNear(flatMade.GetPatch(0)->positions[1], 0.5f, 0.0f, 0.0f, "flat");
  // A third of the way along a chord of 5 is the f32 nearest 5/3: the fraction 1/3 is not
  // rounded to f32 before the curve is weighed (that lands one step further, 1.66666675).
  S3DMeshEditor thirds, thirdsMade;
  AddGrid(thirds, 2, 1, Patch::kFixedNormals)->positions[1] = {5.0f, 0.0f, 0.0f};
  thirdsMade.SubdivideFrom(thirds, Divisions(3, 1, 1));
  EXPECT_EQ(thirdsMade.GetPatch(0)->positions[1].x, 5.0f / 3.0f);

  // Normals leaning apart bow the curve their way, towards -z; straight placement stays on the chord.
  S3DMeshEditor bent;
  Patch *from = AddGrid(bent, 2, 1, Patch::kFixedNormals);
  const float r = std::sqrt(0.5f);
  from->normals[0] = {-r, 0.0f, -r};
  from->normals[1] = {r, 0.0f, -r};
  S3DMeshEditor curved, straight;
  curved.SubdivideFrom(bent, Divisions(2, 1, 1));
  straight.SubdivideFrom(bent, Divisions(2, 1, 0));
  // Tangents (r, 0, -r) and (r, 0, r) a third of the chord long: the middle is 3/4 of their depth.
  ExpectNear(curved.GetPatch(0)->positions[1], 0.5f, 0.0f, -0.75f * r / 3.0f, "curved");
  ExpectNear(straight.GetPatch(0)->positions[1], 0.5f, 0.0f, 0.0f, "straight");
  // With fixed normals the blended normals stay: halfway between the two is -z.
  ExpectNear(curved.GetPatch(0)->normals[1], 0.0f, 0.0f, -1.0f, "normal");

  // Samples at one place: the linear rule.
  S3DMeshEditor point, pointMade;
  Patch *collapsed = AddGrid(point, 2, 1, Patch::kFixedNormals);
  collapsed->positions[1] = collapsed->positions[0];
  collapsed->normals[0] = {-r, 0.0f, -r};
  pointMade.SubdivideFrom(point, Divisions(2, 1, 1));
  ExpectNear(pointMade.GetPatch(0)->positions[1], 0.0f, 0.0f, 0.0f, "one place");
}

TEST(MeshEditorSubdivision, WeightMapsFollowTheEditorsCount) {
  // A source patch with more maps than its editor: those past the editor's are not read; with
  // fewer, the missing ones stay 0. Both ways, divided and copied.
  for (const bool divided : {true, false}) {
    for (const uint64_t maps : {uint64_t{1}, uint64_t{4}}) {
      SCOPED_TRACE(std::string(divided ? "divided " : "copied ") + std::to_string(maps));
      S3DMeshEditor source, editor;
      ASSERT_TRUE(source.InsertWeightMap(0, U"a"));
      ASSERT_TRUE(source.InsertWeightMap(1, U"b"));
      Patch *from = AddGrid(source, 2, divided ? 2 : 1);
      const uint32_t v = from->GetVertexCount();
      from->weightMapCount = maps;
      ASSERT_TRUE(from->weightMaps.SetLength(static_cast<uint32_t>(maps * v)));
      for (uint32_t k = 0; k < maps * v; ++k) from->weightMaps[k] = 1.0f + k / v;
      editor.SubdivideFrom(source, Divisions(1, 2));
      ASSERT_TRUE(EditorInvariantsHold(editor));
      const Patch &made = *editor.GetPatch(0);
      const uint32_t nv = made.GetVertexCount();
      EXPECT_EQ(made.weightMapCount, 2u);
      for (uint32_t k = 0; k < nv; ++k) {
        EXPECT_EQ(made.weightMaps[k], 1.0f) << k;
        EXPECT_EQ(made.weightMaps[nv + k], maps > 1 ? 2.0f : 0.0f) << k;
      }
    }
  }
}

TEST(MeshEditorSubdivision, ThePoleLineStaysOnePoint) {
  S3DMeshEditor source, editor;
  Patch *from = AddGrid(source, 3, 3);
  SSystem::SArraySet<Point> pole;
  for (uint64_t c = 0; c < 3; ++c) pole.Add(Point{from, c});
  source.ShrinkPoints(pole, 0);
  editor.SubdivideFrom(source, Divisions(1, 2));
  ASSERT_TRUE(EditorInvariantsHold(editor));
  const Patch &made = *editor.GetPatch(0);
  ASSERT_EQ(made.lines, 5u);
  const uint32_t pole0 = made.degenerateMap[0];
  EXPECT_NE(pole0, 0u);
  for (uint32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(made.degenerateMap[c], pole0) << c;
    EXPECT_EQ(made.degenerateMap[3 + c], 0u) << c;
  }
  // The update shared one normal over the pole.
  EXPECT_EQ(made.normals[0].z, made.normals[2].z);
}

TEST(MeshEditorSubdivision, ReplacesWhatTheEditorHeldAndLeavesItsSourceAlone) {
  S3DMeshEditor source, editor;
  ASSERT_TRUE(source.InsertWeightMap(0, U"kept"));
  ASSERT_TRUE(editor.InsertWeightMap(0, U"old"));
  ASSERT_TRUE(editor.InsertWeightMap(1, U"older"));
  AddGrid(editor, 2, 2);
  editor.unsavedMark = 0;
  // No patches: only the names and records come over.
  editor.SubdivideFrom(source, Divisions(2, 2));
  EXPECT_EQ(editor.GetPatchCount(), 0u);
  ASSERT_EQ(editor.GetWeightMapCount(), 1u);
  EXPECT_EQ(Name(editor, 0), u"kept");
  EXPECT_EQ(editor.weightMapInfos.count, 1u);

  Patch *from = AddGrid(source, 2, 2);
  const Patch::Vector3 before = from->positions[3];
  source.unsavedMark = 0;
  editor.SubdivideFrom(source, Divisions(2, 2));
  EXPECT_EQ(editor.GetPatchCount(), 1u);
  EXPECT_EQ(source.GetPatch(0)->columns, 2u);
  EXPECT_EQ(source.GetPatch(0)->positions[3].x, before.x);
  EXPECT_EQ(source.unsavedMark, 0);
  // Its own source: nothing happens.
  editor.SubdivideFrom(editor, Divisions(2, 2));
  EXPECT_EQ(editor.GetPatch(0)->columns, 3u);
}

TEST(MeshEditorSubdivision, ASourcePatchWhoseArraysDisagreeIsCopiedUndivided) {
  // Values of a map the patch claims but does not hold, or a triangle past its vertices, would
  // be read past the arrays or carried onto the wrong vertex.
  struct Row {
    const char *name;
    void (*spoil)(Patch &);
  };
  const Row rows[] = {
      {"map values missing", [](Patch &patch) { patch.weightMaps.count -= 2; }},
      {"triangle past the vertices",
       [](Patch &patch) {
         ASSERT_TRUE(patch.InsertFaces(patch.GetFaceCount(), 1));
         for (uint32_t c : {0u, 1u, 99u}) patch.triangles.Add(c);
       }},
      {"normals short", [](Patch &patch) { patch.normals.count = 1; }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DMeshEditor source, editor;
    ASSERT_TRUE(source.InsertWeightMap(0, U"w"));
    row.spoil(*AddGrid(source, 3, 3));
    editor.SubdivideFrom(source, Divisions(2, 2));
    ASSERT_EQ(editor.GetPatchCount(), 1u);
    EXPECT_EQ(editor.GetPatch(0)->columns, 3u);
  }
}

TEST(MeshEditorSubdivision, NewPatchesTogetherStayWithinTheBudget) {
  // Each 3 x 3 patch becomes 25 vertices: a budget of 60 holds two of them. With five maps a
  // patch holds 125 weight values, and the 240 of that budget (four a vertex) hold only one.
  struct Row {
    const char *name;
    uint32_t maps;
    uint64_t budget;
    std::vector<uint64_t> columns;
  };
  const Row rows[] = {
      {"vertices", 0, 60, {5, 5, 3}},
      {"weight values", 5, 60, {5, 3, 3}},
      {"room for all, to the last vertex", 1, 75, {5, 5, 5}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DMeshEditor source, editor;
    for (uint32_t m = 0; m < row.maps; ++m) ASSERT_TRUE(source.InsertWeightMap(m, U"m"));
    for (int p = 0; p < 3; ++p) AddGrid(source, 3, 3);
    editor.SubdivideFrom(source, Divisions(2, 2), row.budget);
    ASSERT_TRUE(EditorInvariantsHold(editor));
    ASSERT_EQ(editor.GetPatchCount(), 3u);
    for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(editor.GetPatch(p)->columns, row.columns[p]) << p;
  }
}
