// The OpenGL vertex buffer's layout of meshes and vertex-data images, the draw path's choices
// (morph frames, level of detail, packed weights, instance batches), the paced upload budget,
// and instances drawn from a committed buffer on Mesa.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/movenagl/opengl/device/commit_budget.h"
#include "common/movenagl/opengl/device/opengl_settings.h"
#include "common/movenagl/opengl/shader/default/default_shader_draw_choices.h"
#include "common/movenagl/opengl/shader/default/mgl_opengl_default_shader.h"
#include "common/movenagl/opengl/vertex/mgl_opengl_vertex_buffer.h"
#include "common/movenagl/render/buffer/s3d_render_buffer.h"
#include "common/movenagl/render/buffer/s3d_vertex_variant_buffer.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "system/thread/system_locks.h"
#include "tests/support/lock_sleeper.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using MovenaGL::MGLOpenGLVertexBuffer;

// Restores the process-wide multi-variant gate.
class VertexGateScope {
 public:
  explicit VertexGateScope(bool value) : saved_(MovenaGL::mglGates().multiVariantDraw) {
    MovenaGL::mglGates().multiVariantDraw = value;
  }
  ~VertexGateScope() { MovenaGL::mglGates().multiVariantDraw = saved_; }

 private:
  bool saved_;
};

std::vector<float> VertexSquare(float half, uint32_t vertices, float halfHeight = 0.0f) {
  std::vector<float> p;
  if (halfHeight == 0.0f) halfHeight = half;
  const float corners[4][2] = {{-half, -halfHeight}, {half, -halfHeight}, {half, halfHeight}, {-half, halfHeight}};
  for (uint32_t i = 0; i < vertices; ++i) {
    p.insert(p.end(), {corners[i % 4][0], corners[i % 4][1], 0.0f, 1.0f});
  }
  return p;
}

TEST(VertexBufferLayout, VertexTextureRows) {
  const struct {
    uint64_t vertices, targets, extend, bones;
    uint32_t width, height;
    uint64_t rowsPerArray, normalRow, boneWeightRow, boneIndexRow, extendRow, instanceRow, capacity;
  } rows[] = {
      {1000, 2, 0, 0, 128, 64, 8, 16, 32, 40, 48, 49, 960},
      {1, 0, 0, 0, 4, 4, 1, 0, 0, 1, 2, 3, 2},
      {100, 0, 8, 3, 32, 64, 4, 0, 0, 4, 8, 16, 47},
      // Bones and morph targets: the spare rows beyond one row of instances widen each
      // instance's morph row, so 32 instances fit instead of 16.
      {100, 2, 0, 3, 32, 64, 4, 8, 16, 20, 24, 25, 32},
  };
  for (const auto &row : rows) {
    const MovenaGL::VertexTextureLayout l =
        MovenaGL::mglLayoutVertexTexture(row.vertices, row.targets, row.extend, row.bones);
    const std::string name = std::to_string(row.vertices) + " vertices";
    EXPECT_EQ(l.width, row.width) << name;
    EXPECT_EQ(l.height, row.height) << name;
    EXPECT_EQ(l.rowsPerArray, row.rowsPerArray) << name;
    EXPECT_EQ(l.morphNormalRow, row.normalRow) << name;
    EXPECT_EQ(l.boneWeightRow, row.boneWeightRow) << name;
    EXPECT_EQ(l.boneIndexRow, row.boneIndexRow) << name;
    EXPECT_EQ(l.extendRow, row.extendRow) << name;
    EXPECT_EQ(l.instanceMorphRow, row.instanceRow) << name;
    EXPECT_EQ(l.instanceCapacity, row.capacity) << name;
  }
  // Huge counts stay in 64 bits: the height is far beyond any device, not wrapped around.
  const MovenaGL::VertexTextureLayout huge = MovenaGL::mglLayoutVertexTexture(uint64_t{1} << 40, 4, 64, 0);
  EXPECT_EQ(huge.width, 2048u);
  EXPECT_GT(huge.height, 16384u);
}

TEST(VertexBufferLayout, MeshesFollowEachOtherInTheBuffers) {
  gltest::EnsureSystemLocks();
  VertexGateScope gate(false);
  MovenaGL::S3DRenderBuffer owner;
  const std::vector<float> positions = VertexSquare(1.0f, 100);
  std::vector<float> normals(400, 0.0f);
  std::vector<uint32_t> colours(200, 0xFFFFFFFFu);
  std::vector<uint32_t> indices;
  for (uint32_t i = 0; i + 2 < 100; i += 3) indices.insert(indices.end(), {i, i + 1, i + 2});
  ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, indices.size(), 100,
                                          positions.data(), normals.data(), nullptr, colours.data(), indices.data()),
            0);
  ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, indices.size(), 100,
                                          positions.data(), normals.data(), nullptr, colours.data(), indices.data()),
            0);
  owner.Flush();
  auto *device = new MGLOpenGLVertexBuffer(&owner);
  device->OnFlushBuffer(&owner);
  owner.AttachDeviceBuffer(device);
  ASSERT_EQ(device->GetEntryCount(), 2u);
  MGLOpenGLVertexBuffer::MeshEntry second;
  ASSERT_TRUE(device->GetEntry(1, &second));
  EXPECT_EQ(second.baseOffset, 4000u);  // 16 + 16 + 8 bytes a vertex
  EXPECT_EQ(second.indexOffset, 4 * indices.size());
  EXPECT_EQ(device->GetVertexBytes(), 8000u);
  // A sub index list gets room once.
  device->OnUpdateSubIndexList(&owner, 0, 1, 0, 10, indices.data());
  device->OnUpdateSubIndexList(&owner, 0, 1, 0, 10, indices.data());
  EXPECT_EQ(device->GetIndexBytes(), 8 * indices.size() + 120);
  MGLOpenGLVertexBuffer::MeshEntry first;
  ASSERT_TRUE(device->GetEntry(0, &first));
  EXPECT_EQ(first.subIndexOffsets[1], 8 * indices.size());
  // Clearing the owner empties the layout.
  owner.ClearBuffer();
  EXPECT_EQ(device->GetEntryCount(), 0u);
  EXPECT_EQ(device->GetVertexBytes(), 0u);
}

// A context letting its resources go holds the reference lock and then takes each vertex
// buffer's lock; laying out a mesh must therefore not wait for the reference lock (making and
// naming its vertex-data image) while it holds the buffer's lock. The releasing side here is
// played by a thread that takes the two locks in that order while meshes are laid out.
TEST(VertexBufferLayout, LayingOutMeshesAndReleasingTheDeviceDoNotDeadlock) {
  gltest::EnsureSystemLocks();
  VertexGateScope gate(true);
  MovenaGL::S3DRenderBuffer owner;
  const std::vector<float> positions = VertexSquare(1.0f, 4);
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 6, 4, positions.data(), nullptr,
                                          nullptr, nullptr, indices),
            0);
  ASSERT_EQ(owner.AllocateMorphing(0, 1), 0);  // a morph target: the mesh gets a vertex-data image
  owner.Flush();
  auto device = std::make_unique<MGLOpenGLVertexBuffer>(&owner);
  std::atomic<bool> done{false};
  std::atomic<bool> stuck{false};
  std::atomic<bool> running{false};
  std::thread releaser([&] {
    running = true;
    while (!done.load() && !stuck.load()) {
      {
        SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
        std::this_thread::yield();  // widens the window in which the layout may want the lock
        if (!device->GetLock().TryLock(2000)) {
          stuck = true;  // letting go of the reference lock frees the layout again
          break;
        }
        device->GetLock().Unlock();
      }
      std::this_thread::yield();  // and lets the layout have the reference lock in between
    }
  });
  while (!running.load()) std::this_thread::yield();
  for (int i = 0; i < 10000 && !stuck.load(); ++i) {
    device->OnFlushBuffer(&owner);
    EXPECT_NE(device->GetVertexImage(0), nullptr);
    device->OnClearBuffer(&owner);
  }
  done = true;
  releaser.join();
  EXPECT_FALSE(stuck.load()) << "the layout held the buffer's lock while it waited for the reference lock";
  device->OnFlushBuffer(&owner);
  MGLOpenGLVertexBuffer::MeshEntry entry;
  ASSERT_TRUE(device->GetEntry(0, &entry));
  EXPECT_EQ(entry.vertexTexture, 1);
  EXPECT_EQ(std::u32string(device->GetVertexImage(0)->GetImageName()), U"texture for vertex");
}

TEST(VertexDrawChoices, MorphFrames) {
  const struct {
    std::vector<int64_t> targets;
    std::vector<float> weights;
    int64_t source, target;
    float weight;
  } rows[] = {{{5, -1}, {0.25f, 0.75f}, -1, 5, 0.25f}, {{2, 7}, {0.5f, 0.0f}, 2, 2, 0.0f},
              {{2, 7}, {0.5f, 0.3f}, 2, 7, 0.3f},      {{4}, {0.9f}, 4, 4, 0.0f},
              {{}, {}, -1, -1, 0.0f},                  {{5, -1}, {0.0f, 1.0f}, -1, -1, 0.0f}};
  for (const auto &row : rows) {
    const MovenaGL::MorphFramePair pair =
        MovenaGL::mglChooseMorphFrames(row.targets.data(), row.weights.data(), row.targets.size());
    EXPECT_EQ(pair.source, row.source) << row.targets.size();
    EXPECT_EQ(pair.target, row.target) << row.targets.size();
    EXPECT_FLOAT_EQ(pair.weight, row.weight) << row.targets.size();
  }
}

TEST(VertexDrawChoices, DetailList) {
  const bool all[4] = {true, true, true, true}, noThird[4] = {true, true, false, false}, none[4] = {};
  const bool onlyFirst[4] = {true, false, false, false};
  const struct {
    int64_t density;
    double row2, row3;
    const bool *lists;
    uint32_t expected;
  } rows[] = {{2, 0, 0, all, 3},        {2, 0, 0, noThird, 2},   {2, 0, 0, onlyFirst, 1}, {2, 0, 0, none, 0},
              {9, 0, 0, all, 4},        {-1, 10, 1, all, 2},     {-1, 3, 1, all, 0},      {-1, 100, 1, all, 4},
              {-1, 10, 0, all, 0},      {-1, -10, 1, all, 0}};
  for (const auto &row : rows) {
    EXPECT_EQ(MovenaGL::mglChooseDetailList(row.density, 4.0f, 1.0f, row.row2, row.row3, row.lists), row.expected)
        << row.density << " " << row.row2;
  }
}

TEST(VertexDrawChoices, PackedWeightsAndBatches) {
  const int64_t targets[] = {1, 2, 3, 4, 5};
  const float weights[] = {0.2f, 0.5f, 0.5f, 0.1f, 0.7f};
  float packed[4], packedTargets[4];
  MovenaGL::mglPackMorphWeights(targets, weights, 5, packed, packedTargets);
  EXPECT_EQ((std::vector<float>(packed, packed + 4)), (std::vector<float>{0.7f, 0.5f, 0.5f, 0.2f}));
  EXPECT_EQ((std::vector<float>(packedTargets, packedTargets + 4)), (std::vector<float>{5, 2, 3, 1}));
  const int64_t weak[] = {1, -2, 3};
  const float weakWeights[] = {0.0f, 0.9f, -0.5f};
  MovenaGL::mglPackMorphWeights(weak, weakWeights, 3, packed, packedTargets);
  EXPECT_EQ((std::vector<float>(packed, packed + 4)), (std::vector<float>{0, 0, 0, 0}));

  EXPECT_EQ(MovenaGL::mglInstanceBatches(1000, 256), (std::vector<uint64_t>{256, 256, 256, 232}));
  EXPECT_EQ(MovenaGL::mglInstanceBatches(3, 0), (std::vector<uint64_t>{1, 1, 1}));  // capacity 0 counts as 1
  EXPECT_TRUE(MovenaGL::mglInstanceBatches(0, 256).empty());
}

TEST(CommitBudget, StepsAdaptToTheirDuration) {
  const struct {
    uint64_t budget, microseconds, next;
  } rows[] = {{1048576, 1500, 4194304}, {100000, 40000, 33333}, {30000, 40000, 16384},
              {100000, 10000, 100000},  {100000, 2000, 100000}, {100000, 16999, 100000}, {100000, 17000, 50000}};
  for (const auto &row : rows) {
    EXPECT_EQ(MovenaGL::mglAdaptCommitBudget(row.budget, row.microseconds), row.next) << row.microseconds;
  }
  // The clock seam: a replaced clock is what the steps read.
  const MovenaGL::CommitClock previous = MovenaGL::mglSetCommitClock([]() -> uint64_t { return 42; });
  EXPECT_EQ(MovenaGL::mglCommitClockMicroseconds(), 42u);
  MovenaGL::mglSetCommitClock(previous);
}

// Three instances of one small square, each moved sideways, drawn from the GL buffers: with
// instanced drawing, and as one draw per instance without it.
TEST(VertexBufferDraw, InstanceTranslationsDrawThreeSquares) {
  gltest::Rig rig;
  MovenaGL::S3DRenderBuffer owner;
  const std::vector<float> positions = VertexSquare(0.1f, 4, 0.5f);  // 4 x 4 pixels
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  const uint32_t colours[8] = {0xFF000000u, 0x20C040, 0xFF000000u, 0x20C040,
                               0xFF000000u, 0x20C040, 0xFF000000u, 0x20C040};
  ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 6, 4, positions.data(), nullptr,
                                          nullptr, colours, indices),
            0);
  float matrices[3][16];
  for (int i = 0; i < 3; ++i) {
    const float m[16] = {1, 0, 0, -0.5f + 0.5f * static_cast<float>(i), 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(matrices[i], m, sizeof(m));
  }
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    const bool savedInstancing = MovenaGL::mglGates().instancedDraw;
    for (bool instanced : {true, false}) {
      GLuint frame = 0, colour = 0;
      glGenFramebuffers(1, &frame);
      glGenRenderbuffers(1, &colour);
      glBindRenderbuffer(GL_RENDERBUFFER, colour);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 40, 8);
      glBindFramebuffer(GL_FRAMEBUFFER, frame);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
      glViewport(0, 0, 40, 8);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      MovenaGL::mglGates().instancedDraw = instanced;
      const bool variants = rig.producer->GetFeatures().multiVariantDraw;
      if (!instanced) rig.producer->GetFeaturesForTesting().multiVariantDraw = false;
      MovenaGL::MGLOpenGLDefaultShader shader(rig.producer);
      ASSERT_EQ(shader.BuildDefaultShaderSource(0, nullptr), 0);
      rig.producer->GetFeaturesForTesting().multiVariantDraw = variants;
      ASSERT_EQ(shader.instancing, instanced);
      ASSERT_EQ(shader.BeginProgram(), 0);
      MovenaGL::S3DMaterial material;
      shader.SetMaterial(&material, false, 0, 0);
      const int64_t draws = rig.producer->GetCounter(MovenaGL::counterDrawCalls);
      ASSERT_EQ(shader.DrawVertexBuffer(identity, nullptr, 0, &owner, 0, -1, 3, &matrices[0][0], nullptr, nullptr), 0);
      EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterDrawCalls) - draws, instanced ? 1 : 3);
      const auto at = [](int x) {
        uint8_t rgba[4] = {};
        glReadPixels(x, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::vector<int>{rgba[0], rgba[1], rgba[2]};
      };
      const std::string how = instanced ? "instanced" : "one draw each";
      // Squares centred at x = 10, 20, 30 of 40 pixels; black between them.
      for (int x : {10, 20, 30}) EXPECT_EQ(at(x), (std::vector<int>{0x20, 0xC0, 0x40})) << how << " at " << x;
      for (int x : {2, 15, 25, 37}) EXPECT_EQ(at(x), (std::vector<int>{0, 0, 0})) << how << " at " << x;
      shader.SetMaterial(nullptr, false, 0, 0);
      rig.producer->UseShaderProgram(nullptr);
      shader.ReleaseProgram();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteRenderbuffers(1, &colour);
      glDeleteFramebuffers(1, &frame);
    }
    MovenaGL::mglGates().instancedDraw = savedInstancing;
    owner.ReleaseAllDeviceResources();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

}  // namespace

namespace {

// The bytes of a GL buffer bound to target (mapped for reading).
std::vector<uint8_t> VertexUploadRead(GLenum target, GLuint name, uint64_t offset, uint64_t bytes) {
  std::vector<uint8_t> out(bytes);
  glBindBuffer(target, name);
  if (const void *m = glMapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                                       GL_MAP_READ_BIT)) {
    std::memcpy(out.data(), m, bytes);
    glUnmapBuffer(target);
  }
  glBindBuffer(target, 0);
  return out;
}

// Sends a render buffer's meshes and reads back what reached GL: planar and packed arrays,
// 16-bit indices where 32-bit ones are missing, bone weights in groups of four, and a later
// update that sends only the mesh it names.
TEST(VertexBufferUpload, WhatReachesTheGLBuffers) {
  gltest::Rig rig;
  VertexGateScope gate(false);  // planar layout, no vertex-data images
  MovenaGL::S3DRenderBuffer owner;
  const std::vector<float> positions = VertexSquare(0.5f, 4);
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 6, 4, positions.data(), nullptr,
                                          nullptr, nullptr, indices),
            0);
  ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 6, 4, positions.data(), nullptr,
                                          nullptr, nullptr, indices),
            0);
  owner.Flush();
  float w0[4] = {0.1f, 0.2f, 0.3f, 0.4f}, w1[4] = {0.5f, 0.5f, 0.5f, 0.5f}, w2[4] = {1, 1, 1, 1};
  const float *maps[3] = {w0, w1, w2};
  bool ran = false;
  rig.RunGL([&] {
    const bool savedUint = rig.producer->GetFeatures().elementIndexUint;
    const bool savedVariants = rig.producer->GetFeatures().multiVariantDraw;
    rig.producer->GetFeaturesForTesting().elementIndexUint = false;
    rig.producer->GetFeaturesForTesting().multiVariantDraw = false;
    auto *device = new MGLOpenGLVertexBuffer(&owner);
    device->OnFlushBuffer(&owner);
    owner.AttachDeviceBuffer(device);
    ASSERT_EQ(owner.SetBoneWeightMap(1, 3, maps), 0);
    MGLOpenGLVertexBuffer::GLResource *r = device->CommitBuffer(rig.producer);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->indexType, static_cast<GLenum>(GL_UNSIGNED_SHORT));
    EXPECT_FALSE(r->packed);
    MGLOpenGLVertexBuffer::MeshEntry first, second;
    ASSERT_TRUE(device->GetEntry(0, &first));
    ASSERT_TRUE(device->GetEntry(1, &second));
    // Positions first, at the mesh's base offset.
    const std::vector<uint8_t> p = VertexUploadRead(GL_ARRAY_BUFFER, r->arrayBuffer, second.baseOffset, 64);
    EXPECT_EQ(std::memcmp(p.data(), positions.data(), 64), 0);
    // 16-bit indices.
    const std::vector<uint8_t> e = VertexUploadRead(GL_ELEMENT_ARRAY_BUFFER, r->elementBuffer, first.indexOffset, 12);
    const uint16_t expected[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(std::memcmp(e.data(), expected, 12), 0);
    // Three weight maps: one group whose fourth component is 0 for every vertex.
    ASSERT_TRUE(device->GetEntry(1, &second));
    ASSERT_NE(second.boneOffset, 0u);
    const std::vector<uint8_t> b = VertexUploadRead(GL_ARRAY_BUFFER, r->arrayBuffer, second.boneOffset, 64);
    const float *group = reinterpret_cast<const float *>(b.data());
    for (int v = 0; v < 4; ++v) {
      EXPECT_FLOAT_EQ(group[v * 4], w0[v]) << v;
      EXPECT_FLOAT_EQ(group[v * 4 + 1], w1[v]) << v;
      EXPECT_FLOAT_EQ(group[v * 4 + 2], w2[v]) << v;
      EXPECT_FLOAT_EQ(group[v * 4 + 3], 0.0f) << v;
    }
    // Nothing dirty: nothing sent. An update of mesh 0 marks only that mesh.
    const int64_t sent = rig.producer->GetCounter(MovenaGL::counterTransmittedVertices);
    EXPECT_EQ(device->CommitBuffer(rig.producer), r);
    EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterTransmittedVertices), sent);
    device->OnUpdatePrimitiveList(&owner, 0, 0, 6, 4, positions.data(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(r->dirty, MGLOpenGLVertexBuffer::dirtyPositions);
    EXPECT_EQ(r->firstDirty, 0u);
    EXPECT_EQ(r->endDirty, 1u);
    device->CommitBuffer(rig.producer);
    EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterTransmittedVertices), sent + 4);
    rig.producer->GetFeaturesForTesting().elementIndexUint = savedUint;
    rig.producer->GetFeaturesForTesting().multiVariantDraw = savedVariants;
    owner.ReleaseAllDeviceResources();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

// One square mesh flushed into the owner, with the device buffer that carries it attached.
void AttachSquareDevice(MovenaGL::S3DRenderBuffer &owner, MGLOpenGLVertexBuffer **device) {
  const std::vector<float> positions = VertexSquare(0.5f, 4);
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 6, 4, positions.data(), nullptr,
                                          nullptr, nullptr, indices),
            0);
  owner.Flush();
  *device = new MGLOpenGLVertexBuffer(&owner);
  (*device)->OnFlushBuffer(&owner);
  owner.AttachDeviceBuffer(*device);
}

// A buffer that lets its resources go (cleared, or deleted) while a context lets go of them on
// another thread: the context holds the reference lock and deletes each resource it reaches, so
// the buffer must take its list under that lock and unlink its resources from their contexts
// before it deletes them, or both threads delete the same resource (ASan sees it used freed).
TEST(VertexBufferUpload, ClearingTheBufferWhileItsContextLetsGoDeletesEachResourceOnce) {
  gltest::Rig rig;
  VertexGateScope gate(false);
  MovenaGL::S3DRenderBuffer owner;
  MGLOpenGLVertexBuffer *device = nullptr;
  ASSERT_NO_FATAL_FAILURE(AttachSquareDevice(owner, &device));
  MGLOpenGLVertexBuffer::GLResource *resource = nullptr;
  ASSERT_TRUE(rig.RunGL([&] { resource = device->CommitBuffer(rig.producer); }));
  ASSERT_NE(resource, nullptr);
  bool asleep = false, stuck = false;
  std::atomic<pid_t> tid{0};
  std::thread clearer;
  {
    SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);  // the release has begun
    clearer = std::thread([&] {
      tid = ::gettid();
      device->OnClearBuffer(&owner);
    });
    asleep = test_support::WaitUntilAsleepOnALock(tid);
    if (device->GetLock().TryLock(0)) {
      device->GetLock().Unlock();
      resource->OnReleaseDevice(rig.producer);  // what the device's release does with it
    } else {
      stuck = true;
    }
  }
  clearer.join();
  EXPECT_TRUE(asleep);
  EXPECT_FALSE(stuck) << "the buffer held its lock while it waited for the reference lock";
  rig.RunGL([&] { owner.ReleaseAllDeviceResources(); });
}

// A context letting its resources go holds the reference lock, then each vertex buffer's lock
// (one buffer may carry resources of several contexts, each released from its own thread). A
// commit that makes a context's first resource takes the reference lock to link it to the
// context, so it must not hold the buffer's lock while it waits for it. The releasing side is a
// thread taking the two locks in the release's order while the render thread commits anew.
TEST(VertexBufferUpload, MakingAResourceAndReleasingAnotherContextDoNotDeadlock) {
  gltest::Rig rig;
  VertexGateScope gate(false);
  MovenaGL::S3DRenderBuffer owner;
  MGLOpenGLVertexBuffer *device = nullptr;
  ASSERT_NO_FATAL_FAILURE(AttachSquareDevice(owner, &device));
  std::atomic<bool> done{false}, stuck{false}, running{false};
  std::thread releaser([&] {
    running = true;
    while (!done.load() && !stuck.load()) {
      {
        SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
        std::this_thread::yield();
        if (!device->GetLock().TryLock(2000)) {
          stuck = true;  // letting go of the reference lock frees the commit again
          break;
        }
        device->GetLock().Unlock();
      }
      std::this_thread::yield();
    }
  });
  while (!running.load()) std::this_thread::yield();
  bool ran = false;
  rig.RunGL([&] {
    for (int i = 0; i < 3000 && !stuck.load(); ++i) {
      // Clearing drops the resources, so each commit makes the context's resource again.
      device->OnClearBuffer(&owner);
      device->OnFlushBuffer(&owner);
      MGLOpenGLVertexBuffer::GLResource *r = device->CommitBuffer(rig.producer);
      ASSERT_NE(r, nullptr);
      EXPECT_NE(r->arrayBuffer, 0u);
    }
    ran = true;
  });
  done = true;
  releaser.join();
  ASSERT_TRUE(ran);
  EXPECT_FALSE(stuck.load()) << "the commit held the buffer's lock while it waited for the reference lock";
  rig.RunGL([&] { owner.ReleaseAllDeviceResources(); });
}

}  // namespace

namespace {

// A square skinned by six bones (all of its weight on bone 0, which moves it right): on the GPU
// from the bone block and uniforms, and on the CPU when the vertex texture cannot carry it.
TEST(VertexBufferDraw, SkinnedSquareMovesWithItsBone) {
  gltest::Rig rig;
  const std::vector<float> positions = VertexSquare(0.1f, 4, 0.5f);
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  const uint32_t colours[8] = {0xFF000000u, 0x20C040, 0xFF000000u, 0x20C040,
                               0xFF000000u, 0x20C040, 0xFF000000u, 0x20C040};
  std::vector<float> full(4, 1.0f), none(4, 0.0f);
  const float *maps[6] = {full.data(), none.data(), none.data(), none.data(), none.data(), none.data()};
  float matrices[6][12] = {};
  float translations[6][3] = {};
  for (auto &m : matrices) m[0] = m[5] = m[10] = 1.0f;
  translations[0][0] = 0.5f;
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    const bool savedVariants = rig.producer->GetFeatures().multiVariantDraw;
    const bool savedGate = MovenaGL::mglGates().multiVariantDraw;
    for (bool onCPU : {false, true}) {
      rig.producer->GetFeaturesForTesting().multiVariantDraw = onCPU;
      MovenaGL::mglGates().multiVariantDraw = onCPU;
      MovenaGL::S3DRenderBuffer owner;
      ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 6, 4, positions.data(), nullptr,
                                              nullptr, colours, indices),
                0);
      ASSERT_EQ(owner.SetBoneWeightMap(0, 6, maps), 0);
      ASSERT_EQ(owner.SetBoneMatrix(0, 6, &matrices[0][0], &translations[0][0]), 0);
      GLuint frame = 0, colour = 0;
      glGenFramebuffers(1, &frame);
      glGenRenderbuffers(1, &colour);
      glBindRenderbuffer(GL_RENDERBUFFER, colour);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 40, 8);
      glBindFramebuffer(GL_FRAMEBUFFER, frame);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
      glViewport(0, 0, 40, 8);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      MovenaGL::MGLOpenGLDefaultShader shader(rig.producer);
      ASSERT_EQ(shader.BuildDefaultShaderSource(0, nullptr), 0);
      ASSERT_EQ(shader.vertexTexture, onCPU);
      ASSERT_EQ(shader.BeginProgram(), 0);
      MovenaGL::S3DMaterial material;
      shader.SetMaterial(&material, false, 0, 0);
      const int64_t shapes = rig.producer->GetCounter(MovenaGL::counterCPUShapes);
      ASSERT_EQ(shader.DrawVertexBuffer(identity, nullptr, 0, &owner, 0, -1, 0, nullptr, nullptr, nullptr), 0);
      auto *device = static_cast<MGLOpenGLVertexBuffer *>(owner.FindDeviceBufferOf(&MGLOpenGLVertexBuffer::kClassRecord));
      ASSERT_NE(device, nullptr);
      MGLOpenGLVertexBuffer::MeshEntry entry;
      ASSERT_TRUE(device->GetEntry(0, &entry));
      EXPECT_EQ(entry.cpuProcessing != 0, onCPU);
      EXPECT_EQ(rig.producer->GetCounter(MovenaGL::counterCPUShapes) - shapes, onCPU ? 1 : 0);
      const auto at = [](int x) {
        uint8_t rgba[4] = {};
        glReadPixels(x, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::vector<int>{rgba[0], rgba[1], rgba[2]};
      };
      const std::string how = onCPU ? "on the CPU" : "on the GPU";
      EXPECT_EQ(at(30), (std::vector<int>{0x20, 0xC0, 0x40})) << how;  // moved from the centre to x = 30
      EXPECT_EQ(at(20), (std::vector<int>{0, 0, 0})) << how;
      shader.SetMaterial(nullptr, false, 0, 0);
      rig.producer->UseShaderProgram(nullptr);
      shader.ReleaseProgram();
      owner.ReleaseAllDeviceResources();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteRenderbuffers(1, &colour);
      glDeleteFramebuffers(1, &frame);
    }
    rig.producer->GetFeaturesForTesting().multiVariantDraw = savedVariants;
    MovenaGL::mglGates().multiVariantDraw = savedGate;
    ran = true;
  });
  ASSERT_TRUE(ran);
}

}  // namespace

namespace {

// Vertex-array objects: one per mesh and program, kept clean between draws, at most four
// programs per buffer with the least recently used one taken over.
TEST(VertexBufferDraw, VertexArrayObjectsPerProgram) {
  gltest::Rig rig;
  MovenaGL::S3DRenderBuffer owner;
  const std::vector<float> positions = VertexSquare(0.5f, 4);
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  const uint32_t colours[8] = {0xFF000000u, 0x808080, 0xFF000000u, 0x808080,
                               0xFF000000u, 0x808080, 0xFF000000u, 0x808080};
  ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 6, 4, positions.data(), nullptr,
                                          nullptr, colours, indices),
            0);
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool ran = false;
  rig.RunGL([&] {
    ASSERT_TRUE(rig.producer->GetFeatures().vertexArrayObject);
    GLuint frame = 0, colour = 0;
    glGenFramebuffers(1, &frame);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glViewport(0, 0, 16, 16);
    std::vector<std::unique_ptr<MovenaGL::MGLOpenGLDefaultShader>> programs;
    for (int k = 0; k < 5; ++k) {
      programs.push_back(std::make_unique<MovenaGL::MGLOpenGLDefaultShader>(rig.producer));
      ASSERT_EQ(programs.back()->BuildDefaultShaderSource(0, nullptr), 0);
    }
    MovenaGL::S3DMaterial material;
    const auto draw = [&](MovenaGL::MGLOpenGLDefaultShader &shader) {
      EXPECT_EQ(shader.BeginProgram(), 0);
      shader.SetMaterial(&material, false, 0, 0);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      EXPECT_EQ(shader.DrawVertexBuffer(identity, nullptr, 0, &owner, 0, -1, 0, nullptr, nullptr, nullptr), 0);
      uint8_t rgba[4] = {};
      glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
      EXPECT_NEAR(rgba[0], 0x80, 2);
    };
    draw(*programs[0]);
    auto *device = static_cast<MGLOpenGLVertexBuffer *>(owner.FindDeviceBufferOf(&MGLOpenGLVertexBuffer::kClassRecord));
    ASSERT_NE(device, nullptr);
    MGLOpenGLVertexBuffer::GLResource *r = device->CommitBuffer(rig.producer);
    ASSERT_EQ(r->vaoCache.size(), 1u);
    ASSERT_EQ(r->vaoCache[0].records.size(), 1u);
    const GLuint first = r->vaoCache[0].records[0].name;
    EXPECT_NE(first, 0u);
    EXPECT_FALSE(r->vaoCache[0].records[0].dirty);
    draw(*programs[0]);  // the same object again
    EXPECT_EQ(r->vaoCache[0].records[0].name, first);
    for (int k = 1; k < 5; ++k) draw(*programs[k]);
    ASSERT_EQ(r->vaoCache.size(), 4u);
    EXPECT_EQ(r->vaoCache[0].program, programs[4]->GetVertexArrayKey());
    for (const auto &entry : r->vaoCache) EXPECT_NE(entry.program, programs[0]->GetVertexArrayKey());
    // An update of the mesh makes its objects dirty; the next draw rebuilds and still draws.
    device->OnUpdatePrimitiveList(&owner, 0, 0, 6, 4, positions.data(), nullptr, nullptr, nullptr, nullptr);
    device->CommitBuffer(rig.producer);
    EXPECT_TRUE(r->vaoCache[0].records[0].dirty);
    rig.producer->UnbindVertexBuffer();
    draw(*programs[4]);
    EXPECT_FALSE(r->vaoCache[0].records[0].dirty);
    rig.producer->UseShaderProgram(nullptr);
    for (auto &program : programs) program->ReleaseProgram();
    owner.ReleaseAllDeviceResources();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &frame);
    ran = true;
  });
  rig.window->Drain();
  ASSERT_TRUE(ran);
}

// The outline pass of a committed mesh draws the back faces of its hull, as the client-array
// path does: of one square drawn in both windings with a forced red outline and a single-sided
// material, the front-facing one shows its lit colour (its outline culled) and the
// back-facing one only the outline (its front pass culled). Culling the wrong faces in the
// outline pass leaves the back-facing square black.
TEST(VertexBufferDraw, OutlinePassDrawsTheHullsBackFaces) {
  gltest::Rig rig;
  const std::vector<float> positions = VertexSquare(0.5f, 4);
  const uint32_t colours[8] = {0xFF000000u, 0x20C040, 0xFF000000u, 0x20C040,
                               0xFF000000u, 0x20C040, 0xFF000000u, 0x20C040};
  const uint32_t windings[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
  MovenaGL::S3DMaterial material;
  material.SetSurfaceAttribute(MovenaGL::S3DMaterial::DefaultMaterial().GetSurfaceAttribute());
  MovenaGL::S3DRenderBuffer squares[2];
  for (int w = 0; w < 2; ++w) {
    ASSERT_EQ(squares[w].AddIndexedPrimitiveList(&material, 0, MovenaGL::primitiveTriangle, 6, 4, positions.data(),
                                                 nullptr, nullptr, colours, windings[w]),
              0);
  }
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool ran = false;
  rig.RunGL([&] {
    GLuint frame = 0, colour = 0;
    glGenFramebuffers(1, &frame);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glViewport(0, 0, 16, 16);
    MovenaGL::MGLOpenGLDefaultShader shader(rig.producer);
    ASSERT_EQ(shader.BuildDefaultShaderSource(0, nullptr), 0);
    std::vector<std::vector<int>> seen;
    for (MovenaGL::S3DRenderBuffer &square : squares) {
      ASSERT_EQ(shader.BeginProgram(), 0);
      shader.renderState.forceBorder = true;
      shader.renderState.borderColor = 0xFF0000;
      shader.renderState.borderThicknessA = 0.0f;
      shader.renderState.borderThicknessB = 0.0f;  // the hull is the mesh itself
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      ASSERT_EQ(shader.DrawVertexBuffer(identity, nullptr, 0, &square, 0, -1, 0, nullptr, nullptr, nullptr), 0);
      uint8_t rgba[4] = {};
      glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
      seen.push_back({rgba[0], rgba[1], rgba[2]});
      shader.SetMaterial(nullptr, false, 0, 0);
    }
    const std::vector<int> red{0xFF, 0, 0}, black{0, 0, 0};
    EXPECT_EQ(std::count(seen.begin(), seen.end(), red), 1) << "only the back-facing square shows its outline";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), black), 0) << "each square shows its outline or itself";
    rig.producer->UseShaderProgram(nullptr);
    shader.ReleaseProgram();
    for (MovenaGL::S3DRenderBuffer &square : squares) square.ReleaseAllDeviceResources();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &frame);
    ran = true;
  });
  rig.window->Drain();
  ASSERT_TRUE(ran);
}

// Six instances of a square, each with its own variant: the odd ones morphed out of the picture.
// The vertex texture is four texels wide, so it holds two instances' morph weights a row and the
// later instances' weights sit on the rows below.
TEST(VertexBufferDraw, EachInstanceTakesItsOwnMorphWeightsPastTheFirstRow) {
  gltest::Rig rig;
  ASSERT_TRUE(rig.producer->GetFeatures().multiVariantDraw) << "llvmpipe morphs from the vertex texture";
  MovenaGL::S3DRenderBuffer owner;
  const std::vector<float> positions = VertexSquare(1.0f / 12.0f, 4, 0.5f);  // 4 x 4 pixels of 48 x 8
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  const uint32_t colours[8] = {0xFF000000u, 0x20C040, 0xFF000000u, 0x20C040,
                               0xFF000000u, 0x20C040, 0xFF000000u, 0x20C040};
  ASSERT_EQ(owner.AddIndexedPrimitiveList(nullptr, 0, MovenaGL::primitiveTriangle, 6, 4, positions.data(), nullptr,
                                          nullptr, colours, indices),
            0);
  std::vector<float> away = positions;
  for (size_t v = 0; v < 4; ++v) away[v * 4 + 1] += 4.0f;  // far above the picture
  ASSERT_EQ(owner.AllocateMorphing(0, 1), 0);
  ASSERT_EQ(owner.SetMorphingTargetMesh(0, 0, 4, away.data(), nullptr, nullptr, nullptr), 0);
  const MovenaGL::VertexTextureLayout layout = MovenaGL::mglLayoutVertexTexture(4, 1, 0, 0);
  ASSERT_EQ(layout.width, 4u);
  ASSERT_GE(layout.instanceCapacity, 6u);

  constexpr int kInstances = 6;
  float matrices[kInstances][16];
  std::vector<std::unique_ptr<MovenaGL::S3DVertexVariantBuffer>> variants;
  MovenaGL::S3DVertexVariantBuffer *list[kInstances];
  for (int i = 0; i < kInstances; ++i) {
    const float m[16] = {1, 0, 0, -1.0f + (2.0f * i + 1.0f) / kInstances, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(matrices[i], m, sizeof(m));
    variants.emplace_back(owner.CreateVariantBuffer());
    const int64_t target = 0;
    const float weight = i % 2 == 1 ? 1.0f : 0.0f;
    ASSERT_EQ(variants.back()->SetMorphingApplication(0, &target, &weight, 1), 0);
    list[i] = variants.back().get();
  }
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool ran = false;
  rig.RunGL([&] {
    GLuint frame = 0, colour = 0;
    glGenFramebuffers(1, &frame);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 48, 8);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glViewport(0, 0, 48, 8);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    MovenaGL::MGLOpenGLDefaultShader shader(rig.producer);
    ASSERT_EQ(shader.BuildDefaultShaderSource(0, nullptr), 0);
    ASSERT_EQ(shader.BeginProgram(), 0);
    MovenaGL::S3DMaterial material;
    shader.SetMaterial(&material, false, 0, 0);
    ASSERT_EQ(shader.DrawVertexBuffer(identity, nullptr, 0, &owner, 0, -1, kInstances, &matrices[0][0], nullptr, list),
              0);
    for (int i = 0; i < kInstances; ++i) {
      uint8_t rgba[4] = {};
      glReadPixels(4 + 8 * i, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
      const std::vector<int> expected = i % 2 == 1 ? std::vector<int>{0, 0, 0} : std::vector<int>{0x20, 0xC0, 0x40};
      EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2]}), expected) << "instance " << i;
    }
    shader.SetMaterial(nullptr, false, 0, 0);
    rig.producer->UseShaderProgram(nullptr);
    shader.ReleaseProgram();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &frame);
    owner.ReleaseAllDeviceResources();
    ran = true;
  });
  ASSERT_TRUE(ran);
}

}  // namespace
