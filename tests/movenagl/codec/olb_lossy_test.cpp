// Lossy OLB pictures: payload header and tables, macroblock grids, picture quality of every
// transformation and sampling, and parallel rows.
#include <gtest/gtest.h>

#include <random>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "codec_test_support.h"
#include "common/movenagl/codec/mgl_image_decoder.h"
#include "common/movenagl/codec/mgl_image_decoder_lossy.h"
#include "common/movenagl/codec/mgl_image_encoder.h"
#include "common/movenagl/codec/motion_kernels.h"
#include "media/mgl_gamma_encode_context.h"
#include "media/mgl_huffman_decode_context.h"
#include "media/mgl_huffman_encode_context.h"
#include "system/platform/processor_count.h"

namespace {

using codec_test::Bytes;
using codec_test::Decoding;
using codec_test::TestPicture;
using OLBIN::MediaImageInfo;
namespace mgl = MovenaGL;

MediaImageInfo LossyInfo(uint32_t format, uint32_t depth, int32_t width, int32_t height, uint32_t transformation,
                         uint32_t sampling) {
  return OLBIN::MakeImageInfo(transformation, OLBIN::kOLBGamma, format, depth, width, height, sampling);
}

class CountingEncoder : public OLBIN::MGLImageEncoder {
 public:
  int32_t OnEncodedBlock(uint32_t row, uint32_t column) override {
    rows = std::max(rows, row + 1);
    columns = std::max(columns, column + 1);
    return 0;
  }
  uint32_t rows = 0, columns = 0;
};

class RecordingDecoder : public OLBIN::MGLImageDecoder {
 public:
  int32_t OnDecodedBlock(const mgl::MGLRect &rect) override {
    if (std::this_thread::get_id() != decoding_) ++elsewhere;
    rects.push_back(rect);
    return rects.size() == stopAt ? kStopped : 0;
  }
  static constexpr int32_t kStopped = 7;
  std::vector<mgl::MGLRect> rects;
  size_t stopAt = 0;     // the report answered with kStopped (counted from 1; 0: none)
  size_t elsewhere = 0;  // reports heard on a thread other than the decoding one

 private:
  const std::thread::id decoding_ = std::this_thread::get_id();
};

Bytes EncodePicture(OLBIN::MGLImageEncoder &encoder, const MediaImageInfo &info, TestPicture &picture, uint32_t flags = 0) {
  EXPECT_EQ(encoder.Initialize(info), 0);
  int32_t result = -1;
  Bytes bytes = codec_test::Encode(
      [&](OLBIN::MGLEncodeBitStream &bits) { return encoder.EncodeImage(picture.info, picture.data(), &bits, flags); }, &result);
  EXPECT_EQ(result, 0);
  return bytes;
}

Bytes EncodePicture(const MediaImageInfo &info, TestPicture &picture, uint32_t flags = 0) {
  OLBIN::MGLImageEncoder encoder;
  return EncodePicture(encoder, info, picture, flags);
}

int32_t DecodePicture(OLBIN::MGLImageDecoder &decoder, const MediaImageInfo &info, const Bytes &payload, TestPicture &out,
                      uint32_t flags) {
  if (decoder.Initialize(info) != 0) return -1;
  Decoding decoding(payload);
  return decoder.DecodeFrame(out.info, out.data(), &decoding.bits, flags);
}

int32_t DecodePicture(const MediaImageInfo &info, const Bytes &payload, TestPicture &out, uint32_t flags) {
  OLBIN::MGLImageDecoder decoder;
  return DecodePicture(decoder, info, payload, out, flags);
}

uint32_t HeaderOf(const Bytes &payload) { return uint32_t(payload[0]) << 24 | payload[1] << 16 | payload[2] << 8 | payload[3]; }

void FillGradient(TestPicture &p) {
  for (uint32_t y = 0; y < p.info.height; ++y) {
    for (uint32_t x = 0; x < p.info.width; ++x) {
      uint8_t *d = p.Pixel(x, y);
      d[0] = uint8_t(x * 255 / std::max(1u, p.info.width - 1));
      d[1] = uint8_t(y * 255 / std::max(1u, p.info.height - 1));
      d[2] = uint8_t((x + y) * 255 / std::max(1u, p.info.width + p.info.height - 2));
      if (p.info.depth == 32) d[3] = 255;
    }
  }
}

void FillFlatWithEdges(TestPicture &p) {
  for (uint32_t y = 0; y < p.info.height; ++y) {
    for (uint32_t x = 0; x < p.info.width; ++x) {
      uint8_t *d = p.Pixel(x, y);
      // Edges on the 8-pixel grid, where half-resolution colour planes can follow them.
      const bool inside = x >= 8 && x < 8 * (p.info.width / 16 + 1) && y >= 8 * (p.info.height / 24 + 1);
      d[0] = inside ? 40 : 200;
      d[1] = inside ? 90 : 180;
      d[2] = inside ? 150 : 60;
      if (p.info.depth == 32) d[3] = 255;
    }
  }
}

TEST(OLBLossy, HeaderAndDefaultTables) {
  TestPicture in = codec_test::MakePicture(mgl::formatRGB, 24, 40, 24);
  codec_test::FillPhotoLike(in, 1);
  struct Row {
    uint32_t transformation, parameterFlags, header;
  } rows[] = {{1, 0, 0x28000108}, {5, 0, 0x28000008}, {5, 1, 0x28040008}};
  for (const Row &row : rows) {
    OLBIN::MGLImageEncoder encoder;
    encoder.parameters.flags = row.parameterFlags;
    const Bytes payload = EncodePicture(encoder, LossyInfo(mgl::formatRGB, 24, 40, -24, row.transformation, OLBIN::kOLBSampling420), in);
    EXPECT_EQ(HeaderOf(payload), row.header);
    // The tables follow the header's trailing bit as symbols of one Huffman tree.
    Decoding d(payload);
    d.bits.ReadBits(32);
    EXPECT_EQ(d.bits.ReadBit(), 0);
    OLBIN::MGLHuffmanDecodeContext huffman(&d.bits);
    huffman.PrepareHuffmanTrees(0);
    OLBIN::MGLHuffmanTree tree;
    tree.Reset();
    uint32_t table[128];
    for (uint32_t &t : table) t = huffman.DecodeHuffmanSymbol(&tree);
    EXPECT_EQ(table[0] + 1, 2u);   // luma DC step
    EXPECT_EQ(table[64] + 1, 3u);  // chroma DC step
  }
}

// One pass of rate control: a picture coded above the largest size is coded again with coarser
// steps, one below the smallest with finer ones; bounds that do not bracket (the default 0 and
// 0) leave the picture as it is.
TEST(OLBLossy, RateControlRequantisesOnceTowardsTheBounds) {
  TestPicture in = codec_test::MakePicture(mgl::formatRGB, 24, 64, 64);
  codec_test::FillPhotoLike(in, 7);
  const MediaImageInfo info = LossyInfo(mgl::formatRGB, 24, 64, -64, OLBIN::kOLBBlockDCT, OLBIN::kOLBSampling420);
  const size_t plain = EncodePicture(info, in).size();
  struct Row {
    const char *name;
    uint64_t smallest, largest;
    int direction;  // of the coded size against the plain one
  } rows[] = {{"too large", 1, plain / 4, -1},
              {"too small", plain * 4, plain * 8, +1},
              {"within the bounds", 1, plain * 8, 0},
              {"equal bounds never run", plain * 4, plain * 4, 0}};
  for (const Row &row : rows) {
    OLBIN::MGLImageEncoder encoder;
    encoder.parameters.smallestSize = row.smallest;
    encoder.parameters.largestSize = row.largest;
    const size_t coded = EncodePicture(encoder, info, in).size();
    const int direction = coded < plain ? -1 : coded > plain ? +1 : 0;
    EXPECT_EQ(direction, row.direction) << row.name << ": " << coded << " against " << plain;
  }
}

// Fewer kept coefficients and a dead zone each code the same picture in fewer bytes; the
// defaults (64 kept, strength 0) change nothing.
TEST(OLBLossy, KeptCountsAndDeadZonesDropCoefficients) {
  TestPicture in = codec_test::MakePicture(mgl::formatRGB, 24, 64, 64);
  codec_test::FillPhotoLike(in, 11, 12.0);
  const MediaImageInfo info = LossyInfo(mgl::formatRGB, 24, 64, -64, OLBIN::kOLBBlockDCT, OLBIN::kOLBSampling420);
  const size_t plain = EncodePicture(info, in).size();
  struct Row {
    const char *name;
    int32_t kept, deadZone;
    bool smaller;
  } rows[] = {{"defaults", 64, 0, false}, {"four coefficients kept", 4, 0, true}, {"a dead zone", 64, 40, true}};
  for (const Row &row : rows) {
    OLBIN::MGLImageEncoder encoder;
    encoder.parameters.lumaKept = encoder.parameters.chromaKept = row.kept;
    encoder.parameters.lumaDeadZone = encoder.parameters.chromaDeadZone = row.deadZone;
    const size_t coded = EncodePicture(encoder, info, in).size();
    if (row.smaller) {
      EXPECT_LT(coded, plain) << row.name;
    } else {
      EXPECT_EQ(coded, plain) << row.name;
    }
  }
}

TEST(OLBLossy, MacroblockGrids) {
  struct Row {
    uint32_t width, transformation, sampling, across;
  } rows[] = {{8, 5, OLBIN::kOLBSampling444, 1}, {8, 5, OLBIN::kOLBSampling420, 2}, {32, 5, OLBIN::kOLBSampling420, 3},
              {32, 5, OLBIN::kOLBSampling444, 3}, {32, 1, OLBIN::kOLBSampling420, 2}, {1080, 5, OLBIN::kOLBSampling444, 68},
              {1080, 5, OLBIN::kOLBSampling420, 69}};
  for (const Row &row : rows) {
    TestPicture in = codec_test::MakePicture(mgl::formatRGB, 24, row.width, 8);
    CountingEncoder encoder;
    EncodePicture(encoder, LossyInfo(mgl::formatRGB, 24, int32_t(row.width), 8, row.transformation, row.sampling), in);
    EXPECT_EQ(encoder.columns, row.across) << row.width << " " << row.transformation << " " << std::hex << row.sampling;
  }
  // 32 x 32 with the lapped transform: three macroblock rows, reported from the second on.
  TestPicture in = codec_test::MakePicture(mgl::formatRGB, 32, 32, 32);
  codec_test::FillPhotoLike(in, 2);
  const MediaImageInfo info = LossyInfo(mgl::formatRGB, 32, 32, -32, 5, OLBIN::kOLBSampling420);
  const Bytes payload = EncodePicture(info, in);
  RecordingDecoder decoder;
  TestPicture out = codec_test::MakePicture(mgl::formatRGB, 32, 32, 32);
  ASSERT_EQ(DecodePicture(decoder, info, payload, out, OLBIN::kDecodeTopDown), 0);
  ASSERT_EQ(decoder.rects.size(), 2u);
  EXPECT_EQ(decoder.rects[1].y, 16);
  EXPECT_EQ(decoder.rects[1].height, 16);
}

TEST(OLBLossy, PictureQualityOfEveryTransformationAndSampling) {
  struct Content {
    const char *name;
    void (*fill)(TestPicture &);
    double minimumDb;
  } contents[] = {
      {"gradient", FillGradient, 38.0},
      {"flat with edges", FillFlatWithEdges, 38.0},
      {"photo-like", [](TestPicture &p) { codec_test::FillPhotoLike(p, 21); }, 30.0},
  };
  for (uint32_t transformation : {1u, 5u}) {
    for (uint32_t sampling : {OLBIN::kOLBSampling420, OLBIN::kOLBSampling444}) {
      for (const Content &content : contents) {
        for (auto [w, h] : {std::pair{128u, 96u}, std::pair{101u, 75u}}) {
          for (uint32_t depth : {24u, 32u}) {
            TestPicture in = codec_test::MakePicture(mgl::formatRGB, depth, w, h, 4);
            content.fill(in);
            const MediaImageInfo info = LossyInfo(mgl::formatRGB, depth, int32_t(w), -int32_t(h), transformation, sampling);
            const Bytes payload = EncodePicture(info, in);
            TestPicture out = codec_test::MakePicture(mgl::formatRGB, depth, w, h, 4);
            ASSERT_EQ(DecodePicture(info, payload, out, OLBIN::kDecodeTopDown), 0);
            EXPECT_GE(codec_test::PeakSignalToNoise(in, out), content.minimumDb)
                << content.name << " transformation " << transformation << " sampling " << std::hex << sampling << std::dec
                << " " << w << "x" << h << " depth " << depth;
          }
        }
      }
    }
  }
}

TEST(OLBLossy, FlatWhiteStaysNearWhite) {
  for (uint32_t transformation : {1u, 5u}) {
    for (uint32_t sampling : {OLBIN::kOLBSampling420, OLBIN::kOLBSampling444}) {
      TestPicture in = codec_test::MakePicture(mgl::formatRGB, 24, 33, 17);
      std::fill(in.bytes.begin(), in.bytes.end(), 255);
      const MediaImageInfo info = LossyInfo(mgl::formatRGB, 24, 33, 17, transformation, sampling);
      const Bytes payload = EncodePicture(info, in);
      TestPicture out = codec_test::MakePicture(mgl::formatRGB, 24, 33, 17);
      ASSERT_EQ(DecodePicture(info, payload, out, 0), 0);
      // The lapped transform's integer inverse rounds its pair halving down; where its chains
      // start (the first block row and column) and at each block's first pixel, that lowers
      // pixels by a few levels. On average the picture stays within one and a half levels.
      double sum = 0.0;
      uint8_t lowest = 255;
      for (uint32_t y = 0; y < 17; ++y) {
        for (uint32_t x = 0; x < 33; ++x) {
          for (int k = 0; k < 3; ++k) {
            sum += out.Pixel(x, y)[k];
            lowest = std::min(lowest, out.Pixel(x, y)[k]);
          }
        }
      }
      EXPECT_GE(lowest, transformation == 1 ? 254 : 245) << transformation << " " << std::hex << sampling;
      EXPECT_GE(sum / (33 * 17 * 3), 253.5) << transformation << " " << std::hex << sampling;
    }
  }
}

TEST(OLBLossy, ParallelRowsDecodeByteIdentical) {
  // Tall pictures on few workers, with a ring of the fewest slots, fill the ring of decoded
  // rows, so that the entropy part reconstructs rows too; with the usual ring every row has a
  // slot. Wide ones share their last row out in pieces (two or three, the last column cut
  // short), in every sampling and with alpha. A cut stream fails wherever the rows have got to.
  struct Case {
    uint32_t width, height;
    int32_t processors;
    size_t ringBytes;  // 0: the usual ring
    uint32_t format = mgl::formatRGB, sampling = OLBIN::kOLBSampling420;
  } cases[] = {{97, 83, 8, 0},  {160, 83, 8, 1}, {48, 700, 2, 1}, {33, 500, 3, 1},
               {48, 700, 2, 0}, {33, 500, 3, 0}, {390, 70, 8, 0}, {390, 70, 3, 0},
               {270, 50, 4, 0, mgl::formatRGB, OLBIN::kOLBSampling444}, {390, 41, 4, 1, mgl::formatARGB, OLBIN::kOLBSampling444}};
  for (const Case &c : cases) {
    OLBIN::SetLossyRingBytesForTesting(c.ringBytes);
    TestPicture in = codec_test::MakePicture(c.format, 32, c.width, c.height);
    codec_test::FillPhotoLike(in, c.width);
    const MediaImageInfo info = LossyInfo(c.format, 32, int32_t(c.width), -int32_t(c.height), 1, c.sampling);
    const Bytes payload = EncodePicture(info, in);
    const uint32_t rows = (c.height + 15) / 16;
    std::vector<uint8_t> results[2];
    for (int32_t processors : {1, c.processors}) {
      SSystem::SetLogicalProcessorCountForTesting(processors);
      OLBIN::MGLImageDecoder decoder;
      TestPicture out = codec_test::MakePicture(c.format, 32, c.width, c.height);
      ASSERT_EQ(DecodePicture(decoder, info, payload, out, OLBIN::kDecodeTopDown), 0);
      EXPECT_EQ(decoder.GetWorkerCount(), processors == 1 ? 1u : std::min<uint32_t>(uint32_t(processors), rows));
      results[processors == 1 ? 0 : 1] = out.bytes;
      for (size_t cut : {payload.size() / 3, payload.size() - 8}) {
        EXPECT_EQ(DecodePicture(decoder, info, Bytes(payload.begin(), payload.begin() + cut), out, OLBIN::kDecodeTopDown), 1)
            << c.width << "x" << c.height << " cut at " << cut;
      }
      // The decoder decodes whole frames again after a failed one.
      ASSERT_EQ(DecodePicture(decoder, info, payload, out, OLBIN::kDecodeTopDown), 0);
      EXPECT_EQ(out.bytes, results[processors == 1 ? 0 : 1]);
    }
    SSystem::SetLogicalProcessorCountForTesting(0);
    EXPECT_EQ(results[0], results[1]) << c.width << "x" << c.height << " ring " << c.ringBytes;
  }
  OLBIN::SetLossyRingBytesForTesting(0);
}

// The host hears of every row as it is written out, in row order and on the thread that
// decodes, on either path, and a row's report that answers with a stop ends the frame there:
// the stop comes back as the result, no row is reported after it, the rows the pipeline's ring
// could not have reached stay as they were, and the next frame decodes whole again.
TEST(OLBLossy, RowReportsStopEitherPath) {
  struct Case {
    uint32_t width, height;
    int32_t processors;
    size_t ringBytes;  // 1: the fewest slots, 2 x the pipeline's parts
  } cases[] = {{48, 1000, 1, 0}, {48, 1000, 4, 1}, {48, 1000, 2, 1}, {390, 70, 3, 0}};
  for (const Case &c : cases) {
    OLBIN::SetLossyRingBytesForTesting(c.ringBytes);
    TestPicture in = codec_test::MakePicture(mgl::formatRGB, 32, c.width, c.height);
    codec_test::FillPhotoLike(in, c.width);
    const MediaImageInfo info = LossyInfo(mgl::formatRGB, 32, int32_t(c.width), -int32_t(c.height), 1, OLBIN::kOLBSampling420);
    const Bytes payload = EncodePicture(info, in);
    const uint32_t rows = (c.height + 15) / 16;
    SSystem::SetLogicalProcessorCountForTesting(c.processors);
    RecordingDecoder decoder;
    ASSERT_EQ(decoder.Initialize(info), 0);
    SSystem::SetLogicalProcessorCountForTesting(0);
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " on " + std::to_string(c.processors);

    TestPicture whole = codec_test::MakePicture(mgl::formatRGB, 32, c.width, c.height);
    Decoding all(payload);
    ASSERT_EQ(decoder.DecodeFrame(whole.info, whole.data(), &all.bits, OLBIN::kDecodeTopDown), 0) << name;
    ASSERT_EQ(decoder.rects.size(), rows) << name;
    EXPECT_EQ(decoder.elsewhere, 0u) << name;
    for (uint32_t r = 0; r < rows; ++r) {
      const mgl::MGLRect &rect = decoder.rects[r];
      EXPECT_TRUE(rect.x == 0 && rect.y == int32_t(16 * r) && rect.width == int32_t(c.width) &&
                  rect.height == int32_t(std::min(16u, c.height - 16 * r)))
          << name << " row " << r;
    }

    const size_t stopAt = std::min<size_t>(4, rows);
    decoder.rects.clear();
    decoder.stopAt = stopAt;
    TestPicture stopped = codec_test::MakePicture(mgl::formatRGB, 32, c.width, c.height);
    const std::vector<uint8_t> untouched = stopped.bytes;
    Decoding part(payload);
    EXPECT_EQ(decoder.DecodeFrame(stopped.info, stopped.data(), &part.bits, OLBIN::kDecodeTopDown), RecordingDecoder::kStopped)
        << name;
    EXPECT_EQ(decoder.rects.size(), stopAt) << name;
    EXPECT_EQ(decoder.elsewhere, 0u) << name;
    if (c.ringBytes == 1 || c.processors == 1) {
      // The entropy decoding hears the stop within a ring's round of the reported row.
      const size_t reach = c.processors == 1 ? stopAt : stopAt + 2 * OLBIN::kLossyPipelineParts;
      const size_t from = 16 * reach * size_t(stopped.info.pitchLine);
      ASSERT_LT(from, stopped.bytes.size()) << name;
      EXPECT_TRUE(std::equal(stopped.bytes.begin() + from, stopped.bytes.end(), untouched.begin() + from)) << name;
    }

    decoder.stopAt = 0;
    TestPicture again = codec_test::MakePicture(mgl::formatRGB, 32, c.width, c.height);
    Decoding next(payload);
    ASSERT_EQ(decoder.DecodeFrame(again.info, again.data(), &next.bits, OLBIN::kDecodeTopDown), 0) << name;
    EXPECT_EQ(again.bytes, whole.bytes) << name;
  }
  OLBIN::SetLossyRingBytesForTesting(0);
}

// A block-transform frame, written piece by piece, in which no coefficient is zero: every row
// holds as many non-zero coefficients as it can, which an encoded picture never does.
Bytes DenseBlockTransformFrame(uint32_t across, uint32_t down, uint32_t blocksPerMacroblock) {
  return codec_test::Encode([&](OLBIN::MGLEncodeBitStream &bits) {
    OLBIN::MGLHuffmanEncodeContext huffman(&bits);
    OLBIN::MGLGammaEncodeContext gamma(&bits);
    if (bits.WriteBits(0x28000108, 32) != 0 || bits.WriteBits(0, 1) != 0) return 1;
    OLBIN::MGLHuffmanTree tables;
    tables.Reset();
    if (huffman.PrepareHuffmanTrees(0) != 0) return 1;
    for (uint32_t i = 0; i < 128; ++i) {
      if (huffman.EncodeHuffmanSymbol(&tables, i % 7) != 0) return 1;
    }
    if (huffman.PrepareHuffmanTrees(0) != 0) return 1;
    const size_t macroblocks = size_t{across} * down;
    Bytes scales(2 * macroblocks);
    for (size_t i = 0; i < scales.size(); ++i) scales[i] = uint8_t(i % 5);
    if (gamma.EncodeGammaBytes(scales.data(), scales.size()) != scales.size()) return 1;
    Bytes coefficients(macroblocks * blocksPerMacroblock * 64);
    static const int8_t kValues[] = {1, -1, 2, -3, 5, -2, 1, 4};
    for (size_t i = 0; i < coefficients.size(); ++i) coefficients[i] = uint8_t(kValues[(i * 5 + i / 64) % 8]);
    if (huffman.EncodeHuffmanBytes(coefficients.data(), coefficients.size()) != coefficients.size()) return 1;
    return bits.FlushBits();
  });
}

// Rows without a zero coefficient fill their whole room in the decoded rows, up to the padding
// read ahead after them: one worker, the pipeline with every row in the ring and with the
// fewest slots decode the pixels pinned from the decoder that stored every coefficient's byte
// and searched them for the non-zero ones.
TEST(OLBLossy, RowsWithoutZeroCoefficientsDecodeToPinnedPixels) {
  struct Case {
    const char *name;
    uint32_t width, height, format, sampling, blocksPerMacroblock;
    const char *pin;
  } cases[] = {
      {"4:2:0", 40, 200, mgl::formatRGB, OLBIN::kOLBSampling420, 6, "66694d911d9f36f0"},
      {"4:4:4 alpha", 37, 150, mgl::formatARGB, OLBIN::kOLBSampling444, 16, "df2023d6c4f58edb"},
  };
  for (const Case &c : cases) {
    const Bytes frame = DenseBlockTransformFrame((c.width + 15) / 16, (c.height + 15) / 16, c.blocksPerMacroblock);
    const MediaImageInfo info = LossyInfo(c.format, 32, int32_t(c.width), -int32_t(c.height), 1, c.sampling);
    for (const auto &[processors, ringBytes] : {std::pair{1, size_t{0}}, std::pair{4, size_t{0}}, std::pair{4, size_t{1}}}) {
      OLBIN::SetLossyRingBytesForTesting(ringBytes);
      SSystem::SetLogicalProcessorCountForTesting(processors);
      OLBIN::MGLImageDecoder decoder;
      ASSERT_EQ(decoder.Initialize(info), 0) << c.name;
      SSystem::SetLogicalProcessorCountForTesting(0);
      TestPicture out = codec_test::MakePicture(c.format, 32, c.width, c.height);
      Decoding decoding(frame);
      ASSERT_EQ(decoder.DecodeFrame(out.info, out.data(), &decoding.bits, OLBIN::kDecodeTopDown), 0) << c.name;
      uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
      for (uint8_t byte : out.bytes) hash = (hash ^ byte) * 0x100000001B3ull;
      char text[20];
      std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
      EXPECT_STREQ(text, c.pin) << c.name << ", " << processors << " workers, ring " << ringBytes;
    }
  }
  OLBIN::SetLossyRingBytesForTesting(0);
}

// The process's assisting threads are counted at its first parallel procedure: counted with
// one processor there are none, and the part that decodes the entropy-coded rows reconstructs
// every row itself as the ring fills. (ctest runs each case in its own process; run with
// other cases the rows may be shared, and the pixels must be the same either way.)
TEST(OLBLossy, ParallelRowsFinishWithoutAssistingThreads) {
  TestPicture in = codec_test::MakePicture(mgl::formatRGB, 32, 40, 400);
  codec_test::FillPhotoLike(in, 2);
  const MediaImageInfo info = LossyInfo(mgl::formatRGB, 32, 40, -400, 1, OLBIN::kOLBSampling420);
  const Bytes payload = EncodePicture(info, in);
  TestPicture serial = codec_test::MakePicture(mgl::formatRGB, 32, 40, 400), parallel = serial;
  OLBIN::SetLossyRingBytesForTesting(1);  // the fewest slots: the ring fills
  SSystem::SetLogicalProcessorCountForTesting(1);
  ASSERT_EQ(DecodePicture(info, payload, serial, OLBIN::kDecodeTopDown), 0);
  SSystem::SetLogicalProcessorCountForTesting(4);
  OLBIN::MGLImageDecoder decoder;
  ASSERT_EQ(decoder.Initialize(info), 0);
  ASSERT_EQ(decoder.GetWorkerCount(), 4u);
  SSystem::SetLogicalProcessorCountForTesting(1);
  Decoding decoding(payload);
  EXPECT_EQ(decoder.DecodeFrame(parallel.info, parallel.data(), &decoding.bits, OLBIN::kDecodeTopDown), 0);
  SSystem::SetLogicalProcessorCountForTesting(0);
  OLBIN::SetLossyRingBytesForTesting(0);
  EXPECT_EQ(serial.bytes, parallel.bytes);
}

// The pipeline runs as many parts as keep up with the entropy part, from the frames' measure:
// all of them before one is measured, at least one part beside the entropy part, and an
// average that follows a change of content within a few frames.
TEST(OLBLossy, PipelinePartsFollowTheMeasuredReconstruction) {
  struct Parts {
    uint32_t load, maxParts, parts;
  } parts[] = {
      {0, 4, 4},    {0, 2, 2},    {1, 4, 2},    {151, 4, 2},        {204, 4, 2},  {205, 4, 3},
      {256, 4, 3},  {409, 4, 3},  {410, 4, 4},  {64 * 256, 4, 4},   {256, 3, 3},  {3 * 256, 32, 5},
      {151, 1, 1},
  };
  for (const Parts &c : parts) {
    EXPECT_EQ(OLBIN::LossyPipelinePartsFor(c.load, c.maxParts), c.parts) << c.load << " of " << c.maxParts;
  }
  struct Load {
    uint32_t load;
    uint64_t reconstructNs, entropyNs;
    uint32_t next;
  } loads[] = {
      {0, 100, 0, 0},                  // nothing measured: still nothing
      {77, 100, 0, 77},                //   and the average stays
      {0, 600, 1000, 153},             // the first frame is the average
      {0, 0, 1000, 1},                 //   never 0 once measured
      {256, 0, 1000, 192},             // a quarter of the way to the new frame
      {153, 600, 1000, 153},
      {256, 1000000000, 1000, 4288},   // one frame held up moves it a bounded step
  };
  for (const Load &c : loads) {
    EXPECT_EQ(OLBIN::LossyReconstructLoad(c.load, c.reconstructNs, c.entropyNs), c.next)
        << c.load << " with " << c.reconstructNs << " / " << c.entropyNs;
  }
}

TEST(MotionKernels, AveragesRoundDownAndSwapsRedAndBlue) {
  EXPECT_EQ(OLBIN::AverageBytes(0xFFFFFFFFu, 0xFEFEFEFEu), 0xFEFEFEFEu);
  EXPECT_EQ(OLBIN::AverageBytes(0x01010101u, 0x00000000u), 0u);
  EXPECT_EQ(OLBIN::SwapRedBlue(0x04030201u), 0x04010203u);
  // Half-pixel across and down at the edge of a 16 x 16 reference: the 17th column and row
  // repeat the last ones, so a flat source predicts itself.
  std::vector<uint32_t> source(16 * 16, 0x80402010u);
  source[0] = 0x01010101u;
  uint32_t out[16 * 16];
  const OLBIN::MotionSource src{reinterpret_cast<const uint8_t *>(source.data()), 64, 16, 16};
  OLBIN::kPredictionKernels[1][3](reinterpret_cast<uint8_t *>(out), 64, src);
  EXPECT_EQ(out[255], 0x80102040u);
  // avg(avg(0x01, 0x10), avg(0x10, 0x10)) = avg(8, 16) = 12 in byte 0, then swapped into byte 2.
  EXPECT_EQ((out[0] >> 16) & 0xFF, 0x0Cu);
  std::fill(std::begin(out), std::end(out), 0x02020202u);
  OLBIN::kAveragingKernels[0][0](reinterpret_cast<uint8_t *>(out), 64, src);
  EXPECT_EQ(out[1], OLBIN::AverageBytes(0x02020202u, 0x80402010u));
}

// Every kernel of both tables against the per-byte definition, on a source with its 17th column
// and row inside the reference.
TEST(MotionKernels, EveryKernelPredictsOrAveragesByItsMode) {
  std::mt19937 rng(5);
  std::vector<uint32_t> reference(20 * 20);
  for (uint32_t &p : reference) p = rng();
  const OLBIN::MotionSource src{reinterpret_cast<const uint8_t *>(reference.data()), 80, 20, 20};
  auto s = [&](uint32_t y, uint32_t x) { return reference[20 * y + x]; };
  auto predicted = [&](uint32_t mode, uint32_t y, uint32_t x) {
    switch (mode) {
      case 0: return s(y, x);
      case 1: return OLBIN::AverageBytes(s(y, x), s(y, x + 1));
      case 2: return OLBIN::AverageBytes(s(y, x), s(y + 1, x));
      default:
        return OLBIN::AverageBytes(OLBIN::AverageBytes(s(y, x), s(y + 1, x)), OLBIN::AverageBytes(s(y, x + 1), s(y + 1, x + 1)));
    }
  };
  std::vector<uint32_t> before(18 * 16);
  for (uint32_t &p : before) p = rng();
  for (uint32_t swap = 0; swap < 2; ++swap) {
    for (uint32_t mode = 0; mode < 4; ++mode) {
      for (bool averaging : {false, true}) {
        std::vector<uint32_t> out = before;  // rows 18 pixels apart: the destination has its own step
        const OLBIN::MotionKernel kernel = (averaging ? OLBIN::kAveragingKernels : OLBIN::kPredictionKernels)[swap][mode];
        kernel(reinterpret_cast<uint8_t *>(out.data()), 18 * 4, src);
        for (uint32_t y = 0; y < 16; ++y) {
          for (uint32_t x = 0; x < 18; ++x) {
            uint32_t expected = before[18 * y + x];
            if (x < 16) {
              uint32_t p = predicted(mode, y, x);
              if (swap != 0) p = OLBIN::SwapRedBlue(p);
              expected = averaging ? OLBIN::AverageBytes(before[18 * y + x], p) : p;
            }
            ASSERT_EQ(out[18 * y + x], expected) << "swap " << swap << " mode " << mode << (averaging ? " averaging" : "")
                                                 << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(OLBLossyHostile, RefusesRecordsBuffersAndDamage) {
  OLBIN::MGLImageDecoder decoder;
  MediaImageInfo bad = LossyInfo(mgl::formatRGB, 24, 16, 16, 1, 0x00040202);
  EXPECT_EQ(decoder.Initialize(bad), 1);
  bad = LossyInfo(mgl::formatRGB, 24, 16, 16, 1, OLBIN::kOLBSampling420);
  bad.blockSizeExponent = 4;
  EXPECT_EQ(decoder.Initialize(bad), 1);
  bad = LossyInfo(mgl::formatRGB, 24, 16, 16, 2, OLBIN::kOLBSampling420);
  EXPECT_EQ(decoder.Initialize(bad), 1);
  decoder.SetLimits({64, 64 * 32});
  EXPECT_EQ(decoder.Initialize(LossyInfo(mgl::formatRGB, 24, 64, 32, 5, OLBIN::kOLBSampling420)), 0);
  EXPECT_EQ(decoder.Initialize(LossyInfo(mgl::formatRGB, 24, 64, 33, 5, OLBIN::kOLBSampling420)), 1);
  EXPECT_EQ(decoder.Initialize(LossyInfo(mgl::formatRGB, 24, 65, 1, 1, OLBIN::kOLBSampling420)), 1);

  TestPicture in = codec_test::MakePicture(mgl::formatRGB, 32, 40, 40);
  codec_test::FillPhotoLike(in, 8);
  const MediaImageInfo info = LossyInfo(mgl::formatRGB, 32, 40, -40, 1, OLBIN::kOLBSampling420);
  const Bytes payload = EncodePicture(info, in);
  // A buffer wider than the macroblock grid, or a pitch shorter than a row, is refused.
  TestPicture wide = codec_test::MakePicture(mgl::formatRGB, 32, 49, 40);
  EXPECT_EQ(DecodePicture(info, payload, wide, OLBIN::kDecodeTopDown), 1);
  TestPicture shortPitch = codec_test::MakePicture(mgl::formatRGB, 32, 40, 40);
  shortPitch.info.pitchLine = 100;
  EXPECT_EQ(DecodePicture(info, payload, shortPitch, OLBIN::kDecodeTopDown), 1);
  TestPicture out = codec_test::MakePicture(mgl::formatRGB, 32, 40, 40);
  for (size_t cut : {size_t{0}, size_t{4}, payload.size() / 2}) {
    EXPECT_EQ(DecodePicture(info, Bytes(payload.begin(), payload.begin() + cut), out, OLBIN::kDecodeTopDown), 1);
  }
  // Every scale byte, from -128 to 127, decodes within bounds.
  std::mt19937 rng(3);
  for (int trial = 0; trial < 40; ++trial) {
    Bytes damaged = payload;
    for (int k = 0; k < 6; ++k) damaged[4 + rng() % (damaged.size() - 4)] ^= uint8_t(1u << (rng() % 8));
    DecodePicture(info, damaged, out, OLBIN::kDecodeTopDown | (trial & 1 ? OLBIN::kDecodeDifference : 0));
  }
}

}  // namespace

namespace {

TEST(OLBLossy, OnePlanePicturesComeOutAsTheirLuminance) {
  for (uint32_t transformation : {1u, 5u}) {
    TestPicture in = codec_test::MakePicture(mgl::formatGray, 8, 45, 27);
    for (uint32_t y = 0; y < 27; ++y) {
      for (uint32_t x = 0; x < 45; ++x) in.Pixel(x, y)[0] = uint8_t(40 + 3 * x + 2 * y + (x > 20 && y > 10 ? 60 : 0));
    }
    const MediaImageInfo info = LossyInfo(mgl::formatGray, 8, 45, -27, transformation, OLBIN::kOLBSampling420);
    const Bytes payload = EncodePicture(info, in);
    TestPicture out = codec_test::MakePicture(mgl::formatGray, 8, 45, 27);
    ASSERT_EQ(DecodePicture(info, payload, out, OLBIN::kDecodeTopDown), 0);
    double sum = 0.0;
    for (uint32_t y = 0; y < 27; ++y) {
      for (uint32_t x = 0; x < 45; ++x) {
        const double d = double(in.Pixel(x, y)[0]) - out.Pixel(x, y)[0];
        sum += d * d;
      }
    }
    EXPECT_GE(10.0 * std::log10(255.0 * 255.0 * 45 * 27 / std::max(sum, 1e-9)), 35.0) << transformation;
  }
}

}  // namespace
