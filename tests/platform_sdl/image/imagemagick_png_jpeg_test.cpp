// PNG and JPEG pictures written by ImageMagick (tools/make_imagemagick_fixtures.sh) in the
// variants other programs write (interlaced, 16-bit, palettes with transparency, grey; progressive,
// CMYK, restart intervals, optimised tables): PNGs as ImageMagick reads them back, JPEGs close to
// it (decoders round and upsample their own ways).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "platform/sdl/image/mgl_sdl_image_codec.h"
#include "system/file/s_smart_buffer.h"
#include "tests/support/fixture_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using MovenaGL::MGLImage;
using MovenaGL::MGLImageBufferInfo;

Bytes Fixture(const std::string &name) { return fixture_bytes::Read("imagemagick/" + name); }

// The decoded picture as R G B A, rows top to bottom; false when it does not decode.
bool Decode(const std::string &name, Bytes &rgba, uint32_t &width, uint32_t &height) {
  const Bytes bytes = Fixture(name);
  SSystem::SSmartBuffer buffer;
  buffer.Write(bytes.data(), bytes.size());
  buffer.Seek(0, SSystem::SeekBegin);
  MGLImage image;
  if (MovenaGL::MGLSDLImageDecoder().DecodeImage(&image, &buffer, 0) != 0) return false;
  MGLImageBufferInfo locked{};
  const auto *pixels = static_cast<const uint8_t *>(image.LockBuffer(&locked, MovenaGL::lockRead, nullptr));
  if (pixels == nullptr) return false;
  width = locked.width;
  height = locked.height;
  rgba.clear();
  for (uint32_t y = 0; y < locked.height; ++y) {
    const uint8_t *row = pixels + int64_t{y} * locked.pitchLine;
    for (uint32_t x = 0; x < locked.width; ++x) rgba.insert(rgba.end(), {row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]});
  }
  image.UnlockBuffer(MovenaGL::lockRead);
  return true;
}

TEST(ImageMagickPictures, PngVariantsDecodeAsImageMagickReadsThem) {
  const struct {
    const char *name;
    int tolerance;  // 16-bit samples come to 8 bits by truncation or by rounding
  } rows[] = {
      {"png_rgba.png", 0},    {"png_interlaced.png", 0},   {"png_16.png", 1},   {"png_rgb16.png", 1},
      {"png_16_interlaced.png", 1}, {"png_palette.png", 0}, {"png_palette_trns.png", 0}, {"png_grey.png", 0},
      {"png_grey_alpha.png", 0}, {"png_1bit.png", 0},      {"png_grey16.png", 1},
  };
  for (const auto &row : rows) {
    const std::string name = row.name;
    Bytes got;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(Decode(name, got, width, height)) << name;
    EXPECT_EQ(width, 40u) << name;
    EXPECT_EQ(height, 24u) << name;
    const Bytes expected = Fixture(name + ".rgba");
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_LE(std::abs(int(got[i]) - int(expected[i])), row.tolerance)
          << name << " pixel " << i / 4 << " channel " << i % 4;
    }
  }
}

TEST(ImageMagickPictures, JpegVariantsDecodeCloseToImageMagick) {
  for (const char *name : {"jpg_baseline.jpg", "jpg_progressive.jpg", "jpg_grey.jpg", "jpg_cmyk.jpg", "jpg_444.jpg",
                           "jpg_restart.jpg", "jpg_optimized.jpg", "jpg_422_prog.jpg"}) {
    Bytes got;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(Decode(name, got, width, height)) << name;
    EXPECT_EQ(width, 40u) << name;
    EXPECT_EQ(height, 24u) << name;
    const Bytes expected = Fixture(std::string(name) + ".rgba");
    ASSERT_EQ(got.size(), expected.size()) << name;
    double noise = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      if (i % 4 == 3) continue;
      const double d = double(got[i]) - expected[i];
      noise += d * d;
    }
    const double psnr = noise == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (noise / (got.size() / 4 * 3)));
    EXPECT_GE(psnr, 35.0) << name;
  }
}

}  // namespace
