#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshEditor;
using mesh_editor_test::PatchInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;

// A flat grid: column c at x = c, line l at y = l.
void MakeFlatGrid(Patch &patch, uint64_t columns, uint64_t lines, uint32_t flags = 0) {
  patch.columns = columns;
  patch.lines = lines;
  patch.flags = flags;
  ASSERT_TRUE(patch.InsertVertices(0, columns * lines));
  ASSERT_TRUE(patch.InsertFaces(0, columns * lines));
  for (uint32_t v = 0; v < columns * lines; ++v) {
    patch.positions[v] = {static_cast<float>(v % columns), static_cast<float>(v / columns), 0.0f};
  }
}

// One free triangle: the origin, (1, 0, 0) and the third corner.
void MakeTriangle(Patch &patch, const Patch::Vector3 &third) {
  ASSERT_TRUE(patch.InsertVertices(0, 3));
  ASSERT_TRUE(patch.InsertFaces(0, 1));
  patch.positions[1] = {1, 0, 0};
  patch.positions[2] = third;
  for (uint32_t i : {0u, 1u, 2u}) patch.triangles.Add(i);
}

void ExpectVector(const Patch::Vector3 &v, float x, float y, float z, const std::string &what) {
  EXPECT_NEAR(v.x, x, 1e-6f) << what;
  EXPECT_NEAR(v.y, y, 1e-6f) << what;
  EXPECT_NEAR(v.z, z, 1e-6f) << what;
}

}  // namespace

TEST(MeshEditorPatchNormals, AFlatGridAlongXAndYFacesMinusZ) {
  Patch patch;
  MakeFlatGrid(patch, 3, 3);
  patch.ComputeNormals();
  EXPECT_EQ(patch.geometryChanged, 0);
  // The undrawn last column's cells wrap back over the grid and face the other way; they do
  // not reach the vertex normals.
  ExpectVector(patch.faceNormals[2], 0, 0, 1, "undrawn cell");
  for (uint32_t f : {0u, 1u, 3u, 4u}) ExpectVector(patch.faceNormals[f], 0, 0, -1, "face " + std::to_string(f));
  for (uint32_t v = 0; v < 9; ++v) ExpectVector(patch.normals[v], 0, 0, -1, "vertex " + std::to_string(v));

  // In a line ring the last line's cells are drawn: folded back over the grid they face +z, so
  // every vertex gets one cell of each side.
  Patch ring;
  MakeFlatGrid(ring, 3, 2, Patch::kLineRing);
  ring.ComputeNormals();
  ExpectVector(ring.faceNormals[3], 0, 0, 1, "the wrapping cell");
  for (uint32_t v : {0u, 3u}) ExpectVector(ring.normals[v], 0, 0, 0, "vertex " + std::to_string(v));
}

TEST(MeshEditorPatchNormals, FaceNormalsFollowTheirCellsAndTriangles) {
  {  // a cell collapsed to a point keeps the raw cross product, here zero
    Patch patch;
    MakeFlatGrid(patch, 2, 2);
    for (uint32_t v = 0; v < 4; ++v) patch.positions[v] = {1.0f, 1.0f, 1.0f};
    patch.ComputeNormals();
    ExpectVector(patch.faceNormals[0], 0, 0, 0, "collapsed cell");
    ExpectVector(patch.normals[0], 0, 0, 0, "its corner");
  }
  {  // a cell squeezed nearly onto a line: r is tiny but not zero, and the raw s (zero) stays
    Patch patch;
    MakeFlatGrid(patch, 2, 2);
    patch.positions[0] = {0.0f, 0.0f, 0.0f};
    patch.positions[1] = {1.0f, 0.0f, 0.0f};
    patch.positions[2] = {2.0f, 0.00005f, 0.0f};
    patch.positions[3] = {3.0f, 0.0f, 0.0f};
    patch.ComputeNormals();
    ExpectVector(patch.faceNormals[0], 0, 0, 0, "nearly flat cell");
  }
  {  // a cell whose right edge runs on along its diagonal: s vanishes, r alone gives the normal
    Patch patch;
    MakeFlatGrid(patch, 2, 2);
    patch.positions[3] = {2.0f, 0.0f, 0.0f};
    patch.ComputeNormals();
    ExpectVector(patch.faceNormals[0], 0, 0, -1, "half-collapsed cell");
  }
  {  // a nearly flat triangle keeps its short cross product
    Patch patch;
    MakeTriangle(patch, {1, 0.00001f, 0});
    patch.ComputeNormals();
    EXPECT_LT(patch.faceNormals[0].z, 0.0001f);
    EXPECT_GT(patch.faceNormals[0].z, 0.0f);
    ExpectVector(patch.normals[0], 0, 0, 1, "its vertex, made unit");
  }
  {  // a triangle of byte 255 pushes its vertices the other way
    Patch patch;
    MakeTriangle(patch, {0, 1, 0});
    patch.ComputeNormals();
    ExpectVector(patch.faceNormals[0], 0, 0, 1, "triangle");
    ExpectVector(patch.normals[2], 0, 0, 1, "byte 1");
    patch.faceMaps[0] = 255;
    patch.ComputeNormals();
    ExpectVector(patch.normals[2], 0, 0, -1, "byte 255");
  }
  {  // fixed normals stay, even after the positions moved
    Patch patch;
    MakeFlatGrid(patch, 2, 2, Patch::kFixedNormals);
    patch.normals[0] = {1, 0, 0};
    patch.faceNormals[0] = {0, 1, 0};
    patch.ComputeNormals();
    ExpectVector(patch.normals[0], 1, 0, 0, "fixed vertex normal");
    ExpectVector(patch.faceNormals[0], 0, 1, 0, "fixed face normal");
    EXPECT_EQ(patch.geometryChanged, 1);
  }
}

TEST(MeshEditorPatchNormals, APoleSetSharesOneNormalUnlessItsFlagKeepsThemApart) {
  for (const uint32_t setFlags : {0u, 1u}) {
    Patch patch;
    MakeFlatGrid(patch, 3, 2);
    // Bend line 1 up and down so that its vertices' normals differ.
    patch.positions[3].z = 1.0f;
    patch.positions[5].z = -1.0f;
    const uint32_t members[] = {3, 4, 5};
    patch.ShrinkPoints(setFlags, members, 3);
    patch.ComputeNormals();
    const bool same = std::fabs(patch.normals[3].x - patch.normals[5].x) < 1e-6f &&
                      std::fabs(patch.normals[3].z - patch.normals[5].z) < 1e-6f;
    EXPECT_EQ(same, setFlags == 0) << "flags " << setFlags;
    EXPECT_NEAR(std::hypot(patch.normals[3].x, patch.normals[3].y, patch.normals[3].z), 1.0f, 1e-5f);
  }
}

TEST(MeshEditorPatchNormals, APoleSetAddsItsMembersDirectionsNotTheirLengths) {
  // Vertex 0 lies on one triangle facing +z, vertex 3 on two facing +x: joined they face
  // halfway between, whatever the second one's sum of two.
  Patch patch;
  ASSERT_TRUE(patch.InsertVertices(0, 7));
  ASSERT_TRUE(patch.InsertFaces(0, 3));
  const Patch::Vector3 at[7] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}};
  for (uint32_t v = 0; v < 7; ++v) patch.positions[v] = at[v];
  for (uint32_t i : {0u, 1u, 2u, 3u, 4u, 5u, 3u, 5u, 6u}) patch.triangles.Add(i);
  const uint32_t members[] = {0, 3};
  patch.ShrinkPoints(0, members, 2);
  patch.ComputeNormals();
  const float half = 1 / std::sqrt(2.0f);
  ExpectVector(patch.normals[0], half, 0, half, "member 0");
  ExpectVector(patch.normals[3], half, 0, half, "member 3");
}

TEST(MeshEditorPatchNormals, UsedVerticesSumTheFaceMapsOfTheirCells) {
  struct Row {
    const char *name;
    uint64_t columns, lines;
    uint32_t flags;
    std::vector<uint8_t> faceMaps;
    std::vector<uint32_t> used;
    std::vector<uint8_t> sums;
    std::vector<uint32_t> index;
  };
  const Row rows[] = {
      {"one cell of 255 counts four times at each corner", 2, 2, 0, {255, 0, 0, 0},
       {0, 1, 2, 3}, {252, 252, 252, 252}, {0, 1, 2, 3}},
      {"two cells of 1 and two of 255 sum to 0 at the middle", 3, 3, 0, {1, 255, 0, 255, 1, 0, 0, 0, 0},
       {0, 1, 2, 3, 4, 5, 6, 7, 8}, {4, 0, 252, 0, 0, 0, 252, 0, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"a vertex without faces is skipped and shares the next one's place", 3, 2, 0, {0, 1, 0, 0, 0, 0},
       {1, 2, 4, 5}, {2, 4, 2, 4}, {0, 0, 1, 2, 2, 3}},
      {"a column ring reaches the last column's cells from column 0", 3, 2, Patch::kColumnRing, {0, 0, 1, 0, 0, 0},
       {0, 2, 3, 5}, {2, 2, 2, 2}, {0, 1, 1, 2, 3, 3}},
      {"a line ring reaches the last line's cells from line 0 and draws them", 3, 2, Patch::kLineRing,
       {0, 0, 0, 1, 0, 0}, {0, 1, 3, 4}, {2, 1, 2, 1}, {0, 1, 2, 2, 3, 4}},
  };
  for (const Row &row : rows) {
    Patch patch;
    MakeFlatGrid(patch, row.columns, row.lines, row.flags);
    for (uint32_t f = 0; f < row.faceMaps.size(); ++f) patch.faceMaps[f] = row.faceMaps[f];
    patch.UpdateUsedVertices();
    EXPECT_EQ(patch.faceMapsChanged, 0) << row.name;
    EXPECT_EQ(std::vector<uint32_t>(patch.usedVertices.items, patch.usedVertices.items + patch.usedVertices.count), row.used) << row.name;
    EXPECT_EQ(std::vector<uint8_t>(patch.usedVertexFaceSum.items, patch.usedVertexFaceSum.items + patch.usedVertexFaceSum.count), row.sums) << row.name;
    EXPECT_EQ(std::vector<uint32_t>(patch.usedVertexIndex.items, patch.usedVertexIndex.items + patch.usedVertexIndex.count), row.index) << row.name;
  }
}

TEST(MeshEditorPatchNormals, StaleMarksAndBadGridsDoNoHarm) {
  Patch patch;
  MakeFlatGrid(patch, 2, 2);
  patch.UpdateUsedVertices();
  patch.faceMaps[0] = 0;  // not marked: the used vertices stay as they were
  patch.UpdateUsedVertices();
  EXPECT_EQ(patch.usedVertices.count, 4u);

  patch.columns = patch.lines = uint64_t{1} << 32;  // a header past the vertices
  patch.faceMapsChanged = patch.geometryChanged = 1;
  patch.UpdateUsedVertices();
  patch.ComputeNormals();
  EXPECT_EQ(patch.usedVertices.count, 0u);
  EXPECT_EQ(patch.usedVertexIndex.count, 0u);
}
