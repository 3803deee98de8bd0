// The noise image: its default picture against a golden made from the formulas alone
// (tools/make_noise_golden.py), its volume, its alphas, its seed and degenerate settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/scene3d/procedures/procedure_support.h"
#include "scene3d/composer/procedures/s3d_perlin_procedure.h"
#include "tests/support/golden_png.h"

namespace {

using namespace procedure_test;
using MovenaGL::S3DRsrcImagePerlinProc;

// Builds noise images from one set of parameters at a time and reads the resulting pixels, flags
// and status codes back. Each build gets an empty asset table of its own, so a result depends on
// the parameters alone. The caller's object is passed by reference and keeps its settings, so
// later steps of a test build on the earlier ones, and the flags and colours of the last build can
// be asked for afterwards. The finished object belongs to the returned pointer, which is null when
// the build made nothing.
std::unique_ptr<BSLObject> Build(S3DRsrcImagePerlinProc &perlin, uint32_t *status = nullptr) {
  Assets assets;
  BSLObject *result = nullptr;
  const uint32_t s = perlin.BuildResource(result, assets);
  if (status != nullptr) *status = s;
  return std::unique_ptr<BSLObject>(result);
}

// The image is borrowed from the object and must not outlive it. A null object gives null, so a
// refused build can be passed in.
MovenaGL::MGLImageObject *ImageOf(const std::unique_ptr<BSLObject> &object) {
  return object != nullptr ? BSLCast<MovenaGL::MGLImageObject>(object.get()) : nullptr;
}

TEST(PerlinProcedure, TheDefaultImageMatchesItsGoldenWithinOne) {
  S3DRsrcImagePerlinProc perlin;
  std::unique_ptr<BSLObject> built = Build(perlin);
  MovenaGL::MGLImageObject *image = ImageOf(built);
  ASSERT_NE(image, nullptr);
  const MovenaGL::MGLImageBufferInfo info = InfoOf(built.get());
  ASSERT_EQ(info.width, 256u);
  ASSERT_EQ(info.height, 256u);
  EXPECT_EQ(image->GetFrameCount(), 1u);
  EXPECT_EQ(perlin.GetLastBufferFlags(), 0x20000u);  // tiling, not a volume
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/scene3d/perlin_default_256.png";
  const std::vector<uint32_t> golden = golden_png::ReadARGB(path, 256, 256);
  ASSERT_EQ(golden.size(), 256u * 256u) << path;
  MGLImageMemory *memory = image->GetImageMemory();
  // The largest difference over all pixels and all four channels; one level is allowed for
  // rounding.
  int worst = 0;
  uint32_t darkest = 255, lightest = 0;
  for (uint32_t y = 0; y < 256; ++y) {
    for (uint32_t x = 0; x < 256; ++x) {
      const uint32_t got = PixelOf(memory, x, y), want = golden[y * 256 + x];
      // Shifts of 0, 8, 16 and 24 pick blue, green, red and alpha. The bytes are compared as
      // signed ints, since an unsigned difference below zero would wrap.
      for (int c = 0; c < 32; c += 8) worst = std::max(worst, std::abs(int((got >> c) & 255) - int((want >> c) & 255)));
      darkest = std::min(darkest, got & 255);
      lightest = std::max(lightest, got & 255);
      ASSERT_GE(got >> 24, 253u) << x << "," << y;  // the two weights of a mix can sum to 255
    }
  }
  EXPECT_LE(worst, 1);
  EXPECT_LT(darkest, 64u);  // a spread of greys
  EXPECT_GT(lightest, 192u);
}

TEST(PerlinProcedure, DepthAlphasAndSeeds) {
  S3DRsrcImagePerlinProc perlin;
  perlin.SetIntegerValue(S3DRsrcImagePerlinProc::indexWidth, 16);
  perlin.SetIntegerValue(S3DRsrcImagePerlinProc::indexHeight, 8);
  perlin.SetIntegerValue(S3DRsrcImagePerlinProc::indexDepth, 4);
  std::unique_ptr<BSLObject> volume = Build(perlin);
  ASSERT_NE(ImageOf(volume), nullptr);
  EXPECT_EQ(ImageOf(volume)->GetFrameCount(), 4u);
  // The default image's 0x20000 plus 0x1000, which a depth above one adds.
  EXPECT_EQ(perlin.GetLastBufferFlags(), 0x21000u);

  perlin.SetRealValue(S3DRsrcImagePerlinProc::indexAlphaFill0, 0);
  perlin.SetRealValue(S3DRsrcImagePerlinProc::indexAlphaFill3, 1);
  uint32_t colors[4];
  perlin.GetBuiltColors(colors);
  // Only the two end alphas are set, 0 and 1. The two between are expected at the thirds: 255 / 3
  // = 85, so the four are 0, 85, 170 and 255.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(colors[k] >> 24, uint32_t(k) * 85) << k;

  // One seed, one image; another seed, another.
  perlin.SetIntegerValue(S3DRsrcImagePerlinProc::indexDepth, 1);
  // Both builds run on the same object, so this also shows that a build leaves nothing behind that
  // alters the next.
  std::unique_ptr<BSLObject> a = Build(perlin), b = Build(perlin);
  perlin.SetIntegerValue(S3DRsrcImagePerlinProc::indexRandomSeek, 2);
  std::unique_ptr<BSLObject> c = Build(perlin);
  int same = 0, differ = 0;
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      same += PixelOf(ImageOf(a)->GetImageMemory(), x, y) == PixelOf(ImageOf(b)->GetImageMemory(), x, y) ? 1 : 0;
      differ += PixelOf(ImageOf(a)->GetImageMemory(), x, y) != PixelOf(ImageOf(c)->GetImageMemory(), x, y) ? 1 : 0;
    }
  // All 16 x 8 = 128 pixels must agree for one seed. For another seed one changed pixel is enough,
  // as single pixels may agree by chance.
  EXPECT_EQ(same, 128);
  EXPECT_GT(differ, 0);
}

TEST(PerlinProcedure, ClampsSizesAndDegenerateBands) {
  S3DRsrcImagePerlinProc perlin;
  struct Row {
    int64_t index;
    int32_t set, read;
  } rows[] = {
      {S3DRsrcImagePerlinProc::indexWidth, 0, 1},         {S3DRsrcImagePerlinProc::indexWidth, -1, 1},
      {S3DRsrcImagePerlinProc::indexWidth, 1 << 30, 16384}, {S3DRsrcImagePerlinProc::indexDepth, 1000000000, 4096},
      {S3DRsrcImagePerlinProc::indexRandomSeek, -7, -7},
  };
  // The rows are applied in turn to one object, so the last width and depth, 16384 and 4096, stay
  // set for the budget check below.
  for (const Row &row : rows) {
    perlin.SetIntegerValue(row.index, row.set);
    EXPECT_EQ(perlin.GetIntegerValue(row.index), row.read) << row.index << " " << row.set;
  }
  // 16384 x 2 x 4096 frames is past the pixel budget: refused, nothing made.
  perlin.SetIntegerValue(S3DRsrcImagePerlinProc::indexHeight, 2);
  // Starts at 0 so that the 1 expected below can only come from the build.
  uint32_t status = 0;
  EXPECT_EQ(Build(perlin, &status), nullptr);
  EXPECT_EQ(status, 1u);

  // Equal levels and equal band positions: every pixel is one of the colours or a mix, none
  // out of range, and nothing else changes.
  perlin.SetIntegerValue(S3DRsrcImagePerlinProc::indexWidth, 8);
  perlin.SetIntegerValue(S3DRsrcImagePerlinProc::indexHeight, 8);
  perlin.SetIntegerValue(S3DRsrcImagePerlinProc::indexDepth, 1);
  // Both spans are now empty, so a position within a band cannot be had by dividing by the band's
  // width.
  perlin.SetRealValue(S3DRsrcImagePerlinProc::indexLowLevel, 0.5);
  perlin.SetRealValue(S3DRsrcImagePerlinProc::indexHighLevel, 0.5);
  perlin.SetRealValue(S3DRsrcImagePerlinProc::indexColorPos1, 0.5);
  perlin.SetRealValue(S3DRsrcImagePerlinProc::indexColorPos2, 0.5);
  std::unique_ptr<BSLObject> built = Build(perlin, &status);
  // The loop below uses the image without a null check, so a failed build has to end the test
  // here.
  ASSERT_EQ(status, 0u);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      const uint32_t p = PixelOf(ImageOf(built)->GetImageMemory(), x, y);
      // Only the greys 0, 85, 170 and 255 at full alpha pass; any value between them fails.
      EXPECT_TRUE(p == 0xFF000000u || p == 0xFFFFFFFFu || p == 0xFF555555u || p == 0xFFAAAAAAu) << std::hex << p;
    }
  // The build has to cope with the equal levels internally and not move the stored parameter
  // apart.
  EXPECT_EQ(perlin.GetRealValue(S3DRsrcImagePerlinProc::indexHighLevel), 0.5);
}

}  // namespace
