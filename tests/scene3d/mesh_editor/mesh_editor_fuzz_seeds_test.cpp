// Seeds of the stored mesh editor fuzz target, written by our own writer: editors whose stored
// form must read back whole and subdivide into the expected patches. With
// RUXAL_WRITE_MESH_EDITOR_FUZZ_SEEDS=1 they are written into
// tests/fuzz/corpus/mesh_editor_blocks/ (gen_*.bin); tools/make_fuzz_corpora.sh runs it.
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
using mesh_editor_test::EditorInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;
using Point = S3DMeshEditor::PatchPoint;

// Vertices are laid out line by line: with 3 columns, vertex 5 lands at x0 + 2, y = 1. The editor
// receives the patch by pointer and nothing here deletes it, so callers go on filling it through
// the returned pointer.
Patch *AddGrid(S3DMeshEditor &editor, uint64_t columns, uint64_t lines, uint32_t flags, float x0) {
  auto *patch = new Patch();
  patch->columns = columns;
  patch->lines = lines;
  patch->flags = flags;
  EXPECT_TRUE(patch->InsertVertices(0, columns * lines));
  EXPECT_TRUE(patch->InsertFaces(0, columns * lines));
  for (uint32_t v = 0; v < columns * lines; ++v) {
    patch->positions[v] = {x0 + static_cast<float>(v % columns), static_cast<float>(v / columns), 0.0f};
  }
  EXPECT_GE(editor.InsertPatchAt(editor.GetPatchCount(), patch), 0);
  return patch;
}

// All points go into one set and a single ShrinkPoints call, so they are joined as one group,
// whether they lie in two patches or in the same one.
void Join(S3DMeshEditor &editor, std::initializer_list<Point> points, uint32_t flag) {
  SSystem::SArraySet<Point> set;
  for (const Point &point : points) set.Add(point);
  editor.ShrinkPoints(set, flag);
}

std::vector<uint8_t> Stored(S3DMeshEditor &editor) {
  S3DMeshDataBlockList list;
  editor.WriteMeshData(list);
  // Measuring has to come first: it yields both the size to allocate and the directory value that
  // WriteBinary is given.
  uint32_t directory = 0;
  std::vector<uint8_t> bytes(list.MeasureBinary(&directory));
  EXPECT_TRUE(list.WriteBinary(bytes.data(), bytes.size(), directory));
  return bytes;
}

void WriteSeed(const char *name, const std::vector<uint8_t> &bytes) {
  const char *flag = std::getenv("RUXAL_WRITE_MESH_EDITOR_FUZZ_SEEDS");
  // Only the exact value "1" turns writing on, so an ordinary test run leaves the source tree
  // alone.
  if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
  const std::string path = std::string(RUXAL_SOURCE_DIR) + "/tests/fuzz/corpus/mesh_editor_blocks/" + name;
  FILE *file = std::fopen(path.c_str(), "wb");
  // fopen creates the file but not its directory. A failed open leaves only this helper; the
  // calling loop goes on to the next seed.
  ASSERT_NE(file, nullptr) << path;
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

}  // namespace

TEST(MeshEditorFuzzSeeds, StoredEditorsReadBackAndSubdivide) {
  struct Seed {
    const char *name;
    void (*build)(S3DMeshEditor &);
    uint32_t patches;
    // An open line of 3 columns has 2 gaps, so halving them gives 2 * 2 + 1 = 5; a ring of 4 also
    // has the closing gap and gives 4 * 2 = 8.
    uint64_t firstColumns;  // after divisions 2, 2
    uint32_t seams;         // after divisions 2, 2
  };
  const Seed seeds[] = {
      {"gen_joined_columns.bin",
       [](S3DMeshEditor &editor) {
         ASSERT_TRUE(editor.InsertWeightMap(0, U"bone"));
         editor.weightMapInfos.items[0]->flags = 1;
         Patch *a = AddGrid(editor, 3, 3, 0, 0.0f);
         Patch *b = AddGrid(editor, 3, 3, 0, 2.0f);
         // The last column of a is vertices 2, 5, 8 and the first column of b is 0, 3, 6. Both lie
         // at x = 2, so each join ties points that already coincide.
         for (uint64_t l = 0; l < 3; ++l) Join(editor, {Point{a, 3 * l + 2}, Point{b, 3 * l}}, 0);
         Join(editor, {Point{a, 0}, Point{a, 1}}, 1);
         // Entry 4 of the only weight map is the middle vertex of the 3 x 3 grid.
         a->weightMaps[4] = 1.0f;
       },
       2, 5, 4},
      {"gen_ring_with_triangles.bin",
       [](S3DMeshEditor &editor) {
         Patch *ring = AddGrid(editor, 4, 3, Patch::kColumnRing, 0.0f);
         ASSERT_TRUE(ring->InsertVertices(ring->GetVertexCount(), 2));
         ASSERT_TRUE(ring->InsertFaces(ring->GetFaceCount(), 1));
         // The grid takes vertices 0 to 11, so 12 and 13 are the two just added; the triangle ties
         // them to grid vertex 0 and uses the one extra face.
         for (uint32_t c : {12u, 13u, 0u}) ring->triangles.Add(c);
         ring->faceMaps[5] = 255;
       },
       1, 8, 0},
      {"gen_empty.bin", [](S3DMeshEditor &editor) { ASSERT_TRUE(editor.InsertWeightMap(0, U"only")); }, 0, 0, 0},
  };
  for (const Seed &seed : seeds) {
    SCOPED_TRACE(seed.name);
    S3DMeshEditor editor;
    // An ASSERT failing inside a build function returns from that function alone, so the checks
    // below still run on whatever was built.
    seed.build(editor);
    const std::vector<uint8_t> bytes = Stored(editor);
    S3DMeshDataBlockList list;
    ASSERT_TRUE(list.ReadBinary(bytes.data(), bytes.size()));
    S3DMeshEditor read;
    read.ReadMeshData(list);
    ASSERT_TRUE(EditorInvariantsHold(read));
    ASSERT_EQ(read.GetPatchCount(), seed.patches);
    S3DMeshEditor::BuildOptions options;
    options.horizontalDivision = options.verticalDivision = 2;
    S3DMeshEditor finer;
    finer.SubdivideFrom(read, options);
    ASSERT_TRUE(EditorInvariantsHold(finer));
    // The empty seed has no patch 0 to look at.
    if (seed.patches != 0) EXPECT_EQ(finer.GetPatch(0)->columns, seed.firstColumns);
    EXPECT_EQ(finer.seams.GetLength(), seed.seams);
    // Written last, so a seed that fails an ASSERT in this loop never reaches the corpus.
    WriteSeed(seed.name, bytes);
  }
}
