/*
 * Checks how triangle batches are joined into one draw, first on the merger alone and then through
 * the buffers that use it. The merger tests append a plain batch, then one carrying colours,
 * normals or a snapshot, and read the merged arrays back. Refused appends must leave the earlier
 * result as it was. The last test merges recorded meshes in place, and shows that one record of
 * the wrong kind stops the whole merge.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/movenagl/render/buffer/s3d_primitive_merger.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"

namespace {

using namespace MovenaGL;

// Four floats per vertex, of which the first three are x, y and z: the corners are (0,0,0),
// (1,0,0) and (0,1,0).
const float kTriangle[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};

TEST(PrimitiveMerger, BatchesOfOneMaterialAppendWithOffsetIndices) {
  S3DMaterial material, other;
  S3DPrimitiveMerger merger;
  ASSERT_EQ(merger.Append(&material, primitiveTriangle, 3, 3, 0, kTriangle, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr),
            0);
  // Two words per vertex, the multiplier and then the colour to add, so three vertices need six
  // words.
  const uint32_t colours[6] = {0x80FFFFFF, 0, 0x80FFFFFF, 0, 0x80FFFFFF, 0};
  S3DRenderBuffer::TransformationSnapshot moved{};
  // The snapshot starts zeroed, so the diagonal has to be set or the matrix would collapse each
  // position to the origin.
  moved.matrix[0] = moved.matrix[4] = moved.matrix[8] = 1;
  moved.position[0] = 10;
  moved.colour = {0x00FFFFFF, 0};
  moved.transparency = 128;
  ASSERT_EQ(merger.Append(&material, primitiveTriangle, 3, 3, 0, kTriangle, nullptr, nullptr, colours, nullptr,
                          nullptr, &moved),
            0);
  EXPECT_EQ(merger.vertexCount, 6u);
  EXPECT_EQ(merger.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  // Index 4 is the second vertex of the second batch: its x of 1 plus the snapshot's 10.
  EXPECT_EQ(merger.positions[4].x, 11.0f) << "the snapshot moves the batch";
  ASSERT_EQ(merger.colours.size(), 12u) << "earlier vertices get white";
  EXPECT_EQ(merger.colours[0], 0xFFFFFFFFu);
  // Word 6 is the multiplier of vertex 3, the first with colours of its own: alpha 0x80 halves to
  // 0x40.
  EXPECT_EQ(merger.colours[6] >> 24, 0x40u) << "half the alpha at transparency 128";

  // Kept to prove that the three refused appends below change nothing.
  const std::vector<uint32_t> before = merger.indices;
  EXPECT_EQ(merger.Append(&other, primitiveTriangle, 3, 3, 0, kTriangle, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr),
            1);
  EXPECT_EQ(merger.Append(&material, primitiveLine, 2, 2, 0, kTriangle, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr),
            1);
  // Material and type match here, so only index 3 can cause the refusal: three vertices allow 0 to
  // 2.
  const uint32_t bad[3] = {0, 1, 3};
  EXPECT_EQ(merger.Append(&material, primitiveTriangle, 3, 3, 0, kTriangle, nullptr, nullptr, nullptr, nullptr, bad,
                          nullptr),
            1);
  EXPECT_EQ(merger.indices, before);
  EXPECT_EQ(merger.vertexCount, 6u);
}

// A tinted snapshot scales each colour byte by its multiplier plus one and adds its own add
// byte; a snapshot's rotation turns normals but does not move them; earlier vertices get zero normals.
TEST(PrimitiveMerger, SnapshotsTintColoursAndTurnNormals) {
  S3DMaterial material;
  S3DPrimitiveMerger merger;
  ASSERT_EQ(merger.Append(&material, primitiveTriangle, 3, 3, 0, kTriangle, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr),
            0);
  const float up[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const uint32_t colours[6] = {0xFFFFFFFF, 0x00FFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 0xFFFFFFFF, 0x00FFFFFF};
  S3DRenderBuffer::TransformationSnapshot turned{};
  // Rows are stored one after another, so x' = -y and y' = x, which takes (1,0,0) to (0,1,0).
  turned.matrix[1] = -1, turned.matrix[3] = 1, turned.matrix[8] = 1;  // a quarter turn about z
  turned.position[0] = 10;
  turned.colour = {0x00804020, 0x00000010};
  ASSERT_EQ(merger.Append(&material, primitiveTriangle, 3, 3, 0, kTriangle, up, nullptr, colours, nullptr, nullptr,
                          &turned),
            0);
  ASSERT_EQ(merger.colours.size(), 12u);
  // Red, for example, is 255 * (0x80 + 1) / 256 = 128, or 0x80; the alpha stays 0xFF.
  EXPECT_EQ(merger.colours[6], 0xFF804020u);
  // The add word is scaled as well, 0x00FFFFFF to 0x00804020, before 0x10 is added to its lowest
  // byte.
  EXPECT_EQ(merger.colours[7], 0x00804030u);
  ASSERT_EQ(merger.normals.size(), 6u);
  EXPECT_EQ(merger.normals[0].x, 0.0f);
  EXPECT_EQ(merger.normals[0].y, 0.0f);
  EXPECT_FLOAT_EQ(merger.normals[3].x, 0.0f);
  EXPECT_FLOAT_EQ(merger.normals[3].y, 1.0f) << "x turned onto y, not moved by 10";
}

TEST(PrimitiveMerger, BufferMergesItsRecordsUnlessOneCannot) {
  S3DRenderBuffer buffer;
  // Reversed indices show that the merge keeps the order given and only adds the 3 vertices before
  // them.
  const uint32_t indices[3] = {2, 1, 0};
  buffer.AddIndexedTriangleList(nullptr, 0, 1, 3, kTriangle, nullptr, nullptr, nullptr, indices);
  buffer.AddIndexedTriangleList(nullptr, 0, 1, 3, kTriangle, nullptr, nullptr, nullptr, indices);
  ASSERT_EQ(buffer.MergeAllPrimitives(), 0);
  ASSERT_EQ(buffer.GetMeshCount(), 1u);
  const auto *merged = buffer.GetRecord(0);
  EXPECT_EQ(merged->vertexCount, 6u);
  EXPECT_EQ(std::vector<uint32_t>(merged->indices, merged->indices + 6), (std::vector<uint32_t>{2, 1, 0, 5, 4, 3}));

  // A record that refers to another vertex buffer cannot be merged, so the call returns 1.
  S3DRenderBuffer source;
  source.AddIndexedTriangleList(nullptr, 0, 1, 3, kTriangle, nullptr, nullptr, nullptr, nullptr);
  buffer.AddVertexBuffer(nullptr, 0, &source, 0, -1, 0, nullptr, nullptr);
  EXPECT_EQ(buffer.MergeAllPrimitives(), 1);
  EXPECT_EQ(buffer.GetMeshCount(), 2u) << "records left as they were";

  S3DVertexBuffer handle;
  for (int i = 0; i < 3; ++i) handle.AddIndexedTriangleList(nullptr, 0, 1, 3, kTriangle, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(MergeVertexBufferMeshes(&handle), 0);
  EXPECT_EQ(handle.GetMeshCount(), 1u);
  EXPECT_EQ(handle.CountOfTotalVertices(), 9u);
  EXPECT_EQ(handle.CountOfTotalPolygons(), 3u);
}

}  // namespace
