/*
 * Converts single meshes of a GLB file and checks the vertex pools, groups, skin data and morph
 * meshes they leave in the model. SetUp reads a file whose scene places nothing, and each test
 * then calls ImportMesh with a node index, a mesh index and the node's matrix. The call answers 0,
 * or 3 when it reported something, and what was accepted before or after a refusal stays in the
 * model. Names and totals run on from call to call, so the order of the calls decides the expected
 * numbers. Limits are fields of the importer, lowered just before the call they are meant for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/scene3d/allocation_probe.h"
#include "tests/scene3d/model_files/gltf_test_support.h"

namespace {

using MovenaGL::S3DModelBuffer;

// A node transform (4 x 4); named apart from the 3 x 3 identities other tests take by `using`.
constexpr double kNodeIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The fixture's scene has no nodes: each test converts the meshes it looks at itself.
class GLTFMeshTest : public gltf_test::GLTFTest {
 protected:
  void SetUp() override {
    GLTFTest::SetUp();
    ASSERT_EQ(Import("meshes.glb"), 0) << gltf_test::Printable(importer->errors);
    // The tests name meshes by number and count on the first one they convert being 0.
    ASSERT_EQ(model.GetMeshCount(), 0u);
    // Reports from reading the file are dropped, so a test can compare the whole list with its
    // own.
    importer->errors.clear();
  }
  std::vector<float> PositionsOf(uint64_t mesh) const {
    const S3DModelBuffer::MeshRecord *record = model.GetMeshRecord(mesh);
    if (record == nullptr || record->positionIndex < 0) return {};
    // positionIndex counts vertices, not floats, and each vertex takes four floats in the pool.
    // The fourth is left out of the copy, so the result has a stride of 3.
    const float *p = model.positionPool.data() + record->positionIndex * 4;
    std::vector<float> out;
    for (uint64_t v = 0; v < record->vertexCount; ++v) out.insert(out.end(), p + v * 4, p + v * 4 + 3);
    return out;
  }
  std::vector<std::wstring> MorphNames(uint64_t mesh) const {
    std::vector<std::wstring> out;
    // A mesh that does not exist gives an empty list, the same as a mesh without morph targets.
    if (const S3DModelBuffer::MeshRecord *record = model.GetMeshRecord(mesh)) {
      for (SSystem::SString name : record->morphTargetNames) out.emplace_back(name.GetWideCharArray());
    }
    return out;
  }
  const S3DModelBuffer::GroupRecord *Group(const wchar_t *name) const {
    auto *entry = model.groupTable.FindEntry(name);
    return entry != nullptr ? &entry->object : nullptr;
  }
};

TEST_F(GLTFMeshTest, EachPrimitiveBecomesAMeshWithItsOwnGroup) {
  // The file's mesh 0 has three primitives and mesh 1 has two. Mesh 1 is converted again for its
  // second node, so the records number 3 + 2 + 2 + 1 = 8.
  EXPECT_EQ(importer->ImportMesh(4, 0, kNodeIdentity), 0);
  EXPECT_EQ(importer->ImportMesh(5, 1, kNodeIdentity), 0);
  EXPECT_EQ(importer->ImportMesh(6, 1, kNodeIdentity), 0);  // a second node instancing the mesh
  EXPECT_EQ(importer->ImportMesh(7, 19, kNodeIdentity), 0);
  EXPECT_TRUE(importer->errors.empty()) << gltf_test::Printable(importer->errors);
  ASSERT_EQ(model.GetMeshCount(), 8u);
  const wchar_t *groups[] = {L"Body", L"Body1", L"Body2", L"mesh", L"mesh1", L"mesh2", L"mesh3", L"Lines"};
  for (int32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const S3DModelBuffer::GroupRecord *group = Group(groups[i]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->firstMesh, i);
    EXPECT_EQ(group->meshCount, 1);
    // The quad (0..1, 0..1, 0) turned into engine axes.
    EXPECT_DOUBLE_EQ(group->center[0], 0.5);
    // The centre is taken after the turn, so y 0..1 has become 0..-1.
    EXPECT_DOUBLE_EQ(group->center[1], -0.5);
    EXPECT_DOUBLE_EQ(group->center[2], 0.0);
  }
  // One entry for each mesh record, holding the node index given to ImportMesh. The two instances
  // of mesh 1 differ here as 5 and 6.
  EXPECT_EQ(importer->meshOwnerTable, (std::vector<int64_t>{4, 4, 4, 5, 5, 6, 6, 7}));
  EXPECT_EQ(model.GetMeshRecord(7)->primitiveType, 2u);
  EXPECT_EQ(model.GetMeshRecord(0)->primitiveType, 4u);
  EXPECT_EQ(model.GetMeshRecord(0)->indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));

  // y and z change sign on the way into engine axes: corner (1, 1, 0) is stored as (1, -1, 0). A
  // zero that turns into -0 still compares equal.
  EXPECT_EQ(PositionsOf(0), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, -1, 0, 1, -1, 0}));
  const S3DModelBuffer::MeshRecord *record = model.GetMeshRecord(0);
  // A mesh without normals has the index -1, which must not reach the pointer arithmetic below.
  ASSERT_GE(record->normalIndex, 0);
  const float *n = model.normalPool.data() + record->normalIndex * 4;
  EXPECT_EQ((std::vector<float>(n, n + 3)), (std::vector<float>{0, 0, -1}));  // (0, 0, 2) made unit
  // No base-colour texture: texture coordinates stay as they are.
  EXPECT_EQ((std::vector<float>(record->texCoords.begin(), record->texCoords.begin() + 2)),
            (std::vector<float>{0.5f, 0.25f}));
}

TEST_F(GLTFMeshTest, RefusedPrimitivesAreReportedAndLeaveNothingBehind) {
  struct Row {
    int64_t mesh;
    std::vector<std::wstring> reports;
    // Meshes left after the call: one bad primitive does not take the others with it, so mesh 4
    // reports two and keeps one.
    uint64_t meshes;
  };
  const Row rows[] = {
      {2, {L"Bad：マテリアル情報が見つかりません"}, 0},
      {13, {L"Bad：マテリアル情報が見つかりません"}, 0},
      {3, {}, 0},  // no indices: skipped silently
      {4, {L"Bad：未対応のプリミティブモードです", L"Bad：未対応のプリミティブモードです"}, 1},
      {5, {L"Bad：頂点座標形式が不正です"}, 0},
      {12, {L"Bad：頂点座標形式が不正です"}, 0},  // past the buffer
      {6, {L"Bad：法線形式が不正です"}, 0},
      {7, {L"Bad：UV座標形式が不正です"}, 0},
      {8, {L"Bad：ウェイトマップ形式が不正です"}, 0},
      {9, {L"Bad：ジョイントマップ形式が不正です"}, 0},
      {10, {L"Bad：インデックス形式が不正です"}, 0},
      {11, {L"Bad：インデックス形式が不正です"}, 0},  // an index at the vertex count
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.mesh);
    // Each row gets its own model and importer; otherwise names, totals and pool sizes would carry
    // over from the row before.
    S3DModelBuffer fresh;
    gltf_test::OpenImporter one;
    model_test::ByteFile file(bytes);
    ASSERT_EQ(one.ReadModel(&fresh, &file), 0);
    one.errors.clear();
    EXPECT_EQ(one.ImportMesh(0, row.mesh, kNodeIdentity), row.reports.empty() ? 0 : 3);
    EXPECT_EQ(one.errors, row.reports);
    EXPECT_EQ(fresh.GetMeshCount(), row.meshes);
    EXPECT_EQ(fresh.groupTable.GetCount(), row.meshes);
    // Four vertices of four floats make 16. A primitive refused for its normals or indices must
    // not leave its positions in the pool.
    EXPECT_EQ(fresh.positionPool.size(), row.meshes * 16);
  }
}

TEST_F(GLTFMeshTest, TextureCoordinatesAreInPixelsOfTheBaseTexture) {
  ASSERT_EQ(importer->ImportMesh(0, 14, kNodeIdentity), 0);
  ASSERT_EQ(importer->ImportMesh(0, 15, kNodeIdentity), 0);
  ASSERT_EQ(model.GetMeshCount(), 3u);
  // The coordinates are multiplied by the size kept with the material, 256 × 128 here. An
  // untextured material has 1 × 1, so mesh 1 keeps its 0.5.
  const auto &textured = model.GetMeshRecord(0)->texCoords;
  ASSERT_GE(textured.size(), 2u);
  EXPECT_EQ(textured[0], 128.0f);  // 0.5 × 256
  EXPECT_EQ(textured[1], 32.0f);   // 0.25 × 128
  EXPECT_EQ(model.GetMeshRecord(1)->texCoords[0], 0.5f);
  // Fewer normals and coordinates than positions: the mesh goes without them.
  EXPECT_EQ(model.GetMeshRecord(2)->normalIndex, -1);
  EXPECT_TRUE(model.GetMeshRecord(2)->texCoords.empty());
  // Leaving out the normals and coordinates costs no vertices: 4 × 3 floats are still there.
  EXPECT_EQ(PositionsOf(2).size(), 12u);
}

TEST_F(GLTFMeshTest, SkinDataKeepsJointsUnsignedAndWeights) {
  ASSERT_EQ(importer->ImportMesh(0, 16, kNodeIdentity), 0);
  ASSERT_EQ(importer->meshSkinTable.size(), 1u);
  const auto &skin = *importer->meshSkinTable[0];
  // Four joints for each of the four vertices. Read as a signed 16-bit number, 65535 would come
  // out as -1. A joint number this large is not refused at this stage.
  EXPECT_EQ(skin.joints, (std::vector<uint32_t>{1, 2, 0, 0, 2, 2, 0, 0, 65535, 0, 0, 0, 3, 0, 0, 0}));
  ASSERT_EQ(skin.weights.size(), 4u);
  EXPECT_EQ(skin.weights[3].v[0], 0.25f);
  EXPECT_EQ(skin.weights[3].v[1], 0.75f);
}

TEST_F(GLTFMeshTest, NodeMatrixScalesMovesAndTurnsVertices) {
  // Scale 2, then translation (0, 1, 0), as glTF writes a node; w = 2 halves everything.
  const double matrix[16] = {4, 0, 0, 0, 0, 4, 0, 2, 0, 0, 4, 0, 0, 0, 0, 2};
  // The translation is in the last column and the result is divided by w. Corner (1, 1, 0) gives x
  // = 4 / 2 = 2 and y = (4 + 2) / 2 = 3, stored as (2, -3, 0).
  ASSERT_EQ(importer->ImportMesh(0, 0, matrix), 0);
  EXPECT_EQ(PositionsOf(0), (std::vector<float>{0, -1, 0, 2, -1, 0, 0, -3, 0, 2, -3, 0}));
  const S3DModelBuffer::GroupRecord *group = Group(L"Body");
  ASSERT_NE(group, nullptr);
  // Halfway between the placed y values -1 and -3, so the group's centre follows the node's matrix
  // too.
  EXPECT_DOUBLE_EQ(group->center[1], -2.0);
}

TEST_F(GLTFMeshTest, MorphTargetsHoldAbsolutePositionsUnderUniqueNames) {
  ASSERT_EQ(importer->ImportMesh(0, 17, kNodeIdentity), 0);
  ASSERT_EQ(importer->ImportMesh(1, 17, kNodeIdentity), 0);
  EXPECT_TRUE(importer->errors.empty()) << gltf_test::Printable(importer->errors);
  // A target with normals only is dropped; the mesh's own "targetNames" are not used.
  EXPECT_EQ(MorphNames(0), (std::vector<std::wstring>{L"Smile", L"Face_morph2", L"Face_morph4"}));
  // The number is the target's place in the mesh, not a count of those kept: the dropped third
  // leaves a gap between 2 and 4. The prefix is the group's name, which is Face1 for the second
  // instance.
  EXPECT_EQ(MorphNames(1), (std::vector<std::wstring>{L"Smile1", L"Face1_morph2", L"Face1_morph4"}));

  const std::vector<float> base = PositionsOf(0);
  const S3DModelBuffer::MorphMesh *smile = model.FindMorphMesh(L"Smile");
  ASSERT_NE(smile, nullptr);
  EXPECT_EQ(smile->vertexCount, 4u);
  // A vertex the target moves has weight 1 and the others 0; Smile moves just the first.
  EXPECT_EQ(smile->weights, (std::vector<float>{1, 0, 0, 0}));
  ASSERT_EQ(smile->positions.size(), 16u);
  EXPECT_EQ((std::vector<float>(smile->positions.begin(), smile->positions.begin() + 3)),
            (std::vector<float>{0, 0, -1}));  // (0, 0, 1) moved into engine axes
  // Vertex 3 does not move, so its place equals the base. The strides differ: 4 floats in a morph
  // mesh, 3 in what PositionsOf returns.
  EXPECT_EQ(smile->positions[4 * 3 + 1], base[3 * 3 + 1]);
  ASSERT_EQ(smile->normals.size(), 16u);
  EXPECT_NEAR(smile->normals[0], std::sqrt(0.5f), 1e-6);  // (0, 0, -1) + (1, 0, 0), made unit
  EXPECT_NEAR(smile->normals[2], -std::sqrt(0.5f), 1e-6);

  const S3DModelBuffer::MorphMesh *still = model.FindMorphMesh(L"Face_morph2");
  ASSERT_NE(still, nullptr);
  // A target that moves nothing is kept with weights of 0 and the base positions, so its name can
  // still be found.
  EXPECT_EQ(still->weights, (std::vector<float>(4, 0.0f)));
  for (uint32_t v = 0; v < 4; ++v) {
    EXPECT_EQ((std::vector<float>(still->positions.begin() + v * 4, still->positions.begin() + v * 4 + 3)),
              (std::vector<float>(base.begin() + v * 3, base.begin() + v * 3 + 3)));
  }
  EXPECT_TRUE(still->normals.empty());
}

TEST_F(GLTFMeshTest, ANotANumberDisplacementCountsAsMoved) {
  // The second target of Face moves nothing; its first element's y becomes NaN.
  tinygltf::Model &gltf = importer->gltfModel;
  const tinygltf::Accessor &accessor =
      gltf.accessors[static_cast<size_t>(gltf.meshes[17].primitives[0].targets[1].at("POSITION"))];
  const tinygltf::BufferView &view = gltf.bufferViews[static_cast<size_t>(accessor.bufferView)];
  // ImportMesh reads the parsed buffers again on each call, so a change made here reaches it. The
  // offsets of the view and of the accessor add up to the first element.
  uint8_t *first = gltf.buffers[static_cast<size_t>(view.buffer)].data.data() + view.byteOffset + accessor.byteOffset;
  const float nan = std::nanf("");
  // Four bytes on from the first element, past x, is y.
  std::memcpy(first + 4, &nan, 4);
  ASSERT_EQ(importer->ImportMesh(0, 17, kNodeIdentity), 0);
  const S3DModelBuffer::MorphMesh *moved = model.FindMorphMesh(L"Face_morph2");
  ASSERT_NE(moved, nullptr);
  // Comparisons such as greater-than are false for NaN, so a plain test for a length above 0 would
  // take this vertex as unmoved.
  EXPECT_EQ(moved->weights, (std::vector<float>{1, 0, 0, 0}));
}

TEST_F(GLTFMeshTest, WithEveryNumberTakenTheLastGroupNameIsReplaced) {
  S3DModelBuffer::GroupRecord old;
  // Marks the groups made here, so the one that is replaced can be told by its firstMesh.
  old.firstMesh = -1;
  model.InsertGroup(L"Face", old);
  for (int i = 1; i <= 9999; ++i) model.InsertGroup((L"Face" + std::to_wstring(i)).c_str(), old);
  const uint32_t groups = model.groupTable.GetCount();
  ASSERT_EQ(importer->ImportMesh(0, 17, kNodeIdentity), 0);
  // The base and the numbers 1 to 9999 are all taken, so the new group overwrites Face9999 and the
  // count stays the same.
  EXPECT_EQ(model.groupTable.GetCount(), groups);
  ASSERT_NE(Group(L"Face9999"), nullptr);
  EXPECT_EQ(Group(L"Face9999")->firstMesh, 0);
}

TEST_F(GLTFMeshTest, ARefusedTargetIsReportedAndTheOthersStay) {
  // The answer 3 does not mean that nothing was made: the mesh and its first target are in the
  // model.
  EXPECT_EQ(importer->ImportMesh(0, 18, kNodeIdentity), 3);
  EXPECT_EQ(importer->errors, (std::vector<std::wstring>{L"Plain_morph2：頂点座標形式が不正です"}));
  EXPECT_EQ(MorphNames(0), (std::vector<std::wstring>{L"Plain_morph1"}));
  EXPECT_EQ(model.FindMorphMesh(L"Plain_morph2"), nullptr);
}

TEST_F(GLTFMeshTest, TheFileTotalsAreBudgetedOverEveryInstance) {
  importer->maxFileVertices = 10;  // two quads of the three
  // Quads of four vertices bring the total to 4 and 8; the third would make 12 and is refused.
  EXPECT_EQ(importer->ImportMesh(0, 0, kNodeIdentity), 3);
  EXPECT_EQ(importer->errors, (std::vector<std::wstring>{L"Body：データ量が上限を超えています"}));
  EXPECT_EQ(model.GetMeshCount(), 2u);
  // The count goes on across nodes.
  importer->errors.clear();
  importer->maxFileVertices = 100;
  importer->maxFileIndices = 18;  // one more quad's indices
  // The refused quad was not counted, so 12 indices are in use. The first primitive of mesh 1
  // brings them to exactly 18 and its second no longer fits.
  EXPECT_EQ(importer->ImportMesh(1, 1, kNodeIdentity), 3);
  EXPECT_EQ(model.GetMeshCount(), 3u);
  EXPECT_EQ(importer->errors, (std::vector<std::wstring>{L"mesh：データ量が上限を超えています"}));

  importer->errors.clear();
  importer->maxFileVertices = importer->maxFileIndices = 1000;
  importer->maxFileMorphVertices = 8;  // two morph meshes of four vertices
  // Smile and Face_morph2 use up the 8 vertices. Face_morph4 is refused alone, and the mesh itself
  // stays as record 3.
  EXPECT_EQ(importer->ImportMesh(2, 17, kNodeIdentity), 3);
  EXPECT_EQ(MorphNames(3), (std::vector<std::wstring>{L"Smile", L"Face_morph2"}));
  EXPECT_EQ(importer->errors, (std::vector<std::wstring>{L"Face_morph4：データ量が上限を超えています"}));
}

TEST_F(GLTFMeshTest, MeshesAndMorphMeshesPastTheFileCountAreLeftOut) {
  importer->maxFileItems = 2;
  EXPECT_EQ(importer->ImportMesh(0, 0, kNodeIdentity), 3);
  EXPECT_EQ(model.GetMeshCount(), 2u);
  EXPECT_EQ(importer->errors, (std::vector<std::wstring>{L"Body：データ量が上限を超えています"}));
  importer->errors.clear();
  importer->maxFileItems = 4;  // meshes and morph meshes counted apart
  EXPECT_EQ(importer->ImportMesh(0, 17, kNodeIdentity), 0);
  // The first call made three morph meshes, so one more fits. The mesh, fourth of its own count,
  // is kept, and each target left out is reported by name.
  EXPECT_EQ(importer->ImportMesh(1, 17, kNodeIdentity), 3);
  EXPECT_EQ(model.GetMeshCount(), 4u);
  EXPECT_EQ(MorphNames(2), (std::vector<std::wstring>{L"Smile", L"Face_morph2", L"Face_morph4"}));
  EXPECT_EQ(MorphNames(3), (std::vector<std::wstring>{L"Smile1"}));
  EXPECT_EQ(importer->errors, (std::vector<std::wstring>{L"Face1_morph2：データ量が上限を超えています",
                                                         L"Face1_morph4：データ量が上限を超えています"}));
}

TEST_F(GLTFMeshTest, AnAccessorPastTheTotalsIsNotRead) {
  ASSERT_EQ(importer->ImportMesh(0, 20, kNodeIdentity), 0);
  // 2000 vertices of four joints each, read in full under the limits the importer starts with.
  EXPECT_EQ(importer->meshSkinTable[0]->joints.size(), 8000u);
  importer->maxFileVertices = 1000;
  size_t largest = 0;
  {
    // The probe ends with this block, so the strings built for the comparisons below are not
    // measured.
    scene_test::AllocationProbe probe;
    EXPECT_EQ(importer->ImportMesh(1, 20, kNodeIdentity), 3);
    largest = probe.Largest();
  }
  EXPECT_EQ(importer->errors, (std::vector<std::wstring>{L"Crowd：データ量が上限を超えています"}));
  // The total has to be checked against the accessor's count before anything is copied from it;
  // checking afterwards would give the same report but show up here as a large block.
  EXPECT_LT(largest, 4096u);  // the joints alone would take 32,000 bytes
}

}  // namespace
