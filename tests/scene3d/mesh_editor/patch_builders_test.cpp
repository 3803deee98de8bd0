/*
 * Checks how a patch, a grid of vertices and cells, is turned into quad indices and vertices. A
 * test fills a small grid, edits its face maps, positions or marked edges, and calls Prepare to
 * refresh the derived normals and used vertices. It then runs a builder and compares the
 * Tessellation with values worked out by hand. Edits belong before Prepare, because the builders
 * read that derived data; the last test breaks this order on purpose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch_tessellation.h"

using MovenaGL::S3DMeshEditor;

namespace {

using Patch = S3DMeshEditor::Patch;
using Tessellation = S3DMeshEditor::PatchTessellation;
using Options = S3DMeshEditor::BuildOptions;

// A grid at x = column, y = line; `z` gives each vertex's depth. Normals and used vertices are
// brought up to date, as the editor does before it builds.
void MakeGrid(Patch &patch, uint64_t columns, uint64_t lines, uint32_t flags = 0,
              float (*z)(uint64_t, uint64_t) = nullptr) {
  // There are as many face slots as vertices, and a cell has the index of its first corner. An
  // open 3 by 2 grid therefore has six slots but only cells 0 and 1 can be drawn; the slots in the
  // last column and line matter only when the grid is a ring.
  patch.columns = columns;
  patch.lines = lines;
  patch.flags = flags;
  patch.weightMapCount = 2;
  ASSERT_TRUE(patch.InsertVertices(0, columns * lines));
  ASSERT_TRUE(patch.InsertFaces(0, columns * lines));
  for (uint32_t v = 0; v < columns * lines; ++v) {
    const uint64_t c = v % columns, l = v / columns;
    patch.positions[v] = {static_cast<float>(c), static_cast<float>(l), z != nullptr ? z(c, l) : 0.0f};
    // Weights are stored one whole map after another, so map 1 of vertex v lies at the vertex
    // count plus v: in a 3 by 2 grid, vertex 4 is at 10. Map 1 holds the vertex's own number,
    // which lets a test recognise it later.
    patch.weightMaps[static_cast<uint32_t>(columns * lines + v)] = static_cast<float>(v);
  }
}

void Prepare(Patch &patch) {
  patch.geometryChanged = patch.faceMapsChanged = 1;
  patch.ComputeNormals();
  patch.UpdateUsedVertices();
}

std::vector<uint32_t> Indices(const Tessellation &out) {
  EXPECT_EQ(out.indexCount, out.indices.count);
  return std::vector<uint32_t>(out.indices.items, out.indices.items + out.indices.count);
}

// The angle is in degrees and counts only together with kEdgeByAngle; the crease table has a
// folded row with an angle but no flag, and it stays smooth.
Options WithFlags(uint32_t flags, float angle = 0.0f) {
  Options options;
  options.flags = flags;
  options.edgeAngle = angle;
  return options;
}

}  // namespace

TEST(MeshEditorPatchBuilders, EveryBuilderWindsAndShiftsACellAlike) {
  struct Row {
    const char *name;
    uint8_t faceMap, shifter;
    std::vector<uint32_t> quad;
  };
  // An unshifted quad lists its corners line by line, not around the rim. A shift of 1 picks
  // positions 1, 3, 0, 2 of that list. Reversing swaps the two corners in each line first and the
  // shift then works on the result: 1, 0, 3, 2 shifted by 2 gives 2, 3, 0, 1. Shifter 6 acts as 2
  // because 6 & 3 is 2.
  const Row rows[] = {
      {"normal winding", 1, 0, {0, 1, 2, 3}},
      {"shifter 1", 1, 1, {1, 3, 0, 2}},
      {"shifter 2", 1, 2, {3, 2, 1, 0}},
      {"shifter 3", 1, 3, {2, 0, 3, 1}},
      {"only the low two bits shift", 1, 6, {3, 2, 1, 0}},
      {"reversed is mirrored", 255, 0, {1, 0, 3, 2}},
      {"reversed, then shifted", 255, 2, {2, 3, 0, 1}},
  };
  using Build = void (Patch::*)(Tessellation &, const Options &) const;
  // A single cell shares no corners with another, so shared and per-cell vertices get the same
  // numbers and one expected list serves all three builders.
  const std::pair<const char *, Build> builders[] = {
      {"quad indices", &Patch::BuildQuadIndices}, {"smooth", &Patch::BuildSmoothMesh}, {"flat", &Patch::BuildFlatQuads}};
  for (const Row &row : rows) {
    for (const auto &[builderName, build] : builders) {
      Patch patch;
      MakeGrid(patch, 2, 2);
      patch.faceMaps[0] = row.faceMap;
      patch.faceShifter[0] = row.shifter;
      Prepare(patch);
      Tessellation out;
      (patch.*build)(out, WithFlags(0));
      EXPECT_EQ(Indices(out), row.quad) << row.name << ", " << builderName;
      EXPECT_EQ(out.vertexCount, 4u) << row.name << ", " << builderName;
    }
  }
}

TEST(MeshEditorPatchBuilders, SharedVerticesCarryTheirPatchVertexAndChosenMaps) {
  Patch patch;
  MakeGrid(patch, 3, 2);
  patch.faceMaps[0] = 0;
  patch.faceMaps[1] = 255;  // vertices 1, 2, 4, 5 only, reversed
  Prepare(patch);
  Tessellation out;
  // The channels pick which weight maps are copied and in what order, so they must be set before
  // the vertices are filled.
  out.channels.Add(1);
  out.channels.Add(7);  // no such map: zero
  patch.FillUsedVertices(out);
  ASSERT_EQ(out.vertexCount, 4u);
  EXPECT_EQ(out.channelCount, 2u);
  const uint64_t sources[] = {1, 2, 4, 5};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out.sourceVertices[i], sources[i]);
    EXPECT_EQ(out.positions[i].x, patch.positions[static_cast<uint32_t>(sources[i])].x);
    // Output weights are interleaved by vertex, unlike the patch's own: with two channels, vertex
    // i has map 1 at 2 * i and the absent map 7 at 2 * i + 1.
    EXPECT_EQ(out.weights[2 * i], static_cast<float>(sources[i]));
    EXPECT_EQ(out.weights[2 * i + 1], 0.0f);
    EXPECT_NEAR(out.normals[i].z, 1.0f, 1e-6f) << "a reversed vertex's normal turns over";
  }

  // The output still holds four vertices from above, so the zero counts also show that a builder
  // clears what it is given.
  for (uint32_t f = 0; f < patch.faceMaps.count; ++f) patch.faceMaps[f] = 0;
  Prepare(patch);
  patch.BuildQuadIndices(out, WithFlags(0));
  EXPECT_EQ(out.vertexCount, 0u);
  EXPECT_EQ(out.indexCount, 0u);
}

TEST(MeshEditorPatchBuilders, WithoutCreasesTheSmoothBuildIsTheQuadBuild) {
  Patch patch;
  MakeGrid(patch, 5, 4, Patch::kLineRing, [](uint64_t c, uint64_t l) { return static_cast<float>((c * 7 + l * 3) % 5); });
  // Normal, reversed and empty cells repeat every six slots while a line has five, so the mix
  // moves along by one from line to line.
  const uint8_t maps[] = {1, 255, 0, 1, 1, 255};
  for (uint32_t f = 0; f < patch.faceMaps.count; ++f) {
    patch.faceMaps[f] = maps[f % 6];
    patch.faceShifter[f] = static_cast<uint8_t>(f);
  }
  Prepare(patch);
  Tessellation quads, smooth;
  patch.BuildQuadIndices(quads, WithFlags(S3DMeshEditor::kEdgePartial));
  patch.BuildSmoothMesh(smooth, WithFlags(S3DMeshEditor::kEdgePartial));
  // Without this, two empty results would pass as equal.
  EXPECT_FALSE(Indices(quads).empty());
  EXPECT_EQ(Indices(smooth), Indices(quads));
  EXPECT_EQ(smooth.vertexCount, quads.vertexCount);
}

TEST(MeshEditorPatchBuilders, CreasesSplitTheVerticesOfTheirEdges) {
  // Two cells meeting along column 1; the second rises 90 degrees when folded.
  auto folded = [](uint64_t c, uint64_t) { return c == 2 ? 1.0f : 0.0f; };
  struct Row {
    const char *name;
    bool fold;
    uint32_t flags;
    float angle;
    std::vector<MovenaGL::S3DMeshEdgeEntry> edges;
    uint64_t vertices;
  };
  // Ten vertices are the six shared ones plus two split corners for each of the two cells. The
  // shared copies of vertices 1 and 4 stay in the output although no quad uses them any more.
  const Row rows[] = {
      {"flat, nothing marked", false, S3DMeshEditor::kEdgeByAngle, 45.0f, {}, 6},
      {"folded, creasing off", true, 0, 45.0f, {}, 6},
      {"folded beyond the angle", true, S3DMeshEditor::kEdgeByAngle, 45.0f, {}, 10},
      {"folded within the angle", true, S3DMeshEditor::kEdgeByAngle, 100.0f, {}, 6},
      {"flat with the shared edge marked", false, 0, 0.0f, {{1, 4}}, 10},
      {"marked with its ends the other way", false, 0, 0.0f, {{4, 1}}, 10},
      {"a marked border edge joins nothing", false, 0, 0.0f, {{0, 3}}, 6},
  };
  for (const Row &row : rows) {
    Patch patch;
    // The plus turns the lambda into a plain function pointer, giving both branches of the
    // conditional a common type.
    MakeGrid(patch, 3, 2, 0, row.fold ? +folded : nullptr);
    // Column 2 is pulled back over column 1, so with its depth of 1 the second cell stands
    // upright, at exactly 90 degrees to the first.
    if (row.fold) patch.positions[2].x = patch.positions[5].x = 1.0f;
    for (const auto &edge : row.edges) patch.edges.Append(edge);
    Prepare(patch);
    Tessellation out;
    patch.BuildSmoothMesh(out, WithFlags(row.flags, row.angle));
    EXPECT_EQ(out.vertexCount, row.vertices) << row.name;
    ASSERT_EQ(out.indexCount, 8u) << row.name;
    if (row.vertices == 10) {
      // The split corners of each cell are its own: cell 0's right edge, cell 1's left edge.
      const std::vector<uint32_t> quads = Indices(out);
      EXPECT_EQ(quads, (std::vector<uint32_t>{0, 6, 3, 7, 8, 2, 9, 5})) << row.name;
      EXPECT_EQ(out.sourceVertices[6], 1u) << row.name;
      EXPECT_EQ(out.sourceVertices[9], 4u) << row.name;
      EXPECT_NEAR(out.normals[6].z, patch.faceNormals[0].z, 1e-6f) << row.name;
    }
  }

  // A reversed pair of cells splits the same, with the normals turned over.
  Patch patch;
  MakeGrid(patch, 3, 2, 0, +folded);
  patch.positions[2].x = patch.positions[5].x = 1.0f;
  patch.faceMaps[0] = patch.faceMaps[1] = 255;
  Prepare(patch);
  Tessellation out;
  patch.BuildSmoothMesh(out, WithFlags(S3DMeshEditor::kEdgeByAngle, 45.0f));
  ASSERT_EQ(out.vertexCount, 10u);
  // The patch's face normal keeps its unreversed direction; the builder negates it for a reversed
  // cell.
  EXPECT_NEAR(out.normals[6].z, -patch.faceNormals[0].z, 1e-6f);
}

// A split corner's normal is the unit sum of its cell's face normal and those of the smooth
// neighbours that touch it; a neighbour without a face adds nothing.
TEST(MeshEditorPatchBuilders, ASplitCornerBlendsOnlyItsSmoothFacedNeighbours) {
  for (const bool belowHasFace : {true, false}) {
    Patch patch;
    MakeGrid(patch, 3, 3);
    patch.positions[6].z = 1.0f;  // tilts the cell below cell 0
    if (!belowHasFace) patch.faceMaps[3] = 0;
    patch.edges.Append({1, 4});  // cell 0's right edge is a crease
    Prepare(patch);
    Tessellation out;
    patch.BuildSmoothMesh(out, WithFlags(0));
    // Split corners follow the shared vertices, cell 0's first. Their place depends on the row:
    // with cell 3 empty, vertex 6 is unused and the shared count drops from 9 to 8, so the corner
    // at vertex 4 moves from index 10 to 9.
    const uint64_t used = patch.usedVertices.count;
    ASSERT_GT(out.vertexCount, used + 1);
    ASSERT_EQ(out.sourceVertices[static_cast<uint32_t>(used + 1)], 4u);  // cell 0's corner at vertex 4
    const auto &n = out.normals[static_cast<uint32_t>(used + 1)];
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f) << belowHasFace;
    const auto &own = patch.faceNormals[0], &below = patch.faceNormals[3];
    const float sx = own.x + (belowHasFace ? below.x : 0.0f), sy = own.y + (belowHasFace ? below.y : 0.0f),
                sz = own.z + (belowHasFace ? below.z : 0.0f);
    const float length = std::sqrt(sx * sx + sy * sy + sz * sz);
    EXPECT_NEAR(n.y, sy / length, 1e-5f) << belowHasFace;
    EXPECT_NEAR(n.z, sz / length, 1e-5f) << belowHasFace;
    // Corner 1's other neighbour (above, wrapped to the last line) shares no edge: only the
    // cell's own normal.
    ASSERT_EQ(out.sourceVertices[static_cast<uint32_t>(used)], 1u);
    EXPECT_NEAR(out.normals[static_cast<uint32_t>(used)].y, own.y, 1e-5f) << belowHasFace;
    EXPECT_NEAR(out.normals[static_cast<uint32_t>(used)].z, own.z, 1e-5f) << belowHasFace;
  }
}

TEST(MeshEditorPatchBuilders, TheCreaseTestLooksPastCollapsedCells) {
  // Columns 1 and 2 coincide: cell 1 has no width and no face, cells 0 and 2 are coplanar.
  Patch patch;
  MakeGrid(patch, 4, 2);
  for (uint32_t line = 0; line < 2; ++line) {
    patch.positions[line * 4 + 2].x = 1.0f;
    patch.positions[line * 4 + 3].x = 2.0f;
  }
  patch.faceMaps[1] = 0;
  Prepare(patch);
  Tessellation out;
  patch.BuildSmoothMesh(out, WithFlags(S3DMeshEditor::kEdgeByAngle, 45.0f));
  // Cells 0 and 2 use all eight vertices between them, so a larger count would mean that a crease
  // was found across the collapsed cell.
  EXPECT_EQ(out.vertexCount, 8u);
  EXPECT_EQ(out.indexCount, 8u);
}

TEST(MeshEditorPatchBuilders, AColumnRingSharesItsSeamVertices) {
  // A square tube of four columns around the z axis, two lines along it.
  const float ring[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  Patch patch;
  MakeGrid(patch, 4, 2, Patch::kColumnRing);
  for (uint32_t v = 0; v < 8; ++v) patch.positions[v] = {ring[v % 4][0], ring[v % 4][1], static_cast<float>(v / 4)};
  Prepare(patch);
  Tessellation out;
  // Neighbouring sides meet at 90 degrees, so a limit of 100 keeps them smooth and the 60 used
  // below creases them all.
  patch.BuildSmoothMesh(out, WithFlags(S3DMeshEditor::kEdgeByAngle, 100.0f));
  EXPECT_EQ(out.vertexCount, 8u);
  ASSERT_EQ(out.indexCount, 16u);
  // The last cell closes the ring: its right-hand corners wrap to column 0, vertices 0 and 4.
  EXPECT_EQ(std::vector<uint32_t>(out.indices.items + 12, out.indices.items + 16), (std::vector<uint32_t>{3, 0, 7, 4}));

  // Creased at every corner of the square: each cell has four vertices of its own.
  patch.BuildSmoothMesh(out, WithFlags(S3DMeshEditor::kEdgeByAngle, 60.0f));
  EXPECT_EQ(out.vertexCount, 8u + 16u);
}

TEST(MeshEditorPatchBuilders, FlatQuadsTakeTheCellOrTheVertexNormals) {
  Patch patch;
  // The raised middle column slopes the two cells opposite ways, which gives their face normals an
  // x part that a wrong sign or a wrong cell would change.
  MakeGrid(patch, 3, 2, 0, [](uint64_t c, uint64_t) { return c == 1 ? 1.0f : 0.0f; });
  patch.faceMaps[1] = 255;
  Prepare(patch);
  Tessellation flat, points;
  patch.BuildFlatQuads(flat, WithFlags(S3DMeshEditor::kEdgeAllFlat));
  patch.BuildFlatQuads(points, WithFlags(S3DMeshEditor::kEdgeAllDivPoints));
  ASSERT_EQ(flat.vertexCount, 8u);
  ASSERT_EQ(points.vertexCount, 8u);
  for (uint32_t k = 0; k < 4; ++k) {
    const std::string corner = "corner " + std::to_string(k);
    EXPECT_EQ(flat.normals[k].x, patch.faceNormals[0].x) << corner;
    EXPECT_EQ(flat.normals[4 + k].x, -patch.faceNormals[1].x) << corner;
    const uint32_t source = static_cast<uint32_t>(points.sourceVertices[k]);
    EXPECT_EQ(points.normals[k].x, patch.normals[source].x) << corner;
    EXPECT_EQ(points.normals[4 + k].x, -patch.normals[static_cast<uint32_t>(points.sourceVertices[4 + k])].x) << corner;
  }
  // The second cell's own vertices start at 4, and its reversed order 1, 0, 3, 2 becomes 5, 4, 7,
  // 6.
  EXPECT_EQ(Indices(flat), (std::vector<uint32_t>{0, 1, 2, 3, 5, 4, 7, 6}));
}

TEST(MeshEditorPatchBuilders, StaleOrImpossibleGridsBuildNothing) {
  Patch patch;
  MakeGrid(patch, 3, 2);
  patch.faceMaps[0] = 0;
  Prepare(patch);
  Tessellation out;
  patch.faceMaps[0] = 1;  // changed behind the used-vertex data: vertex 0 has no shared vertex
  for (auto build : {&Patch::BuildQuadIndices, &Patch::BuildSmoothMesh}) {
    (patch.*build)(out, WithFlags(0));
    EXPECT_EQ(out.vertexCount, 4u);
    // Only vertices 1, 2, 4 and 5 were in use at Prepare, and they became shared vertices 0 to 3.
    // Cell 0 also needs vertices 0 and 3, so it is skipped, leaving cell 1.
    EXPECT_EQ(Indices(out), (std::vector<uint32_t>{0, 1, 2, 3})) << "only the cell whose corners are shared";
  }

  // The product of these sizes is 2^64, which wraps to 0 in 64 bits, while the arrays still hold
  // six vertices. The builders must return an empty result instead of walking the grid.
  patch.columns = patch.lines = uint64_t{1} << 32;
  for (auto build : {&Patch::BuildQuadIndices, &Patch::BuildSmoothMesh, &Patch::BuildFlatQuads}) {
    (patch.*build)(out, WithFlags(0));
    EXPECT_EQ(out.vertexCount + out.indexCount + out.channelCount, 0u);
  }
}
