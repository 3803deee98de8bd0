// The growth of a border mask, against the plain walk it replaces (every pass, four shifted
// saturating adds and a copy over the whole image), and the work it takes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/text/mgl_letter_mask_growth.h"

namespace {

using MovenaGL::MGLImageMemory;

MGLImageMemory *Block(uint32_t width, uint32_t height) {
  MovenaGL::MGLImageBufferInfo info{};
  info.format = MovenaGL::formatARGB;
  info.depth = 32;
  info.width = width;
  info.height = height;
  info.pitchPixel = 4;
  info.pitchLine = static_cast<int32_t>(4 * width);
  MGLImageMemory *block = MGLImageMemory::Create(info, 0);
  for (uint32_t y = 0; y < height; ++y) std::memset(block->pixels + y * block->info.pitchLine, 0, size_t{4} * width);
  return block;
}

// Whether the two images hold the same pixels (rows may be padded).
bool SamePixels(const MGLImageMemory *a, const MGLImageMemory *b) {
  for (uint32_t y = 0; y < a->info.height; ++y) {
    if (std::memcmp(a->pixels + y * a->info.pitchLine, b->pixels + y * b->info.pitchLine, size_t{4} * a->info.width) != 0) {
      return false;
    }
  }
  return true;
}

void PlainGrowth(MGLImageMemory *mask, MGLImageMemory *work, uint32_t passes) {
  for (uint32_t pass = 0; pass < passes; ++pass) {
    MovenaGL::mglAdditionalBlendImageBuffer(work, mask, -1, 0, nullptr);
    MovenaGL::mglAdditionalBlendImageBuffer(work, mask, 1, 0, nullptr);
    MovenaGL::mglAdditionalBlendImageBuffer(work, mask, 0, -1, nullptr);
    MovenaGL::mglAdditionalBlendImageBuffer(work, mask, 0, 1, nullptr);
    MovenaGL::mglCopyImageBuffer(mask, work, 0, 0, nullptr);
  }
}

// A glyph in the middle of an image with room for the growth: random soft edges, a few
// isolated faint pixels, and channels that differ.
void DrawGlyph(MGLImageMemory *image, uint32_t seed, uint32_t margin) {
  std::mt19937 random(seed);
  const uint32_t w = image->info.width, h = image->info.height;
  for (uint32_t y = margin; y + margin < h; ++y) {
    for (uint32_t x = margin; x + margin < w; ++x) {
      uint8_t *p = image->pixels + y * image->info.pitchLine + 4 * x;
      const uint32_t pick = random() % 8;
      if (pick < 3) continue;
      for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(pick == 3 ? random() % 3 : random() % 256);
    }
  }
}

TEST(LetterMaskGrowth, GrowsAsThePlainWalkDoes) {
  const struct {
    uint32_t width, height, margin, passes;
  } rows[] = {{1, 1, 0, 3}, {7, 5, 0, 1}, {7, 5, 1, 2}, {12, 9, 3, 3}, {40, 30, 10, 10}, {20, 70, 8, 32}, {33, 33, 0, 40}};
  for (const auto &row : rows) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const std::string name = std::to_string(row.width) + "x" + std::to_string(row.height) + ", " +
                               std::to_string(row.passes) + " passes, seed " + std::to_string(seed);
      MGLImageMemory *plain = Block(row.width, row.height), *plainWork = Block(row.width, row.height);
      MGLImageMemory *grown = Block(row.width, row.height), *grownWork = Block(row.width, row.height);
      DrawGlyph(plain, seed, row.margin);
      DrawGlyph(grown, seed, row.margin);
      PlainGrowth(plain, plainWork, row.passes);
      MovenaGL::mglGrowLetterMask(grown, grownWork, row.passes);
      EXPECT_TRUE(SamePixels(plain, grown)) << name;
      EXPECT_TRUE(SamePixels(grown, grownWork)) << name << ": the scratch ends as the mask";
      for (MGLImageMemory *image : {plain, plainWork, grown, grownWork}) MGLImageMemory::Release(image);
    }
  }
}

// Two borders of 32 around a 40 x 40 letter: the plain walk went over the whole image five
// times a pass (five blends of 168 x 168 pixels, 64 times); the growth over the part grown so far.
TEST(LetterMaskGrowth, WorkDoesNotGrowWithThePassesTimesTheImage) {
  constexpr uint32_t kSide = 40 + 2 * 64;
  MGLImageMemory *mask = Block(kSide, kSide), *work = Block(kSide, kSide);
  DrawGlyph(mask, 7, 64);
  const uint64_t updates = MovenaGL::mglGrowLetterMask(mask, work, 64);
  const uint64_t plain = uint64_t{64} * 5 * kSide * kSide;
  EXPECT_LT(updates, plain / 2) << "plain walk: " << plain;
  MGLImageMemory::Release(mask);
  MGLImageMemory::Release(work);
}

}  // namespace
