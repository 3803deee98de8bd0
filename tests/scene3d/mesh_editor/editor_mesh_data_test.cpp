/*
 * Checks the block form in which a mesh editor is stored: small editors are written into a block
 * list, their named sub-blocks compared byte for byte and read back, and single parts spoiled to
 * see that the reader still yields an editor that holds its rules. BuildSample fixes the layout
 * that many expected words and the spoiled cases are written against, so a change there moves
 * numbers in several tests. Sub takes a sub-block out as bytes and SetSub puts altered bytes back.
 * Blocks keep their identity between writes, which the tests follow by address.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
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
using Block = S3DMeshDataBlockList::Block;
using Bytes = std::vector<uint8_t>;

// A grid at x = column, y = line with `freeVertices` more and the free triangles, appended.
Patch *AddGrid(S3DMeshEditor &editor, uint64_t columns, uint64_t lines, uint32_t flags = 0, uint32_t freeVertices = 0,
               const std::vector<uint32_t> &triangles = {}) {
  auto *patch = new Patch();
  patch->columns = columns;
  patch->lines = lines;
  patch->flags = flags;
  // Free vertices are numbered after the grid: with 3 x 2 points the first free one is 6, which is
  // what the sample's triangle {6, 0, 1} refers to.
  const uint64_t v = columns * lines + freeVertices;
  EXPECT_TRUE(patch->InsertVertices(0, v));
  // Each grid point has a face slot even where no cell starts, and free triangles add theirs: the
  // 3 x 2 sample patch has 6 + 1 = 7, the length of its face_maps and face_shifter.
  EXPECT_TRUE(patch->InsertFaces(0, columns * lines + triangles.size() / 3));
  for (uint32_t i : triangles) patch->triangles.Add(i);
  for (uint32_t i = 0; i < v; ++i) {
    patch->positions[i] = {static_cast<float>(i % columns), static_cast<float>(i / columns), 0.5f * i};
  }
  EXPECT_GE(editor.InsertPatchAt(editor.GetPatchCount(), patch), 0);
  return patch;
}

// Spells words low byte first whatever the host's order, so 0x3F800000 becomes 00 00 80 3F; the
// stored sub-blocks are compared against this.
Bytes U32s(std::initializer_list<uint32_t> words) {
  Bytes out;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return out;
}

// A sub-block that isn't there gives the same empty result as one of no bytes, so presence is
// checked through SubNames.
Bytes Sub(const Block &block, const char *name) {
  SSystem::SString key;
  key.AssignUTF8(name);
  const SSystem::SByteArray *bytes = block.namedData.Find(key);
  return bytes == nullptr ? Bytes{} : Bytes(bytes->items, bytes->items + bytes->count);
}

void SetSub(Block &block, const wchar_t *name, const Bytes &bytes) {
  auto record = std::make_unique<SSystem::SByteArray>();
  for (uint8_t b : bytes) record->Add(b);
  block.namedData.Set(name, std::move(record));
}

std::vector<uint32_t> Indices(const Block &block) {
  return std::vector<uint32_t>(block.indices.Data(), block.indices.Data() + block.indices.GetCount());
}

// Names come in stored order, which the tests compare as well. Each unit is narrowed to a char,
// which keeps ASCII names such as these intact.
std::vector<std::string> SubNames(const Block &block) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < block.namedData.GetCount(); ++i) {
    const SSystem::SString &name = block.namedData.GetEntry(i).name;
    names.emplace_back(name.GetText(), name.GetText() + name.GetLength());
  }
  return names;
}

// Everything a write stores, to compare two writes byte for byte.
Bytes Flatten(const S3DMeshDataBlockList &list) {
  Bytes out = U32s({list.headerTag, list.GetBlockCount()});
  auto add = [&out](const void *data, size_t size) {
    out.insert(out.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
  };
  for (uint32_t b = 0; b < list.GetBlockCount(); ++b) {
    const Block &block = *list.GetBlock(b);
    const Bytes counts = U32s({block.typePrimitive, block.countPrimitive, block.countVertex, block.countIndex});
    out.insert(out.end(), counts.begin(), counts.end());
    add(block.name.GetText(), 2 * block.name.GetLength());
    add(block.positions.Data(), 16 * block.positions.GetCount());
    add(block.normals.Data(), 16 * block.normals.GetCount());
    add(block.texCoords.Data(), 8 * block.texCoords.GetCount());
    add(block.colours.Data(), 8 * block.colours.GetCount());
    add(block.indices.Data(), 4 * block.indices.GetCount());
    for (uint32_t i = 0; i < block.namedData.GetCount(); ++i) {
      const auto &entry = block.namedData.GetEntry(i);
      add(entry.name.GetText(), 2 * entry.name.GetLength());
      add(entry.record->items, entry.record->count);
    }
  }
  return out;
}

// Two bone maps, two patches (a 3 x 2 ring with a free triangle, a 2 x 2), a set, a marked
// edge, a seam across the patches and odd face bytes.
void BuildSample(S3DMeshEditor &editor) {
  ASSERT_TRUE(editor.InsertWeightMap(0, U"骨 a"));
  ASSERT_TRUE(editor.InsertWeightMap(1, U"b"));
  editor.weightMapInfos.items[0]->flags = 1;
  // Moves one matrix off the identity, so that a read which rebuilt default matrices would show.
  editor.weightMapInfos.items[1]->matrix[3] = 7.0f;
  Patch *a = AddGrid(editor, 3, 2, Patch::kColumnRing, 1, {6, 0, 1});
  Patch *b = AddGrid(editor, 2, 2);
  a->name.AssignUTF8("布");
  a->layer = 2;
  a->weightMaps[4] = 0.25f;
  a->faceMaps[1] = 0xFF;
  a->faceMaps[2] = 0;
  a->faceShifter[0] = 3;
  a->edges.Append({0, 1});
  const uint32_t set[] = {0, 3};
  // Points 0 and 3 are column 0 on both lines. The call must give a set number other than 0, since
  // 0 in degenerate_map marks a point in no set.
  ASSERT_NE(a->ShrinkPoints(5, set, 2), 0u);
  a->texCoords[6] = {0.5f, 0.25f};
  a->colors[6] = {0x11223344u, 0x55667788u};
  auto seam = std::make_unique<MovenaGL::S3DMeshSeam>();
  seam->pointFlag = 9;
  seam->points.Append({a, 2});
  seam->points.Append({b, 0});
  editor.seams.Append(std::move(seam));
  ASSERT_TRUE(EditorInvariantsHold(editor));
}

}  // namespace

TEST(MeshEditorStoredForm, AnEditorWithoutPatchesIsOneEmptyBlockOfMapsAndSeams) {
  S3DMeshEditor editor;
  ASSERT_TRUE(editor.InsertWeightMap(0, U"骨"));
  editor.weightMapInfos.items[0]->flags = 1;
  auto seam = std::make_unique<MovenaGL::S3DMeshSeam>();
  seam->pointFlag = 3;
  Patch stray;  // in no editor: written as patch 0xFFFFFFFF
  seam->points.Append({&stray, 4});
  editor.seams.Append(std::move(seam));
  S3DMeshDataBlockList list;
  editor.WriteMeshData(list);
  EXPECT_EQ(list.headerTag, 0x210u);
  EXPECT_EQ(editor.unsavedMark, 0);
  ASSERT_EQ(list.GetBlockCount(), 1u);
  const Block &block = *list.GetBlock(0);
  EXPECT_EQ(block.typePrimitive, 0u);
  EXPECT_EQ(SubNames(block), (std::vector<std::string>{"mesh_info", "seams_set"}));

  // Four leading words, of which the third is the map count; 16 matches their own size, and 96 is
  // where the names begin, after one record of 20 words (80 bytes).
  Bytes info = U32s({16, 0, 1, 96});
  const Bytes record = U32s({1, 0, 0, 0, 0x3F800000, 0, 0, 0, 0, 0x3F800000, 0, 0, 0, 0, 0x3F800000, 0, 0, 0, 0, 0x3F800000});
  info.insert(info.end(), record.begin(), record.end());
  info.insert(info.end(), {0xA8, 0x9A, 0, 0});  // 骨 U+9AA8, then the 0 unit
  EXPECT_EQ(Sub(block, "mesh_info"), info);
  // One seam and one point; then the seam's flag 3, length 1 and offset 0; then the point as patch
  // and vertex.
  EXPECT_EQ(Sub(block, "seams_set"), U32s({1, 1, 3, 1, 0, 0xFFFFFFFFu, 4}));

  S3DMeshEditor read;
  read.ReadMeshData(list);
  EXPECT_TRUE(EditorInvariantsHold(read));
  EXPECT_EQ(read.GetPatchCount(), 0u);
  ASSERT_EQ(read.GetWeightMapCount(), 1u);
  EXPECT_EQ(std::u16string(read.weightMapNames.items[0]->GetText(), read.weightMapNames.items[0]->GetLength()), u"骨");
  EXPECT_EQ(read.weightMapInfos.items[0]->flags, 1u);
  ASSERT_EQ(read.seams.GetLength(), 1u);
  EXPECT_EQ(read.seams.GetSeam(0)->pointFlag, 3u);
  // A point whose patch can't be found is dropped on reading, yet its seam stays with its flag,
  // now empty.
  EXPECT_EQ(read.seams.GetSeam(0)->points.GetCount(), 0u);
  EXPECT_EQ(read.updateMark, 1);
  EXPECT_EQ(read.unsavedMark, 0);
}

TEST(MeshEditorStoredForm, TheGridIsWrittenAsTrianglesAfterTheFreeOnes) {
  struct Case {
    const char *what;
    uint32_t flags;
    int hole;  // a cell whose face byte is 0, or -1
    size_t triangles;
  };
  // Each cell gives two triangles. Open 3 x 3 has 2 * 2 cells, a ring in one direction adds a
  // third column or line of cells, both rings make 3 * 3, and a zero face byte takes one cell's
  // pair away: 4 * 2 - 2 = 6.
  const std::vector<Case> cases = {
      {"open 3 x 3", 0, -1, 8},
      {"columns in a ring", Patch::kColumnRing, -1, 12},
      {"lines in a ring", Patch::kLineRing, -1, 12},
      {"both rings", Patch::kLineRing | Patch::kColumnRing, -1, 18},
      {"a hole", 0, 4, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    S3DMeshEditor editor;
    Patch *patch = AddGrid(editor, 3, 3, c.flags);
    if (c.hole >= 0) patch->faceMaps[static_cast<uint32_t>(c.hole)] = 0;
    S3DMeshDataBlockList list;
    editor.WriteMeshData(list);
    ASSERT_EQ(list.GetBlockCount(), 1u);
    const Block &block = *list.GetBlock(0);
    EXPECT_EQ(block.typePrimitive, 4u);
    EXPECT_EQ(block.countVertex, 9u);
    EXPECT_EQ(block.countPrimitive, c.triangles);
    EXPECT_EQ(block.countIndex, 3 * c.triangles);
    const std::vector<uint32_t> indices = Indices(block);
    ASSERT_GE(indices.size(), 6u);
    // Cell 0 splits along the diagonal from point 0 to point 4. The hole at cell 4 comes later in
    // the order, so these six hold in every case.
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.begin() + 6), (std::vector<uint32_t>{0, 3, 4, 0, 4, 1}));
    if (c.flags & Patch::kColumnRing) {
      // Cell (0, 2) joins column 2 to column 0.
      EXPECT_EQ(std::vector<uint32_t>(indices.begin() + 12, indices.begin() + 18), (std::vector<uint32_t>{2, 5, 3, 2, 3, 0}));
    }
  }

  S3DMeshEditor editor;
  AddGrid(editor, 2, 2, 0, 1, {4, 0, 1});
  S3DMeshDataBlockList list;
  editor.WriteMeshData(list);
  EXPECT_EQ(Indices(*list.GetBlock(0)), (std::vector<uint32_t>{4, 0, 1, 0, 2, 3, 0, 3, 1}));
  S3DMeshEditor read;
  read.ReadMeshData(list);
  ASSERT_TRUE(EditorInvariantsHold(read));
  ASSERT_EQ(read.GetPatchCount(), 1u);
  const Patch &back = *read.GetPatch(0);
  EXPECT_EQ(back.columns, 2u);
  EXPECT_EQ(back.lines, 2u);
  EXPECT_EQ(back.GetVertexCount(), 5u);
  // The grid's own two triangles aren't taken for free ones: of the nine indices written, only the
  // leading three come back.
  EXPECT_EQ(std::vector<uint32_t>(back.triangles.items, back.triangles.items + back.triangles.count),
            (std::vector<uint32_t>{4, 0, 1}));
}

TEST(MeshEditorStoredForm, ThePatchSubBlocksHoldTheirFieldsByteForByte) {
  S3DMeshEditor editor;
  BuildSample(editor);
  Patch *a = editor.GetPatch(0);
  const uint32_t lone[] = {5, 6};
  ASSERT_NE(a->ShrinkPoints(0, lone, 2), 0u);
  // Drops 6 from the sets and keeps the other numbers as they are, which leaves a set with a
  // single member for the writer to meet.
  a->degenerateSet.FilterIndices([](uint32_t i) { return i == 6; }, [](uint32_t i) { return i; });
  S3DMeshDataBlockList list;
  editor.WriteMeshData(list);
  ASSERT_EQ(list.GetBlockCount(), 2u);
  const Block &block = *list.GetBlock(0);
  EXPECT_EQ(SubNames(block), (std::vector<std::string>{"degenerate_map", "degenerate_set", "edge_set", "face_maps",
                                                       "face_shifter", "mesh_info", "patch_header", "seams_set",
                                                       "weight_maps"}));
  // The second block has 7 names against 9, because mesh_info and seams_set belong to the whole
  // editor and go with the first block alone.
  EXPECT_EQ(SubNames(*list.GetBlock(1)).size(), 7u);
  // Flags, 3 columns, 2 lines and 2 weight maps lead the header, and the last 2 is the layer.
  // Zeros fill it to 64 bytes; a header of 63 is refused on reading.
  Bytes header = U32s({Patch::kColumnRing, 3, 2, 2, 1, 2});
  header.resize(64, 0);
  EXPECT_EQ(Sub(block, "patch_header"), header);
  // The one-member set {5} is gone; {0, 3} of flag 5 stays.
  EXPECT_EQ(Sub(block, "degenerate_set"), U32s({1, 2, 5, 2, 0, 0, 3}));
  // One number per vertex: 0 and 3 name set 1, the rest none. Vertices 5 and 6 show 0 although
  // they were shrunk, since their set isn't written.
  EXPECT_EQ(Sub(block, "degenerate_map"), U32s({1, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Sub(block, "edge_set"), U32s({0, 1}));
  EXPECT_EQ(Sub(block, "face_maps"), (Bytes{1, 0xFF, 0, 1, 1, 1, 1}));
  EXPECT_EQ(Sub(block, "face_shifter"), (Bytes{3, 0, 0, 0, 0, 0, 0}));
  // Two maps times 7 vertices times 4 bytes is 56, and value 4 starts at byte 16.
  Bytes weights(56, 0);
  const float quarter = 0.25f;
  std::memcpy(weights.data() + 16, &quarter, 4);
  EXPECT_EQ(Sub(block, "weight_maps"), weights);
  EXPECT_EQ(Sub(block, "seams_set"), U32s({1, 2, 9, 2, 0, 0, 2, 1, 0}));
  EXPECT_EQ(block.colours[6].v[0], 0x11223344u);
  EXPECT_EQ(block.positions[6].v[3], 0.0f);
  EXPECT_EQ(std::u16string(block.name.GetText(), block.name.GetLength()), u"布");
}

TEST(MeshEditorStoredForm, WriteReadWriteGivesTheSameBytesAndReusesBlocks) {
  S3DMeshEditor editor;
  BuildSample(editor);
  S3DMeshDataBlockList list;
  editor.WriteMeshData(list);
  const Bytes first = Flatten(list);
  const Block *blockA = list.GetBlock(0);
  const Block *blockB = list.GetBlock(1);

  S3DMeshEditor read;
  read.ReadMeshData(list);
  ASSERT_TRUE(EditorInvariantsHold(read));
  ASSERT_EQ(read.GetPatchCount(), 2u);
  // A read patch remembers the block it came from; the next write to the same list keeps using
  // that block, as the address checks below show.
  EXPECT_EQ(read.GetPatch(0)->dataBlock, blockA);
  EXPECT_EQ(read.GetPatch(0)->layer, 2u);
  EXPECT_EQ(read.GetPatch(0)->weightMaps[4], 0.25f);
  EXPECT_EQ(read.weightMapInfos.items[1]->matrix[3], 7.0f);
  ASSERT_EQ(read.seams.GetLength(), 1u);
  EXPECT_EQ(read.seams.GetSeam(0)->points[1].patch, read.GetPatch(1));
  read.WriteMeshData(list);
  EXPECT_EQ(Flatten(list), first);
  EXPECT_EQ(list.GetBlock(0), blockA);

  // Reordering patches reorders their blocks; a removed patch's block goes.
  Patch *moved = read.patches.items[0];
  read.patches.items[0] = read.patches.items[1];
  read.patches.items[1] = moved;
  read.WriteMeshData(list);
  EXPECT_EQ(list.GetBlock(0), blockB);
  EXPECT_EQ(list.GetBlock(1), blockA);
  // A patch naming another's block gets its own.
  read.GetPatch(1)->dataBlock = read.GetPatch(0)->dataBlock;
  read.WriteMeshData(list);
  EXPECT_NE(list.GetBlock(0), list.GetBlock(1));
  S3DMeshEditor shared;
  shared.ReadMeshData(list);
  ASSERT_EQ(shared.GetPatchCount(), 2u);
  // After the swap the 2 x 2 patch is first with 4 points and the ring second with 7, which shows
  // that neither overwrote the other's block.
  EXPECT_EQ(shared.GetPatch(0)->GetVertexCount(), 4u);
  EXPECT_EQ(shared.GetPatch(1)->GetVertexCount(), 7u);
  EXPECT_EQ(list.GetBlock(0), blockB);

  read.RemovePatchAt(0);
  // Cleared so that a true value afterwards can come only from this write, which has a block to
  // remove.
  list.changed = false;
  read.WriteMeshData(list);
  ASSERT_EQ(list.GetBlockCount(), 1u);
  EXPECT_NE(list.GetBlock(0), blockB);
  EXPECT_TRUE(list.changed);
}

TEST(MeshEditorStoredForm, MalformedBlocksReadIntoAnEditorThatKeepsItsRules) {
  struct Case {
    const char *what;
    void (*spoil)(S3DMeshDataBlockList &list);
    void (*check)(const S3DMeshEditor &editor);
  };
  static const std::vector<Case> cases = {
      {"a 63-byte header", [](S3DMeshDataBlockList &l) { SetSub(*l.GetBlock(0), L"patch_header", Bytes(63, 0)); },
       [](const S3DMeshEditor &e) {
         // One byte short counts as no header at all: the block's vertices aren't taken either.
         EXPECT_EQ(e.GetPatch(0)->GetGridSize(), 0u);
         EXPECT_EQ(e.GetPatch(0)->GetVertexCount(), 0u);
       }},
      {"no header: named, with no grid",
       [](S3DMeshDataBlockList &l) { l.GetBlock(0)->namedData.Set(L"patch_header", nullptr); },
       [](const S3DMeshEditor &e) {
         // The patch stays as an empty place, so the second keeps index 1, the index by which
         // seams name it.
         ASSERT_EQ(e.GetPatchCount(), 2u);
         EXPECT_EQ(e.GetPatch(0)->name.Compare(L"布"), 0);
         EXPECT_EQ(e.GetPatch(0)->GetGridSize(), 0u);
         EXPECT_EQ(e.GetPatch(0)->GetVertexCount(), 0u);
       }},
      {"a block of another kind: unnamed, with no grid",
       [](S3DMeshDataBlockList &l) { l.GetBlock(0)->typePrimitive = 5; },
       [](const S3DMeshEditor &e) {
         ASSERT_EQ(e.GetPatchCount(), 2u);
         EXPECT_EQ(e.GetPatch(0)->name.GetLength(), 0u);
         EXPECT_EQ(e.GetPatch(0)->GetGridSize(), 0u);
         EXPECT_EQ(e.GetPatch(1)->GetGridSize(), 4u);
       }},
      {"a 2^32 x 2^32 header",
       [](S3DMeshDataBlockList &l) {
         // Multiplied in 32 bits these counts would wrap to 1, which fits in 7 vertices, so the
         // product has to be judged in a wider type.
         Bytes h = U32s({0, 0xFFFFFFFFu, 0xFFFFFFFFu, 2, 1, 0});
         h.resize(64);
         SetSub(*l.GetBlock(0), L"patch_header", h);
       },
       [](const S3DMeshEditor &e) {
         EXPECT_EQ(e.GetPatch(0)->GetGridSize(), 0u);
         EXPECT_EQ(e.GetPatch(0)->GetVertexCount(), 7u);
       }},
      {"a 0 x (2^32 - 1) header",
       [](S3DMeshDataBlockList &l) {
         Bytes h = U32s({0, 0, 0xFFFFFFFFu, 2, 1, 0});
         h.resize(64);
         SetSub(*l.GetBlock(0), L"patch_header", h);
       },
       [](const S3DMeshEditor &e) {
         // No grid at all: an empty one whose lines were kept would be walked line by line.
         EXPECT_EQ(e.GetPatch(0)->lines, 0u);
         EXPECT_EQ(e.GetPatch(0)->columns, 0u);
         EXPECT_EQ(e.GetPatch(0)->GetVertexCount(), 7u);
       }},
      {"a 3 x 3 header on 7 vertices",
       [](S3DMeshDataBlockList &l) {
         Bytes h = U32s({0, 3, 3, 2, 1, 0});
         h.resize(64);
         SetSub(*l.GetBlock(0), L"patch_header", h);
       },
       [](const S3DMeshEditor &e) {
         // Nine points don't fit in 7 vertices, so the grid goes, but the vertices and the free
         // triangle survive.
         EXPECT_EQ(e.GetPatch(0)->GetGridSize(), 0u);
         EXPECT_EQ(e.GetPatch(0)->GetVertexCount(), 7u);
         EXPECT_EQ(e.GetPatch(0)->triangles.count, 3u);
       }},
      {"1000 header maps, mesh_info names 2",
       [](S3DMeshDataBlockList &l) {
         Bytes h = Sub(*l.GetBlock(0), "patch_header");
         // Bytes 12 to 15 are the map count, low byte first: 0x03E8 is 1000. The number of maps in
         // mesh_info wins.
         h[12] = 0xE8;
         h[13] = 0x03;
         SetSub(*l.GetBlock(0), L"patch_header", h);
       },
       [](const S3DMeshEditor &e) { EXPECT_EQ(e.GetPatch(0)->weightMapCount, 2u); }},
      {"a set member past the vertices",
       [](S3DMeshDataBlockList &l) { SetSub(*l.GetBlock(0), L"degenerate_set", U32s({1, 2, 0, 2, 0, 0, 70})); },
       [](const S3DMeshEditor &e) { EXPECT_EQ(e.GetPatch(0)->degenerateSet.GetListCount(), 0u); }},
      {"overlapping runs",
       [](S3DMeshDataBlockList &l) {
         // The runs cover pool places 0 to 1 and 1 to 2, so both claim the middle member, and the
         // reader then keeps neither set.
         SetSub(*l.GetBlock(0), L"degenerate_set", U32s({2, 3, 0, 2, 0, 0, 2, 1, 0, 3, 4}));
       },
       [](const S3DMeshEditor &e) { EXPECT_EQ(e.GetPatch(0)->degenerateSet.GetListCount(), 0u); }},
      {"runs out of order that tile the pool",
       [](S3DMeshDataBlockList &l) {
         SetSub(*l.GetBlock(0), L"degenerate_set", U32s({2, 4, 0, 2, 2, 0, 2, 0, 0, 3, 1, 4}));
       },
       [](const S3DMeshEditor &e) {
         // The first set reads pool places 2 and 3 (vertices 1, 4), the second places 0 and 1
         // (vertices 0, 3). Set numbers follow the order of the sets, not their offsets.
         ASSERT_EQ(e.GetPatch(0)->degenerateSet.GetListCount(), 2u);
         EXPECT_EQ(e.GetPatch(0)->degenerateMap[1], 1u);
         EXPECT_EQ(e.GetPatch(0)->degenerateMap[0], 2u);
       }},
      {"set counts past the buffer",
       [](S3DMeshDataBlockList &l) { SetSub(*l.GetBlock(0), L"degenerate_set", U32s({0xFFFFFFFFu, 0xFFFFFFFFu})); },
       [](const S3DMeshEditor &e) { EXPECT_EQ(e.GetPatch(0)->degenerateSet.GetListCount(), 0u); }},
      {"edge (0, 10^9)",
       [](S3DMeshDataBlockList &l) { SetSub(*l.GetBlock(0), L"edge_set", U32s({4, 2, 0, 1000000000u, 1, 0})); },
       [](const S3DMeshEditor &e) {
         // Only the middle pair is dropped. The survivors change places: (1, 0), stored last, now
         // comes first, with its ends not swapped.
         ASSERT_EQ(e.GetPatch(0)->edges.GetCount(), 2u);
         EXPECT_EQ(e.GetPatch(0)->edges[0].first, 1u);
       }},
      {"triangle index 10^9",
       [](S3DMeshDataBlockList &l) { l.GetBlock(0)->indices[1] = 1000000000u; },
       [](const S3DMeshEditor &e) {
         // Indices 0 to 2 are the free triangle, so the bad one costs that triangle and its face:
         // 7 faces become 6.
         EXPECT_EQ(e.GetPatch(0)->triangles.count, 0u);
         EXPECT_EQ(e.GetPatch(0)->GetFaceCount(), 6u);
       }},
      {"a stray seam point and patch 0xFFFFFFFF",
       [](S3DMeshDataBlockList &l) {
         SetSub(*l.GetBlock(0), L"seams_set", U32s({1, 3, 0, 3, 0, 0, 7, 0xFFFFFFFFu, 0, 1, 1}));
       },
       [](const S3DMeshEditor &e) {
         // Patch 0 has vertices 0 to 6, so 7 is one too far, and 0xFFFFFFFF names no patch; vertex
         // 1 of patch 1 remains.
         ASSERT_EQ(e.seams.GetLength(), 1u);
         ASSERT_EQ(e.seams.GetSeam(0)->points.GetCount(), 1u);
         EXPECT_EQ(e.seams.GetSeam(0)->points[0].vertex, 1u);
       }},
      {"a seam past its points",
       [](S3DMeshDataBlockList &l) { SetSub(*l.GetBlock(0), L"seams_set", U32s({1, 1, 0, 0xFFFFFFF0u, 0, 1, 1})); },
       [](const S3DMeshEditor &e) {
         ASSERT_EQ(e.seams.GetLength(), 1u);
         EXPECT_EQ(e.seams.GetSeam(0)->points.GetCount(), 1u);
       }},
      {"three seams each naming the whole point table",
       [](S3DMeshDataBlockList &l) {
         SetSub(*l.GetBlock(0), L"seams_set", U32s({3, 2, 0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 1, 0, 2}));
       },
       [](const S3DMeshEditor &e) {
         ASSERT_EQ(e.seams.GetLength(), 3u);
         uint64_t points = 0;
         for (uint64_t s = 0; s < 3; ++s) points += e.seams.GetSeam(s)->points.GetCount();
         EXPECT_EQ(points, 2u) << "each point of the table joins one seam";
       }},
      {"mesh_info claims 2^32 - 1 maps",
       [](S3DMeshDataBlockList &l) {
         Bytes info = Sub(*l.GetBlock(0), "mesh_info");
         info[8] = info[9] = info[10] = info[11] = 0xFF;
         SetSub(*l.GetBlock(0), L"mesh_info", info);
       },
       [](const S3DMeshEditor &e) { EXPECT_EQ(e.GetWeightMapCount(), 2u); }},
      {"a name without its end", [](S3DMeshDataBlockList &l) {
         Bytes info = Sub(*l.GetBlock(0), "mesh_info");
         // Takes away the 0 unit that ends the second name; the map before it is unaffected.
         info.resize(info.size() - 2);
         SetSub(*l.GetBlock(0), L"mesh_info", info);
       },
       [](const S3DMeshEditor &e) { EXPECT_EQ(e.GetWeightMapCount(), 1u); }},
      {"short face and weight blocks", [](S3DMeshDataBlockList &l) {
         SetSub(*l.GetBlock(0), L"face_maps", Bytes{0});
         SetSub(*l.GetBlock(0), L"weight_maps", Bytes{1, 2});
       },
       [](const S3DMeshEditor &e) {
         // The single byte serves face 0 and face 1 falls back to 1. Two bytes don't make a float,
         // so the sample's 0.25 gives way to 0.
         EXPECT_EQ(e.GetPatch(0)->faceMaps[0], 0);
         EXPECT_EQ(e.GetPatch(0)->faceMaps[1], 1);
         EXPECT_EQ(e.GetPatch(0)->weightMaps[4], 0.0f);
       }},
      {"another tag", [](S3DMeshDataBlockList &l) { l.headerTag = 0x211; },
       [](const S3DMeshEditor &e) { EXPECT_EQ(e.GetPatchCount(), 0u); }},
      {"plain meshes", [](S3DMeshDataBlockList &l) { l.headerTag = 0x200; },
       [](const S3DMeshEditor &e) {
         ASSERT_EQ(e.GetPatchCount(), 2u);
         EXPECT_EQ(e.GetPatch(0)->GetGridSize(), 0u);
         // The ring's one line of cells has 3, less the one with face byte 0, so two cells give 4
         // triangles beside the free one. Read as a plain mesh, all 5 count as free.
         EXPECT_EQ(e.GetPatch(0)->triangles.count, 3u * 5);
         EXPECT_EQ(e.GetWeightMapCount(), 0u);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    S3DMeshEditor editor;
    BuildSample(editor);
    S3DMeshDataBlockList list;
    editor.WriteMeshData(list);
    c.spoil(list);
    S3DMeshEditor read;
    read.ReadMeshData(list);
    EXPECT_TRUE(EditorInvariantsHold(read));
    c.check(read);
    // What was read writes again, whatever it was.
    S3DMeshDataBlockList again;
    // The patches may still remember blocks of the first list, so this also covers writing them
    // into a list those blocks don't belong to.
    read.WriteMeshData(again);
    S3DMeshEditor twice;
    twice.ReadMeshData(again);
    EXPECT_TRUE(EditorInvariantsHold(twice));
  }
}

TEST(MeshEditorStoredForm, PatchesPastTheWeightValueBudgetAreLeftOut) {
  S3DMeshEditor editor;
  BuildSample(editor);
  S3DMeshDataBlockList list;
  editor.WriteMeshData(list);
  ASSERT_EQ(editor.GetPatchCount(), 2u);
  // The limit is 2 maps * 7 vertices = 14 values. The first patch uses it up exactly, and the
  // second, needing 2 * 4 = 8, finds nothing left.
  const uint64_t first = editor.GetWeightMapCount() * editor.GetPatch(0)->GetVertexCount();
  S3DMeshEditor read;
  read.ReadMeshData(list, first);
  ASSERT_EQ(read.GetPatchCount(), 1u) << "the second patch's maps pass what is left";
  EXPECT_EQ(read.GetPatch(0)->GetVertexCount(), editor.GetPatch(0)->GetVertexCount());
  EXPECT_TRUE(EditorInvariantsHold(read));
  S3DMeshEditor whole;
  whole.ReadMeshData(list);
  EXPECT_EQ(whole.GetPatchCount(), 2u);
}
