/*
 * Builds small editors by hand, turns them into meshes with BuildLayerMeshes and compares what
 * four recording vertex buffers received. AddPatch puts the grid's vertices first and the free
 * ones behind them, and AddTriangle appends triangles by those patch-wide numbers. Mode picks the
 * primitive, and Layers holds the targets, materials and counts and makes the build call. Patches
 * have to be complete, with triangles, edges and weights, before Layers::Build runs, because the
 * checks read what was recorded during that call. Where a patch yields two meshes, the grid comes
 * first and the free triangles second.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch_tessellation.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"
#include "tests/scene3d/mesh_editor/recording_vertex_buffer.h"

using MovenaGL::S3DMeshEditor;
using mesh_editor_test::EditorInvariantsHold;
using mesh_editor_test::RecordingVertexBuffer;

namespace {

using Patch = S3DMeshEditor::Patch;
using Options = S3DMeshEditor::BuildOptions;

// A flat grid at x = column, y = line followed by `freeVertices` free vertices at z = 1 + k,
// added last to the editor in `layer`.
Patch *AddPatch(S3DMeshEditor &editor, uint64_t columns, uint64_t lines, uint64_t freeVertices = 0,
                uint64_t layer = 0, uint32_t flags = 0) {
  auto *patch = new Patch();
  patch->columns = columns;
  patch->lines = lines;
  patch->layer = layer;
  patch->flags = flags;
  const uint64_t grid = columns * lines;
  EXPECT_TRUE(patch->InsertVertices(0, grid + freeVertices));
  // Only the grid gets face entries here, one per grid vertex. Free triangles append theirs later,
  // so in a 3 by 2 grid the first free triangle has face entry 6.
  EXPECT_TRUE(patch->InsertFaces(0, grid));
  for (uint32_t v = 0; v < grid + freeVertices; ++v) {
    patch->positions[v] = v < grid ? Patch::Vector3{static_cast<float>(v % columns), static_cast<float>(v / columns), 0}
                                   : Patch::Vector3{0, 0, 1.0f + static_cast<float>(v - grid)};
  }
  EXPECT_GE(editor.InsertPatchAt(editor.GetPatchCount(), patch), 0);
  // The patch was filled by writing its fields directly, so the editor is told of the change
  // explicitly.
  editor.MarkEdited();
  return patch;
}

// A free triangle with the face-map byte given.
void AddTriangle(Patch &patch, uint32_t a, uint32_t b, uint32_t c, uint8_t faceMap = 1) {
  // The three corners and the one face entry have to be added together, or the face maps would no
  // longer line up with the triangles. A failed ASSERT_TRUE leaves only this helper, and the
  // calling test goes on.
  patch.triangles.Add(a);
  patch.triangles.Add(b);
  patch.triangles.Add(c);
  ASSERT_TRUE(patch.InsertFaces(patch.GetFaceCount(), 1));
  patch.faceMaps[patch.GetFaceCount() - 1] = faceMap;
}

// Sets the smooth edge method along with the primitive, so marked edges split no vertices and
// index counts depend on the mode alone.
Options Mode(uint32_t primitiveMode, bool eachEdgeOnce = false) {
  Options options;
  options.flags = S3DMeshEditor::kEdgeAllSmooth | S3DMeshEditor::kOtherPrimitives |
                  (eachEdgeOnce ? S3DMeshEditor::kEveryEdgeOnce : 0u);
  options.primitiveMode = primitiveMode;
  return options;
}

struct Layers {
  RecordingVertexBuffer buffers[4];
  // The counts start at 9, a value no test expects, so a layer without patches passes only if the
  // build writes its 0.
  uint64_t counts[4] = {9, 9, 9, 9};

  void Build(S3DMeshEditor &editor, const Options &options, uint32_t selection = 0) {
    MovenaGL::S3DVertexBufferInterface *const targets[4] = {&buffers[0], &buffers[1], &buffers[2], &buffers[3]};
    MovenaGL::S3DMaterial *const materials[4] = {Material(0), Material(1), Material(2), Material(3)};
    editor.BuildLayerMeshes(targets, materials, counts, options, selection);
  }
  static MovenaGL::S3DMaterial *Material(uintptr_t layer) {
    // Gives each layer a distinct address, such as 0x1200 for layer 2. It is only compared and
    // must not be dereferenced.
    return reinterpret_cast<MovenaGL::S3DMaterial *>(0x1000 + layer * 0x100);
  }
};

// The drawn edges as (lower, higher) pairs, each as often as it is drawn.
std::multiset<std::pair<uint32_t, uint32_t>> Edges(const std::vector<uint32_t> &indices) {
  std::multiset<std::pair<uint32_t, uint32_t>> edges;
  // Testing i + 1 against the size skips an unpaired last index and also copes with an empty list,
  // where size() - 1 would wrap.
  for (size_t i = 0; i + 1 < indices.size(); i += 2) {
    edges.insert({std::min(indices[i], indices[i + 1]), std::max(indices[i], indices[i + 1])});
  }
  return edges;
}

}  // namespace

TEST(MeshEditorOutput, AFreeMeshNumbersItsVerticesFromTheGridsEndAndLeavesOutTrianglesOnGridVertices) {
  S3DMeshEditor editor;
  Patch *patch = AddPatch(editor, 3, 2, 4);
  // The grid ends at vertex 6, so 6, 7, 8 become 0, 1, 2 in the free mesh.
  AddTriangle(*patch, 6, 7, 8);
  AddTriangle(*patch, 0, 7, 8);     // a grid vertex: its free number would wrap
  AddTriangle(*patch, 9, 8, 7, 0xFF);  // reversed winding
  AddTriangle(*patch, 6, 9, 7, 0);     // a hole
  Layers layers;
  layers.Build(editor, Options{});
  ASSERT_TRUE(EditorInvariantsHold(editor));
  // The count is 1 although two meshes are recorded, since the grid and the free part of one patch
  // count together.
  ASSERT_EQ(layers.counts[0], 1u);
  const auto &meshes = layers.buffers[0].meshes;
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[0].kind, 4);
  EXPECT_EQ(meshes[0].indices.size(), 12u);  // two cells, two triangles each
  const RecordingVertexBuffer::Mesh &free = meshes[1];
  EXPECT_EQ(free.kind, 4);
  EXPECT_EQ(free.material, Layers::Material(0));
  ASSERT_EQ(free.vertexCount, 4u);
  // The second triple comes from 9, 8, 7, which is 3, 2, 1 in free numbers. Its face map 0xFF
  // swaps the last two corners and gives 3, 1, 2. The triangle on a grid vertex and the hole add
  // nothing.
  EXPECT_EQ(free.indices, (std::vector<uint32_t>{0, 1, 2, 3, 1, 2}));
  for (uint32_t k = 0; k < 4; ++k) {
    // Positions take four floats per vertex, so offset 2 is z, which AddPatch set to 1 + k, and
    // colors take two words per vertex.
    EXPECT_EQ(free.positions[k * 4 + 2], 1.0f + static_cast<float>(k)) << k;
    EXPECT_EQ(free.positions[k * 4 + 3], 0.0f) << k;
    EXPECT_EQ(free.colors[k * 2], 0xFFFFFFFFu) << k;
    EXPECT_EQ(free.colors[k * 2 + 1], 0u) << k;
  }
  EXPECT_EQ(layers.counts[1] + layers.counts[2] + layers.counts[3], 0u);
}

TEST(MeshEditorOutput, GridCellsBecomeTrianglesPointsLinesOrEdgesDrawnOnce) {
  struct Row {
    const char *name;
    Options options;
    int32_t kind;
    size_t indices;
  };
  const Row rows[] = {
      {"triangle", Options{}, 4, 12},
      {"unknown mode", Mode(7), 4, 12},
      {"point", Mode(0), 0, 8},
      {"line", Mode(2), 2, 16},
      {"edge", Mode(2, true), 2, 14},  // the edge the two cells share once
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    S3DMeshEditor editor;
    AddPatch(editor, 3, 2);
    Layers layers;
    layers.Build(editor, row.options);
    ASSERT_EQ(layers.buffers[0].meshes.size(), 1u);  // no free triangles, no free mesh
    const RecordingVertexBuffer::Mesh &grid = layers.buffers[0].meshes[0];
    EXPECT_EQ(grid.kind, row.kind);
    ASSERT_EQ(grid.indices.size(), row.indices);
    for (uint32_t index : grid.indices) EXPECT_LT(index, grid.vertexCount);
    if (row.kind == 2) {
      const auto edges = Edges(grid.indices);
      const std::set<std::pair<uint32_t, uint32_t>> distinct(edges.begin(), edges.end());
      // Both line modes cover the same 7 edges. The plain one draws 8 and repeats the shared edge,
      // which the set removes.
      EXPECT_EQ(distinct.size(), 7u);
    }
  }
}

TEST(MeshEditorOutput, TrianglesFollowEachQuadsCornersAndPositionsComeFromTheScratch) {
  S3DMeshEditor editor;
  AddPatch(editor, 2, 2);
  Layers layers;
  layers.Build(editor, Mode(7));
  S3DMeshEditor::PatchTessellation scratch;
  // The scratch is filled with the same options as the build, so its vertex numbers can be
  // compared with the recorded mesh one to one.
  editor.GetPatch(0)->BuildQuadIndices(scratch, Mode(7));
  ASSERT_EQ(scratch.indices.count, 4u);
  const uint32_t *c = scratch.indices.items;
  const RecordingVertexBuffer::Mesh &grid = layers.buffers[0].meshes.at(0);
  // The quad's corners c[0] to c[3] split along the diagonal from c[0] to c[3], and both triangles
  // start at c[0].
  EXPECT_EQ(grid.indices, (std::vector<uint32_t>{c[0], c[2], c[3], c[0], c[3], c[1]}));
  ASSERT_EQ(grid.vertexCount, scratch.vertexCount);
  for (uint32_t v = 0; v < grid.vertexCount; ++v) {
    EXPECT_EQ(grid.positions[v * 4], scratch.positions[v].x);
    EXPECT_EQ(grid.positions[v * 4 + 1], scratch.positions[v].y);
    EXPECT_EQ(grid.normals[v * 4 + 2], scratch.normals[v].z);
  }
}

TEST(MeshEditorOutput, FreeTrianglesDrawTheirEdgesInLineModesWhateverTheirFaceMap) {
  struct Row {
    const char *name;
    bool once;
    size_t indices;
  };
  // Two free triangles sharing the edge 7-8 (free 1-2); one a hole.
  for (const Row &row : {Row{"line", false, 12}, Row{"edge", true, 10}}) {
    SCOPED_TRACE(row.name);
    S3DMeshEditor editor;
    Patch *patch = AddPatch(editor, 3, 2, 4);
    AddTriangle(*patch, 6, 7, 8, 0);
    AddTriangle(*patch, 7, 9, 8);
    Layers layers;
    layers.Build(editor, Mode(2, row.once));
    const auto &meshes = layers.buffers[0].meshes;
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[1].kind, 2);
    // Two triangles have 6 edges and so 12 indices. Drawing the shared edge once leaves 5 edges
    // and 10 indices, with the hole's edges included.
    ASSERT_EQ(meshes[1].indices.size(), row.indices);
    // The grid drew edge (0, 1) of its own vertices; the free mesh's (0, 1) is another edge.
    EXPECT_EQ(Edges(meshes[1].indices).count({0, 1}), 1u);
  }
}

TEST(MeshEditorOutput, PatchesWithoutGridOrWithoutDrawnFreeTrianglesGiveOneMesh) {
  S3DMeshEditor editor;
  // Without a grid the free vertices start at 0, so the triangle keeps its numbers 0, 1, 2.
  Patch *gridless = AddPatch(editor, 0, 0, 3);
  AddTriangle(*gridless, 0, 1, 2);
  Patch *holes = AddPatch(editor, 2, 2, 3, 1);
  // The 2 by 2 grid ends at vertex 4, so this is a proper free triangle, and only its face map of
  // 0 keeps it from being drawn.
  AddTriangle(*holes, 4, 5, 6, 0);
  Layers layers;
  layers.Build(editor, Options{});
  ASSERT_TRUE(EditorInvariantsHold(editor));
  ASSERT_EQ(layers.buffers[0].meshes.size(), 1u);
  EXPECT_EQ(layers.buffers[0].meshes[0].indices, (std::vector<uint32_t>{0, 1, 2}));
  ASSERT_EQ(layers.buffers[1].meshes.size(), 1u);  // the grid; the hole's staging is given back
  EXPECT_EQ(layers.buffers[1].meshes[0].indices.size(), 6u);
  EXPECT_EQ(layers.buffers[1].freed, 1);
  EXPECT_EQ(layers.counts[0], 1u);
  EXPECT_EQ(layers.counts[1], 1u);
}

// The builder follows the edge method: "all_smooth" never splits a marked edge, the default
// splits it; in "edge" mode each patch draws its own edges, whatever the patch before drew.
TEST(MeshEditorOutput, EachPatchIsBuiltByTheEdgeMethodAndDrawsItsOwnEdges) {
  for (const uint32_t method : {static_cast<uint32_t>(S3DMeshEditor::kEdgeAllSmooth), 0u}) {
    S3DMeshEditor editor;
    // Edge 1-4 joins the middle vertices of the two lines and is the one both cells share.
    // Splitting it raises the vertex count from the grid's 6 to 10.
    AddPatch(editor, 3, 2)->edges.Append({1, 4});
    Options options;
    options.flags = method;
    Layers layers;
    layers.Build(editor, options);
    ASSERT_EQ(layers.buffers[0].meshes.size(), 1u);
    EXPECT_EQ(layers.buffers[0].meshes[0].vertexCount, method == 0 ? 10u : 6u) << method;
  }
  S3DMeshEditor editor;
  AddPatch(editor, 3, 2);
  AddPatch(editor, 3, 2);
  Layers layers;
  layers.Build(editor, Mode(2, true));
  ASSERT_EQ(layers.buffers[0].meshes.size(), 2u);
  EXPECT_EQ(layers.buffers[0].meshes[0].indices.size(), 14u);
  // Both patches number their vertices alike, so a record of drawn edges carried over from the
  // first would leave the second with none.
  EXPECT_EQ(layers.buffers[0].meshes[1].indices.size(), 14u);
}

TEST(MeshEditorOutput, SelectionFlagsAndLayersChooseThePatchesDrawn) {
  // Patch k lies in layer k with the flags of column k; a fifth in layer 4 is drawn nowhere.
  const uint32_t patchFlags[4] = {0, Patch::kBuildExcluded, Patch::kBuildFlagged,
                                  Patch::kBuildFlagged | Patch::kBuildLeftOut};
  struct Row {
    uint32_t selection;
    uint64_t counts[4];
  };
  // Selection 0 draws all but the excluded patch. kSelectAll brings that one back and overrides
  // kSelectNotLeftOut. kSelectFlagged keeps the flagged patches, and adding kSelectNotLeftOut to
  // it drops the last, which leaves only layer 2.
  const Row rows[] = {
      {0, {1, 0, 1, 1}},
      {S3DMeshEditor::kSelectAll, {1, 1, 1, 1}},
      {S3DMeshEditor::kSelectAll | S3DMeshEditor::kSelectNotLeftOut, {1, 1, 1, 1}},
      {S3DMeshEditor::kSelectFlagged, {0, 0, 1, 1}},
      {S3DMeshEditor::kSelectNotLeftOut, {1, 0, 1, 0}},
      {S3DMeshEditor::kSelectFlagged | S3DMeshEditor::kSelectNotLeftOut, {0, 0, 1, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.selection);
    S3DMeshEditor editor;
    for (uint64_t k = 0; k < 4; ++k) AddPatch(editor, 2, 2, 0, k, patchFlags[k]);
    AddPatch(editor, 2, 2, 0, 4);
    Layers layers;
    layers.Build(editor, Options{}, row.selection);
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(layers.counts[k], row.counts[k]) << k;
      // These patches have no free triangles, so here the number of meshes equals the number of
      // patches drawn.
      EXPECT_EQ(layers.buffers[k].meshes.size(), row.counts[k]) << k;
      for (const auto &mesh : layers.buffers[k].meshes) EXPECT_EQ(mesh.material, Layers::Material(k));
    }
  }
}

TEST(MeshEditorOutput, WeightMapsThatAreNotBoneMapsRideAlongPerVertex) {
  S3DMeshEditor editor;
  ASSERT_TRUE(editor.InsertWeightMap(0, U"bone"));
  // Both maps exist before the patch does. AddPatch makes it with plain new, so it gets room for
  // their values when it is inserted into the editor.
  ASSERT_TRUE(editor.InsertWeightMap(1, U"paint"));
  editor.weightMapInfos.items[0]->flags = S3DMeshEditor::kBoneWeightMap;
  Patch *patch = AddPatch(editor, 2, 2, 3);
  AddTriangle(*patch, 4, 5, 6);
  const uint32_t v = patch->GetVertexCount();
  // The values lie map after map, with vertex k of map m at m * v + k. Here v is 4 + 3 = 7, so the
  // bone map holds 100 to 106 and paint holds 0 to 6. A bone value that slipped into the output
  // would fail the checks below.
  for (uint32_t k = 0; k < v; ++k) {
    patch->weightMaps[k] = 100.0f + static_cast<float>(k);
    patch->weightMaps[v + k] = static_cast<float>(k);
  }
  Layers layers;
  layers.Build(editor, Options{});
  const auto &meshes = layers.buffers[0].meshes;
  ASSERT_EQ(meshes.size(), 2u);
  // Of the two maps only paint is passed on, which makes the width one float per vertex.
  EXPECT_EQ(meshes[0].extendWidth, 1u);
  EXPECT_EQ(meshes[0].extend.size(), meshes[0].vertexCount);
  for (float value : meshes[0].extend) EXPECT_LT(value, 4.0f);  // grid vertices' paint only
  EXPECT_EQ(meshes[1].extendWidth, 1u);
  // The free mesh renumbers its vertices from 0 but must still read the weights at their
  // patch-wide numbers 4, 5 and 6.
  EXPECT_EQ(meshes[1].extend, (std::vector<float>{4, 5, 6}));
}
