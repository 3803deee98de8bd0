// Seeds of the stored mesh editor's fuzz target, written by our own writer: editors of no
// patch, of grids open and closed with free triangles, sets, marked faces and weights, and of
// two patches joined by seams. Each must read back to the same editor and write the same bytes.
// RUXAL_WRITE_SCENE_FUZZ_SEEDS=1 writes them into tests/fuzz/corpus/mesh_editor_blocks/ (files
// named gen_*); tools/make_fuzz_corpora.sh runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

Patch *AddSeedGrid(S3DMeshEditor &editor, uint64_t columns, uint64_t lines, uint32_t flags, uint32_t freeVertices,
               const std::vector<uint32_t> &triangles) {
  auto *patch = new Patch();
  patch->columns = columns;
  patch->lines = lines;
  patch->flags = flags;
  const uint64_t v = columns * lines + freeVertices;
  EXPECT_TRUE(patch->InsertVertices(0, v));
  EXPECT_TRUE(patch->InsertFaces(0, columns * lines + triangles.size() / 3));
  for (uint32_t i : triangles) patch->triangles.Add(i);
  for (uint32_t i = 0; i < v; ++i) {
    patch->positions[i] = {static_cast<float>(i % (columns + 1)), static_cast<float>(i / (columns + 1)), 0.25f * i};
  }
  EXPECT_GE(editor.InsertPatchAt(editor.GetPatchCount(), patch), 0);
  return patch;
}

Bytes StoredBytesOf(S3DMeshEditor &editor) {
  S3DMeshDataBlockList list;
  editor.WriteMeshData(list);
  uint32_t directory = 0;
  const uint64_t size = list.MeasureBinary(&directory);
  Bytes bytes(size);
  EXPECT_TRUE(list.WriteBinary(bytes.data(), size, directory));
  return bytes;
}

void WriteBlocksSeed(const std::string &name, const Bytes &bytes) {
  const char *flag = std::getenv("RUXAL_WRITE_SCENE_FUZZ_SEEDS");
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/mesh_editor_blocks/gen_" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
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
    again.UpdateMesh(options);
    EXPECT_EQ(StoredBytesOf(again), written) << row.name;
    WriteBlocksSeed(row.name, written);
  }
}
