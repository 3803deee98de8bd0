/*
 * Calls the vertex buffer natives by name on machine memory and checks three things after a call:
 * the returned message, register 0 and the bytes left in the blocks. An empty message means the
 * call went through, and register 0 then carries a status, a count or a boolean; a refused pointer
 * gives a message instead. Meshes are added first, since the read-back, bone weight and attribute
 * calls address them by index. Blocks are cut to an exact byte length, so that a buffer slightly
 * too short can be told from one that fits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/vertex_buffer_object.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

using BVSMovena2::VMMeshInfo;

class VertexBufferNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
  }
  // Copies the floats into a machine block of exactly 4 bytes each and returns its machine
  // address. The exact length matters: three floats give 12 bytes, which a native needing one
  // float for each of four vertices must recognise as too short.
  uint64_t Floats(const std::vector<float> &values) {
    const uint64_t block = ExactBlock(static_cast<uint32_t>(4 * values.size()));
    std::memcpy(vmtest::Bytes(Context(), block, 4 * values.size()), values.data(), 4 * values.size());
    return block;
  }
  uint64_t Words(const std::vector<uint32_t> &values) {
    const uint64_t block = ExactBlock(static_cast<uint32_t>(4 * values.size()));
    std::memcpy(vmtest::Bytes(Context(), block, 4 * values.size()), values.data(), 4 * values.size());
    return block;
  }
  // Four vertices of a square, positions only.
  uint64_t SquarePositions() {
    // Each vertex takes four floats, x, y, z and 1, so the block is 4 * 16 = 64 bytes. The
    // read-back sizes and offsets in the tests depend on that stride.
    return Floats({0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1});
  }
  // Returns a snapshot, not a view: a later native call changes the record in machine memory but
  // not this copy, so the tests read it again after each call whose result they check.
  VMMeshInfo MeshRecord(uint64_t address) {
    VMMeshInfo record;
    std::memcpy(&record, vmtest::Bytes(Context(), address, sizeof record), sizeof record);
    return record;
  }
};

TEST_F(VertexBufferNativesTest, RecordedMeshesReadBackWithTheirCounts) {
  const uint64_t buffer = New(L"MovenaGL_VertexBuffer");
  const uint64_t positions = SquarePositions();
  // Two triangles over four vertices need 3 * 2 = 6 indices. The zeros around the positions stand
  // for pointers that are not given.
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_AddIndexedTriangleList",
                 {buffer, 0, 0, 2, 4, positions, 0, 0, 0, Words({0, 1, 2, 0, 2, 3})}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_AddTriangleStrip", {buffer, 0, 0, 2, positions, 0, 0, 0}), L"");
  // Both adds answer 0 although the second mesh gets index 1, so register 0 holds a status here
  // and not the index of the new mesh.
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_GetMeshCount", {buffer}), L"");
  EXPECT_EQ(R0(), 2u);

  // The list: 4 vertices, 6 indices copied back; normals were never given, so that field is 0.
  const uint64_t record = Block(sizeof(VMMeshInfo));
  // Sized to the byte for mesh 0: 4 vertices * 16 bytes for positions and normals, 6 indices * 4
  // bytes for the list.
  const uint64_t outPositions = ExactBlock(64), outNormals = ExactBlock(64), outIndices = ExactBlock(24);
  // The record is input as well as output: the caller puts its buffer addresses in before the
  // call. Positions go at byte 48 and indices at byte 80, so these offsets must follow the layout
  // of VMMeshInfo.
  vmtest::PutQuad(Context(), record + 48, outPositions);
  vmtest::PutQuad(Context(), record + 56, outNormals);
  vmtest::PutQuad(Context(), record + 80, outIndices);
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_GetMeshInfoAt", {buffer, record, 0, 4, 0, 0}), L"");
  ASSERT_EQ(R0(), 0u);
  VMMeshInfo mesh = MeshRecord(record);
  EXPECT_EQ(mesh.countPrimitive, 2u);
  EXPECT_EQ(mesh.countVertex, 4u);
  EXPECT_EQ(mesh.pvVertex, outPositions);
  EXPECT_EQ(mesh.pvNormal, 0u);
  EXPECT_EQ(mesh.pIndexedList, outIndices);
  uint32_t indices[6];
  std::memcpy(indices, vmtest::Bytes(Context(), outIndices, 24), 24);
  // Indices 4 and 5 end the second triangle (0, 2, 3), so a copy that stopped after the first
  // triangle would fail here.
  EXPECT_EQ(indices[4], 2u);
  EXPECT_EQ(indices[5], 3u);
  float lastY = 0;
  // Byte 52 is 3 * 16 + 4, the y of the last vertex (0, 1, 0, 1), which shows that the copy
  // reached the fourth vertex.
  std::memcpy(&lastY, vmtest::Bytes(Context(), outPositions + 52, 4), 4);
  EXPECT_EQ(lastY, 1.0f);

  // The strip: 2 triangles over 4 vertices. Asked for no vertices, the record keeps its buffers.
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_GetMeshInfoAt", {buffer, record, 1, 0, 0, 0}), L"");
  EXPECT_EQ(MeshRecord(record).countVertex, 4u);
  EXPECT_EQ(MeshRecord(record).pvVertex, outPositions);

  // Buffers that cannot hold what the engine writes are not handed over.
  const uint64_t shortPositions = ExactBlock(63), shortIndices = ExactBlock(20);
  vmtest::PutQuad(Context(), record + 48, shortPositions);
  vmtest::PutQuad(Context(), record + 80, shortIndices);
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_GetMeshInfoAt", {buffer, record, 0, 4, 0, 0}), L"");
  ASSERT_EQ(R0(), 0u);
  mesh = MeshRecord(record);
  EXPECT_EQ(mesh.pvVertex, 0u);
  EXPECT_EQ(mesh.pIndexedList, 0u);
  // The comparison with zeros relies on a new block starting out zeroed, and it also catches a
  // partial copy of the vertices that would have fitted.
  std::vector<uint8_t> untouched(vmtest::Bytes(Context(), shortPositions, 63), vmtest::Bytes(Context(), shortPositions, 63) + 63);
  EXPECT_EQ(untouched, std::vector<uint8_t>(63, 0));

  // The first vertex at the count fails with 3, the record left alone.
  const VMMeshInfo before = MeshRecord(record);
  // Mesh 0 has vertices 0 to 3, so a first vertex of 4 is the smallest one out of range, even with
  // only one vertex asked for.
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_GetMeshInfoAt", {buffer, record, 0, 1, 4, 0}), L"");
  EXPECT_EQ(R0(), 3u);
  EXPECT_EQ(std::memcmp(&before, vmtest::Bytes(Context(), record, sizeof before), sizeof before), 0);
  EXPECT_EQ(Call(L"MovenaGL_VertexBuffer_GetMeshInfoAt", {buffer, ExactBlock(151), 0, 0, 0, 0}),
            L"invalid pointer for VertexBuffer::GetMeshInfoAt");
}

TEST_F(VertexBufferNativesTest, AMeshOfAnotherBufferHasNoInformation) {
  const uint64_t inner = New(L"MovenaGL_VertexBuffer");
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_AddTriangleStrip", {inner, 0, 0, 2, SquarePositions(), 0, 0, 0}), L"");
  const uint64_t outer = New(L"MovenaGL_VertexBuffer");
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_AddVertexBuffer", {outer, 0, 0, inner, 0, ~uint64_t{0}}), L"");
  ASSERT_EQ(R0(), 0u);
  const uint64_t record = Block(sizeof(VMMeshInfo));
  // The record is filled with a non-zero byte so that a write of zeros would show up too.
  std::memset(vmtest::Bytes(Context(), record, sizeof(VMMeshInfo)), 0x5A, sizeof(VMMeshInfo));
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_GetMeshInfoAt", {outer, record, 0, 0, 0, 0}), L"");
  EXPECT_EQ(R0(), 1u);
  const uint8_t *bytes = vmtest::Bytes(Context(), record, sizeof(VMMeshInfo));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof(VMMeshInfo)), std::vector<uint8_t>(sizeof(VMMeshInfo), 0x5A));

  // A plain 8-byte block is readable memory but no object, so these three calls are refused by the
  // object check, whether the address stands for the added buffer, another object argument or the
  // buffer itself.
  EXPECT_EQ(Call(L"MovenaGL_VertexBuffer_AddVertexBuffer", {outer, 0, 0, ExactBlock(8), 0, 0}),
            L"invalid object pointer at VertexBuffer::AddVertexBuffer");
  EXPECT_EQ(Call(L"MovenaGL_VertexBuffer_AddTriangleStrip", {outer, ExactBlock(8), 0, 2, 0, 0, 0, 0}),
            L"invalid object pointer at VertexBuffer::AddTriangleStrip");
  EXPECT_EQ(Call(L"MovenaGL_VertexBuffer_GetMeshCount", {ExactBlock(8)}), L"invalid this pointer at VertexBuffer::GetMeshCount");
}

TEST_F(VertexBufferNativesTest, BoneWeightsAndExtendedAttributesMustHoldEveryVertex) {
  const uint64_t buffer = New(L"MovenaGL_VertexBuffer");
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_AddIndexedTriangleList",
                 {buffer, 0, 0, 2, 4, SquarePositions(), 0, 0, 0, Words({0, 1, 2, 0, 2, 3})}), L"");
  auto *object = ObjectAt<BVSMovena2::VertexBufferObject>(buffer);
  ASSERT_NE(object, nullptr);

  // A weight array one vertex short goes to the engine as none.
  const uint64_t full = Floats({1, 1, 1, 1}), shortWeights = Floats({1, 1, 1});
  // Holds two 8-byte pointers, one for each weight array, which is why the 15-byte block below is
  // refused with 1.
  const uint64_t pointers = Block(16);
  vmtest::PutQuad(Context(), pointers, full);
  vmtest::PutQuad(Context(), pointers + 8, shortWeights);
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_SetBoneWeightMap", {buffer, 0, 2, pointers}), L"");
  // Puts a value in register 0 that the native does not answer, so the 1 checked next must come
  // from this call.
  SetR0(7);
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_SetBoneWeightMap", {buffer, 0, 2, ExactBlock(15)}), L"");
  EXPECT_EQ(R0(), 1u);
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_SetBoneWeightMap", {buffer, 9, 1, pointers}), L"");
  EXPECT_EQ(R0(), 1u);  // no such mesh

  // 2 * 4 floats take 32 bytes: 28 is one float short and answers 1, while the eight floats below
  // fit exactly and answer 0.
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_SetExtendVertexAttribute", {buffer, 0, 2, 4, ExactBlock(28)}), L"");
  EXPECT_EQ(R0(), 1u);
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_SetExtendVertexAttribute", {buffer, 0, 2, 4, Floats(std::vector<float>(8, 0.5f))}), L"");
  EXPECT_EQ(R0(), 0u);

  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_IsEnabledToRenderMesh", {buffer, 5}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_VertexBuffer_IsEnabledToRenderMesh", {buffer, 0}), L"");
  // True comes back as all 64 bits set, not as 1; a mesh index that does not exist gives plain 0.
  EXPECT_EQ(R0(), ~uint64_t{0});
  EXPECT_EQ(Call(L"MovenaGL_VertexBuffer_AddMatrixTransformation", {buffer, ExactBlock(71), Block(24), 0, 0}),
            L"invalid pointer for VertexBuffer::AppendMatrixTransformation");
  EXPECT_EQ(Call(L"MovenaGL_VertexBuffer_GetCircumscribedSphere", {buffer, 0}),
            L"invalid pointer for VertexBuffer::GetCircumscribedSphere");
}

}  // namespace
