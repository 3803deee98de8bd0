// Bitmaps, TGA pictures and a layered document laid out the way other programs write them (tools/
// make_foreign_file_fixtures.py): each must decode to the picture its format defines, and the
// variants outside what the readers take must be refused without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/movenagl/imageio/mgl_psd_image_decoder.h"
#include "common/movenagl/imageio/mgl_tga_image_decoder.h"
#include "common/movenagl/psd/psd_file_reader.h"
#include "common/movenagl/imageio/mgl_windows_bitmap_decoder.h"
#include "imageio/image_io_test_support.h"
#include "tests/support/fixture_bytes.h"

namespace {

using image_io_test::Bytes;
using image_io_test::MemoryFile;
using MovenaGL::MGLImage;
using MovenaGL::MGLImageBufferInfo;

Bytes ForeignFixture(const std::string &name) { return fixture_bytes::Read("foreign/" + name); }

// The decoder the file's extension names.
int32_t DecodeBytes(const std::string &name, MemoryFile &file, MGLImage &image) {
  if (name.ends_with(".psd")) return MovenaGL::MGLPSDImageDecoder().DecodeImage(&image, &file.buffer, 0);
  if (name.ends_with(".tga")) return MovenaGL::MGLTGAImageDecoder().DecodeImage(&image, &file.buffer, 0);
  return MovenaGL::MGLWindowsBitmapDecoder().DecodeImage(&image, &file.buffer, 0);
}

int32_t Decode(const std::string &name, MGLImage &image) {
  MemoryFile file(ForeignFixture(name));
  return DecodeBytes(name, file, image);
}

TEST(ForeignImageFiles, DecodeToThePictureTheFormatDefines) {
  const struct {
    const char *name;
    int tolerance;  // 5-bit channels widened by other rules than ours
  } rows[] = {
      {"bmp_24_padded.bmp", 0},         {"bmp_32_top_down.bmp", 0},      {"bmp_8_six_colours.bmp", 0},
      {"bmp_16_555.bmp", 4},            {"tga_24_bottom_left.tga", 0},   {"tga_24_bottom_right.tga", 0},
      {"tga_24_top_left.tga", 0},       {"tga_24_top_right.tga", 0},     {"tga_24_rle_rows.tga", 0},
      {"tga_24_with_colour_map.tga", 0},
      {"tga_mapped_first_entry.tga", 0}, {"tga_16_attribute.tga", 0},    {"tga_16_no_attribute.tga", 0},
      {"tga_16_top_right.tga", 0},
  };
  for (const auto &row : rows) {
    MGLImage image;
    ASSERT_EQ(Decode(row.name, image), 0) << row.name;
    MGLImageBufferInfo info{};
    const Bytes got = image_io_test::DecodedAsRGBA(image, &info);
    const Bytes expected = ForeignFixture(std::string(row.name) + ".rgba");
    EXPECT_EQ(info.width, 5u) << row.name;
    EXPECT_EQ(info.height, 3u) << row.name;
    ASSERT_EQ(got.size(), expected.size()) << row.name;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_LE(std::abs(int(got[i]) - int(expected[i])), row.tolerance)
          << row.name << " pixel " << i / 4 << " channel " << i % 4;
    }
  }
}

TEST(ForeignImageFiles, VariantsOutsideTheReadersAreRefused) {
  for (const char *name : {"bmp_v5_header.bmp", "bmp_16_bitfields.bmp", "bmp_4_palette.bmp", "bmp_8_rle.bmp",
                           "tga_grey.tga", "tga_15_bits.tga"}) {
    MGLImage image;
    EXPECT_EQ(Decode(name, image), 1) << name;
  }
}

}  // namespace

namespace {

// Every file of the set cut at every length, and with each header byte turned to 0xFF: a clear
// answer each time, never a read outside the bytes (the sanitizer build checks that).
TEST(ForeignImageFiles, CutAndSpoiltFilesStaySafe) {
  for (const char *name : {"bmp_24_padded.bmp", "bmp_32_top_down.bmp", "bmp_8_six_colours.bmp", "bmp_16_555.bmp",
                           "tga_24_top_right.tga", "tga_24_rle_rows.tga", "tga_24_with_colour_map.tga",
                           "tga_mapped_first_entry.tga", "tga_16_attribute.tga", "psd_groups_and_empty_layer.psd"}) {
    const Bytes whole = ForeignFixture(name);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      const Bytes part(whole.begin(), whole.begin() + cut);
      MemoryFile file(part);
      MGLImage image;
      const int32_t result = DecodeBytes(name, file, image);
      EXPECT_TRUE(result == 0 || result == 1) << name << " cut at " << cut;
    }
    for (size_t at = 0; at < std::min<size_t>(whole.size(), 60); ++at) {
      Bytes spoilt = whole;
      spoilt[at] = 0xFF;
      MemoryFile file(spoilt);
      MGLImage image;
      const int32_t result = DecodeBytes(name, file, image);
      EXPECT_TRUE(result == 0 || result == 1) << name << " byte " << at;
    }
  }
}

}  // namespace

namespace {

// A document with a group (its opening and closing markers are layers of their own), an empty
// layer in it and a one-pixel layer stored PackBits: one frame per layer, bottom first, each
// holding only its layer at its place; the markers and the empty layer are clear frames.
TEST(ForeignImageFiles, LayeredDocumentWithAGroupAndAnEmptyLayer) {
  const std::string name = "psd_groups_and_empty_layer.psd";
  MemoryFile file(ForeignFixture(name));
  MGLImage image;
  ASSERT_EQ(MovenaGL::MGLPSDImageDecoder().DecodeImage(&image, &file.buffer, 0), 0);
  ASSERT_EQ(image.GetFrameCount(), 5u);
  const Bytes expected = ForeignFixture(name + ".rgba");
  ASSERT_EQ(expected.size(), 5u * 4 * 2 * 4);
  for (uint32_t frame = 0; frame < 5; ++frame) {
    ASSERT_EQ(image.SelectFrame(frame, 0), 0);
    const Bytes got = image_io_test::DecodedAsRGBA(image);
    EXPECT_EQ(got, Bytes(expected.begin() + frame * 32, expected.begin() + (frame + 1) * 32)) << "frame " << frame;
  }
  // The reader names the layers from their Unicode names and knows the group's two markers.
  MemoryFile again(ForeignFixture(name));
  PSD::FileReader reader;
  ASSERT_EQ(reader.Open(&again.buffer, false), 0);
  const struct {
    const char16_t *name;
    int32_t type;
  } layers[] = {{u"Background", PSD::layerNormal},
                {u"</Layer group>", PSD::layerEndOfGroup},
                {u"empty", PSD::layerNormal},
                {u"dot \u00e9", PSD::layerNormal},
                {u"Group 1", PSD::layerGroup}};
  ASSERT_EQ(reader.GetLayerCount(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    PSD::LayerInfo info;
    ASSERT_EQ(reader.GetLayerInfo(info, i), 0);
    EXPECT_EQ(info.layerType, layers[i].type) << i;
    EXPECT_EQ(std::u16string(info.name.GetText(), info.name.GetLength()), layers[i].name) << i;
  }
  // The merged image after the layers is the background.
  MGLImage merged;
  ASSERT_EQ(reader.ReadMergedImage(&merged, nullptr), 0);
  EXPECT_EQ(image_io_test::DecodedAsRGBA(merged), Bytes(expected.begin(), expected.begin() + 32));
}

}  // namespace
