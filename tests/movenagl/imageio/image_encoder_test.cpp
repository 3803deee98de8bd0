/*
 * Checks what the image encoders choose and write, from a coding decision down to single bytes.
 * The OLB tests ask ChooseCoding for its parameters directly, or write an image through the
 * registered encoders and open the result again with the media file reader. The bitmap tests call
 * their encoder without the registry, then look at byte offsets in the output or send it back
 * through the decoder. Pictures come from fill rules, so an expected byte can be worked out from
 * its x and y.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/movenagl/imageio/mgl_olb_image_encoder.h"
#include "common/movenagl/imageio/mgl_windows_bitmap_decoder.h"
#include "common/movenagl/imageio/mgl_windows_bitmap_encoder.h"
#include "imageio/image_io_test_support.h"
#include "media/description_tag_list.h"
#include "media/mgl_media_file.h"

namespace {

using image_io_test::Bytes;
using image_io_test::MemoryFile;
using MovenaGL::MGLImage;
using MovenaGL::MGLImageBufferInfo;

// The MIME type picks the architecture, compared without case, while the options decide between
// lossless and lossy coding. Null options give the same lossless coding as the plain type.
TEST(OlbImageEncoder, CodingFollowsTypeAndQuality) {
  using Coding = MovenaGL::MGLOLBImageEncoder::Coding;
  const Coding plain = MovenaGL::MGLOLBImageEncoder::ChooseCoding(U"image/x-olb", nullptr);
  EXPECT_EQ(plain.version, 0x00020100u);
  EXPECT_EQ(plain.architecture, -1);
  EXPECT_EQ(plain.transformation, 0x03020000u);
  EXPECT_EQ(MovenaGL::MGLOLBImageEncoder::ChooseCoding(U"IMAGE/X-OLBNA", nullptr).architecture, -4);
  EXPECT_EQ(MovenaGL::MGLOLBImageEncoder::ChooseCoding(U"image/x-olbin", nullptr).architecture, -16);
  // 256 lies one above the highest lossy quality used here, 255, and selects coding without loss.
  const MovenaGL::MGLImageEncodeOptions lossless{1, 256};
  EXPECT_FALSE(MovenaGL::MGLOLBImageEncoder::ChooseCoding(U"image/x-olb", &lossless).lossy);

  // Quality 0: integers from row 3, reals from row 4.
  const MovenaGL::MGLImageEncodeOptions q0{1, 0};
  // The three quality cases fit one rule: take quality x 4 and split it into whole 256s and a
  // remainder. The whole part moves the row towards 0, and the remainder blends the reals of two
  // neighbouring rows. Quality 0 gives 0 and 0, so nothing is blended and row 4 stands alone.
  const Coding smallest = MovenaGL::MGLOLBImageEncoder::ChooseCoding(U"image/x-olb", &q0);
  EXPECT_TRUE(smallest.lossy);
  EXPECT_EQ(smallest.version, 0x00020300u);
  EXPECT_EQ(smallest.transformation, 1u);
  EXPECT_FLOAT_EQ(smallest.parameters.lumaLow, 0.15f);
  EXPECT_FLOAT_EQ(smallest.parameters.lumaMiddle, 0.03f);
  EXPECT_EQ(smallest.parameters.lumaKept, 43);
  EXPECT_EQ(smallest.parameters.keyFrameThreshold, 320u);
  EXPECT_EQ(smallest.parameters.largestSize, 8000u);
  EXPECT_FLOAT_EQ(smallest.parameters.differenceScale, 1.2f);
  EXPECT_EQ(smallest.sampling, 0x00040101u);
  // Quality 255: row 0 integers; reals row 0 x 252/256 + row 1 x 4/256.
  const MovenaGL::MGLImageEncodeOptions q255{1, 255};
  // 255 x 4 = 1020 = 3 x 256 + 252, which moves the integers from row 3 to row 0 and weights the
  // reals 252 to 4. lumaLow is then 0.4921875 + 0.00390625 = 0.49609375.
  const Coding best = MovenaGL::MGLOLBImageEncoder::ChooseCoding(U"image/x-olb", &q255);
  EXPECT_FLOAT_EQ(best.parameters.lumaLow, 0.5f * 252 / 256 + 0.25f * 4 / 256);
  EXPECT_FLOAT_EQ(best.parameters.chromaHigh, 0.2f * 252 / 256 + 0.025f * 4 / 256);
  EXPECT_EQ(best.sampling, 0x00040404u);
  EXPECT_EQ(best.parameters.keyFrameThreshold, 288u);
  // Quality 64: integers from row 2, reals from row 3.
  const MovenaGL::MGLImageEncodeOptions q64{1, 64};
  // 64 x 4 = 256 is one whole step with no remainder, so the reals are again those of a single
  // row.
  const Coding middle = MovenaGL::MGLOLBImageEncoder::ChooseCoding(U"image/x-olb", &q64);
  EXPECT_EQ(middle.parameters.lumaKept, 63);
  EXPECT_FLOAT_EQ(middle.parameters.lumaLow, 0.15f);
}

// Opens written bytes with the media file reader. The file is declared before the reader, so it is
// built first and destroyed last, and the buffer outlives the reader that was given its address. A
// constructor returns no result, so the test has to check opened before it looks at the header.
struct OlbReadBack {
  explicit OlbReadBack(const Bytes &bytes) : file(bytes) { opened = media.Open(&file.buffer, OLBIN::MGLMediaFile::kOpenStream, false, 0); }
  MemoryFile file;
  OLBIN::MGLMediaFile media;
  int32_t opened;
};

// A null type and null options make WriteImage fall back to OLB with its default coding. The hot
// spot travels as a description tag and the frame table as sequence records.
TEST(OlbImageEncoder, HeaderDescriptionAndSequence) {
  image_io_test::StandardCodecs codecs;
  MGLImage image;
  const auto info = image_io_test::Info(MovenaGL::formatRGB, 32, 4, 4);
  // Two frames share 100 ms, but the table below plays three entries, so the time is divided by
  // entries and not by frames.
  ASSERT_EQ(image.CreateBuffer(&info, 0, 2, 100), 0);
  image.SetImageOrigin(-4, 12);
  const int32_t table[3] = {0, 1, 0};
  image.SetSequenceTable(table, 3);
  MemoryFile file;
  ASSERT_EQ(MGLImage::WriteImage(&file.buffer, &image, nullptr, nullptr), 0);
  OlbReadBack back(file.Contents());
  ASSERT_EQ(back.opened, 0);
  EXPECT_EQ(back.media.imageInfo.version, 0x00020100u);
  EXPECT_EQ(back.media.imageInfo.architecture, -1);
  EXPECT_EQ(back.media.imageInfo.transformation, 0x03020000u);
  // The negative height marks rows stored from the top down.
  EXPECT_EQ(back.media.imageInfo.height, -4);
  OLBIN::DescriptionTagList tags;
  tags.Parse(back.media.description.GetWideCharArray());
  const auto *spot = tags.FindTag(L"hot-spot");
  ASSERT_NE(spot, nullptr);
  SSystem::SString value = spot->value;
  // The tag's value may end in line breaks or blanks, so characters up to the space are cut off
  // before the comparison.
  std::u16string text(value.GetText(), value.GetLength());
  while (!text.empty() && text.back() <= u' ') text.pop_back();
  EXPECT_EQ(text, u"-4,12");
  ASSERT_EQ(back.media.sequence.GetLength(), 3u);
  // 100 ms over three entries does not divide evenly. The last one takes the remainder, 33 + 33 +
  // 34, so the total stays 100.
  EXPECT_EQ(back.media.sequence[0].duration, 33u);
  EXPECT_EQ(back.media.sequence[1].duration, 33u);
  EXPECT_EQ(back.media.sequence[2].duration, 34u);
}

// A type that no encoder takes must fail before the first byte is written, with no fallback to
// OLB.
TEST(ImageEncoderList, UnknownTypeWritesNothing) {
  image_io_test::StandardCodecs codecs;
  MGLImage image;
  image_io_test::MakeImage(image, MovenaGL::formatRGB, 32, 2, 2, [](uint32_t, uint32_t, uint8_t *) {});
  MemoryFile file;
  EXPECT_EQ(MGLImage::WriteImage(&file.buffer, &image, U"image/webp", nullptr), 1);
  EXPECT_EQ(file.buffer.GetLength(), 0u);
}

TEST(BitmapEncoder, LayoutOfRowsAndPalette) {
  MGLImage rgb;
  image_io_test::MakeImage(rgb, MovenaGL::formatRGB, 24, 3, 2, [](uint32_t x, uint32_t y, uint8_t *p) {
    p[0] = uint8_t(x + 1), p[1] = uint8_t(y + 1), p[2] = 9;
  });
  MemoryFile out;
  MovenaGL::MGLWindowsBitmapEncoder encoder;
  ASSERT_EQ(encoder.EncodeImage(&out.buffer, &rgb, U"image/bmp", nullptr), 0);
  Bytes bytes = out.Contents();
  // The headers take 14 + 40 = 54 bytes. A row of three 24-bit pixels is 9 bytes, padded to 12
  // because bitmap rows end on a multiple of four.
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);
  EXPECT_EQ(image_io_test::ReadLE32(bytes, 10), 54u);
  EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.begin() + 66), (Bytes{1, 2, 9, 2, 2, 9, 3, 2, 9, 0, 0, 0}));  // bottom row

  MGLImage indexed;
  image_io_test::MakeImage(indexed, MovenaGL::formatRGB | MovenaGL::formatFlagPalette, 8, 4, 1,
                           [](uint32_t x, uint32_t, uint8_t *p) { p[0] = uint8_t(x); });
  MemoryFile out8;
  ASSERT_EQ(encoder.EncodeImage(&out8.buffer, &indexed, U"image/bmp", nullptr), 0);
  // The palette of 256 four-byte entries sits between headers and pixels: 54 + 1024 = 1078.
  EXPECT_EQ(image_io_test::ReadLE32(out8.Contents(), 10), 1078u);
}

TEST(BitmapEncoder, RoundTripsThroughTheDecoder) {
  struct BitmapTripRow {
    const char *name;
    uint32_t format, depth;
    int tolerance;  // 16-bit pixels keep 5-5-5 precision
  } rows[] = {
      {"8-bit palette", MovenaGL::formatRGB | MovenaGL::formatFlagPalette, 8, 0},
      {"16-bit", MovenaGL::formatRGB, 16, 0},
      {"24-bit", MovenaGL::formatRGB, 24, 0},
      {"32-bit", MovenaGL::formatRGB, 32, 0},
  };
  for (const BitmapTripRow &row : rows) {
    MGLImage image;
    // Five pixels across make the 8-, 16- and 24-bit rows need padding (5, 10 and 15 bytes), so a
    // mistake in the row length shifts the second row.
    image_io_test::MakeImage(image, row.format, row.depth, 5, 3, [&](uint32_t x, uint32_t y, uint8_t *p) {
      for (uint32_t i = 0; i < row.depth / 8; ++i) p[i] = uint8_t(x * 40 + y * 7 + i * 3);
      // In 5-6-5 pixels green begins at bit 5, which is 0x20 in the low byte, so 0xDF clears just
      // that bit.
      if (row.depth == 16) p[0] &= 0xDF;  // green's lowest bit does not survive 5-5-5
    });
    uint32_t palette[256];
    // From entry 85 on the product runs past 24 bits. The OR keeps the top byte at 0xFF all the
    // same.
    for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i * 0x00030507u);
    if (row.depth == 8) image.SetPaletteTable(palette, 256);
    MemoryFile out;
    MovenaGL::MGLWindowsBitmapEncoder encoder;
    ASSERT_EQ(encoder.EncodeImage(&out.buffer, &image, U"image/bmp", nullptr), 0) << row.name;
    MemoryFile in(out.Contents());
    MGLImage back;
    MovenaGL::MGLWindowsBitmapDecoder decoder;
    ASSERT_EQ(decoder.DecodeImage(&back, &in.buffer, 0), 0) << row.name;
    EXPECT_EQ(image_io_test::PixelBytes(back), image_io_test::PixelBytes(image)) << row.name;
    if (row.depth == 8) {
      uint32_t got[256];
      ASSERT_EQ(back.GetPaletteTable(got, 256), 256u);
      // Entry 17 is 0x335577. The top byte is masked out because a bitmap palette has no alpha,
      // just a reserved byte.
      EXPECT_EQ(got[17] & 0xFFFFFF, palette[17] & 0xFFFFFF) << row.name;
    }
  }
}

// Accepts a number of bytes, then refuses every write.
class BitmapShortStream : public SSystem::SSmartBuffer {
 public:
  explicit BitmapShortStream(uint64_t limit) : limit_(limit) {}
  // The limit is tested per call: a write that would cross it takes nothing, returns 0 and leaves
  // the position alone. With limit 20 and position 14, a write of 40 bytes is refused whole,
  // though one of 6 would still fit.
  uint64_t Write(const void *buffer, uint64_t count) override {
    return GetPosition() + count > limit_ ? 0 : SSystem::SSmartBuffer::Write(buffer, count);
  }

 private:
  uint64_t limit_;
};

TEST(BitmapEncoder, ShortWritesFail) {
  MGLImage image;
  image_io_test::MakeImage(image, MovenaGL::formatRGB, 24, 4, 4, [](uint32_t, uint32_t, uint8_t *) {});
  // The whole file is 54 + 4 x 12 = 102 bytes. The limits fall in the file header, in the info
  // header, in the first row and right before the last row.
  for (uint64_t limit : {1u, 20u, 60u, 54u + 12u * 3}) {
    BitmapShortStream out(limit);
    MovenaGL::MGLWindowsBitmapEncoder encoder;
    EXPECT_EQ(encoder.EncodeImage(&out, &image, U"image/bmp", nullptr), 1) << limit;
  }
}

TEST(BitmapEncoder, OtherColourModelsKeepTheirColours) {
  MGLImage abgr;
  image_io_test::MakeImage(abgr, MovenaGL::formatABGR, 32, 2, 1, [](uint32_t, uint32_t, uint8_t *p) {
    p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;  // red 200, green 100, blue 50
  });
  MemoryFile out;
  MovenaGL::MGLWindowsBitmapEncoder encoder;
  ASSERT_EQ(encoder.EncodeImage(&out.buffer, &abgr, U"image/bmp", nullptr), 0);
  const Bytes bytes = out.Contents();
  // The source stores red first, while a bitmap stores blue first, so the encoder has to swap the
  // channels and not copy the bytes.
  EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.begin() + 57), (Bytes{50, 100, 200}));
}

}  // namespace
