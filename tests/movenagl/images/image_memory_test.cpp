#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/image/mgl_image_types.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "images/image_info.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace MovenaGL;

using movenagl_test::Info;

// Counts how often it was deleted.
struct CountingListener : MGLImageBufferInterface {
  explicit CountingListener(int *deaths, bool device) : MGLImageBufferInterface(0x1000000), deaths(deaths), device(device) {}
  ~CountingListener() override { ++*deaths; }
  int32_t OnBufferEvent(MGLImageMemory *, int32_t *) override { return 0; }
  int32_t OnBufferUpdate(MGLImageMemory *, const MGLRect *) override { return 0; }
  int32_t SynchronizeBuffer(MGLImageMemory *) override { return 0; }
  int32_t RebuildBuffer(MGLImageMemory *, int32_t) override { return 0; }
  int32_t InvalidateBuffer() override { return 0; }
  bool IsDeviceBuffer() override { return device; }
  bool IsBoundTo(MGLImageObject *) override { return false; }
  int *deaths;
  bool device;
};

TEST(ImageMemory, RowPitchAndSizes) {
  struct Row {
    const char *name;
    MGLImageBufferInfo info;
    uint64_t flags;
    uint32_t width, height;
    int32_t pitchLine;
    bool view;  // Create answered a view of a padded root
  } rows[] = {
      {"24-bit rows padded to 8", Info(formatRGB, 24, 10, 4), 0, 10, 4, 32, false},
      {"exact pitch", Info(formatRGB, 24, 10, 4), memoryExactPitch, 10, 4, 30, false},
      {"width 0 becomes 1", Info(formatRGB, 32, 0, 3), 0, 1, 3, 4, false},
      {"power of two root", Info(formatRGB, 24, 100, 60), memoryPowerOf2, 100, 60, 384, true},
      {"side by side rows", Info(formatRGB | formatFlagSideBySide, 32, 320, 240), 0, 320, 240, 2560, true},
      {"texture layout forces 32 bits", Info(formatRGB, 24, 5, 5), memoryTextureLayout | memoryExactPitch, 5, 5, 20, false},
  };
  for (const Row &row : rows) {
    MGLImageMemory *block = MGLImageMemory::Create(row.info, row.flags);
    ASSERT_NE(block, nullptr) << row.name;
    EXPECT_EQ(block->info.width, row.width) << row.name;
    EXPECT_EQ(block->info.height, row.height) << row.name;
    EXPECT_EQ(block->info.pitchLine, row.pitchLine) << row.name;
    EXPECT_EQ(block->parent != nullptr, row.view) << row.name;
    ASSERT_NE(block->pixels, nullptr) << row.name;
    MGLImageMemory::Release(block);
  }
  MGLImageMemory *padded = MGLImageMemory::Create(Info(formatRGB, 24, 100, 60), memoryPowerOf2);
  EXPECT_EQ(padded->parent->info.width, 128u);
  EXPECT_EQ(padded->parent->info.height, 64u);
  EXPECT_EQ(padded->parent->referenceCount, 1) << "the view is the root's only holder";
  MGLImageMemory::Release(padded);
  // The default format brings its own depth; the texture layout asked for is still recorded,
  // so the image answers as a texture's.
  MGLImageMemory *byDefault = MGLImageMemory::Create(Info(0, 0, 6, 2), memoryTextureLayout | memoryExactPitch);
  ASSERT_NE(byDefault, nullptr);
  EXPECT_EQ(byDefault->info.depth, 32u);
  EXPECT_NE(byDefault->memoryFlags & memoryTextureLayout, 0u);
  EXPECT_NE(mglBufferFlagsFromMemoryFlags(byDefault->memoryFlags, true) & bufferForTexture, 0u);
  MGLImageMemory::Release(byDefault);
}

TEST(ImageMemory, RefusesBlocksThatMissTheirFields) {
  const MGLImageMemoryStatistics before = mglGetImageMemoryStatistics();
  struct Row {
    const char *name;
    MGLImageBufferInfo info;
    uint64_t flags;
  } rows[] = {
      {"row of 2^31 bytes", Info(formatARGB, 32, 0x20000000, 1), 0},
      {"huge after power of two", Info(formatARGB, 32, 0x10000001, 1), memoryPowerOf2},
      {"doubled side by side", Info(formatARGB | formatFlagSideBySide, 32, 0x10000000, 1), 0},
      {"byte size past 31 bits", Info(formatARGB, 32, 65536, 65536), 0},
      {"absurd depth", Info(formatRGB, 0xFFFFFFFF, 4, 4), 0},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(MGLImageMemory::Create(row.info, row.flags), nullptr) << row.name;
  }
  const MGLImageMemoryStatistics after = mglGetImageMemoryStatistics();
  EXPECT_EQ(after.count, before.count);
  EXPECT_EQ(after.bytes, before.bytes);
}

// An image of depth 0 has no pixel bytes; its pixel address still lies inside the block it was
// given, so that a leak check (LeakSanitizer's, which stopped the package natives' fuzzing) finds
// the block referenced while the image lives.
TEST(ImageMemory, AnImageWithoutPixelBytesKeepsItsBlockReferenced) {
  MGLImageMemory *block = MGLImageMemory::Create(Info(formatARGB, 0, 1, 1), 0);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(block->pixels, nullptr);
  EXPECT_EQ(block->info.pitchLine, 0);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
  MGLImageMemory::Release(block);
}

TEST(ImageMemory, ViewsSidesAndReferences) {
  MGLImageMemory *left = MGLImageMemory::Create(Info(formatRGB | formatFlagSideBySide, 32, 320, 240), 0);
  MGLImageMemory *root = left->parent;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->info.width, 640u);
  EXPECT_EQ(left->pixels, root->pixels);
  MGLImageMemory *right = MGLImageMemory::NewReference(left, nullptr, 0, 1);
  EXPECT_EQ(right->pixels, root->pixels + 320 * 4);
  EXPECT_EQ(right->info.width, 320u);
  MGLImageMemory *both = MGLImageMemory::NewReference(left, nullptr, 0, -1);
  EXPECT_EQ(both->info.width, 640u);
  // A view of the whole double row asked for one eye stays inside that eye's half.
  MGLImageMemory *wholeRoot = MGLImageMemory::NewReference(root, nullptr, 0, 1);
  EXPECT_EQ(wholeRoot->info.width, 320u);
  EXPECT_EQ(root->referenceCount, 4);

  const MGLRect outside{1000, 0, 5, 5};
  MGLImageMemory *none = MGLImageMemory::NewReference(left, &outside, 0, 0);
  EXPECT_EQ(none->info.width, 0u);
  EXPECT_EQ(none->parent, nullptr) << "a view of a view outside its picture holds nothing";
  MGLImageMemory *rootNone = MGLImageMemory::NewReference(root, &outside, 0, 0);
  EXPECT_EQ(rootNone->parent, root) << "a root keeps being held";
  const MGLRect negative{10, 10, -5, -5};
  MGLImageMemory *inverted = MGLImageMemory::NewReference(root, &negative, 0, 0);
  EXPECT_EQ(inverted->info.width, 0u) << "a negative size never wraps to a huge width";

  for (MGLImageMemory *b : {right, both, wholeRoot, none, rootNone, inverted}) MGLImageMemory::Release(b);
  EXPECT_EQ(root->referenceCount, 1);
  MGLImageMemory::Release(left);
}

// A view of a view keeps the view's cube face and high flag bits (the root's stay with the
// root); the rest of its flags come from the root.
TEST(ImageMemory, AViewOfAViewKeepsItsFacesFlags) {
  MGLImageMemory *root = MGLImageMemory::Create(Info(formatARGB, 32, 16, 16), 0);
  root->memoryFlags = 0x1;
  const MGLRect quarter{0, 0, 8, 8};
  MGLImageMemory *face = MGLImageMemory::NewReference(root, &quarter, 0, 0);
  face->memoryFlags = (uint64_t{3} << memoryCubeFaceShift) | (uint64_t{0xABCD} << 32) | 0x4;
  MGLImageMemory *inner = MGLImageMemory::NewReference(face, nullptr, 0, 0);
  ASSERT_EQ(inner->parent, root);
  EXPECT_EQ(inner->memoryFlags, (uint64_t{3} << memoryCubeFaceShift) | (uint64_t{0xABCD} << 32) | 0x1);
  MGLImageMemory::Release(inner);
  MGLImageMemory::Release(face);
  MGLImageMemory::Release(root);
}

TEST(ImageMemory, ReferToAViewShowsTheRootAtTheSummedOffset) {
  MGLImageMemory *root = MGLImageMemory::Create(Info(formatARGB, 32, 64, 64), 0);
  const MGLRect at{10, 20, 30, 30};
  MGLImageMemory *view = MGLImageMemory::NewReference(root, &at, 0, 0);
  MGLImageMemory *block = MGLImageMemory::Create(Info(formatARGB, 32, 8, 8), 0);
  const MGLRect part{5, 5, 8, 8};
  EXPECT_EQ(MGLImageMemory::ReferTo(block, view, &part), 0);
  EXPECT_EQ(block->parent, root);
  EXPECT_EQ(block->pixels, root->pixels + 25 * root->info.pitchLine + 15 * 4);
  EXPECT_EQ(MGLImageMemory::ReferTo(root, view, nullptr), 1) << "a root never refers to itself";
  MGLImageMemory::Release(block);
  MGLImageMemory::Release(view);
  MGLImageMemory::Release(root);
}

TEST(ImageMemory, NormalizeMakesAPaddedRootAndDropsDeviceBuffers) {
  MGLImageMemory *block = MGLImageMemory::Create(Info(formatRGB, 24, 100, 60), 0);
  block->pixels[3 * 99] = 0x7F;  // pixel (99, 0) blue
  int deaths = 0;
  auto *device = new CountingListener(&deaths, true);
  auto *holder = new CountingListener(&deaths, false);
  device->next = holder;
  block->listeners = device;
  MGLImageMemory *keeper = MGLImageMemory::NewReference(block, nullptr, 0, 0);  // sees old pixels
  uint8_t *oldPixels = keeper->pixels;
  EXPECT_EQ(MGLImageMemory::Normalize(block, memoryTextureLayout | memoryPowerOf2), 0);
  ASSERT_NE(block->parent, nullptr);
  EXPECT_EQ(block->parent->info.depth, 32u);
  EXPECT_EQ(block->parent->info.width, 128u);
  EXPECT_EQ(block->parent->info.height, 64u);
  EXPECT_EQ(block->parent->referenceCount, 1);
  EXPECT_EQ(block->info.width, 100u);
  uint32_t pixel;
  std::memcpy(&pixel, block->pixels + 4 * 99, 4);
  EXPECT_EQ(pixel, 0xFF00007Fu);
  EXPECT_EQ(deaths, 1) << "only the device buffer is dropped";
  EXPECT_EQ(block->listeners, holder);
  EXPECT_EQ(oldPixels[3 * 99], 0x7F) << "the older view's pixels stay alive";
  MGLImageMemory::Release(keeper);
  MGLImageMemory::Release(block);
  EXPECT_EQ(deaths, 2);
}

// A glyph of 13 x 12: its rows are padded to 56 bytes, an exact texture layout wants 52.
TEST(ImageMemory, NormalizedRootIsLaidOutOnceAndKeepsThePixelsItsViewShows) {
  constexpr uint64_t kTexture = memoryTextureLayout | memoryExactPitch;
  MGLImageMemory *glyph = MGLImageMemory::Create(Info(formatARGB, 32, 13, 12), 0);
  ASSERT_NE(glyph, nullptr);
  ASSERT_EQ(glyph->info.pitchLine, 56);
  glyph->pixels[0] = 0x5A;
  ASSERT_EQ(MGLImageMemory::Normalize(glyph, kTexture), 0);
  MGLImageMemory *laidOut = glyph->parent;
  ASSERT_NE(laidOut, nullptr);
  EXPECT_EQ(laidOut->info.pitchLine, 52);
  // Asked again (as every upload asks through the root), nothing is left to do.
  EXPECT_EQ(MGLImageMemory::Normalize(laidOut, kTexture), 0);
  EXPECT_EQ(laidOut->parent, nullptr);
  EXPECT_EQ(glyph->parent, laidOut);

  // Laid out anew for power-of-two textures through that root, which only its view holds: the
  // view's pixels stay alive until the view goes.
  const uint8_t *shown = glyph->pixels;
  const MGLImageMemoryStatistics before = mglGetImageMemoryStatistics();
  ASSERT_EQ(MGLImageMemory::Normalize(laidOut, memoryTextureLayout | memoryPowerOf2), 0);
  EXPECT_EQ(mglGetImageMemoryStatistics().count, before.count + 1) << "a buffer is added and none is freed";
  EXPECT_EQ(glyph->pixels, shown);
  EXPECT_EQ(shown[0], 0x5A);

  // The newest root, again held by views alone, is made to show another block: what its view
  // shows stays alive too.
  MGLImageMemory *newest = laidOut->parent;
  ASSERT_NE(newest, nullptr);
  const uint8_t *shownByLaidOut = laidOut->pixels;
  MGLImageMemory *other = MGLImageMemory::Create(Info(formatARGB, 32, 4, 4), 0);
  const int64_t withOther = mglGetImageMemoryStatistics().count;
  ASSERT_EQ(MGLImageMemory::ReferTo(newest, other, nullptr), 0);
  EXPECT_EQ(mglGetImageMemoryStatistics().count, withOther) << "no buffer is freed";
  EXPECT_EQ(laidOut->pixels, shownByLaidOut);
  EXPECT_EQ(shownByLaidOut[0], 0x5A);
  MGLImageMemory::Release(other);
  MGLImageMemory::Release(glyph);
  EXPECT_EQ(mglGetImageMemoryStatistics().count, before.count - 1) << "all go with the glyph";
}

TEST(ImageMemory, FlagTranslation) {
  struct Row {
    uint64_t buffer;
    uint64_t memory;
  } rows[] = {
      {bufferOnDeviceOnly, 0x38},
      {bufferForRenderTarget, 0x5},
      {bufferForTexture, 0x3},
      {bufferForTexture | bufferNonPowerOf2, 0x5},
      {bufferCompressedTexture | (uint64_t{5} << 24), 0x05010000},
      {bufferLayeredTexture, 0x80000},
      {bufferCarried4000, 0x100000},
      {bufferSampleNoSmooth | bufferSampleTiling, 0x60000},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(mglMemoryFlagsFromBufferFlags(row.buffer), row.memory) << std::hex << row.buffer;
  }
  EXPECT_EQ(mglBufferFlagsFromMemoryFlags(0x3, true), uint64_t{bufferForTexture});
  EXPECT_EQ(mglBufferFlagsFromMemoryFlags(0x5, true), uint64_t{bufferForTexture | bufferNonPowerOf2});
  EXPECT_EQ(mglBufferFlagsFromMemoryFlags(0x38, false),
            uint64_t{bufferOnDeviceOnly | bufferNoReadable | bufferNoWritable});
}

TEST(ImageMemory, PaletteNameAndSystemMemory) {
  MGLImageMemory *paletted = MGLImageMemory::Create(Info(formatRGB | formatFlagPalette, 8, 4, 4), 0);
  ASSERT_NE(paletted->palette, nullptr);
  EXPECT_EQ(paletted->palette[0x42], 0x42424242u);
  MGLImageMemory::SetName(paletted, U"名前");
  EXPECT_EQ(std::u32string(paletted->name), U"名前");
  MGLImageMemory::Release(paletted);

  MGLImageMemory *device = MGLImageMemory::Create(Info(formatARGB, 32, 10, 3), memoryNoPixels);
  EXPECT_EQ(device->pixels, nullptr);
  MGLImageBufferInfo info{};
  uint8_t *copy = MGLImageMemory::PrepareSystemMemory(device, &info);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(info.pitchLine, 40);
  std::memset(copy, 1, 120);
  EXPECT_EQ(MGLImageMemory::PrepareSystemMemory(device, &info), copy) << "found again, not remade";
  // A smaller picture reuses the copy as it is: the buffer never shrinks, its bytes stay.
  device->info.height = 1;
  EXPECT_EQ(MGLImageMemory::PrepareSystemMemory(device, &info), copy);
  EXPECT_EQ(info.height, 1u);
  EXPECT_EQ(copy[119], 1);
  MGLImageMemory::Release(device);
}

}  // namespace

namespace {

// Sets the image memory budget for one test and puts the default back.
struct ImageBudgetScope {
  explicit ImageBudgetScope(uint64_t bytes) { mglSetImageMemoryBudget(bytes); }
  ~ImageBudgetScope() { mglSetImageMemoryBudget(kDefaultImageMemoryBudget); }
};

// The budget counts what is alive, not each block: blocks that each fit fail once their sum
// would pass it, the refused one gets no pixels (its kernels answer 3), and what is released
// makes room again. The system-memory copy of a block without pixels counts as well.
TEST(ImageMemory, TheBudgetHoldsTheSumOfLiveBlocks) {
  mglResetImageMemoryPeak();
  const int64_t base = mglGetImageMemoryStatistics().bytes;
  const ImageBudgetScope budget(static_cast<uint64_t>(base) + (3u << 20));
  const MGLImageBufferInfo mebibyte = Info(formatGray, 8, 1024, 1024);
  MGLImageMemory *blocks[4] = {};
  for (MGLImageMemory *&block : blocks) {
    block = MGLImageMemory::Create(mebibyte, 0);
    ASSERT_NE(block, nullptr);
  }
  for (int i = 0; i < 3; ++i) EXPECT_NE(blocks[i]->pixels, nullptr) << i;
  EXPECT_EQ(blocks[3]->pixels, nullptr) << "the fourth passes the budget";
  MGLImageMemory *other = MGLImageMemory::Create(Info(formatGray, 8, 4, 4), 0);
  const uint32_t black = 0;
  EXPECT_EQ(mglFillImageBuffer(blocks[3], &black, nullptr), 3);
  EXPECT_EQ(MGLImageMemory::PrepareSystemMemory(blocks[3], nullptr), nullptr) << "nor a copy in its place";
  const MGLImageMemoryStatistics full = mglGetImageMemoryStatistics();
  EXPECT_LE(full.peak, base + (3 << 20));
  EXPECT_GE(full.refused, 2);

  MGLImageMemory::Release(other);
  MGLImageMemory::Release(blocks[0]);
  EXPECT_NE(MGLImageMemory::PrepareSystemMemory(blocks[3], nullptr), nullptr) << "room again";
  MGLImageMemory *again = MGLImageMemory::Create(mebibyte, 0);
  EXPECT_EQ(again->pixels, nullptr) << "the copy holds the room";
  MGLImageMemory::Release(again);
  for (int i = 1; i < 4; ++i) MGLImageMemory::Release(blocks[i]);
  EXPECT_EQ(mglGetImageMemoryStatistics().bytes, base);
}

}  // namespace
