/*
 * Checks what S3DRenderBuffer keeps of the calls recorded into it. The tests build small arrays
 * with Points or Flat, add them, and read the stored record back through GetRecord: counts,
 * filled-in arrays, bounds, depth key and shared state. ReplayedDepths instead replays a buffer
 * into a RecordingTarget to see the order of its records. CountingDevice and VettingBuffer
 * override hooks to watch fences, clears and commits. Features and transformations are set before
 * the add they are meant for, because a record takes the state in force at that moment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_vertex_device_buffer_interface.h"
#include "common/movenagl/render/material/s3d_material_flags.h"
#include "recording_target.h"

namespace {

using namespace MovenaGL;

// Positions take four floats a vertex, so each x, y, z triple gets a 0 behind it: {9, 0, 0}
// becomes 9, 0, 0, 0.
std::vector<float> Points(std::initializer_list<std::initializer_list<float>> xyz) {
  std::vector<float> out;
  for (const auto &p : xyz) {
    for (float f : p) out.push_back(f);
    out.push_back(0.0f);
  }
  return out;
}

// n vertices at depth z.
std::vector<float> Flat(uint64_t n, float z) {
  // y alternates between 0 and 1 to keep consecutive vertices off one line: three of them are (0,
  // 0), (1, 1), (2, 0), a real triangle with a normal.
  std::vector<float> out;
  for (uint64_t i = 0; i < n; ++i) out.insert(out.end(), {float(i), float(i % 2), z, 0});
  return out;
}

TEST(RenderBufferRecord, CountsFollowTheType) {
  struct Case {
    const char *name;
    int32_t type;
    uint64_t indexCount, vertexCount;
    bool indexed;
    // A strip of n vertices holds n - 1 lines or n - 2 triangles, a list its index count divided
    // by 2 or 3. One vertex in a triangle strip must give 0, not 1 - 2 wrapped round in an
    // unsigned count.
    uint64_t primitives;
  } cases[] = {
      {"line strip of 4", primitiveLineStrip, 4, 4, false, 3},
      {"6 line indices", primitiveLine, 6, 6, true, 3},
      {"triangles without indices", primitiveTriangle, 6, 6, false, 2},
      {"points", primitivePoint, 5, 5, false, 5},
      {"strip of one vertex", primitiveTriangleStrip, 1, 1, false, 0},
  };
  for (const Case &c : cases) {
    S3DRenderBuffer buffer;
    const std::vector<float> p = Flat(c.vertexCount, 0);
    const std::vector<uint32_t> indices(c.indexCount, 0);
    ASSERT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, c.type, c.indexCount, c.vertexCount, p.data(), nullptr,
                                             nullptr, nullptr, c.indexed ? indices.data() : nullptr),
              0)
        << c.name;
    EXPECT_EQ(buffer.GetRecord(0)->primitiveCount, c.primitives) << c.name;
  }

  S3DRenderBuffer buffer;
  const std::vector<float> p = Flat(5, 0);
  // The count passed here is in triangles: a strip of 3 needs 3 + 2 = 5 vertices.
  ASSERT_EQ(buffer.AddTriangleStrip(nullptr, 0, 3, p.data(), nullptr, nullptr, nullptr), 0);
  const auto *strip = buffer.GetRecord(0);
  EXPECT_EQ(strip->vertexCount, 5u);
  EXPECT_EQ(strip->indexCount, 5u);
  EXPECT_EQ(strip->primitiveCount, 3u);
  EXPECT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, 6, 3, 3, p.data(), nullptr, nullptr, nullptr, nullptr), 1)
      << "unknown type";
}

TEST(RenderBufferRecord, HostileCountsAndIndicesAreRefused) {
  S3DRenderBuffer buffer;
  const std::vector<float> p = Flat(5, 0);
  // Five vertices allow indices 0 to 4, so 5 is the first one out of range; the good array further
  // down ends on 4, the last one allowed.
  const uint32_t bad[] = {0, 1, 5};
  EXPECT_EQ(buffer.AddIndexedTriangleList(nullptr, 0, 1, 5, p.data(), nullptr, nullptr, nullptr, bad), 3);
  // At four floats a vertex, 2^62 vertices come to 2^66 bytes, which 64 bits cannot hold; a size
  // multiplied without a check would wrap round to a small one.
  EXPECT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, primitivePoint, 0, uint64_t{1} << 62, nullptr, nullptr,
                                           nullptr, nullptr, nullptr),
            3)
      << "a size the allocator cannot give";
  EXPECT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, primitivePoint, 0, uint64_t{20} << 20, nullptr, nullptr,
                                           nullptr, nullptr, nullptr),
            3)
      << "an array above the per-record cap";
  EXPECT_EQ(buffer.GetRecordCount(), 0u) << "nothing recorded";
  const uint32_t good[] = {0, 1, 4};
  EXPECT_EQ(buffer.AddIndexedTriangleList(nullptr, 0, 1, 5, p.data(), nullptr, nullptr, nullptr, good), 0);
}

TEST(RenderBufferRecord, AutoColourWithoutColoursIsWhiteAndTheFlagIsDropped) {
  S3DRenderBuffer buffer;
  const std::vector<float> p = Flat(3, 0);
  ASSERT_EQ(buffer.AddIndexedPrimitiveList(nullptr, renderAutoColor | renderAutoNormal, primitiveTriangle, 3, 3,
                                           p.data(), nullptr, nullptr, nullptr, nullptr),
            0);
  const auto *record = buffer.GetRecord(0);
  ASSERT_NE(record->colours, nullptr);
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(record->colours[v * 2], 0xFFFFFFFFu);
    EXPECT_EQ(record->colours[v * 2 + 1], 0u);
  }
  EXPECT_EQ(record->flags & renderAutoColor, 0u);
  ASSERT_NE(record->normals, nullptr);
  // By the right-hand rule Flat's triangle (0, 0), (1, 1), (2, 0) faces -z, so the sign is taken
  // off before comparing.
  EXPECT_FLOAT_EQ(std::fabs(record->normals[0].z), 1.0f) << "automatic normals of a flat triangle";
}

TEST(RenderBufferRecord, EnsureVertexArraysAddsWhatTheUploadNeeds) {
  S3DRenderBuffer buffer;
  const std::vector<float> p = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const float uv[6] = {0, 0, 1, 0, 0, 1};
  const uint32_t indices[3] = {0, 1, 2};
  ASSERT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveTriangle, 3, 3, p.data(), nullptr, uv, nullptr,
                                           indices),
            0);
  auto *record = const_cast<S3DRenderBuffer::Primitive *>(buffer.GetRecord(0));
  // The arrays to add are named by this argument and not by the record's flags, which were 0 at
  // the add and must still be 0 afterwards.
  buffer.EnsureVertexArrays(record, renderAutoNormal | renderAutoColor | renderAutoTexAxis);
  ASSERT_NE(record->normals, nullptr);
  // The corners run counter-clockwise seen from +z, which gives a normal of +1. In the same way u
  // grows from 0 to 1 along x, which makes tangentU point along +x.
  EXPECT_FLOAT_EQ(record->normals[2].z, 1.0f);
  ASSERT_NE(record->colours, nullptr);
  EXPECT_EQ(record->colours[4], 0xFFFFFFFFu);
  ASSERT_NE(record->tangentU, nullptr);
  EXPECT_FLOAT_EQ(record->tangentU[0].x, 1.0f);
  EXPECT_EQ(record->flags, 0u) << "the record's own flags stay";
}

std::vector<float> ReplayedDepths(S3DRenderBuffer &buffer) {
  render_test::RecordingTarget target;
  buffer.RenderBufferTo(&target, 0, 0, -1, 0, nullptr, nullptr);
  std::vector<float> depths;
  for (const auto &add : target.adds) depths.push_back(add.positions[2]);
  return depths;
}

// Records are added at depths 1, 3, 2. Only those behind a fence may be reordered: after Flush
// they replay as 3, 2, 1, the larger z being farther, and without it they keep the order of the
// adds.
TEST(RenderBufferRecord, DepthOrderingSortsFencedRunsFarFirst) {
  S3DMaterial material;
  for (bool flush : {true, false}) {
    S3DRenderBuffer buffer;
    buffer.EnableDepthOrdering(true);
    for (float z : {1.0f, 3.0f, 2.0f}) {
      const std::vector<float> p = Flat(3, z);
      buffer.AddIndexedPrimitiveList(&material, 0, primitiveTriangle, 3, 3, p.data(), nullptr, nullptr, nullptr,
                                     nullptr);
    }
    if (flush) buffer.Flush();
    EXPECT_EQ(ReplayedDepths(buffer), flush ? std::vector<float>({3, 2, 1}) : std::vector<float>({1, 3, 2}));
  }
}

TEST(RenderBufferRecord, DepthKeysPutPriorityAndDepthModesAboveDepth) {
  // Gives the key of one record made with these settings. Keys sort upwards, so a smaller key is
  // drawn earlier; the key is returned by value because its buffer ends with the call.
  auto keyOf = [](uint64_t materialFlags, int32_t priority, float z) {
    S3DMaterial material;
    SurfaceAttribute a = DefaultSurfaceAttribute();
    a.flagsShading = materialFlags;
    material.SetSurfaceAttribute(a);
    S3DRenderBuffer buffer;
    buffer.SetOptionalFeature(featureOrderPriority, priority, nullptr, 0);
    const std::vector<float> p = Flat(3, z);
    buffer.AddIndexedPrimitiveList(&material, 0, primitiveTriangle, 3, 3, p.data(), nullptr, nullptr, nullptr,
                                   nullptr);
    return buffer.GetRecord(0)->depthKey;
  };
  // The depths are chosen to work against the result: z 100 is farther than -100 and would get the
  // smaller key by depth alone, so the higher bits must decide.
  EXPECT_GT(keyOf(shadingNoZBuffer, 4, 100), keyOf(0, 4, -100)) << "no z-buffer after every opaque one";
  EXPECT_GT(keyOf(shadingZBufferNoWrite, 4, 100), keyOf(0, 4, -100));
  EXPECT_GT(keyOf(shadingNoZBuffer, 4, 0), keyOf(shadingZBufferNoWrite, 4, 0));
  EXPECT_GT(keyOf(0, 5, 100), keyOf(0, 4, -100)) << "priority 5 after 4";
  EXPECT_LT(keyOf(0, 4, 10), keyOf(0, 4, 1)) << "far before near";
  EXPECT_LT(keyOf(0, 4, 1), keyOf(0, 4, -1)) << "across the sign of the depth";
}

// Above the depth, a key groups by material only where the hint lets depth order go.
TEST(RenderBufferRecord, DepthKeysGroupByMaterialWhereTheHintAllows) {
  S3DMaterial material;
  // The hash depends on the material's address, so one object serves all the rows and only its
  // attributes change between them.
  const uint32_t m = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&material));
  const uint64_t h16 = (m & 0xFFFF) ^ (m >> 16);
  const uint64_t sortByDepth = uint64_t{2} << shadingHintShifter;
  const uint64_t hintOne = uint64_t{1} << shadingHintShifter;
  const struct {
    uint64_t flags;
    // Priority times 16, plus the hint 0, 1 or 2, plus 4 for no depth write or 8 for no z-buffer.
    // Hint 2 without depth write at priority 3 gives 48 + 2 + 4 = 54.
    uint64_t top;     // bits 56 and up, at priority 3
    // Holds the material hash unless depth order has to win: then it is 255 for sorting by depth,
    // or 0 under the two z modes. The rows with shadingHintNoZSort get the hash back.
    uint64_t middle;  // bits 32 to 47
  } rows[] = {
      {0, 3 * 16, h16},
      {hintOne, 3 * 16 + 1, h16},
      {sortByDepth, 3 * 16 + 2, 255},
      {sortByDepth | shadingHintNoZSort, 3 * 16 + 2, h16},
      {shadingNoZBuffer, 3 * 16 + 8, 0},
      {shadingNoZBuffer | hintOne | shadingHintNoZSort, 3 * 16 + 1 + 8, h16},
      {shadingZBufferNoWrite | sortByDepth, 3 * 16 + 2 + 4, 0},
  };
  for (const auto &row : rows) {
    SurfaceAttribute a = DefaultSurfaceAttribute();
    a.flagsShading = row.flags;
    material.SetSurfaceAttribute(a);
    S3DRenderBuffer buffer;
    buffer.SetOptionalFeature(featureOrderPriority, 3, nullptr, 0);
    const std::vector<float> p = Flat(3, 1);
    buffer.AddIndexedPrimitiveList(&material, 0, primitiveTriangle, 3, 3, p.data(), nullptr, nullptr, nullptr,
                                   nullptr);
    const uint64_t key = buffer.GetRecord(0)->depthKey;
    EXPECT_EQ(key >> 56, row.top) << std::hex << row.flags;
    EXPECT_EQ((key >> 32) & 0xFFFF, row.middle) << std::hex << row.flags;
  }

  // A vertex-buffer reference groups by its material, its buffer and its first mesh together.
  material.SetSurfaceAttribute(DefaultSurfaceAttribute());
  S3DRenderBuffer source, buffer;
  const std::vector<float> p = Flat(3, 1);
  for (int i = 0; i < 2; ++i)
    source.AddIndexedPrimitiveList(nullptr, 0, primitiveTriangle, 3, 3, p.data(), nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(buffer.AddVertexBuffer(&material, 0, &source, 1, 2, 0, nullptr, nullptr), 0);
  const uint32_t r = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&source));
  // Bytes 3 and 1 come from the material's address and bytes 2 and 0 from the source's, each xored
  // with its neighbour, so both addresses reach both halves that are folded together below. The
  // final 1 is the first mesh of the range 1 to 2 passed above.
  const uint32_t mixed = (((m ^ (m << 8)) & 0xFF00FF00u) | ((r ^ (r >> 8)) & 0x00FF00FFu)) ^ 1u;
  EXPECT_EQ((buffer.GetRecord(0)->depthKey >> 32) & 0xFFFF, (mixed & 0xFFFF) ^ (mixed >> 16));
}

TEST(RenderBufferRecord, VertexBufferSphereMergesItsMeshes) {
  S3DRenderBuffer source;
  // These two spheres share the centre 0 and have radii 1 and 3. With no distance between the
  // centres there is no direction to merge along, so the larger must simply win.
  const std::vector<float> small = Points({{-1, 0, 0}, {1, 0, 0}});
  const std::vector<float> large = Points({{-3, 0, 0}, {3, 0, 0}});
  source.AddIndexedPrimitiveList(nullptr, 0, primitiveLine, 2, 2, small.data(), nullptr, nullptr, nullptr, nullptr);
  source.AddIndexedPrimitiveList(nullptr, 0, primitiveLine, 2, 2, large.data(), nullptr, nullptr, nullptr, nullptr);
  const std::vector<float> apart = Points({{9, 0, 0}, {11, 0, 0}});
  source.AddIndexedPrimitiveList(nullptr, 0, primitiveLine, 2, 2, apart.data(), nullptr, nullptr, nullptr, nullptr);

  S3DRenderBuffer buffer;
  ASSERT_EQ(buffer.AddVertexBuffer(nullptr, 0, &source, 0, 2, 0, nullptr, nullptr), 0);
  const auto *record = buffer.GetRecord(0);
  EXPECT_FLOAT_EQ(record->radius, 3.0f) << "same centre: the larger radius";
  EXPECT_FLOAT_EQ(record->centre[0], 0.0f);
  ASSERT_EQ(buffer.AddVertexBuffer(nullptr, 0, &source, 0, -1, 0, nullptr, nullptr), 0);
  record = buffer.GetRecord(1);
  EXPECT_EQ(record->endMesh, 3u) << "a negative end is the mesh count";
  // The sphere around 9 to 11 stretches the span to -3 to 11: centre (-3 + 11) / 2 = 4, radius 14
  // / 2 = 7.
  EXPECT_FLOAT_EQ(record->centre[0], 4.0f) << "from -3 to 11";
  EXPECT_FLOAT_EQ(record->radius, 7.0f);
  EXPECT_EQ(buffer.AddVertexBuffer(nullptr, 0, nullptr, 0, 1, 0, nullptr, nullptr), 1);
}

TEST(RenderBufferRecord, UnchangedStateSharesOneSnapshotAndStateRecord) {
  S3DRenderBuffer buffer;
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double position[3] = {0, 0, 5};
  buffer.SetMatrixTransformation(identity, position, nullptr, 0);
  const std::vector<float> p = Flat(3, 0);
  for (int i = 0; i < 2; ++i) {
    buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveTriangle, 3, 3, p.data(), nullptr, nullptr, nullptr, nullptr);
  }
  buffer.SetOptionalFeature(featureFaceCulling, 2, nullptr, 0);
  buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveTriangle, 3, 3, p.data(), nullptr, nullptr, nullptr, nullptr);
  // Pointers are compared here, not contents: adds with no change between them share one object,
  // and a changed feature gives the next record another state.
  EXPECT_EQ(buffer.GetRecord(0)->snapshot, buffer.GetRecord(1)->snapshot);
  EXPECT_EQ(buffer.GetRecord(0)->state, buffer.GetRecord(1)->state);
  EXPECT_NE(buffer.GetRecord(1)->state, buffer.GetRecord(2)->state);
  EXPECT_EQ(buffer.GetRecord(2)->state->contextSet.faceCulling, 2);
}

// Counts the events that reach one device buffer. The counters must outlive the device, since its
// destructor still writes to one of them.
struct CountingDevice : S3DVertexDeviceBufferInterface {
  CountingDevice(int32_t id, int *flushes, int *clears, int *deletions)
      : S3DVertexDeviceBufferInterface(id), flushes(flushes), clears(clears), deletions(deletions) {}
  ~CountingDevice() override { ++*deletions; }
  void OnFlushBuffer(S3DVertexBufferInterface *buffer) override {
    ++*flushes;
    // The base call hands the event to the next device in the chain; without it only the head
    // would count.
    S3DVertexDeviceBufferInterface::OnFlushBuffer(buffer);
  }
  void OnClearBuffer(S3DVertexBufferInterface *buffer) override {
    ++*clears;
    S3DVertexDeviceBufferInterface::OnClearBuffer(buffer);
  }
  int *flushes, *clears, *deletions;
};

TEST(RenderBufferRecord, DeviceBuffersHearOfFencesAndClears) {
  int flushes = 0, clears = 0, deletions = 0;
  S3DRenderBuffer buffer;
  buffer.AttachDeviceBuffer(new CountingDevice(1, &flushes, &clears, &deletions));
  buffer.AttachDeviceBuffer(new CountingDevice(2, &flushes, &clears, &deletions));
  EXPECT_EQ(buffer.FindDeviceBuffer(1)->GetId(), 1);
  EXPECT_EQ(buffer.FindDeviceBuffer(3), nullptr);
  const std::vector<float> p = Flat(3, 0);
  // renderFenceOrder closes a fence behind this record, so the fence index becomes 1 and each
  // device counts one flush.
  buffer.AddIndexedPrimitiveList(nullptr, renderFenceOrder, primitiveTriangle, 3, 3, p.data(), nullptr, nullptr,
                                 nullptr, nullptr);
  EXPECT_EQ(flushes, 2) << "the head passes it down the chain";
  EXPECT_EQ(buffer.GetFenceIndex(), 1u);
  buffer.ClearBuffer();
  EXPECT_EQ(clears, 2);
  buffer.ReleaseAllDeviceResources();
  EXPECT_EQ(deletions, 2) << "deleting the head deletes the chain";
  EXPECT_EQ(buffer.FindDeviceBuffer(1), nullptr);
}

// A buffer whose commit hook sees every list record first and refuses those with no vertices.
class VettingBuffer : public S3DRenderBuffer {
 public:
  std::vector<const Primitive *> seen;

 protected:
  bool CommitPrimitive(Primitive *record, const float *positions, const float *normals, const float *texCoords,
                       const uint32_t *colours) override {
    // The pointer is stored before the vertex check, so seen also counts a record that is then
    // refused. Returning false for it makes the add return 1 and leaves the record count as it
    // was.
    if (!S3DRenderBuffer::CommitPrimitive(record, positions, normals, texCoords, colours)) return false;
    seen.push_back(record);
    return record->vertexCount > 0;
  }
};

TEST(RenderBufferRecord, TheCommitHookFinishesEachListRecordAndMayRefuseIt) {
  VettingBuffer buffer;
  const std::vector<float> three = Points({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
  ASSERT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveTriangle, 0, 3, three.data(), nullptr, nullptr,
                                           nullptr, nullptr),
            0);
  ASSERT_EQ(buffer.seen.size(), 1u);
  // The record reached the hook with its bounds already computed.
  EXPECT_FLOAT_EQ(buffer.seen[0]->centre[0], 1.0f);
  EXPECT_EQ(buffer.GetRecordCount(), 1u);
  // seen grows to 2, which shows that the base hook accepts a record with no vertices and that the
  // refusal comes from the override.
  EXPECT_EQ(buffer.AddIndexedPrimitiveList(nullptr, 0, primitiveTriangle, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                           nullptr),
            1);
  EXPECT_EQ(buffer.seen.size(), 2u);
  EXPECT_EQ(buffer.GetRecordCount(), 1u);
  // References to other buffers are filed without it.
  S3DRenderBuffer other;
  ASSERT_EQ(buffer.AddVertexBuffer(nullptr, 0, &other, 0, -1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(buffer.seen.size(), 2u);
  EXPECT_EQ(buffer.GetRecordCount(), 2u);
}

}  // namespace
