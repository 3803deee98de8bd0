#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/movenagl/imageio/mgl_tga_image_decoder.h"
#include "common/movenagl/imageio/mgl_windows_bitmap_decoder.h"
#include "imageio/image_io_test_support.h"

namespace {

using image_io_test::Bytes;
using image_io_test::DecodedAsRGBA;
using image_io_test::LE16;
using image_io_test::LE32;
using image_io_test::MemoryFile;
using MovenaGL::MGLImage;
using MovenaGL::MGLImageBufferInfo;

TEST(BitmapTgaDecoders, FixturesMatchPillow) {
  struct FixtureRow {
    const char *name;
    bool tga;
    int tolerance;
    uint32_t format;
  } rows[] = {
      {"bmp_24.bmp", false, 0, MovenaGL::formatRGB},
      {"bmp_8_palette.bmp", false, 0, MovenaGL::formatRGB | MovenaGL::formatFlagPalette},
      {"bmp_gray.bmp", false, 0, MovenaGL::formatGray},
      {"bmp_16.bmp", false, 4, MovenaGL::formatRGB},
      {"bmp_top_down.bmp", false, 0, MovenaGL::formatRGB},
      {"tga_top_left_24.tga", true, 0, MovenaGL::formatRGB},
      {"tga_rle_32.tga", true, 0, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha},
      {"tga_mapped_rle.tga", true, 0, MovenaGL::formatRGB | MovenaGL::formatFlagPalette},
      {"tga_16.tga", true, 0, MovenaGL::formatRGB | MovenaGL::formatFlagAlpha},
  };
  for (const FixtureRow &row : rows) {
    MemoryFile file(image_io_test::ReadFixture(row.name));
    const Bytes expected = image_io_test::ReadFixture(std::string(row.name) + ".rgba");
    ASSERT_EQ(expected.size(), 7u * 5 * 4) << row.name;
    MGLImage image;
    MovenaGL::MGLWindowsBitmapDecoder bmp;
    MovenaGL::MGLTGAImageDecoder tga;
    ASSERT_EQ(row.tga ? tga.DecodeImage(&image, &file.buffer, 0) : bmp.DecodeImage(&image, &file.buffer, 0), 0)
        << row.name;
    MGLImageBufferInfo info{};
    const Bytes got = DecodedAsRGBA(image, &info);
    EXPECT_EQ(info.format, row.format) << row.name;
    ASSERT_EQ(got.size(), expected.size()) << row.name;
    for (size_t i = 0; i < got.size(); ++i) {
      // Pillow reads 16-bit TGA without its attribute bit.
      if (std::string(row.name) == "tga_16.tga" && i % 4 == 3) continue;
      ASSERT_LE(std::abs(int(got[i]) - int(expected[i])), row.tolerance) << row.name << " byte " << i;
    }
  }
}

Bytes BitmapBytes(int32_t width, int32_t height, uint32_t bits, uint32_t compression, const std::vector<uint32_t> &palette) {
  Bytes b{'B', 'M'};
  const uint32_t row = (uint32_t(std::abs(width)) * bits / 8 + 3) & ~3u;
  const uint32_t offset = 54 + uint32_t(palette.size()) * 4;
  LE32(b, offset + row * uint32_t(std::abs(height)));
  LE32(b, 0);
  LE32(b, offset);
  LE32(b, 40);
  LE32(b, uint32_t(width));
  LE32(b, uint32_t(height));
  LE16(b, 1);
  LE16(b, bits);
  LE32(b, compression);
  LE32(b, 0);
  LE32(b, 0);
  LE32(b, 0);
  LE32(b, uint32_t(palette.size()) == 256 ? 0 : uint32_t(palette.size()));
  LE32(b, 0);
  for (uint32_t c : palette) LE32(b, c);
  for (int32_t y = 0; y < std::abs(height); ++y)
    for (uint32_t i = 0; i < row; ++i) b.push_back(uint8_t(y * 16 + i));
  return b;
}

TEST(BitmapTgaDecoders, BitmapHeadersDecideTheFormat) {
  std::vector<uint32_t> ramp(256), changed(256);
  for (uint32_t i = 0; i < 256; ++i) ramp[i] = changed[i] = i * 0x010101u;
  changed[77] = 0x00FF0000;
  struct BitmapRow {
    const char *name;
    Bytes bytes;
    int32_t result;
    uint32_t format, depth;
  } rows[] = {
      {"grey ramp", BitmapBytes(4, 2, 8, 0, ramp), 0, MovenaGL::formatGray, 8},
      {"one entry changed", BitmapBytes(4, 2, 8, 0, changed), 0, MovenaGL::formatRGB | MovenaGL::formatFlagPalette, 8},
      {"bit fields", BitmapBytes(4, 2, 32, 3, {}), 1, 0, 0},
      {"4 bits", BitmapBytes(4, 2, 4, 0, std::vector<uint32_t>(16)), 1, 0, 0},
      {"negative width", BitmapBytes(-4, 2, 24, 0, {}), 1, 0, 0},
      {"too wide", BitmapBytes(40000, 1, 8, 0, ramp), 1, 0, 0},
      {"300 colours", BitmapBytes(4, 2, 8, 0, std::vector<uint32_t>(300)), 1, 0, 0},
      {"not a bitmap", Bytes{'P', 'K', 3, 4}, 1, 0, 0},
  };
  for (const BitmapRow &row : rows) {
    MemoryFile file(row.bytes);
    MGLImage image;
    MovenaGL::MGLWindowsBitmapDecoder decoder;
    ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), row.result) << row.name;
    if (row.result != 0) continue;
    MGLImageBufferInfo info{};
    image.GetImageInfo(&info);
    EXPECT_EQ(info.format, row.format) << row.name;
    EXPECT_EQ(info.depth, row.depth) << row.name;
  }
}

Bytes TgaBytes(uint8_t type, uint32_t width, uint32_t height, uint8_t depth, uint8_t descriptor) {
  Bytes b{0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  LE16(b, width);
  LE16(b, height);
  b.push_back(depth);
  b.push_back(descriptor);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width * depth / 8; ++x) b.push_back(uint8_t(y));
  return b;
}

TEST(BitmapTgaDecoders, TgaRowsFollowTheOrigin) {
  // A bottom-left 640 x 480 picture: the first image row is the last stored row.
  MemoryFile bottomLeft(TgaBytes(2, 640, 480, 24, 0));
  MGLImage image;
  MovenaGL::MGLTGAImageDecoder decoder;
  ASSERT_EQ(decoder.DecodeImage(&image, &bottomLeft.buffer, 0), 0);
  MGLImageBufferInfo info{};
  Bytes pixels = image_io_test::PixelBytes(image, &info);
  EXPECT_EQ(info.width, 640u);
  EXPECT_EQ(info.height, 480u);
  EXPECT_EQ(pixels[0], uint8_t(479));
  EXPECT_EQ(pixels.back(), 0);
  MemoryFile topLeft(TgaBytes(2, 4, 3, 24, 0x20));
  ASSERT_EQ(decoder.DecodeImage(&image, &topLeft.buffer, 0), 0);
  pixels = image_io_test::PixelBytes(image);
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels.back(), 2);
}

TEST(BitmapTgaDecoders, TgaVariantsRefused) {
  const Bytes whole = TgaBytes(2, 4, 4, 32, 0);
  Bytes map16 = TgaBytes(1, 2, 2, 8, 0);
  map16[1] = 1;
  map16[5] = 2;   // two entries
  map16[7] = 16;  // of 16 bits
  struct TgaRow {
    const char *name;
    Bytes bytes;
  } rows[] = {
      {"grey", TgaBytes(3, 4, 4, 8, 0)},
      {"grey RLE", TgaBytes(11, 4, 4, 8, 0)},
      {"15-bit depth", TgaBytes(2, 4, 4, 15, 0)},
      {"16-bit colour map", map16},
      {"empty picture", TgaBytes(2, 0, 4, 24, 0)},
      {"short", Bytes(10, 0)},
      {"pixels missing", Bytes(whole.begin(), whole.begin() + 30)},
  };
  for (const TgaRow &row : rows) {
    MemoryFile file(row.bytes);
    MGLImage image;
    MovenaGL::MGLTGAImageDecoder decoder;
    EXPECT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), 1) << row.name;
  }
}

// A top-left picture of one row of 8-bit indexes, one per map entry, with the map's bytes.
Bytes MappedTga(uint32_t entries, uint8_t entryBits, const Bytes &map) {
  Bytes tga = TgaBytes(1, entries, 1, 8, 0x20);
  tga[1] = 1;
  tga[5] = uint8_t(entries);
  tga[7] = entryBits;
  tga.insert(tga.begin() + 18, map.begin(), map.end());
  return tga;
}

// Colour-map entries: 8 bits are their single byte's value, 32 bits keep their alpha in the
// top byte.
TEST(BitmapTgaDecoders, TgaColourMapEntriesBecomeThePalette) {
  struct MapRow {
    const char *name;
    uint32_t entries;
    uint8_t bits;
    Bytes map;
    std::vector<uint32_t> palette;
  } rows[] = {
      {"8-bit entries", 3, 8, {0x10, 0x80, 0xFF}, {0x10, 0x80, 0xFF}},
      {"32-bit entries", 1, 32, {0x10, 0x20, 0x30, 0x40}, {0x40302010}},
  };
  for (const MapRow &row : rows) {
    Bytes tga = MappedTga(row.entries, row.bits, row.map);
    const size_t pixels = 18 + row.map.size();
    for (uint32_t i = 0; i < row.entries; ++i) tga[pixels + i] = uint8_t(row.entries - 1 - i);
    MemoryFile file(tga);
    MGLImage image;
    MovenaGL::MGLTGAImageDecoder decoder;
    ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), 0) << row.name;
    uint32_t palette[256] = {};
    image.GetPaletteTable(palette, 256);
    EXPECT_EQ(std::vector<uint32_t>(palette, palette + row.entries), row.palette) << row.name;
    Bytes indexes;
    for (uint32_t i = 0; i < row.entries; ++i) indexes.push_back(uint8_t(row.entries - 1 - i));
    EXPECT_EQ(image_io_test::PixelBytes(image), indexes) << row.name;
  }
}

// 16-bit pixels take their alpha bit only when the descriptor gives the picture attribute bits.
TEST(BitmapTgaDecoders, TgaSixteenBitPixelsTakeAlphaFromAttributeBits) {
  MovenaGL::MGLTGAImageDecoder decoder;
  struct Row {
    uint8_t descriptor;
    uint8_t alpha;
  } rows[] = {{0x20, 255}, {0x21, 0}};
  for (const Row &row : rows) {
    Bytes wide = TgaBytes(2, 1, 1, 16, row.descriptor);
    wide[18] = 0x1F, wide[19] = 0x00;  // blue at full, the alpha bit clear
    MemoryFile file(wide);
    MGLImage picture;
    ASSERT_EQ(decoder.DecodeImage(&picture, &file.buffer, 0), 0);
    const Bytes pixels = image_io_test::PixelBytes(picture);
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_EQ(pixels[0], 255) << int(row.descriptor);
    EXPECT_EQ(pixels[3], row.alpha) << int(row.descriptor);
  }
}

// Indexes past a short colour table widen to the table's untouched entries (a grey level);
// tables and rows cut short are refused or kept as far as they arrived.
TEST(BitmapTgaDecoders, ShortPalettesAndCutDataStaySafe) {
  Bytes tga = TgaBytes(1, 4, 2, 8, 0x20);
  tga[1] = 1;
  tga[5] = 2;   // two entries
  tga[7] = 24;  // of 24 bits
  tga.insert(tga.begin() + 18, {0, 0, 0xFF, 0, 0xFF, 0});
  tga[24] = 0, tga[25] = 1, tga[26] = 0xFF, tga[27] = 2;
  const Bytes bmp = BitmapBytes(4, 2, 8, 0, {0x00FF0000, 0x0000FF00});
  struct ShortRow {
    const char *name;
    Bytes bytes;
    bool tga;
    int32_t result;
  } rows[] = {
      {"bitmap indexes past two entries", bmp, false, 0},
      {"TGA indexes past two entries", tga, true, 0},
      {"bitmap table cut short", Bytes(bmp.begin(), bmp.begin() + 58), false, 1},
      {"TGA table cut short", Bytes(tga.begin(), tga.begin() + 20), true, 1},
      {"bitmap rows cut short", Bytes(bmp.begin(), bmp.end() - 2), false, 0},
  };
  for (const ShortRow &row : rows) {
    MemoryFile file(row.bytes);
    MGLImage image;
    MovenaGL::MGLWindowsBitmapDecoder bitmap;
    MovenaGL::MGLTGAImageDecoder targa;
    const int32_t result = row.tga ? targa.DecodeImage(&image, &file.buffer, 0) : bitmap.DecodeImage(&image, &file.buffer, 0);
    ASSERT_EQ(result, row.result) << row.name;
    if (result != 0) continue;
    // Widened the way a texture is made: palette entries in 32-bit pixels.
    ASSERT_EQ(image.NormalizeToTexture(MovenaGL::bufferNonPowerOf2), 0) << row.name;
    MGLImageBufferInfo info{};
    const Bytes pixels = image_io_test::PixelBytes(image, &info);
    ASSERT_EQ(info.depth, 32u) << row.name;
    ASSERT_EQ(pixels.size(), 4u * 2 * 4) << row.name;
    // Index 0 is red, index 1 green; any other index i is the grey level i.
    // The row cut short keeps the two bytes that arrived; the rest of it stays index 0.
    const bool cut = std::string(row.name) == "bitmap rows cut short";
    const Bytes indexes = row.tga ? Bytes{0, 1, 0xFF, 2, 1, 1, 1, 1}
                          : cut   ? Bytes{16, 17, 0, 0, 0, 1, 2, 3}
                                  : Bytes{16, 17, 18, 19, 0, 1, 2, 3};
    for (size_t i = 0; i < indexes.size(); ++i) {
      const uint8_t *p = &pixels[4 * i];
      const uint8_t k = indexes[i];
      const Bytes want = k == 0 ? Bytes{0, 0, 0xFF} : k == 1 ? Bytes{0, 0xFF, 0} : Bytes{k, k, k};
      EXPECT_EQ(Bytes(p, p + 3), want) << row.name << " pixel " << i;
    }
  }
}

TEST(BitmapTgaDecoders, RunLengthPacketsStopAtTheInput) {
  // Two pixels asked, one run of 128 given, then a literal packet that runs out.
  Bytes b = TgaBytes(10, 3, 1, 24, 0x20);
  b.resize(18);
  b.insert(b.end(), {0x81, 1, 2, 3, 0x05, 9, 9});
  MemoryFile file(b);
  MGLImage image;
  MovenaGL::MGLTGAImageDecoder decoder;
  ASSERT_EQ(decoder.DecodeImage(&image, &file.buffer, 0), 0);
  const Bytes pixels = image_io_test::PixelBytes(image);
  EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 6), (Bytes{1, 2, 3, 1, 2, 3}));
}

}  // namespace
