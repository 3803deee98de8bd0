// Bitmaps and TGA pictures written by ImageMagick and netpbm (tools/make_imagemagick_fixtures.sh),
// in the variants our readers take: each must decode to the picture ImageMagick reads back from it.
#include <gtest/gtest.h>

#include <string>

#include "common/movenagl/imageio/mgl_tga_image_decoder.h"
#include "common/movenagl/imageio/mgl_windows_bitmap_decoder.h"
#include "imageio/image_io_test_support.h"
#include "tests/support/fixture_bytes.h"

namespace {

using image_io_test::Bytes;
using image_io_test::MemoryFile;
using MovenaGL::MGLImage;
using MovenaGL::MGLImageBufferInfo;

Bytes Fixture(const std::string &name) { return fixture_bytes::Read("imagemagick/" + name); }

// The rows cover plain, run-length and palette variants. DecodedAsRGBA brings them to one layout,
// so a single kind of expected file serves them all.
TEST(ImageMagickFiles, DecodeToThePictureImageMagickReadsBack) {
  const struct {
    const char *name;
    uint32_t width, height;
  } rows[] = {
      {"bmp3_24.bmp", 13, 7},    {"bmp3_8.bmp", 23, 9},         {"bmp3_8_grey.bmp", 16, 16},
      {"tga_24.tga", 13, 7},     {"tga_24_rle.tga", 13, 7},     {"tga_32.tga", 13, 7},
      {"tga_32_rle.tga", 13, 7}, {"tga_mapped.tga", 13, 7},     {"tga_mapped_rle.tga", 13, 7},
      {"tga_mapped_many.tga", 23, 9}, {"netpbm_24.bmp", 23, 9},     {"netpbm_rle.tga", 23, 9},
      {"netpbm_plain.tga", 23, 9},    {"netpbm_mapped.tga", 23, 9},
  };
  for (const auto &row : rows) {
    const std::string name = row.name;
    MemoryFile file(Fixture(name));
    MGLImage image;
    // The decoder is picked by the file's name and called directly, so no codec list is involved.
    const int32_t result = name.ends_with(".tga")
                               ? MovenaGL::MGLTGAImageDecoder().DecodeImage(&image, &file.buffer, 0)
                               : MovenaGL::MGLWindowsBitmapDecoder().DecodeImage(&image, &file.buffer, 0);
    ASSERT_EQ(result, 0) << name;
    MGLImageBufferInfo info{};
    const Bytes got = image_io_test::DecodedAsRGBA(image, &info);
    EXPECT_EQ(info.width, row.width) << name;
    EXPECT_EQ(info.height, row.height) << name;
    // The expected picture holds four bytes per pixel, row after row: 13 x 7 x 4 = 364 bytes for
    // the small ones.
    const Bytes expected = Fixture(name + ".rgba");
    // The loop indexes both vectors, so their sizes must agree first.
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (size_t i = 0; i < got.size(); ++i) {
      // The casts make a failure print numbers instead of characters. In a picture 13 wide, byte
      // 57 is pixel 14, channel 1: green at x = 1, y = 1.
      ASSERT_EQ(int(got[i]), int(expected[i])) << name << " pixel " << i / 4 << " channel " << i % 4;
    }
  }
}

}  // namespace
