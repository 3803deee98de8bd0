// Seeds of the stored mesh editor's fuzz target, written by our own writer: editors of no
// patch, of grids open and closed with free triangles, sets, marked faces and weights, and of
// two patches joined by seams. Each must read back to the same editor and write the same bytes,
// and the subdivided ones must divide into the expected patches.
// RUXAL_WRITE_SCENE_FUZZ_SEEDS=1 writes them into tests/fuzz/corpus/mesh_editor_blocks/ (files
// named gen_*); tools/make_fuzz_corpora.sh runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshDataBlockList;
using MovenaGL::S3DMeshEditor;

namespace {

using Patch = S3DMeshEditor::Patch;
using Bytes = std::vector<uint8_t>;

// Appends a grid patch whose points sit at their column and line, then gives the raw pointer back
// so that a builder can go on editing the patch the editor now holds. Index order matters: free
// vertices follow the columns * lines grid points, so a 3 x 3 grid with 3 free ones numbers them
// 9, 10 and 11.
Patch *AddSeedGrid(S3DMeshEditor &editor, uint64_t columns, uint64_t lines, uint32_t flags, uint32_t freeVertices,
                   const std::vector<uint32_t> &triangles, float x0 = 0.0f) {
  auto *patch = new Patch();
  patch->columns = columns;
  patch->lines = lines;
  patch->flags = flags;
  const uint64_t v = columns * lines + freeVertices;
  EXPECT_TRUE(patch->InsertVertices(0, v));
  // Faces are counted per grid point, not per cell, with one more for each free triangle: 3 x 3
  // with two triangles asks for 11.
  EXPECT_TRUE(patch->InsertFaces(0, columns * lines + triangles.size() / 3));
  for (uint32_t i : triangles) patch->triangles.Add(i);
  for (uint32_t i = 0; i < v; ++i) {
    // The division in z is on integers, so grid points stay at height 0 and free ones rise to
    // 0.25: vertex 10 of a 3 x 3 grid lands at x0 + 1, 3, 0.25.
    patch->positions[i] = {x0 + static_cast<float>(i % columns), static_cast<float>(i / columns), 0.25f * (i / (columns * lines))};
  }
  EXPECT_GE(editor.InsertPatchAt(editor.GetPatchCount(), patch), 0);
  return patch;
}

void Join(S3DMeshEditor &editor, std::initializer_list<S3DMeshEditor::PatchPoint> points, uint32_t flag) {
  SSystem::SArraySet<S3DMeshEditor::PatchPoint> set;
  for (const S3DMeshEditor::PatchPoint &point : points) set.Add(point);
  editor.ShrinkPoints(set, flag);
}

Bytes StoredBytesOf(S3DMeshEditor &editor) {
  S3DMeshDataBlockList list;
  // MeasureBinary needs the list filled here, and it has to run before WriteBinary, which takes
  // both the size and the directory value it gives.
  editor.WriteMeshData(list);
  uint32_t directory = 0;
  const uint64_t size = list.MeasureBinary(&directory);
  Bytes bytes(size);
  EXPECT_TRUE(list.WriteBinary(bytes.data(), size, directory));
  return bytes;
}

void WriteBlocksSeed(const std::string &name, const Bytes &bytes) {
  const char *flag = std::getenv("RUXAL_WRITE_SCENE_FUZZ_SEEDS");
  // Any value but exactly "1" leaves the corpus untouched, so an ordinary test run only checks.
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/mesh_editor_blocks/gen_" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  // A fatal failure here returns from this helper alone, so the calling loop goes on to its next
  // seed. fopen creates no directory, so the corpus directory must exist beforehand.
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

}  // namespace

TEST(MeshEditorFuzzSeeds, StoredEditorsReadBackAndWriteTheSameBytes) {
  struct Row {
    const char *name;
    void (*build)(S3DMeshEditor &);
    uint32_t patches;
  };
  const Row rows[] = {
      {"no_patch",
       [](S3DMeshEditor &e) {
         ASSERT_TRUE(e.InsertWeightMap(0, U"bone"));
         ASSERT_TRUE(e.InsertWeightMap(1, U"重み"));
         e.weightMapInfos.items[0]->flags = S3DMeshEditor::kBoneWeightMap;
       },
       0},
      {"open_grid",
       [](S3DMeshEditor &e) {
         ASSERT_TRUE(e.InsertWeightMap(0, U"w"));
         Patch *p = AddSeedGrid(e, 3, 3, 0, 3, {9, 10, 11, 0, 1, 9});
         p->faceMaps[4] = 255;
         p->faceShifter[2] = 1;
         for (uint32_t i = 0; i < p->weightMaps.count; ++i) p->weightMaps[i] = 0.125f * (i % 8);
         const uint32_t members[] = {0, 10};
         p->ShrinkPoints(0, members, 2);
       },
       1},
      {"rings_and_seams",
       [](S3DMeshEditor &e) {
         Patch *a = AddSeedGrid(e, 4, 3, Patch::kColumnRing, 0, {});
         Patch *b = AddSeedGrid(e, 3, 3, Patch::kLineRing | Patch::kColumnRing, 1, {9, 0, 1});
         SSystem::SArraySet<S3DMeshEditor::PatchPoint> points;
         points.Add({a, 3});
         points.Add({b, 0});
         e.ShrinkPoints(points, 1);
         // Without this the second join would carry all four points and tie both lines together.
         points.Clear();
         points.Add({a, 7});
         points.Add({b, 3});
         e.ShrinkPoints(points, 0);
       },
       2},
  };
  for (const Row &row : rows) {
    S3DMeshEditor editor;
    row.build(editor);
    S3DMeshEditor::BuildOptions options;
    editor.UpdateMesh(options);
    const Bytes written = StoredBytesOf(editor);

    S3DMeshDataBlockList list;
    ASSERT_TRUE(list.ReadBinary(written.data(), written.size())) << row.name;
    S3DMeshEditor again;
    again.ReadMeshData(list);
    EXPECT_EQ(again.GetPatchCount(), row.patches) << row.name;
    EXPECT_EQ(again.GetWeightMapCount(), editor.GetWeightMapCount()) << row.name;
    EXPECT_EQ(again.seams.GetLength(), editor.seams.GetLength()) << row.name;
    EXPECT_TRUE(mesh_editor_test::EditorInvariantsHold(again)) << row.name;
    // The first editor was updated before it was written, so the copy goes through the same step
    // before its bytes are compared.
    again.UpdateMesh(options);
    EXPECT_EQ(StoredBytesOf(again), written) << row.name;
    WriteBlocksSeed(row.name, written);
  }
}

TEST(MeshEditorFuzzSeeds, StoredEditorsReadBackAndSubdivide) {
  struct Seed {
    const char *name;
    void (*build)(S3DMeshEditor &);
    uint32_t patches;
    uint64_t firstColumns;  // after divisions 2, 2
    uint32_t seams;         // after divisions 2, 2
  };
  const Seed seeds[] = {
      {"joined_columns",
       [](S3DMeshEditor &editor) {
         ASSERT_TRUE(editor.InsertWeightMap(0, U"bone"));
         editor.weightMapInfos.items[0]->flags = 1;
         Patch *a = AddSeedGrid(editor, 3, 3, 0, 0, {}, 0.0f);
         Patch *b = AddSeedGrid(editor, 3, 3, 0, 0, {}, 2.0f);
         // Column 2 of a (points 2, 5, 8) meets column 0 of b (points 0, 3, 6), at the same
         // positions because b starts at x = 2.
         for (uint64_t l = 0; l < 3; ++l) Join(editor, {S3DMeshEditor::PatchPoint{a, 3 * l + 2}, S3DMeshEditor::PatchPoint{b, 3 * l}}, 0);
         Join(editor, {S3DMeshEditor::PatchPoint{a, 0}, S3DMeshEditor::PatchPoint{a, 1}}, 1);
         a->weightMaps[4] = 1.0f;
       },
       2, 5, 4},
      {"ring_with_triangles",
       [](S3DMeshEditor &editor) {
         Patch *ring = AddSeedGrid(editor, 4, 3, Patch::kColumnRing, 0, {});
         // The 12 grid points put the added vertices at 12 and 13; they and the extra face are
         // made before the triangle that uses them.
         ASSERT_TRUE(ring->InsertVertices(ring->GetVertexCount(), 2));
         ASSERT_TRUE(ring->InsertFaces(ring->GetFaceCount(), 1));
         for (uint32_t c : {12u, 13u, 0u}) ring->triangles.Add(c);
         ring->faceMaps[5] = 255;
       },
       1, 8, 0},
      {"one_map_no_patch", [](S3DMeshEditor &editor) { ASSERT_TRUE(editor.InsertWeightMap(0, U"only")); }, 0, 0, 0},
  };
  for (const Seed &seed : seeds) {
    SCOPED_TRACE(seed.name);
    S3DMeshEditor editor;
    seed.build(editor);
    const Bytes bytes = StoredBytesOf(editor);
    S3DMeshDataBlockList list;
    ASSERT_TRUE(list.ReadBinary(bytes.data(), bytes.size()));
    S3DMeshEditor read;
    read.ReadMeshData(list);
    ASSERT_TRUE(mesh_editor_test::EditorInvariantsHold(read));
    ASSERT_EQ(read.GetPatchCount(), seed.patches);
    S3DMeshEditor::BuildOptions options;
    options.horizontalDivision = options.verticalDivision = 2;
    S3DMeshEditor finer;
    finer.SubdivideFrom(read, options);
    ASSERT_TRUE(mesh_editor_test::EditorInvariantsHold(finer));
    if (seed.patches != 0) {
      // Open and ring grids grow differently: 3 open columns have 2 gaps and give 2 * 2 + 1 = 5,
      // while 4 ring columns have 4 gaps, the closing one included, and give 8.
      EXPECT_EQ(finer.GetPatch(0)->columns, seed.firstColumns);
    }
    // Three joined lines become five, of which the last stays unjoined, hence 4 seams; the pair
    // joined inside a alone adds none.
    EXPECT_EQ(finer.seams.GetLength(), seed.seams);
    WriteBlocksSeed(seed.name, bytes);
  }
}
