/*
 * Checks how outside geometry becomes a patch without a grid, made of free vertices and triangles,
 * from a mesh data block, a merged work buffer or a model's vertex buffer. The import tests fill a
 * source by hand, load it and compare counts, indices and welded sets with worked values. Vertices
 * weld into a set when both place and normal nearly match. Some sources claim counts or name
 * vertices that their arrays don't hold, and the load has to cut these down. One further test
 * covers the named records a block stores.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/movenagl/render/buffer/s3d_primitive_merger.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/model/s3d_model_buffer.h"
#include "scene3d/items/meshes/data/s3d_mesh_data_block_list.h"
#include "scene3d/mesh_editor/patch/s3d_mesh_editor_patch.h"
#include "tests/scene3d/mesh_editor/patch_invariants.h"

using MovenaGL::S3DMeshDataBlockList;
using MovenaGL::S3DMeshEditor;
using mesh_editor_test::PatchInvariantsHold;

namespace {

using Patch = S3DMeshEditor::Patch;
using Block = S3DMeshDataBlockList::Block;

// The normal needn't have length 1: up0 below has length 2, which shows that the load normalises
// it.
struct Vertex {
  float x, y, z;
  float nx, ny, nz;
};

// A triangle-list block of the vertices and indices; normals only when asked.
void FillBlock(Block &block, const std::vector<Vertex> &vertices, const std::vector<uint32_t> &indices,
               bool withNormals = true) {
  // The counts agree with the arrays here; a test that wants a false claim overwrites them
  // afterwards.
  block.typePrimitive = 4;
  block.countVertex = static_cast<uint32_t>(vertices.size());
  block.countIndex = static_cast<uint32_t>(indices.size());
  block.countPrimitive = block.countIndex / 3;
  for (const Vertex &v : vertices) {
    block.positions.Append({{v.x, v.y, v.z, 0}});
    if (withNormals) block.normals.Append({{v.nx, v.ny, v.nz, 0}});
  }
  for (uint32_t i : indices) block.indices.Append(i);
}

// Keeps the order of the sets and of their members in the pool, so the expected lists fix that
// order too.
std::vector<std::vector<uint32_t>> Sets(const Patch &patch) {
  std::vector<std::vector<uint32_t>> sets;
  for (uint32_t s = 0; s < patch.degenerateSet.GetListCount(); ++s) {
    const auto &entry = patch.degenerateSet.GetList(s);
    sets.emplace_back(patch.degenerateSet.Pool().Data() + entry.offset,
                      patch.degenerateSet.Pool().Data() + entry.offset + entry.length);
  }
  return sets;
}

}  // namespace

// Vertices 0 and 4 of the first case lie 0.000001 apart and weld, while 0.00002 is too far, so the
// limit falls between the two. Place alone isn't enough: opposite normals keep 0 and 3 apart in
// the second case, and without normals nothing welds.
TEST(MeshEditorPatchImport, ABlockBecomesFreeVerticesAndTrianglesWithWelds) {
  struct Case {
    const char *what;
    std::vector<Vertex> vertices;
    bool withNormals;
    std::vector<std::vector<uint32_t>> sets;
  };
  const Vertex up0{0, 0, 0, 0, 0, 2}, up1{1, 0, 0, 0, 0, 1}, up2{0, 1, 0, 0, 0, 1};
  const std::vector<Case> cases = {
      {"three coincident, equal normals", {up0, up1, up2, up0, {0, 0, 0.000001f, 0, 0, 1}, up2}, true, {{0, 3, 4}, {2, 5}}},
      {"opposite normals stay apart", {up0, up1, up2, {0, 0, 0, 0, 0, -1}, up1, {0, 1, 0, 0, 0, -1}}, true, {{1, 4}}},
      {"no normals weld nothing", {up0, up1, up2, up0, up1, up2}, false, {}},
      {"too far apart", {up0, up1, up2, {0.00002f, 0, 0, 0, 0, 1}, {1, 0.00002f, 0, 0, 0, 1}, {0, 1, 0.00002f, 0, 0, 1}}, true, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Block block;
    FillBlock(block, c.vertices, {0, 1, 2, 3, 4, 5}, c.withNormals);
    // The last character takes four bytes in UTF-8 and two units in UTF-16, so the comparison
    // below goes by units, not characters.
    block.name.AssignUTF8("布 \xF0\x9F\x98\x80");
    Patch patch;
    patch.LoadMeshDataBlock(block);
    EXPECT_TRUE(PatchInvariantsHold(patch));
    EXPECT_EQ(patch.GetVertexCount(), 6u);
    EXPECT_EQ(patch.GetFaceCount(), 2u);
    EXPECT_EQ(patch.GetGridSize(), 0u);
    EXPECT_EQ(std::u16string(patch.name.GetText(), patch.name.GetLength()),
              std::u16string(block.name.GetText(), block.name.GetLength()));
    EXPECT_EQ(patch.changed, 1);
    EXPECT_EQ(patch.geometryChanged, 1);
    ASSERT_EQ(patch.triangles.count, 6u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(patch.triangles[i], i);
    EXPECT_EQ(Sets(patch), c.sets);
    for (size_t s = 0; s < c.sets.size(); ++s) {
      EXPECT_EQ(patch.degenerateSet.GetList(static_cast<uint32_t>(s)).pointFlag, 0u);
      for (uint32_t member : c.sets[s]) EXPECT_EQ(patch.degenerateMap[member], s + 1);
    }
    // Normals unit length, or zero without them; no colours give white and zero.
    EXPECT_FLOAT_EQ(patch.normals[0].z, c.withNormals ? 1.0f : 0.0f);
    EXPECT_EQ(patch.colors[5].first, 0xFFFFFFFFu);
    EXPECT_EQ(patch.colors[5].second, 0u);
  }
}

TEST(MeshEditorPatchImport, AVertexTakenFromAnEarlierSetDissolvesThatSet) {
  // One place; normals at 0°, 4° and 2°: 0 takes 2, then 1 (in no set) takes 2 over.
  Block block;
  // Vertices 0 and 1 are 4° apart, past the limit, but 2 lies within 2° of each, so closeness
  // doesn't carry over from pair to pair. When 1 takes 2, the set {0, 2} is left with one member
  // and goes.
  FillBlock(block, {{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0.069756f, 0, 0.997564f}, {0, 0, 0, 0.034899f, 0, 0.999391f}}, {});
  Patch patch;
  patch.LoadMeshDataBlock(block);
  EXPECT_TRUE(PatchInvariantsHold(patch));
  EXPECT_EQ(Sets(patch), (std::vector<std::vector<uint32_t>>{{1, 2}}));
  EXPECT_EQ(patch.degenerateMap[0], 0u);
}

// The smaller of the claimed count and the array's length decides. Five indices under a huge claim
// give one triangle, and the two left over are dropped. With two vertices claimed out of three,
// triangle (0, 1, 2) names one past the end and goes.
TEST(MeshEditorPatchImport, ClaimsPastTheArraysAndTrianglesPastTheVerticesAreRefused) {
  struct Case {
    const char *what;
    uint32_t countVertex, countIndex, kind;
    std::vector<uint32_t> indices;
    uint32_t vertices, triangles;
  };
  const std::vector<Case> cases = {
      {"index 10^9", 3, 6, 4, {0, 1, 2, 0, 1000000000u, 2}, 3, 1},
      {"a vertex count past the positions", 0xFFFFFFFFu, 3, 4, {0, 1, 2}, 3, 1},
      {"an index count past the indices", 3, 0xFFFFFFFFu, 4, {0, 1, 2, 2, 1}, 3, 1},
      {"fewer vertices claimed than held", 2, 3, 4, {0, 1, 2}, 2, 0},
      {"another kind leaves the patch untouched", 3, 3, 5, {0, 1, 2}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Block block;
    FillBlock(block, {{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}}, c.indices);
    block.countVertex = c.countVertex;
    block.countIndex = c.countIndex;
    block.typePrimitive = c.kind;
    Patch patch;
    patch.LoadMeshDataBlock(block);
    EXPECT_TRUE(PatchInvariantsHold(patch));
    EXPECT_EQ(patch.GetVertexCount(), c.vertices);
    EXPECT_EQ(patch.triangles.count, 3 * c.triangles);
    // A refused kind must not even mark the patch as changed.
    EXPECT_EQ(patch.changed, c.kind == 4 ? 1 : 0);
  }
}

TEST(MeshEditorPatchImport, AWorkBufferKeepsAsManyWeightsAsThePatchHasMaps) {
  MovenaGL::S3DPrimitiveMerger merged;
  merged.type = 4;
  merged.vertexCount = 3;
  merged.extendWidth = 3;
  merged.positions = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
  merged.normals = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
  merged.texCoords = {0, 0, 1, 0, 0, 1};
  merged.colours = {1, 2, 3, 4, 5, 6};
  // The buffer holds three weights per vertex side by side, the patch one run per map: value v * 3
  // + m goes to m * 3 + v, so 2.1 moves from place 6 to place 2. The third weight of each vertex
  // is left out.
  merged.extendData = {0.1f, 0.2f, 0.3f, 1.1f, 1.2f, 1.3f, 2.1f, 2.2f, 2.3f};
  merged.indices = {0, 1, 2, 2, 1, 7};
  merged.indexCount = 6;
  Patch patch;
  // Set before the load, as it decides how many weights are kept.
  patch.weightMapCount = 2;
  patch.LoadWorkBuffer(merged);
  EXPECT_TRUE(PatchInvariantsHold(patch));
  EXPECT_EQ(patch.GetVertexCount(), 3u);
  ASSERT_EQ(patch.weightMaps.count, 6u);
  const std::vector<float> maps(patch.weightMaps.items, patch.weightMaps.items + 6);
  EXPECT_EQ(maps, (std::vector<float>{0.1f, 1.1f, 2.1f, 0.2f, 1.2f, 2.2f}));
  // Colours come as two values per vertex, so vertex 2 reads places 4 and 5.
  EXPECT_EQ(patch.colors[2].first, 5u);
  EXPECT_EQ(patch.colors[2].second, 6u);
  EXPECT_FLOAT_EQ(patch.texCoords[2].v, 1.0f);
  // The second triangle names vertex 7 of three: it goes with its face.
  EXPECT_EQ(patch.triangles.count, 3u);
  EXPECT_EQ(patch.GetFaceCount(), 1u);

  Patch other;
  merged.type = 1;
  other.LoadWorkBuffer(merged);
  EXPECT_EQ(other.GetVertexCount(), 0u);
}

TEST(MeshEditorPatchImport, AVertexBufferGivesAllItsMeshesWithIndicesRaisedPastTheEarlierOnes) {
  MovenaGL::S3DMaterial material;
  auto *model = new MovenaGL::S3DModelBuffer;
  const float first[] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  const uint32_t firstIndices[] = {0, 1, 2};
  const float second[] = {5, 0, 0, 1, 6, 0, 0, 1, 6, 1, 0, 1, 5, 1, 0, 1};
  const uint32_t secondIndices[] = {0, 1, 2, 0, 2, 3};
  // One triangle over three vertices, then two triangles over four, whose indices start again at
  // 0.
  ASSERT_EQ(model->AddIndexedTriangleList(&material, 0, 1, 3, first, nullptr, nullptr, nullptr, firstIndices), 0);
  ASSERT_EQ(model->AddIndexedTriangleList(&material, 0, 2, 4, second, nullptr, nullptr, nullptr, secondIndices), 0);
  Patch patch;
  // The second mesh's vertices follow the first's three, so its indices rise by 3: 0, 1, 2, 0, 2,
  // 3 become 3, 4, 5, 3, 5, 6. Vertex 6 is its last, at x 5.
  S3DMeshEditor::LoadPatchFromVertexBuffer(patch, model);
  EXPECT_TRUE(PatchInvariantsHold(patch));
  EXPECT_EQ(patch.GetVertexCount(), 7u);
  EXPECT_EQ(std::vector<uint32_t>(patch.triangles.items, patch.triangles.items + patch.triangles.count),
            (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
  EXPECT_EQ(patch.positions[6].x, 5.0f);
  EXPECT_EQ(patch.GetFaceCount(), 3u);
  // The load leaves the model with the caller, who still has to delete it.
  delete model;
}

// Set returns the entry's place among the names held at that moment: edge_set goes in front of
// patch_header at 0, and face_maps lands between them at 1. Setting a held name again gives the
// same place and adds no entry.
TEST(MeshDataBlock, ASubBlockIsStoredInNameOrderAndReplacedByName) {
  Block block;
  // The single byte tells which call a record came from.
  auto bytes = [](uint8_t value) {
    auto record = std::make_unique<SSystem::SByteArray>();
    record->Add(value);
    return record;
  };
  EXPECT_EQ(block.namedData.Set(L"patch_header", bytes(1)), 0u);
  EXPECT_EQ(block.namedData.Set(L"edge_set", bytes(2)), 0u);
  EXPECT_EQ(block.namedData.Set(L"face_maps", bytes(3)), 1u);
  EXPECT_EQ(block.namedData.Set(L"face_maps", bytes(4)), 1u);
  ASSERT_EQ(block.namedData.GetCount(), 3u);
  SSystem::SString name;
  name.AssignUTF8("face_maps");
  ASSERT_NE(block.namedData.Find(name), nullptr);
  EXPECT_EQ((*block.namedData.Find(name))[0], 4);
  // patch_header, twelve characters long, has been pushed to the back.
  EXPECT_EQ(block.namedData.GetEntry(2).name.GetLength(), 12u);
  // A prefix sorts first.
  EXPECT_EQ(block.namedData.Set(L"face", bytes(5)), 1u);
}

TEST(MeshEditorPatchImport, ManyVerticesOnOneSpotWithScatteredNormalsWeldWithinABudget) {
  // 100,000 vertices at the origin in about a thousand directions: comparing every pair would
  // take seconds; the weld stops at its budget and what it made keeps the rules.
  Block block;
  std::vector<Vertex> vertices;
  for (uint32_t i = 0; i < 100000; ++i) {
    // A thousand steps of the first factor make a full turn, so a repeats with i modulo 1000, as b
    // does, and about a hundred vertices share each direction. The largest product, 99999 * 7919,
    // is about 792 million and fits in 32 bits.
    const float a = 0.0062831853f * static_cast<float>(i * 7919 % 100000), b = 0.003f * static_cast<float>(i % 1000);
    vertices.push_back({0, 0, 0, std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b)});
  }
  FillBlock(block, vertices, {});
  Patch patch;
  patch.LoadMeshDataBlock(block);
  EXPECT_TRUE(PatchInvariantsHold(patch));
  // Stopping at the budget may leave matching vertices apart, so the test asks only that some sets
  // were made.
  EXPECT_GT(patch.degenerateSet.GetListCount(), 0u);
}
