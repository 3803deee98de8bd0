// Texture buffers on the real context: storage, incremental and budgeted uploads, clears,
// read-back (also of one layer of an array), depth conversion and deletion on the render thread.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

#include "common/movenagl/image/mgl_device_image_sides.h"
#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/opengl/texture/mgl_opengl_frame_buffer.h"
#include "common/movenagl/opengl/texture/mgl_opengl_texture_buffer.h"
#include "common/movenagl/opengl/view/view_projection.h"
#include "system/thread/system_locks.h"
#include "tests/support/lock_sleeper.h"
#include "tests/system/log_capture.h"
#include "tools/gl_rig/gl_rig.h"

namespace {

using namespace MovenaGL;
using Resource = MGLOpenGLTextureBuffer::GLResource;

MGLImageMemory *NewBlock(uint32_t format, uint32_t depth, uint32_t width, uint32_t height, uint64_t flags = 0) {
  MGLImageBufferInfo info{};
  info.format = format;
  info.depth = depth;
  info.width = width;
  info.height = height;
  MGLImageMemory *block = MGLImageMemory::Create(info, flags);
  EXPECT_NE(block, nullptr);
  return block;
}

uint32_t *Pixel(MGLImageMemory *block, uint32_t x, uint32_t y) {
  return reinterpret_cast<uint32_t *>(block->pixels + static_cast<size_t>(y) * block->info.pitchLine) + x;
}

// A root of `layers` layers of width x layerHeight lying one below the other.
MGLImageMemory *NewLayered(uint32_t width, uint32_t layerHeight, uint32_t layers, uint64_t flags) {
  MGLImageMemory *root = NewBlock(formatARGB, 32, width, layerHeight * layers, flags);
  root->layerCount = layers;
  root->layerWidth = width;
  root->layerHeight = layerHeight;
  return root;
}

// A view of one layer of a root.
MGLImageMemory *LayerView(MGLImageMemory *root, uint32_t layer, uint64_t flags) {
  const MGLRect rect{0, static_cast<int32_t>(layer * root->layerHeight), static_cast<int32_t>(root->layerWidth),
                     static_cast<int32_t>(root->layerHeight)};
  MGLImageMemory *view = MGLImageMemory::NewReference(root, &rect, 0, -1);
  EXPECT_NE(view, nullptr);
  if (view) view->memoryFlags |= flags;
  return view;
}

// The texture buffer hangs on the block, which frees it with its listeners.
MGLOpenGLTextureBuffer *Attach(MGLImageMemory *block) {
  auto *buffer = new MGLOpenGLTextureBuffer;
  buffer->next = block->listeners;
  block->listeners = buffer;
  return buffer;
}

std::vector<uint8_t> ReadRGBA(int width, int height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

TEST(TextureUpdatePlan, BandsRectanglesAndSteps) {
  const struct {
    const char *name;
    int32_t w, h;
    int32_t dirty[4];
    uint64_t budget;
    bool band;
    int32_t rows;
    bool partial;
    int32_t cw, ch;
    bool dxt1 = false;  // storage in compressed 4 x 4 blocks
  } rows[] = {
      {"small rectangle", 512, 512, {100, 100, 10, 10}, 0, false, 10, false, 10, 10},
      {"wide band", 512, 512, {0, 40, 300, 2}, 0, true, 2, false, 300, 2},
      {"outside: empty", 512, 512, {600, 600, 10, 10}, 0, false, 0, false, 0, 0},
      {"budget step", 256, 256, {0, 0, 256, 256}, 4096, true, 16, true, 256, 256},
      {"last step whole", 256, 256, {0, 224, 256, 32}, 4096, true, 32, false, 256, 32},
      {"clipped, small: rectangle", 64, 64, {-5, -5, 20, 20}, 0, false, 15, false, 15, 15},
      {"plain storage: 6 rows", 256, 256, {0, 0, 256, 256}, 1500, true, 6, true, 256, 256},
      {"compressed storage: 6 rows cut to 4", 256, 256, {0, 0, 256, 256}, 1500, true, 4, true, 256, 256, true},
      {"compressed storage: 1 row raised to 4", 256, 256, {0, 0, 256, 256}, 100, true, 4, true, 256, 256, true},
  };
  for (const auto &row : rows) {
    const TextureUpdatePlan plan = PlanTextureUpdate(row.w, row.h, row.dirty, row.budget, false, row.dxt1);
    EXPECT_EQ(plan.band, row.band) << row.name;
    EXPECT_EQ(plan.rows, row.rows) << row.name;
    EXPECT_EQ(plan.partial, row.partial) << row.name;
    EXPECT_EQ(plan.width, row.cw) << row.name;
    EXPECT_EQ(plan.height, row.ch) << row.name;
  }
  // A conversion always goes through the rectangle.
  const int32_t all[4] = {0, 0, 512, 512};
  EXPECT_FALSE(PlanTextureUpdate(512, 512, all, 0, true, false).band);
}

// The GL description of a block: target by memory flags, formats by type code and depth.
TEST(TextureFormat, TargetsAndFormatsOfBlocks) {
  const struct {
    const char *name;
    uint32_t format, depth, width, height;
    uint64_t flags;
    GLenum target, internal, pixels, type;
    uint32_t layer;
  } rows[] = {
      {"RGB", formatARGB, 32, 8, 8, 0, GL_TEXTURE_2D, GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0},
      {"RGB compressed", formatARGB, 32, 8, 8, memoryCompressed, GL_TEXTURE_2D, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
       GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0},
      {"RGB compressed, width 6 stays plain", formatARGB, 32, 6, 8, memoryCompressed, GL_TEXTURE_2D, GL_BGRA_EXT,
       GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0},
      {"BGR", 3 | formatFlagAlpha, 32, 8, 8, 0, GL_TEXTURE_2D, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0},
      {"BGR compressed, height 6 stays plain", 3, 32, 8, 6, memoryCompressed, GL_TEXTURE_2D, GL_RGBA, GL_RGBA,
       GL_UNSIGNED_BYTE, 0},
      {"grey 8", 2, 8, 8, 8, 0, GL_TEXTURE_2D, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 0},
      {"grey with alpha 16", 2 | formatFlagAlpha, 16, 8, 8, 0, GL_TEXTURE_2D, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 0},
      {"grey 16 without alpha", 2, 16, 8, 8, 0, GL_TEXTURE_2D, GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0},
      {"DXT1 with alpha", 0x1103 | formatFlagAlpha, 4, 8, 8, 0, GL_TEXTURE_2D, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
       GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE, 0},
      {"DXT1", 0x1103, 4, 8, 8, 0, GL_TEXTURE_2D, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
       GL_UNSIGNED_BYTE, 0},
      {"Z", 0x2005, 32, 8, 8, 0, GL_TEXTURE_2D, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 0},
      {"float grey 32", 0x4002, 32, 8, 8, 0, GL_TEXTURE_2D, GL_R32F, GL_RED, GL_FLOAT, 0},
      {"float grey with alpha 64", 0x4002 | formatFlagAlpha, 64, 8, 8, 0, GL_TEXTURE_2D, GL_RG32F, GL_RG, GL_FLOAT, 0},
      {"float colour", 0x4003 | formatFlagAlpha, 128, 8, 8, 0, GL_TEXTURE_2D, GL_RGBA32F, GL_RGBA, GL_FLOAT, 0},
      {"float colour without alpha", 0x4003, 96, 8, 8, 0, GL_TEXTURE_2D, GL_RGB32F, GL_RGB, GL_FLOAT, 0},
      {"cube face 4", formatARGB, 32, 8, 8, memoryCubeMap | (uint64_t{4} << 12), GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
       GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0},
      {"cube face 7 is the first", formatARGB, 32, 8, 8, memoryCubeMap | (uint64_t{7} << 12),
       GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0},
      {"array layer 5 before 3D", formatARGB, 32, 8, 8, memoryLayered | memoryTexture3D | (uint64_t{5} << 32),
       GL_TEXTURE_2D_ARRAY, GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 5},
      {"3D", formatARGB, 32, 8, 8, memoryTexture3D, GL_TEXTURE_3D, GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0},
      {"multisample", formatARGB, 32, 8, 8, memoryMultisample, GL_TEXTURE_2D_MULTISAMPLE, GL_BGRA_EXT, GL_BGRA_EXT,
       GL_UNSIGNED_BYTE, 0},
  };
  for (const auto &row : rows) {
    MGLImageMemory *block = NewBlock(row.format, row.depth, row.width, row.height);
    ASSERT_NE(block, nullptr) << row.name;
    block->memoryFlags = row.flags;
    MGLOpenGLTextureFormat f{};
    mglGetOpenGLTextureFormat(&f, block);
    EXPECT_EQ(f.target, row.target) << row.name;
    EXPECT_EQ(f.internalFormat, row.internal) << row.name;
    EXPECT_EQ(f.format, row.pixels) << row.name;
    EXPECT_EQ(f.type, row.type) << row.name;
    EXPECT_EQ(f.layer, row.layer) << row.name;
    MGLImageMemory::Release(block);
  }
}

TEST(TextureStorage, SizesByContext) {
  gltest::EnsureSystemLocks();
  MGLOpenGLWindowProducer context;  // never probed: GL 1.0, no non-power-of-two textures
  uint32_t w = 0, h = 0;
  TextureStorageSize(&context, 300, 100, &w, &h);
  EXPECT_EQ(w, 512u);
  EXPECT_EQ(h, 512u);
  context.SetVersionForTesting(3, 0);
  TextureStorageSize(&context, 300, 100, &w, &h);
  EXPECT_EQ(w, 512u);
  EXPECT_EQ(h, 128u);
  context.GetFeaturesForTesting().nonPowerOf2 = true;
  TextureStorageSize(&context, 300, 100, &w, &h);
  EXPECT_EQ(w, 300u);
  EXPECT_EQ(h, 100u);
  TextureStorageSize(nullptr, 3, 9, &w, &h);
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 16u);
}

TEST(TextureBufferGL, UploadReadThroughAFrameBufferAndReadBack) {
  gltest::Rig rig;
  MGLImageMemory *block = NewBlock(formatARGB, 32, 4, 4);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) *Pixel(block, x, y) = 0xFF000000u | (x * 60) << 16 | (y * 60) << 8 | 0x20;
  }
  MGLOpenGLTextureBuffer *buffer = Attach(block);
  rig.RunGL([&] {
    EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 0);
    MGLOpenGLFrameBuffer frame;
    frame.AttachTargets(buffer, nullptr);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    const std::vector<uint8_t> rgba = ReadRGBA(4, 4);
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t x = 0; x < 4; ++x) {
        const uint8_t *p = &rgba[(y * 4 + x) * 4];
        EXPECT_NEAR(p[0], x * 60, 2) << x << "," << y;
        EXPECT_NEAR(p[1], y * 60, 2) << x << "," << y;
        EXPECT_NEAR(p[2], 0x20, 2) << x << "," << y;
        EXPECT_NEAR(p[3], 0xFF, 2) << x << "," << y;
      }
    }
    // Read-back into the image memory restores what was uploaded.
    const uint32_t expected = *Pixel(block, 3, 2);
    std::memset(block->pixels, 0, static_cast<size_t>(block->info.pitchLine) * 4);
    EXPECT_EQ(buffer->RebuildBuffer(block, 0), 0);
    EXPECT_EQ(*Pixel(block, 3, 2), expected);
    frame.Unbind();
    MGLImageMemory::Release(block);
  });
  // Without a context current on the calling thread there is no read-back.
  MGLImageMemory *other = NewBlock(formatARGB, 32, 4, 4);
  MGLOpenGLTextureBuffer *otherBuffer = Attach(other);
  EXPECT_EQ(otherBuffer->RebuildBuffer(other, 0), 1);
  MGLImageMemory::Release(other);
}

// A context letting its resources go holds the reference lock, then each texture buffer's lock;
// a commit (or read-back) that makes a context's first resource links it to the context under
// the reference lock, so it must not hold the buffer's lock while it waits for it. The releasing
// side is a thread taking the two locks in the release's order while the render thread commits
// and reads back anew.
TEST(TextureBufferGL, MakingAResourceAndReleasingAnotherContextDoNotDeadlock) {
  gltest::Rig rig;
  MGLImageMemory *block = NewBlock(formatARGB, 32, 4, 4);
  MGLOpenGLTextureBuffer *buffer = Attach(block);
  std::atomic<bool> done{false}, stuck{false}, running{false};
  std::thread releaser([&] {
    running = true;
    while (!done.load() && !stuck.load()) {
      {
        SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
        std::this_thread::yield();
        if (!buffer->GetLock().TryLock(2000)) {
          stuck = true;  // letting go of the reference lock frees the commit again
          break;
        }
        buffer->GetLock().Unlock();
      }
      std::this_thread::yield();
    }
  });
  while (!running.load()) std::this_thread::yield();
  bool ran = false;
  rig.RunGL([&] {
    for (int i = 0; i < 2000 && !stuck.load(); ++i) {
      // Dropping the resource (as a release does, under the reference lock) makes the next
      // commit or read-back make it again.
      if (MGLOpenGLTextureBuffer::GLResource *r = buffer->GetCurrentResource()) {
        SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
        r->ReleaseResource();
      }
      if (i % 2 == 0) {
        EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 0);
      } else {
        EXPECT_EQ(buffer->RebuildBuffer(block, 0), 0);
        buffer->CommitBuffer(rig.producer, block, 0);  // the read-back's resource becomes the current one
      }
    }
    ran = true;
  });
  done = true;
  releaser.join();
  rig.RunGL([&] { MGLImageMemory::Release(block); });  // the buffer goes with it, after the releaser
  ASSERT_TRUE(ran);
  EXPECT_FALSE(stuck.load()) << "the buffer's lock was held while the reference lock was waited for";
}

// A context letting its resources go holds the reference lock and then takes each buffer's lock
// to drop its resource there. A buffer deleted on another thread at that moment must take the
// two in the same order, and none of its resources may still be reachable by the release once
// the buffer has taken its list. Here the release has begun (the reference lock is held) when
// the buffer is deleted; it reaches the buffer's resource once the deleting thread sleeps.
TEST(TextureBufferGL, DeletingTheBufferWhileItsContextLetsGoDoesNotDeadlock) {
  gltest::Rig rig;
  auto *buffer = new MGLOpenGLTextureBuffer;
  Resource *resource = buffer->GetGLResource(rig.producer);
  ASSERT_NE(resource, nullptr);
  bool asleep = false, stuck = false;
  std::atomic<pid_t> tid{0};
  std::thread deleter;
  {
    SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
    deleter = std::thread([&] {
      tid = ::gettid();
      delete buffer;
    });
    asleep = test_support::WaitUntilAsleepOnALock(tid);
    if (buffer->GetLock().TryLock(0)) {
      buffer->GetLock().Unlock();
      resource->OnReleaseDevice(rig.producer);  // what the device's release does with it
    } else {
      stuck = true;  // the release would wait for the buffer's lock forever; letting go frees it
    }
  }
  deleter.join();
  EXPECT_TRUE(asleep);
  EXPECT_FALSE(stuck) << "the buffer held its lock while it waited for the reference lock";
}

TEST(TextureBufferGL, BudgetedCommitsFinishOnTheFifteenth) {
  gltest::Rig rig;
  MGLImageMemory *block = NewBlock(formatARGB, 32, 256, 256);
  MGLOpenGLTextureBuffer *buffer = Attach(block);
  std::vector<int32_t> results;
  std::vector<int64_t> texels;
  rig.RunGL([&] {
    for (int i = 0; i < 15; ++i) {
      rig.producer->BeginFrameLog();
      results.push_back(buffer->CommitBuffer(rig.producer, block, 4096));
      texels.push_back(rig.producer->GetCounter(counterTextureData));
    }
    MGLImageMemory::Release(block);
  });
  std::vector<int32_t> expected(14, 6);
  expected.push_back(0);
  EXPECT_EQ(results, expected);
  ASSERT_EQ(texels.size(), 15u);
  EXPECT_EQ(texels.front(), 16 * 256);
  EXPECT_EQ(texels.back(), 32 * 256);
}

// An image that asks for compressed storage takes budgeted bands in whole block rows: 1,500
// texels of a 256-wide image are 6 rows, sent as 4.
TEST(TextureBufferGL, BudgetedBandsOfCompressedStorageAreWholeBlockRows) {
  gltest::Rig rig;
  MGLImageMemory *block = NewBlock(formatARGB, 32, 256, 256, memoryCompressed);
  MGLOpenGLTextureBuffer *buffer = Attach(block);
  std::vector<int32_t> results;
  std::vector<int64_t> texels;
  rig.RunGL([&] {
    for (int i = 0; i < 100 && (results.empty() || results.back() == 6); ++i) {
      rig.producer->BeginFrameLog();
      results.push_back(buffer->CommitBuffer(rig.producer, block, 1500));
      texels.push_back(rig.producer->GetCounter(counterTextureData));
    }
    MGLImageMemory::Release(block);
  });
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.back(), 0);
  EXPECT_EQ(texels.front(), 4 * 256);
  for (size_t i = 0; i + 1 < texels.size(); ++i) EXPECT_EQ(texels[i], 4 * 256) << "step " << i;
}

TEST(TextureBufferGL, PendingClearIsDoneOnTheGPUWithoutUpload) {
  gltest::Rig rig;
  MGLImageMemory *block = NewBlock(formatARGB, 32, 8, 8);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) *Pixel(block, x, y) = 0xFF00FF00u;
  }
  MGLOpenGLTextureBuffer *buffer = Attach(block);
  rig.RunGL([&] {
    EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 0);
    EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 0);  // the creating commit asks for one more
    int32_t color = static_cast<int32_t>(0x80FF0000u);
    buffer->OnBufferUpdate(block, nullptr);  // changed pixels, then a clear that replaces them
    buffer->OnBufferEvent(block, &color);
    rig.producer->BeginFrameLog();
    EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 0);
    EXPECT_EQ(rig.producer->GetCounter(counterTextureData), 0);  // nothing uploaded
    MGLOpenGLFrameBuffer frame;
    frame.AttachTargets(buffer, nullptr);
    const std::vector<uint8_t> rgba = ReadRGBA(8, 8);
    EXPECT_NEAR(rgba[0], 255, 2);
    EXPECT_NEAR(rgba[1], 0, 2);
    EXPECT_NEAR(rgba[2], 0, 2);
    EXPECT_NEAR(rgba[3], 128, 2);
    EXPECT_FALSE(buffer->GetCurrentResource()->clearPending);
    frame.Unbind();
    // New pixels after a clear is asked for: they are uploaded and the clear is dropped.
    buffer->OnBufferEvent(block, &color);
    const MGLRect corner{0, 0, 2, 2};
    buffer->OnBufferUpdate(block, &corner);
    EXPECT_FALSE(buffer->GetCurrentResource()->clearPending);
    rig.producer->BeginFrameLog();
    EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 0);
    EXPECT_EQ(rig.producer->GetCounter(counterTextureData), 4);
    MGLImageMemory::Release(block);
  });
}

// What the root block's flags make of the storage and the uploads.
TEST(TextureBufferGL, BlockFlagsChooseTheStorageAndWhetherPixelsGoUp) {
  gltest::Rig rig;
  struct Row {
    const char *name;
    uint32_t format, depth;
    uint64_t flags;
    bool depthTextures;
    bool renderBuffer;  // storage: a render buffer instead of a texture
    int64_t texels;     // sent by the first two commits
    bool mipmaps;
  } rows[] = {
      {"plain", formatARGB, 32, 0, true, false, 2 * 64, false},
      {"mipmapped", formatARGB, 32, memoryMipmap, true, false, 2 * 64, true},
      {"not writable: storage only", formatARGB, 32, memoryNotWritable, true, false, 0, false},
      {"depth without depth textures", 0x2005, 16, 0, false, true, 0, false},
  };
  for (const Row &row : rows) {
    MGLImageMemory *block = NewBlock(row.format, row.depth, 8, 8);
    ASSERT_NE(block, nullptr) << row.name;
    block->memoryFlags |= row.flags;
    MGLOpenGLTextureBuffer *buffer = Attach(block);
    rig.RunGL([&] {
      const bool depthTextures = rig.producer->GetFeaturesForTesting().depthTexture;
      rig.producer->GetFeaturesForTesting().depthTexture = row.depthTextures;
      rig.producer->BeginFrameLog();
      EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 0) << row.name;
      EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 0) << row.name;
      const Resource *r = buffer->GetCurrentResource();
      EXPECT_EQ(r->renderBuffer != 0, row.renderBuffer) << row.name;
      EXPECT_EQ(r->texture != 0, !row.renderBuffer) << row.name;
      EXPECT_EQ(rig.producer->GetCounter(counterTextureData), row.texels) << row.name;
      EXPECT_EQ(r->mipmapsMade, row.mipmaps) << row.name;
      rig.producer->GetFeaturesForTesting().depthTexture = depthTextures;
      MGLImageMemory::Release(block);
    });
  }
}

TEST(TextureBufferGL, DepthFromTheZBufferOnUpload) {
  gltest::Rig rig;
  MGLImageMemory *block = NewBlock(formatZ, 32, 2, 2);
  const float z[4] = {1.0f, 2.0f, 4.0f, 8.0f};
  for (int i = 0; i < 4; ++i) std::memcpy(Pixel(block, i % 2, i / 2), &z[i], 4);
  MGLOpenGLTextureBuffer *buffer = Attach(block);
  ViewProjection projection;
  projection.depthA = 3.0f;
  projection.depthB = -2.0f;
  rig.RunGL([&] {
    rig.producer->SetCurrentViewProjection(&projection);
    buffer->CommitBuffer(rig.producer, block, 0);
    for (int i = 0; i < 4; ++i) {
      float d;
      std::memcpy(&d, Pixel(block, i % 2, i / 2), 4);
      EXPECT_FLOAT_EQ(d, (3.0f * z[i] - 2.0f) / z[i]) << i;
    }
    rig.producer->SetCurrentViewProjection(nullptr);
    MGLImageMemory::Release(block);
  });
}

TEST(TextureBufferGL, LayerReadBackStaysInItsLayer) {
  gltest::Rig rig;
  // A 2D array of two 4 x 4 layers lying one below the other, and a view of each layer.
  MGLImageMemory *root = NewLayered(4, 4, 2, memoryLayered);
  MGLImageMemory *source = NewBlock(formatARGB, 32, 4, 4);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) *Pixel(source, x, y) = 0xFF102030u + x;
  }
  MGLOpenGLTextureBuffer *sourceBuffer = Attach(source);
  MGLOpenGLTextureBuffer *arrayBuffer = Attach(root);
  MGLImageMemory *view = LayerView(root, 1, memoryLayered | (uint64_t{1} << memoryLayerIndexShift));
  ASSERT_NE(view, nullptr);
  rig.RunGL([&] {
    sourceBuffer->CommitBuffer(rig.producer, source, 0);
    MGLOpenGLFrameBuffer frame;
    frame.AttachTargets(sourceBuffer, nullptr);
    EXPECT_EQ(arrayBuffer->RebuildBuffer(view, 0), 0);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(*Pixel(root, x, y), y < 4 ? 0u : 0xFF102030u + x) << x << "," << y;
      }
    }
    // A layer index not below the count reads into layer 0.
    view->memoryFlags = memoryLayered | (uint64_t{5} << memoryLayerIndexShift);
    EXPECT_EQ(arrayBuffer->RebuildBuffer(view, 0), 0);
    EXPECT_EQ(*Pixel(root, 1, 0), 0xFF102031u);
    frame.Unbind();
    MGLImageMemory::Release(view);
    MGLImageMemory::Release(root);
    MGLImageMemory::Release(source);
  });
}

TEST(TextureBufferGL, ArrayLayersUploadInBudgetedStepsAndAttachByLayer) {
  gltest::Rig rig;
  // Three 4 x 4 layers one below the other; layer k is filled with 0xFF0000k0.
  MGLImageMemory *root = NewLayered(4, 4, 3, memoryLayered);
  for (uint32_t y = 0; y < 12; ++y) {
    for (uint32_t x = 0; x < 4; ++x) *Pixel(root, x, y) = 0xFF000000u | ((y / 4) * 0x40 + 0x20);
  }
  MGLOpenGLTextureBuffer *buffer = Attach(root);
  MGLImageMemory *view = LayerView(root, 2, memoryLayered | (uint64_t{2} << memoryLayerIndexShift));
  ASSERT_NE(view, nullptr);
  std::vector<int32_t> results;
  rig.RunGL([&] {
    for (int i = 0; i < 3; ++i) results.push_back(buffer->CommitBuffer(rig.producer, root, 16));  // a layer a step
    EXPECT_EQ(buffer->GetCurrentResource()->target, static_cast<GLenum>(GL_TEXTURE_2D_ARRAY));
    // The frame buffer attaches the view's layer.
    buffer->CommitBuffer(rig.producer, view, 0);
    MGLOpenGLFrameBuffer frame;
    frame.AttachTargets(buffer, nullptr);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    const std::vector<uint8_t> rgba = ReadRGBA(4, 4);
    EXPECT_NEAR(rgba[2], 0xA0, 2);  // blue of layer 2
    frame.Unbind();
    MGLImageMemory::Release(view);
    MGLImageMemory::Release(root);
  });
  EXPECT_EQ(results, (std::vector<int32_t>{6, 6, 0}));
}

TEST(TextureBufferGL, CubeMapSendsOnlyTheDirtyFaces) {
  gltest::Rig rig;
  // Six 4 x 4 faces one below the other; the block committed is the view of face 0.
  MGLImageMemory *root = NewLayered(4, 4, 6, memoryCubeMap);
  MGLOpenGLTextureBuffer *buffer = Attach(root);
  MGLImageMemory *face = LayerView(root, 0, memoryCubeMap);
  ASSERT_NE(face, nullptr);
  std::vector<int64_t> texels;
  rig.RunGL([&] {
    rig.producer->BeginFrameLog();
    EXPECT_EQ(buffer->CommitBuffer(rig.producer, face, 0), 0);
    texels.push_back(rig.producer->GetCounter(counterTextureData));
    EXPECT_EQ(buffer->GetCurrentResource()->target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    buffer->CommitBuffer(rig.producer, face, 0);  // the creating commit asks for one more
    const MGLRect rows{0, 9, 4, 2};               // inside face 2
    buffer->OnBufferUpdate(root, &rows);
    rig.producer->BeginFrameLog();
    EXPECT_EQ(buffer->CommitBuffer(rig.producer, face, 0), 0);
    texels.push_back(rig.producer->GetCounter(counterTextureData));
    MGLImageMemory::Release(face);
    MGLImageMemory::Release(root);
  });
  EXPECT_EQ(texels, (std::vector<int64_t>{6 * 16, 16}));
}

TEST(TextureBufferGL, NamesAreDeletedOnTheRenderThread) {
  gltest::Rig rig;
  MGLImageMemory *block = NewBlock(formatARGB, 32, 16, 16);
  MGLOpenGLTextureBuffer *buffer = Attach(block);
  GLuint texture = 0;
  rig.RunGL([&] {
    buffer->CommitBuffer(rig.producer, block, 0);
    texture = buffer->GetCurrentResource()->texture;
  });
  EXPECT_EQ(rig.producer->GetTextureMemory(), 16u * 16u * 4u);
  MGLImageMemory::Release(block);  // on the test thread: the names wait for the render thread
  EXPECT_EQ(rig.producer->GetTextureMemory(), 16u * 16u * 4u);
  // The render thread's next work with the context deletes them first.
  rig.RunGL([&] { EXPECT_FALSE(glIsTexture(texture)); });
  EXPECT_EQ(rig.producer->GetTextureMemory(), 0u);
}

// Thousands of textures let go off the render thread post nothing and wait for nothing; the
// render thread deletes them all the next time it takes the context.
TEST(TextureBufferGL, ReleasesOffTheRenderThreadQueueWithoutPosting) {
  gltest::Rig rig;
  constexpr int kBlocks = 2000;
  std::vector<MGLImageMemory *> blocks;
  std::vector<MGLOpenGLTextureBuffer *> buffers;
  std::vector<GLuint> textures;
  for (int i = 0; i < kBlocks; ++i) {
    blocks.push_back(NewBlock(formatARGB, 32, 4, 4));
    buffers.push_back(Attach(blocks.back()));
  }
  rig.RunGL([&] {
    for (int i = 0; i < kBlocks; ++i) {
      MGLOpenGLTextureBuffer *buffer = buffers[i];
      buffer->CommitBuffer(rig.producer, blocks[i], 0);
      textures.push_back(buffer->GetCurrentResource()->texture);
    }
  });
  ASSERT_EQ(textures.size(), static_cast<size_t>(kBlocks));
  const int postsBefore = rig.window->posts.load();
  for (MGLImageMemory *block : blocks) MGLImageMemory::Release(block);
  EXPECT_EQ(rig.window->posts.load(), postsBefore) << "a release posted to the render thread";
  EXPECT_EQ(rig.producer->GetTextureMemory(), uint64_t{kBlocks} * 4 * 4 * 4);
  rig.RunGL([&] {
    int alive = 0;
    for (GLuint texture : textures) alive += glIsTexture(texture) ? 1 : 0;
    EXPECT_EQ(alive, 0);
  });
  EXPECT_EQ(rig.producer->GetTextureMemory(), 0u);
}

}  // namespace

namespace {

struct BudgetScope {
  explicit BudgetScope(uint64_t bytes) { mglSetImageMemoryBudget(bytes); }
  ~BudgetScope() { mglSetImageMemoryBudget(kDefaultImageMemoryBudget); }
};

int64_t LiveImageBytes() { return mglGetImageMemoryStatistics().bytes; }

// A render buffer is held to the render-buffer side the context answered, as a texture is held
// to its own: past it none is asked of GL (no GL error), the commit fails, and the refusal is
// traced once however often the image is committed again.
TEST(TextureBufferGL, RenderBuffersPastTheContextSideAreRefusedAtCreation) {
  gltest::Rig rig;
  int32_t side = 0;
  rig.RunGL([&] { side = rig.producer->GetLimits().maxRenderbufferSize; });
  ASSERT_GT(side, 0);
  const uint32_t wide = static_cast<uint32_t>(side) + 1;
  MGLImageMemory *block = NewBlock(formatARGB, 32, wide, 1, memoryDeviceRenderBuffer);
  MGLOpenGLTextureBuffer *buffer = Attach(block);
  ruxal_test::LogCapture log;
  rig.RunGL([&] {
    for (int attempt = 0; attempt < 2; ++attempt) {
      buffer->InvalidateBuffer();
      EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 1);
      EXPECT_EQ(buffer->GetCurrentResource()->renderBuffer, 0u);
    }
  });
  const std::vector<std::string> lines = log.Texts();
  const std::string refusal =
      "the device holds no " + std::to_string(wide) + "x1 texture of 1 layers: it passes the largest side";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), refusal), 1);
  for (const std::string &line : lines) EXPECT_EQ(line.find("failed to"), std::string::npos) << line;
  MGLImageMemory::Release(block);
  rig.RunGL([] {});
}


}  // namespace

// A texture or render buffer counts against the image memory budget from its storage until the
// render thread deletes its names; one the budget has no room for is not made (the commit
// fails and the next commit tries again), and the total comes back to where it started.
TEST(TextureBufferGL, DeviceCopiesCountAgainstTheImageBudgetUntilDeleted) {
  gltest::Rig rig;
  const struct Row {
    const char *name;
    uint64_t flags;
    uint64_t deviceBytes;  // of a 64 x 32 ARGB block
  } rows[] = {
      {"texture", 0, 64 * 32 * 4},
      {"mipmapped texture", memoryMipmap, 64 * 32 * 4 * 2},
      {"render buffer", memoryDeviceRenderBuffer, 64 * 32 * 4},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const int64_t start = LiveImageBytes();
    MGLImageMemory *block = NewBlock(formatARGB, 32, 64, 32, row.flags);
    MGLOpenGLTextureBuffer *buffer = Attach(block);
    const int64_t loaded = LiveImageBytes();
    ASSERT_GT(loaded, start);
    {
      // Room for the block only: no device copy is made.
      const BudgetScope budget(static_cast<uint64_t>(loaded) + row.deviceBytes - 1);
      rig.RunGL([&] {
        EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 1);
        EXPECT_EQ(buffer->GetCurrentResource()->texture, 0u);
        EXPECT_EQ(buffer->GetCurrentResource()->renderBuffer, 0u);
      });
      EXPECT_EQ(LiveImageBytes(), loaded);
    }
    rig.RunGL([&] {
      EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 0);
      const Resource *resource = buffer->GetCurrentResource();
      EXPECT_TRUE(resource->texture != 0 || resource->renderBuffer != 0);
    });
    EXPECT_EQ(LiveImageBytes(), loaded + static_cast<int64_t>(row.deviceBytes));
    MGLImageMemory::Release(block);  // the names wait for the render thread
    EXPECT_EQ(LiveImageBytes(), static_cast<int64_t>(row.deviceBytes) + start);
    rig.RunGL([] {});
    EXPECT_EQ(LiveImageBytes(), start);
  }
}

// Buffers made on the device only, as a scene or a script makes them: an ordinary target and
// cube get storage (counted against the budget) and a clear reads back; one wider than the
// context's largest texture gets none and leaves no bytes counted.
TEST(TextureBufferGL, DeviceOnlyBuffersGetStorageUpToTheLargestSide) {
  gltest::Rig rig;
  int32_t largest = 0;
  rig.RunGL([&] { largest = rig.producer->GetLimits().maxTextureSize; });
  ASSERT_GT(largest, 0);
  const uint64_t device = bufferOnDeviceOnly;
  const struct Row {
    const char *name;
    uint32_t width, height;
    uint64_t flags;
    bool stored;
    uint64_t deviceBytes;
  } rows[] = {
      {"target", 40, 30, device | bufferForRenderTarget, true, 40 * 30 * 4},
      {"cube", 16, 16, device | bufferCubeMapTexture, true, 6 * 16 * 16 * 4},
      {"target past the largest side", static_cast<uint32_t>(largest) + 1, 4, device | bufferForRenderTarget, false,
       0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const int64_t start = LiveImageBytes();
    MGLImage image;
    MGLImageBufferInfo info{};
    info.format = formatARGB;
    info.depth = 32;
    info.width = row.width;
    info.height = row.height;
    // A buffer past the largest side is refused when it is asked for once a context told its
    // sides; one asked for before that is refused its storage here.
    const MGLDeviceImageSides told = mglDeviceImageSides();
    if (!row.stored) mglForgetDeviceImageSides();
    const int32_t made = image.CreateBuffer(&info, row.flags, 1, 0);
    mglTellDeviceImageSides(told);
    ASSERT_EQ(made, 0);
    MGLImageMemory *block = image.GetImageMemory();
    ASSERT_NE(block, nullptr);
    MGLImageMemory *root = MGLImageMemory::ChainRoot(block);
    EXPECT_EQ(root->pixels, nullptr);
    MGLOpenGLTextureBuffer *buffer = Attach(root);
    rig.RunGL([&] {
      EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), row.stored ? 0 : 1);
      const Resource *resource = buffer->GetCurrentResource();
      EXPECT_EQ(resource->texture != 0, row.stored);
      EXPECT_EQ(LiveImageBytes(), start + static_cast<int64_t>(row.deviceBytes));
      if (row.stored && (row.flags & bufferCubeMapTexture) == 0) {
        int32_t colour = static_cast<int32_t>(0xFF2080C0u);
        buffer->OnBufferEvent(root, &colour);
        EXPECT_EQ(buffer->CommitBuffer(rig.producer, block, 0), 0);
        MGLOpenGLFrameBuffer frame;
        frame.AttachTargets(buffer, nullptr);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        const std::vector<uint8_t> rgba = ReadRGBA(40, 30);
        const uint8_t *p = &rgba[(29 * 40 + 39) * 4];
        EXPECT_NEAR(p[0], 0x20, 2);
        EXPECT_NEAR(p[1], 0x80, 2);
        EXPECT_NEAR(p[2], 0xC0, 2);
        EXPECT_NEAR(p[3], 0xFF, 2);
        frame.Unbind();
      }
      image.ReleaseBuffer();
    });
    rig.RunGL([] {});
    EXPECT_EQ(LiveImageBytes(), start);
  }
}

// A script or scene asking for a device-only image past what the device holds (a side past the
// largest texture, cube, volume or render buffer, more samples than GL takes) is refused when
// it asks, as the host refuses pixels past its sizes, with the texture path's trace; one at
// the limits is made. The limits are the surfaceless context's own.
TEST(TextureBufferGL, DeviceOnlyImagesPastTheDeviceLimitsAreRefusedWhenAskedFor) {
  gltest::Rig rig;
  GLint texture = 0, cube = 0, volume = 0, renderBuffer = 0, samples = 0;
  rig.RunGL([&] {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &cube);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &volume);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderBuffer);
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
  });
  ASSERT_GT(texture, 0);
  ASSERT_GT(cube, 0);
  ASSERT_GT(volume, 0);
  ASSERT_GT(renderBuffer, 0);
  ASSERT_GT(samples, 0);
  const auto side = [](GLint limit) { return static_cast<uint32_t>(limit); };
  const uint64_t device = bufferOnDeviceOnly;
  const struct Row {
    const char *name;
    uint32_t width, height, frames;
    uint64_t flags;
    int32_t result;
  } rows[] = {
      {"target as wide as the largest texture", side(texture), 1, 1, device | bufferForRenderTarget, 0},
      {"target one wider", side(texture) + 1, 1, 1, device | bufferForRenderTarget, 3},
      {"plain buffer one taller", 1, side(texture) + 1, 1, device, 3},
      {"cube face at the largest cube side", side(cube), 1, 1, device | bufferCubeMapTexture, 0},
      {"cube face one wider", side(cube) + 1, 1, 1, device | bufferCubeMapTexture, 3},
      {"volume as deep as the largest", 1, 1, side(volume), device | bufferTexture3D, 0},
      {"volume one deeper", 1, 1, side(volume) + 1, device | bufferTexture3D, 3},
      {"layers one wider than a texture", side(texture) + 1, 1, 2, device | bufferLayeredTexture, 3},
      {"as many samples as GL takes", 16, 16, side(samples), device | bufferMultisample, 0},
      {"one sample more", 16, 16, side(samples) + 1, device | bufferMultisample, 3},
      {"multisampled one wider", side(renderBuffer) + 1, 1, 1, device | bufferMultisample, 3},
      {"render buffer as tall as the largest", 1, side(renderBuffer), 1, device | bufferDeviceRenderBuffer, 0},
      {"render buffer one taller", 1, side(renderBuffer) + 1, 1, device | bufferDeviceRenderBuffer, 3},
  };
  for (const Row &row : rows) {
    MGLImage image;
    MGLImageBufferInfo info{};
    info.format = formatARGB;
    info.depth = 32;
    info.width = row.width;
    info.height = row.height;
    EXPECT_EQ(image.CreateBuffer(&info, row.flags, row.frames, 0), row.result) << row.name;
    EXPECT_EQ(image.GetFrameCount() == 0, row.result != 0) << row.name;
  }
}
