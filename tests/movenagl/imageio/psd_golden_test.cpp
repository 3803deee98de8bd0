/*
 * Builds a small two-layer PSD in memory with PSD::FileWriter and checks it in two ways. The bytes
 * must equal the stored psd_small.psd, so a change in the writer's output shows up, and
 * PSD::FileReader must find in them the sizes, rectangles and merged pixels recorded in
 * psd_small.pillow.txt. The helpers turn the reader's BGRA pixels into the RGBA hex text of that
 * record.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/movenagl/psd/psd_file_reader.h"
#include "common/movenagl/psd/psd_file_writer.h"
#include "imageio/image_io_test_support.h"

namespace {

using image_io_test::Bytes;
using image_io_test::MemoryFile;
using MovenaGL::MGLImage;

// Two layers and a merged image: the bytes are pinned, and Pillow's reading of them (made by
// tools/make_image_fixtures.py: size, layer rectangles and kinds, the merged image) must
// agree with ours.
Bytes PsdGoldenDocument() {
  MemoryFile file;
  PSD::FileWriter writer;
  PSD::DocumentInfo document;
  document.width = 5;
  document.height = 4;
  document.channels = 4;
  // EXPECT is used here because ASSERT returns without a value and cannot stand in a function that
  // returns Bytes.
  EXPECT_EQ(writer.Open(document, &file.buffer, false), 0);
  MGLImage base, top, merged;
  const uint32_t alpha = MovenaGL::formatRGB | MovenaGL::formatFlagAlpha;
  image_io_test::MakeImage(base, alpha, 32, 5, 4, [](uint32_t x, uint32_t y, uint8_t *p) {
    p[0] = uint8_t(x * 50), p[1] = uint8_t(y * 60), p[2] = 30, p[3] = 255;
  });
  image_io_test::MakeImage(top, alpha, 32, 2, 3, [](uint32_t x, uint32_t y, uint8_t *p) {
    // Alpha is 128 in column 0 and 255 in column 1, so partly transparent pixels are covered too.
    p[0] = 200, p[1] = uint8_t(x * 100), p[2] = uint8_t(y * 70), p[3] = uint8_t(128 + x * 127);
  });
  image_io_test::MakeImage(merged, alpha, 32, 5, 4, [](uint32_t x, uint32_t y, uint8_t *p) {
    p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 99, p[3] = 255;
  });
  EXPECT_EQ(writer.AddLayer(U"base", &base, 0, 0, PSD::MakeKey("norm"), 255, 0, 0, PSD::layerNormal, 0), 0);
  EXPECT_EQ(writer.AddLayer(U"top", &top, 2, 1, PSD::MakeKey("norm"), 255, 0, 0, PSD::layerNormal, 0), 0);
  EXPECT_EQ(writer.WriteLayerImages(nullptr), 0);
  EXPECT_EQ(writer.WriteMergedImage(&merged), 0);
  return file.Contents();
}

std::string PsdHexOf(const Bytes &rgba) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : rgba) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

// Our reading in Pillow's terms: R, G, B, A.
Bytes PsdAsRGBA(MGLImage &image) {
  Bytes bgra = image_io_test::PixelBytes(image);
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  return bgra;
}

TEST(PsdGolden, WriterBytesAndPillowsReading) {
  const Bytes bytes = PsdGoldenDocument();
  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/psd_small.psd";
  // Being set is enough, whatever the value. The temporary stream closes at the end of this
  // statement, so the comparison below reads the fresh file. The Pillow text is not rewritten
  // here.
  if (std::getenv("RUXAL_WRITE_GOLDEN") != nullptr)
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  EXPECT_EQ(bytes, image_io_test::ReadFixture("psd_small.psd"));

  const Bytes text = image_io_test::ReadFixture("psd_small.pillow.txt");
  std::istringstream pillow(std::string(text.begin(), text.end()));
  MemoryFile file(bytes);
  PSD::FileReader reader;
  ASSERT_EQ(reader.Open(&file.buffer, false), 0);
  std::string word, mode;
  int width = 0, height = 0, layers = 0;
  // Labels go into word and are dropped. If the text cannot be read, layers is 0 and the count
  // check below stops the test.
  pillow >> word >> width >> height >> word >> mode >> word >> layers;
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 4);
  ASSERT_EQ(uint32_t(layers), reader.GetLayerCount());
  for (int i = 0; i < layers; ++i) {
    std::string layerMode;
    int left, top, right, bottom;
    pillow >> word >> layerMode >> left >> top >> right >> bottom;
    PSD::LayerInfo info;
    ASSERT_EQ(reader.GetLayerInfo(info, i), 0);
    EXPECT_EQ(layerMode, "RGBA");
    EXPECT_EQ(left, info.left);
    EXPECT_EQ(top, info.top);
    // Right and bottom are exclusive edges: the top layer at (2, 1), 2 by 3 pixels, gives 4 and 4.
    EXPECT_EQ(right, info.left + info.width);
    EXPECT_EQ(bottom, info.top + info.height);
  }
  std::string hex;
  pillow >> word >> hex;
  MGLImage merged;
  ASSERT_EQ(reader.ReadMergedImage(&merged, nullptr), 0);
  EXPECT_EQ(PsdHexOf(PsdAsRGBA(merged)), hex);
}

}  // namespace
