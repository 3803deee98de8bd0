// Lossless OLB pictures: accepted headers, operation tables, pixel forms, reduced decoding and
// bit-exact round trips through our encoder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/codec/mgl_image_encoder.h"
#include "media/mgl_gamma_encode_context.h"
#include "media/mgl_huffman_encode_context.h"

namespace {

using codec_test::Bytes;
using codec_test::Decoding;
using codec_test::TestPicture;
using OLBIN::MediaImageInfo;
namespace mgl = MovenaGL;

// The sign of height carries the line order, so tests pass negative heights for top-down records.
// Degree is the log2 of the block side: the default 3 gives 8x8 blocks, which the hand-made
// payloads and the reduced-size test depend on.
MediaImageInfo Info(uint32_t format, uint32_t depth, int32_t width, int32_t height, int32_t coder, uint32_t degree = 3) {
  return OLBIN::MakeImageInfo(OLBIN::kOLBLossless, coder, format, depth, width, height, 0, degree);
}

// Failures are recorded with EXPECT because ASSERT macros only compile in functions returning
// void. A failed encode therefore still returns bytes, and the caller carries on with them. The
// picture is read through its own info, so its size and format have to agree with the record.
Bytes EncodePicture(const MediaImageInfo &info, TestPicture &picture, uint32_t flags = 0) {
  OLBIN::MGLImageEncoder encoder;
  EXPECT_EQ(encoder.Initialize(info), 0);
  // Starts as a failure value, so a result that is never written cannot pass as success.
  int32_t result = -1;
  Bytes bytes = codec_test::Encode(
      [&](OLBIN::MGLEncodeBitStream &bits) { return encoder.EncodeImage(picture.info, picture.data(), &bits, flags); }, &result);
  EXPECT_EQ(result, 0);
  return bytes;
}

// A record refused by Initialize gives -1, while the tests expect 1 for a payload or buffer
// refused by DecodeFrame. Expecting 1 here thus also proves that the record itself was accepted.
int32_t DecodePicture(const MediaImageInfo &info, const Bytes &payload, TestPicture &out, uint32_t flags) {
  OLBIN::MGLImageDecoder decoder;
  if (decoder.Initialize(info) != 0) return -1;
  Decoding decoding(payload);
  return decoder.DecodeFrame(out.info, out.data(), &decoding.bits, flags);
}

// Flags that write the decoded lines in the order the encoder read them.
uint32_t SameOrder(int32_t height) { return height < 0 ? OLBIN::kDecodeTopDown : 0; }

// Runs 3 coders, 6 forms, 5 degrees, 4 effort values, 3 sizes and 2 height signs, 2160 round trips
// in all. The first mismatch ends the test, and the text in what names the combination.
TEST(OLBLossless, RoundTripsBitExact) {
  struct Form {
    const char *name;
    uint32_t format, depth;
  } forms[] = {{"grey", mgl::formatGray, 8},      {"palette", mgl::formatRGB, 8}, {"16-bit", mgl::formatRGB, 16},
               {"24-bit", mgl::formatRGB, 24},     {"32-bit", mgl::formatRGB, 32}, {"alpha", mgl::formatARGB, 32}};
  for (int32_t coder : {OLBIN::kOLBGamma, OLBIN::kOLBHuffman, OLBIN::kOLBOLBIN}) {
    for (const Form &form : forms) {
      for (uint32_t degree = 1; degree <= 5; ++degree) {
        const uint32_t n = 1u << degree;
        for (uint32_t effort : {0x00u, 0x10u, 0x20u, 0x30u}) {
          // The sizes aim at partial blocks. 1x1 is smaller than any block; n + 1 leaves a last
          // block one pixel wide and high, for example 9x9 at degree 3; 37x23 is a multiple of no
          // block side from 2 to 32.
          for (auto [w, h] : {std::pair{1u, 1u}, std::pair{n + 1, n + 1}, std::pair{37u, 23u}}) {
            for (int32_t sign : {-1, 1}) {
              const std::string what = std::string(form.name) + " coder " + std::to_string(coder) + " degree " +
                                       std::to_string(degree) + " effort " + std::to_string(effort) + " " +
                                       std::to_string(w) + "x" + std::to_string(h) + " sign " + std::to_string(sign);
              TestPicture in = codec_test::MakePicture(form.format, form.depth, w, h, 3);
              // The fill value depends on size and degree only, so coders, efforts and height
              // signs are tried with the same value.
              codec_test::FillPhotoLike(in, w * 31 + h + degree);
              // The cast comes before the multiplication because w and h are unsigned, and a sign
              // of -1 would otherwise be converted to unsigned too.
              const MediaImageInfo info = Info(form.format, form.depth, int32_t(w), sign * int32_t(h), coder, degree);
              const Bytes payload = EncodePicture(info, in, effort);
              TestPicture out = codec_test::MakePicture(form.format, form.depth, w, h, 5);
              ASSERT_EQ(DecodePicture(info, payload, out, SameOrder(info.height)), 0) << what;
              ASSERT_TRUE(codec_test::SamePixels(in, out)) << what;
            }
          }
        }
      }
    }
  }
}

TEST(OLBLossless, LineOrderFlagMirrorsThePicture) {
  TestPicture in = codec_test::MakePicture(mgl::formatRGB, 24, 19, 11);
  codec_test::FillPhotoLike(in, 3);
  for (int32_t sign : {-1, 1}) {
    const MediaImageInfo info = Info(mgl::formatRGB, 24, 19, sign * 11, OLBIN::kOLBHuffman);
    const Bytes payload = EncodePicture(info, in);
    TestPicture out = codec_test::MakePicture(mgl::formatRGB, 24, 19, 11);
    // The exclusive or turns the matching order into the opposite one: height -11 decodes with no
    // flag, height 11 with the top-down flag. Input row 0 then lands in row 10, and row 5 stays
    // where it is.
    ASSERT_EQ(DecodePicture(info, payload, out, SameOrder(info.height) ^ OLBIN::kDecodeTopDown), 0);
    // Compares the 57 pixel bytes of a row and leaves out whatever follows them within the pitch.
    for (uint32_t y = 0; y < 11; ++y) ASSERT_EQ(std::memcmp(in.Pixel(0, y), out.Pixel(0, 10 - y), 19 * 3), 0) << sign;
  }
}

TEST(OLBLossless, ReducedDecodingWritesOnePixelPerBlock) {
  TestPicture in = codec_test::MakePicture(mgl::formatRGB, 24, 64, 32);
  codec_test::FillPhotoLike(in, 9);
  const MediaImageInfo info = Info(mgl::formatRGB, 24, 64, -32, OLBIN::kOLBOLBIN);
  const Bytes payload = EncodePicture(info, in);
  // 64x32 in blocks of 8 makes 8x4 blocks, so this is the smallest buffer that holds one pixel for
  // each block.
  TestPicture small = codec_test::MakePicture(mgl::formatRGB, 24, 8, 4);
  ASSERT_EQ(DecodePicture(info, payload, small, OLBIN::kDecodeTopDown | OLBIN::kDecodeReduced), 0);
  for (uint32_t by = 0; by < 4; ++by) {
    // The pixel kept is the top left one of the block, unaveraged: output (3, 2) equals input (24,
    // 16).
    for (uint32_t bx = 0; bx < 8; ++bx) EXPECT_EQ(std::memcmp(small.Pixel(bx, by), in.Pixel(8 * bx, 8 * by), 3), 0);
  }
  // One column short of the eight needed. The reduced size is still checked against the buffer.
  TestPicture tooSmall = codec_test::MakePicture(mgl::formatRGB, 24, 7, 4);
  EXPECT_EQ(DecodePicture(info, payload, tooSmall, OLBIN::kDecodeTopDown | OLBIN::kDecodeReduced), 1);
}

// One payload with alpha is decoded into three buffers of other forms. The buffer's own info
// selects the byte order and pixel size, not the record.
TEST(OLBLossless, PixelFormsOfTheOutputBuffer) {
  TestPicture in = codec_test::MakePicture(mgl::formatARGB, 32, 9, 5);
  codec_test::FillPhotoLike(in, 4);
  const MediaImageInfo info = Info(mgl::formatARGB, 32, 9, -5, OLBIN::kOLBHuffman);
  const Bytes payload = EncodePicture(info, in);
  TestPicture plain = codec_test::MakePicture(mgl::formatRGB, 32, 9, 5);
  ASSERT_EQ(DecodePicture(info, payload, plain, OLBIN::kDecodeTopDown), 0);
  TestPicture reversed = codec_test::MakePicture(mgl::formatBGR, 24, 9, 5);
  ASSERT_EQ(DecodePicture(info, payload, reversed, OLBIN::kDecodeTopDown), 0);
  TestPicture reversed32 = codec_test::MakePicture(mgl::formatBGR, 32, 9, 5);
  ASSERT_EQ(DecodePicture(info, payload, reversed32, OLBIN::kDecodeTopDown), 0);
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 9; ++x) {
      EXPECT_EQ(std::memcmp(plain.Pixel(x, y), in.Pixel(x, y), 3), 0);
      // A 32-bit buffer without alpha gets 255 in its fourth byte, not the alpha value of the
      // source.
      EXPECT_EQ(plain.Pixel(x, y)[3], 255);
      EXPECT_EQ(reversed.Pixel(x, y)[0], in.Pixel(x, y)[2]);
      EXPECT_EQ(reversed.Pixel(x, y)[2], in.Pixel(x, y)[0]);
      // Reversed forms swap bytes 0 and 2, at 32 bits as well as at 24.
      EXPECT_EQ(reversed32.Pixel(x, y)[0], in.Pixel(x, y)[2]);
      EXPECT_EQ(reversed32.Pixel(x, y)[2], in.Pixel(x, y)[0]);
      EXPECT_EQ(reversed32.Pixel(x, y)[3], 255);
    }
  }
}

TEST(OLBLossless, DifferenceFramesAddAtTwentyFourBitsAndStoreAtEight) {
  struct Row {
    uint32_t format, depth;
    bool adds;
  } rows[] = {{mgl::formatRGB, 24, true}, {mgl::formatGray, 8, false}, {mgl::formatARGB, 32, true}};
  for (const Row &row : rows) {
    TestPicture in = codec_test::MakePicture(row.format, row.depth, 10, 6);
    codec_test::FillPhotoLike(in, 5);
    const MediaImageInfo info = Info(row.format, row.depth, 10, -6, OLBIN::kOLBGamma);
    const Bytes payload = EncodePicture(info, in);
    TestPicture out = codec_test::MakePicture(row.format, row.depth, 10, 6);
    // A non-zero background is needed to tell the two behaviours apart, since adding to zero would
    // look the same as storing.
    std::fill(out.bytes.begin(), out.bytes.end(), 100);
    ASSERT_EQ(DecodePicture(info, payload, out, OLBIN::kDecodeTopDown | OLBIN::kDecodeDifference), 0);
    for (size_t i = 0; i < out.bytes.size(); ++i) {
      // The sum wraps modulo 256 without clamping: 200 over a background of 100 gives 300, stored
      // as 44. At 32 bits the alpha byte is added like the others.
      EXPECT_EQ(out.bytes[i], row.adds ? uint8_t(in.bytes[i] + 100) : in.bytes[i]) << row.depth << " byte " << i;
    }
  }
}

// A payload made by hand: the Huffman coder with an operation table (header 8/0/1/8), two
// blocks of three planes whose first sample of plane 0 is 7.
Bytes TablePayload(uint32_t h0) {
  return codec_test::Encode([h0](OLBIN::MGLEncodeBitStream &bits) {
    OLBIN::MGLHuffmanEncodeContext huffman(&bits);
    // With h0 = 8 this is 0x08000108, the plain Huffman header 0x08000008 plus the 0x100 bit that
    // announces a table.
    bits.WriteBits(h0 << 24 | 0x100 | 8, 32);
    huffman.PrepareHuffmanTrees(1);
    OLBIN::MGLHuffmanTree table;
    table.Reset();
    // One symbol per block, in block order, and all of them before any sample. A 16x8 picture has
    // two blocks, hence two symbols.
    huffman.EncodeHuffmanSymbol(&table, 0xC5);  // plane 1 += plane 0
    huffman.EncodeHuffmanSymbol(&table, 0xC0);
    // The zero bit comes between the table and the sample data, and the trees are prepared again
    // after it.
    bits.WriteBits(0, 1);
    huffman.PrepareHuffmanTrees(1);
    // The planes lie one after another, 64 bytes each, so only sample 0 of plane 0 is set and the
    // other 191 residuals are zero.
    uint8_t block[3 * 64] = {7};
    huffman.EncodeHuffmanBytes(block, sizeof block);
    // The second block holds zero residuals only, so every value it shows comes from prediction.
    block[0] = 0;
    huffman.EncodeHuffmanBytes(block, sizeof block);
    return bits.FlushBits();
  });
}

TEST(OLBLossless, HeadersAndOperationTables) {
  const MediaImageInfo info = Info(mgl::formatRGB, 24, 16, -8, OLBIN::kOLBHuffman);
  TestPicture out = codec_test::MakePicture(mgl::formatRGB, 24, 16, 8);
  ASSERT_EQ(DecodePicture(info, TablePayload(8), out, OLBIN::kDecodeTopDown), 0);
  // Looks at the bottom line, far from the one coded sample: prediction must carry the 7 down
  // through the first block and across into the second. Plane 1 is coded as 0 and gets its 7 from
  // plane 0, while plane 2 stays 0.
  for (uint32_t x = 0; x < 16; ++x) {
    EXPECT_EQ(out.Pixel(x, 7)[0], 7);
    EXPECT_EQ(out.Pixel(x, 7)[1], 7);
    EXPECT_EQ(out.Pixel(x, 7)[2], 0);
  }
  // h0 = 16 may not announce a table; other headers outside the set are refused too.
  EXPECT_EQ(DecodePicture(info, TablePayload(16), out, OLBIN::kDecodeTopDown), 1);
  // The headers our encoder writes without a table, one for each coder.
  for (uint32_t header : {0x01000000u, 0x08000008u, 0x10000008u}) {
    const int32_t coder = header == 0x01000000u ? OLBIN::kOLBGamma : header == 0x08000008u ? OLBIN::kOLBHuffman : OLBIN::kOLBOLBIN;
    TestPicture in = codec_test::MakePicture(mgl::formatRGB, 24, 4, 4);
    const MediaImageInfo own = Info(mgl::formatRGB, 24, 4, -4, coder);
    const Bytes payload = EncodePicture(own, in);
    ASSERT_GE(payload.size(), 4u);
    EXPECT_EQ(uint32_t(payload[0]) << 24 | payload[1] << 16 | payload[2] << 8 | payload[3], header);
    // Each variant differs from the good header in one bit; 0x08000008 becomes 0x08010008,
    // 0x08000009 and 0x08000208.
    for (uint32_t bad : {header | 0x10000u, header ^ 1u, header | 0x200u}) {
      Bytes broken = payload;
      broken[0] = uint8_t(bad >> 24), broken[1] = uint8_t(bad >> 16), broken[2] = uint8_t(bad >> 8), broken[3] = uint8_t(bad);
      // The input picture serves as the output buffer here, which is fine because the payload was
      // made before.
      EXPECT_EQ(DecodePicture(own, broken, in, OLBIN::kDecodeTopDown), 1) << std::hex << bad;
    }
    // The bit after a header without a table must be 0.
    ASSERT_GE(payload.size(), 5u);
    Bytes marked = payload;
    // Bits are packed from the top of each byte, so 0x80 in byte 4 is the first bit after the
    // 32-bit header.
    marked[4] |= 0x80;
    // The unmarked payload has to decode, or the refusal below would not prove anything about the
    // marked bit.
    EXPECT_EQ(DecodePicture(own, payload, in, OLBIN::kDecodeTopDown), 0) << std::hex << header;
    EXPECT_EQ(DecodePicture(own, marked, in, OLBIN::kDecodeTopDown), 1) << std::hex << header;
  }
  // A table under the OLBIN coder has no defined form.
  EXPECT_EQ(DecodePicture(Info(mgl::formatRGB, 24, 16, -8, OLBIN::kOLBOLBIN), TablePayload(8), out, OLBIN::kDecodeTopDown), 1);
}

// A block whose operation is 0 is stored as decoded and leaves the prediction stores alone, so
// the block after it predicts from the last block that had an operation.
TEST(OLBLossless, ABlockWithoutOperationLeavesThePredictionStores) {
  const Bytes payload = codec_test::Encode([](OLBIN::MGLEncodeBitStream &bits) {
    OLBIN::MGLHuffmanEncodeContext huffman(&bits);
    bits.WriteBits(8u << 24 | 0x100 | 8, 32);
    huffman.PrepareHuffmanTrees(1);
    OLBIN::MGLHuffmanTree table;
    table.Reset();
    // Three blocks for a 24x8 picture. 0xC0 predicts without mixing planes, and 0 turns the
    // operation off for the middle block.
    for (uint32_t operation : {0xC0u, 0x00u, 0xC0u}) huffman.EncodeHuffmanSymbol(&table, operation);
    bits.WriteBits(0, 1);
    huffman.PrepareHuffmanTrees(1);
    uint8_t block[3 * 64] = {7};
    huffman.EncodeHuffmanBytes(block, sizeof block);
    // Without prediction this 3 appears at pixel (8, 0) alone and does not spread over the block.
    block[0] = 3;
    huffman.EncodeHuffmanBytes(block, sizeof block);
    // Zero residuals again, so the third block repeats the 7 of the first. Had the middle block
    // updated the stores, its own values would show up here instead.
    block[0] = 0;
    huffman.EncodeHuffmanBytes(block, sizeof block);
    return bits.FlushBits();
  });
  const MediaImageInfo info = Info(mgl::formatRGB, 24, 24, -8, OLBIN::kOLBHuffman);
  TestPicture out = codec_test::MakePicture(mgl::formatRGB, 24, 24, 8);
  ASSERT_EQ(DecodePicture(info, payload, out, OLBIN::kDecodeTopDown), 0);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 24; ++x) {
      const uint8_t expected = x < 8 || x >= 16 ? 7 : (x == 8 && y == 0 ? 3 : 0);
      EXPECT_EQ(out.Pixel(x, y)[0], expected) << x << "," << y;
    }
  }
}

// Under the gamma coder each block's colour operation is the 4 bits after the header's zero
// bit: the strictly cheapest candidate wins, and a tie keeps the one tried first.
TEST(OLBLossless, TheCheapestColourOperationWinsAndTiesKeepTheFirst) {
  struct Row {
    const char *name;
    uint8_t value;  // of every byte
    uint32_t operation;
  } rows[] = {{"black: every candidate ties with none", 0, 0},
              {"flat grey: plane 0 taken from both others, the first that gains", 90, 7}};
  for (const Row &row : rows) {
    TestPicture in = codec_test::MakePicture(mgl::formatRGB, 24, 8, 8);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        uint8_t *p = in.Pixel(x, y);
        p[0] = p[1] = p[2] = row.value;
      }
    }
    // 8x8 at degree 3 is exactly one block, so the payload holds a single operation, at a known
    // place.
    const Bytes payload = EncodePicture(Info(mgl::formatRGB, 24, 8, -8, OLBIN::kOLBGamma), in);
    ASSERT_GE(payload.size(), 5u) << row.name;
    EXPECT_EQ(payload[4] >> 7, 0u) << row.name;
    // Byte 4 is the zero bit, four operation bits, then three bits of sample data. Operation 7
    // gives 0 0111 xxx, and shifting right by 3 and masking leaves 7.
    EXPECT_EQ((payload[4] >> 3) & 0xFu, row.operation) << row.name;
  }
}

TEST(OLBLossless, RefusesRecordsAndBuffersItCannotServe) {
  OLBIN::MGLImageDecoder decoder;
  // A side of 64 is the largest allowed. The rows past the cap have only 65 pixels, far below
  // 4096, so it is the side that gets them refused.
  decoder.SetLimits({64, 64 * 64});
  struct Row {
    const char *name;
    MediaImageInfo info;
    int32_t result;
  } rows[] = {
      {"largest side", Info(mgl::formatRGB, 24, 64, 1, OLBIN::kOLBGamma), 0},
      {"side past the cap", Info(mgl::formatRGB, 24, 65, 1, OLBIN::kOLBGamma), 1},
      {"height past the cap", Info(mgl::formatRGB, 24, 1, -65, OLBIN::kOLBGamma), 1},
      {"degree 8", Info(mgl::formatRGB, 24, 4, 4, OLBIN::kOLBGamma, 8), 0},
      {"degree 9", Info(mgl::formatRGB, 24, 4, 4, OLBIN::kOLBGamma, 9), 1},
      {"degree 32", Info(mgl::formatRGB, 24, 4, 4, OLBIN::kOLBGamma, 32), 1},
      {"degree 0", Info(mgl::formatRGB, 24, 4, 4, OLBIN::kOLBGamma, 0), 1},
      {"coder -2", Info(mgl::formatRGB, 24, 4, 4, -2), 1},
      {"type 4", Info(4, 24, 4, 4, OLBIN::kOLBGamma), 1},
      {"zero width", Info(mgl::formatRGB, 24, 0, 4, OLBIN::kOLBGamma), 1},
      {"height INT32_MIN", Info(mgl::formatRGB, 24, 4, INT32_MIN, OLBIN::kOLBGamma), 1},
  };
  // One decoder takes all the rows in turn, so this also checks that a refused record does not
  // block the next good one: degree 8 is accepted right after a refused height.
  for (const Row &row : rows) EXPECT_EQ(decoder.Initialize(row.info), row.result) << row.name;
  MediaImageInfo lossyVersion = Info(mgl::formatRGB, 24, 4, 4, OLBIN::kOLBHuffman);
  // Only the version differs from a record that is otherwise accepted.
  lossyVersion.version = OLBIN::kOLBVersionLossy;
  EXPECT_EQ(decoder.Initialize(lossyVersion), 1);

  // The buffer must hold the record's picture, its pitch a whole row.
  TestPicture in = codec_test::MakePicture(mgl::formatRGB, 24, 12, 6);
  const MediaImageInfo info = Info(mgl::formatRGB, 24, 12, -6, OLBIN::kOLBHuffman);
  const Bytes payload = EncodePicture(info, in);
  TestPicture narrow = codec_test::MakePicture(mgl::formatRGB, 24, 11, 6);
  TestPicture shallow = codec_test::MakePicture(mgl::formatRGB, 24, 12, 5);
  TestPicture shortPitch = codec_test::MakePicture(mgl::formatRGB, 24, 12, 6);
  // A row of 12 pixels at 24 bits needs 36 bytes.
  shortPitch.info.pitchLine = 30;
  TestPicture depth12 = codec_test::MakePicture(mgl::formatRGB, 12, 12, 6);
  // The expected 1, not -1, shows that the record was accepted and the buffer refused.
  for (TestPicture *p : {&narrow, &shallow, &shortPitch, &depth12}) EXPECT_EQ(DecodePicture(info, payload, *p, OLBIN::kDecodeTopDown), 1);
}

TEST(OLBLossless, TruncatedAndDamagedPayloadsFailCleanly) {
  for (int32_t coder : {OLBIN::kOLBGamma, OLBIN::kOLBHuffman, OLBIN::kOLBOLBIN}) {
    // 33x17 leaves a single pixel column and row beyond the whole blocks, so damage can reach
    // partial blocks too.
    TestPicture in = codec_test::MakePicture(mgl::formatARGB, 32, 33, 17);
    codec_test::FillPhotoLike(in, 11);
    const MediaImageInfo info = Info(mgl::formatARGB, 32, 33, -17, coder);
    const Bytes payload = EncodePicture(info, in);
    TestPicture out = codec_test::MakePicture(mgl::formatARGB, 32, 33, 17);
    // Nothing at all, less than the four header bytes, and a good header with half the data.
    for (size_t cut : {size_t{0}, size_t{3}, payload.size() / 2}) {
      EXPECT_EQ(DecodePicture(info, Bytes(payload.begin(), payload.begin() + cut), out, OLBIN::kDecodeTopDown), 1) << coder;
    }
    // A fixed seed for each coder makes the damage the same on each run.
    std::mt19937 rng(coder + 50);
    for (int trial = 0; trial < 30; ++trial) {
      Bytes damaged = payload;
      // The first four bytes are spared so the header still passes and the damage reaches the
      // block decoding. The modulo needs a payload longer than four bytes.
      for (int k = 0; k < 4; ++k) damaged[4 + rng() % (damaged.size() - 4)] ^= uint8_t(1u << (rng() % 8));
      DecodePicture(info, damaged, out, OLBIN::kDecodeTopDown);  // any result, no fault
    }
  }
}

}  // namespace
