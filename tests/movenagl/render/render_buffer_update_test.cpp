#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_vertex_device_buffer_interface.h"
#include "recording_target.h"

namespace {

using namespace MovenaGL;

void AddIndexedTriangles(S3DRenderBuffer &buffer, uint64_t triangles) {
  std::vector<float> p(triangles * 3 * 4, 0.0f);
  std::vector<uint32_t> indices(triangles * 3);
  for (uint32_t i = 0; i < indices.size(); ++i) indices[i] = i;
  ASSERT_EQ(buffer.AddIndexedTriangleList(nullptr, 0, static_cast<uint32_t>(triangles),
                                          static_cast<uint32_t>(triangles * 3), p.data(), nullptr, nullptr, nullptr,
                                          indices.data()),
            0);
}

TEST(RenderBufferUpdate, IndexCountMayShrinkButNotGrow) {
  S3DRenderBuffer buffer;
  AddIndexedTriangles(buffer, 2);
  const uint32_t indices[9] = {0, 1, 2, 3, 4, 5, 0, 1, 2};
  EXPECT_EQ(buffer.UpdateIndexedPrimitiveList(0, 0, 7, 6, nullptr, nullptr, nullptr, nullptr, indices), 1);
  EXPECT_EQ(buffer.UpdateIndexedPrimitiveList(0, 0, 3, 6, nullptr, nullptr, nullptr, nullptr, indices), 0);
  EXPECT_EQ(buffer.GetRecord(0)->indexCount, 3u);
  EXPECT_EQ(buffer.UpdateIndexedPrimitiveList(0, 0, 6, 6, nullptr, nullptr, nullptr, nullptr, indices), 0)
      << "up to the recorded capacity";
  const uint32_t bad[3] = {0, 1, 6};
  EXPECT_EQ(buffer.UpdateIndexedTriangleList(0, 0, 1, 6, nullptr, nullptr, nullptr, nullptr, bad), 3);
  EXPECT_EQ(buffer.GetRecord(0)->indices[2], 2u) << "a refused update changes nothing";
  const float normals[24] = {};
  EXPECT_EQ(buffer.UpdateIndexedTriangleList(0, 0, 2, 6, nullptr, normals, nullptr, nullptr, nullptr), 1)
      << "the mesh has no normals";
  EXPECT_EQ(buffer.UpdateIndexedTriangleList(0, 0, 2, 5, nullptr, nullptr, nullptr, nullptr, nullptr), 1)
      << "another vertex count";

  S3DRenderBuffer strip;
  const std::vector<float> p(5 * 4, 0.0f);
  strip.AddTriangleStrip(nullptr, 0, 3, p.data(), nullptr, nullptr, nullptr);
  std::vector<float> moved(5 * 4, 0.0f);
  moved[0] = 9;
  EXPECT_EQ(strip.UpdateTriangleStrip(0, 0, 3, moved.data(), nullptr, nullptr, nullptr), 0);
  float lo[3], hi[3];
  strip.GetCircumscribedParallelepiped(lo, hi);
  EXPECT_EQ(hi[0], 9.0f) << "bounds follow the update";
}

TEST(RenderBufferUpdate, SubIndexListsAndExtendedAttributes) {
  S3DRenderBuffer buffer;
  AddIndexedTriangles(buffer, 2);
  const uint32_t one[3] = {5, 4, 3};
  ASSERT_EQ(buffer.UpdateSubIndexedTriangleList(0, 1, 0, 1, one), 0);
  const auto *r = buffer.GetRecord(0);
  EXPECT_EQ(r->subIndexCounts[1], 3u);
  EXPECT_EQ(r->subIndices[1][0], 5u);
  EXPECT_EQ(r->subIndices[0], r->indices) << "the others still show the main list";
  const uint32_t two[6] = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(buffer.UpdateSubIndexedTriangleList(0, 1, 0, 2, two), 1) << "its own storage holds 3";
  EXPECT_EQ(buffer.UpdateSubIndexedTriangleList(0, 4, 0, 1, one), 1);
  const uint32_t bad[3] = {0, 1, 6};
  EXPECT_EQ(buffer.UpdateSubIndexedTriangleList(0, 2, 0, 1, bad), 3);

  const std::vector<float> attribute(6 * 2, 1.5f);
  EXPECT_EQ(buffer.SetExtendVertexAttribute(0, 2, 5, attribute.data()), 1) << "vertex count must match";
  ASSERT_EQ(buffer.SetExtendVertexAttribute(0, 2, 6, attribute.data()), 0);
  EXPECT_EQ(buffer.SetExtendVertexAttribute(0, 3, 6, attribute.data()), 1) << "wider than stored";
  EXPECT_EQ(buffer.SetExtendVertexAttribute(0, 1, 6, attribute.data()), 0);
  EXPECT_EQ(buffer.GetRecord(0)->extendWidth, 1u);
}

void PoolTriangles(S3DRenderBuffer &buffer, float x) {
  S3DRenderBuffer::PrimitiveBuffer storage{};
  ASSERT_EQ(buffer.AllocatePrimitiveBuffer(&storage, primitiveTriangle, 99, 100), 0);
  for (int v = 0; v < 100; ++v) {
    storage.pvVertex[v * 4] = x + v;
    storage.pColor[v * 2] = 0xFFFFFFFF;
  }
  for (uint32_t i = 0; i < 99; ++i) storage.pIndexedList[i] = i;
  ASSERT_EQ(buffer.AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &storage, 99, 100), 0);
}

TEST(RenderBufferPools, MaterialLessListsMergeFromTheSecondFrameOn) {
  S3DRenderBuffer buffer;
  buffer.SetBufferControlFlags(bufferAutoMerge);
  PoolTriangles(buffer, 0);
  PoolTriangles(buffer, 1000);
  EXPECT_EQ(buffer.GetMeshCount(), 2u) << "the pool has no room yet";
  buffer.ClearBuffer();
  EXPECT_EQ(buffer.GetPool(primitiveTriangle).vertexCapacity, 256u);
  EXPECT_EQ(buffer.GetPool(primitiveTriangle).indexCapacity, 1024u);

  PoolTriangles(buffer, 0);
  PoolTriangles(buffer, 1000);
  ASSERT_EQ(buffer.GetMeshCount(), 1u);
  const auto *r = buffer.GetRecord(0);
  EXPECT_EQ(r->vertexCount, 200u);
  EXPECT_EQ(r->indexCount, 198u);
  EXPECT_EQ(r->primitiveCount, 66u);
  EXPECT_EQ(r->indices[99], 100u) << "the second list's indices follow the first's vertices";
  EXPECT_EQ(r->boxMax[0], 1099.0f);
  float lo[3], hi[3];
  buffer.GetCircumscribedParallelepiped(lo, hi);
  EXPECT_EQ(hi[0], 1099.0f);
}

// A list pooled under a translation after one pooled without any transformation: the record is
// in world space, so the second list's vertices are brought there before they join it. Both
// nodes' snapshots are made lazily, and two missing ones must not pass for the same frame.
TEST(RenderBufferPools, AListMergedAcrossATransformationChangeKeepsItsPlace) {
  S3DRenderBuffer buffer;
  buffer.SetBufferControlFlags(bufferAutoMerge);
  PoolTriangles(buffer, 0);
  buffer.ClearBuffer();  // the pool has room from now on

  PoolTriangles(buffer, 0);
  ASSERT_EQ(buffer.PushTransformation(), 0);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double moved[3] = {10, 0, 0};
  ASSERT_EQ(buffer.SetMatrixTransformation(identity, moved, nullptr, 0), 0);
  PoolTriangles(buffer, 0);
  ASSERT_EQ(buffer.GetMeshCount(), 1u);
  const auto *r = buffer.GetRecord(0);
  ASSERT_EQ(r->vertexCount, 200u);
  EXPECT_EQ(r->positions[0].x, 0.0f);
  EXPECT_EQ(r->positions[100].x, 10.0f) << "the second list, placed at x 10";
  EXPECT_EQ(r->positions[199].x, 109.0f);
  float lo[3], hi[3];
  buffer.GetCircumscribedParallelepiped(lo, hi);
  EXPECT_EQ(hi[0], 109.0f);
}

// Found by the render-buffer fuzz target: an ask for no vertices from a pool that holds none
// took the address of an element past the pool's storage, and the replay of a list without
// vertices took a member address through its null positions.
TEST(RenderBufferPools, AListWithoutVerticesGetsNoStorageAndReplaysWithoutPositions) {
  S3DRenderBuffer buffer;
  buffer.SetBufferControlFlags(bufferAutoMerge);
  S3DRenderBuffer::PrimitiveBuffer storage{};
  ASSERT_EQ(buffer.AllocatePrimitiveBuffer(&storage, primitiveTriangle, 0, 0), 0);
  EXPECT_EQ(storage.pvVertex, nullptr);
  EXPECT_EQ(storage.pColor, nullptr);
  buffer.AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &storage, 0, 0);
  buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveTriangle, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  const float position[4] = {1, 2, 3, 0};
  EXPECT_EQ(buffer.UpdateIndexedPrimitiveList(0, 0, 0, 0, position, nullptr, nullptr, nullptr, nullptr), 1)
      << "positions for a list that has none";
  render_test::RecordingTarget target;
  buffer.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr);
  for (const auto &add : target.adds) EXPECT_TRUE(add.positions.empty());
}

// Found by the render-buffer fuzz target: a pool list of no vertices followed by one with
// vertices grew the first record's counts while it had no arrays to show them.
TEST(RenderBufferPools, ListAfterAnEmptyPoolListKeepsItsVertices) {
  S3DRenderBuffer buffer;
  buffer.SetBufferControlFlags(bufferAutoMerge);
  PoolTriangles(buffer, 0);
  buffer.ClearBuffer();  // the pool has room from now on
  S3DRenderBuffer::PrimitiveBuffer empty{};
  ASSERT_EQ(buffer.AllocatePrimitiveBuffer(&empty, primitiveTriangle, 0, 0), 0);
  ASSERT_EQ(buffer.AddPrimitiveBuffer(nullptr, 0, primitiveTriangle, &empty, 0, 0), 0);
  PoolTriangles(buffer, 7);
  render_test::RecordingTarget target;
  buffer.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr);
  size_t vertices = 0;
  for (const auto &add : target.adds) {
    ASSERT_EQ(add.positions.size(), add.vertexCount * 3);
    vertices += add.vertexCount;
    if (add.vertexCount > 0) { EXPECT_EQ(add.positions[0], 7.0f); }
  }
  EXPECT_EQ(vertices, 100u);
}

// Found by the render-buffer fuzz target: a pool list whose record had bone weights (sized for
// its vertices) took further vertices in place, and the next weights overran the maps.
TEST(RenderBufferPools, RecordWithItsOwnPerVertexArraysIsNotGrown) {
  S3DRenderBuffer buffer;
  buffer.SetBufferControlFlags(bufferAutoMerge);
  PoolTriangles(buffer, 0);
  buffer.ClearBuffer();  // the pool has room from now on
  PoolTriangles(buffer, 0);
  std::vector<float> weights(100, 0.5f);
  const float *maps[1] = {weights.data()};
  ASSERT_EQ(buffer.SetBoneWeightMap(0, 1, maps), 0);
  PoolTriangles(buffer, 1000);
  EXPECT_EQ(buffer.GetMeshCount(), 2u) << "the second list has a record of its own";
  EXPECT_EQ(buffer.GetRecord(0)->vertexCount, 100u);
  EXPECT_EQ(buffer.SetBoneWeightMap(0, 1, maps), 0);
}

TEST(RenderBufferPools, FreedStorageIsHandedOutAgainAndLocksBalance) {
  S3DRenderBuffer buffer;
  S3DRenderBuffer::PrimitiveBuffer first{};
  ASSERT_EQ(buffer.AllocatePrimitiveBuffer(&first, primitiveLine, 4, 4), 0);
  EXPECT_EQ(buffer.FreePrimitiveBuffer(&first), 0);
  S3DRenderBuffer::PrimitiveBuffer second{};
  ASSERT_EQ(buffer.AllocatePrimitiveBuffer(&second, primitiveLine, 4, 4), 0);
  EXPECT_EQ(second.pvVertex, first.pvVertex) << "given back to the block allocator";
  for (int i = 0; i < 4; ++i) second.pIndexedList[i] = 9;
  EXPECT_EQ(buffer.AddPrimitiveBuffer(nullptr, 0, primitiveLine, &second, 4, 4), 3) << "indices past the vertices";
  S3DRenderBuffer::PrimitiveBuffer huge{};
  EXPECT_EQ(buffer.AllocatePrimitiveBuffer(&huge, primitiveLine, 0, uint64_t{1} << 60), 3);
  EXPECT_EQ(buffer.AllocatePrimitiveBuffer(&huge, 9, 0, 1), 1);

  // Another thread can take the lock: every path above released it.
  bool locked = false;
  std::thread other([&] {
    buffer.GetLock().Lock();
    locked = true;
    buffer.GetLock().Unlock();
  });
  other.join();
  EXPECT_TRUE(locked);
}

}  // namespace
