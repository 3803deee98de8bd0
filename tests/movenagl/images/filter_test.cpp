/*
 * Checks pixel filters, vertex helpers and the BC1 block encoder against exact values, most of
 * which can be worked out by hand from the rules noted beside them. Images are mostly plain
 * vectors wrapped as image memory, so inputs are set and results read directly as 32-bit words
 * with alpha on top. Return codes for refused input are checked next to the normal results. The
 * encoder is tested first on single blocks, then on whole images through a separate decoder, and
 * last by drawing a packed image with the paint buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/movenagl/image/mgl_image.h"
#include "common/movenagl/image/mgl_multi_image.h"
#include "common/movenagl/paint/mgl_paint_buffer.h"
#include "common/movenagl/pixel/mgl_block_compress.h"
#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_tone_filter.h"
#include "common/movenagl/pixel/mgl_vertex_functions.h"
#include "system/platform/processor_count.h"

namespace {

using namespace MovenaGL;

// The block points into the vector's storage. Tests may overwrite the pixels with as many values
// as before, but growing the vector would leave the block pointing at freed memory, and a copy of
// the struct would still point at the first one's pixels.
struct Buffer32 {
  std::vector<uint32_t> pixels;
  MGLImageMemory block;
  Buffer32(uint32_t w, uint32_t h, uint32_t format = formatARGB) : pixels(size_t{w} * h, 0) {
    MGLImageBufferInfo info{format, 32, w, h, 0, 0, 0, 4, static_cast<int32_t>(4 * w), 0};
    block = mglMakeImageBuffer(info, pixels.data());
  }
};

// Values are in 256ths: 256 is a factor of one for the multiplying types and the identity for
// gamma. Offset multiple scales about 128, so at 512 the input 200 becomes 128 + 2 * 72 = 272 and
// is cut to 255, while 128 stays put. The extreme values check that the arithmetic neither
// overflows nor leaves the byte range.
TEST(ToneFilter, Tables) {
  struct Row {
    const char *name;
    uint32_t type;
    int32_t value;
    std::vector<std::pair<int, int>> entries;  // index, expected
  } rows[] = {
      {"brightness 0 is identity", toneBrightness, 0, {{0, 0}, {77, 77}, {255, 255}}},
      {"brightness 128", toneBrightness, 128, {{0, 127}, {255, 254}}},
      {"brightness 256", toneBrightness, 256, {{0, 255}, {128, 255}}},
      {"brightness -256", toneBrightness, -256, {{0, 0}, {255, 0}}},
      {"unknown type is brightness", 99, 128, {{0, 127}}},
      {"multiple 256", toneMultiple, 256, {{200, 200}}},
      {"multiple huge", toneMultiple, INT32_MAX, {{1, 255}, {255, 255}}},
      {"additional clamps", toneAdditional, INT32_MIN, {{255, 0}}},
      {"offset multiple", toneOffsetMultiple, 512, {{0, 0}, {128, 128}, {200, 255}}},
      {"gamma 0", toneGamma, 0, {{0, 0}, {254, 0}, {255, 255}}},
      {"gamma 256", toneGamma, 256, {{100, 100}}},
      {"gamma negative stays in range", toneGamma, -1, {{1, 255}, {128, 255}}},
      {"brightness extreme", toneBrightness, INT32_MIN, {{255, 0}}},
  };
  for (const Row &row : rows) {
    uint8_t table[256];
    // The table is filled even for an unknown type, and the call still returns 0.
    EXPECT_EQ(mglMakeToneFilter(table, row.value, row.type), 0);
    for (const auto &[index, expected] : row.entries) {
      EXPECT_EQ(table[index], expected) << row.name << " [" << index << "]";
    }
  }
}

TEST(ToneFilter, ApplyBackgroundAndAlphaChannel) {
  Buffer32 image(2, 2);
  image.pixels = {0x00000000, 0xFF102030, 0x80404040, 0x01020304};
  uint8_t invert[256];
  for (int i = 0; i < 256; ++i) invert[i] = static_cast<uint8_t>(255 - i);
  // A width of 0 leaves nothing to filter, which is reported as 1 rather than as success.
  const MGLRect none{0, 0, 0, 5};
  EXPECT_EQ(mglApplyToneImageFilter(&image.block, &none, invert, nullptr, nullptr, nullptr), 1);
  // The rectangle starts three pixels left of the image and is clipped to x 0 and 1 of the first
  // row. The third table acts on blue: 0x30 becomes 255 - 48 = 0xCF, and the second row stays as
  // it was.
  const MGLRect firstRow{-3, 0, 5, 1};
  EXPECT_EQ(mglApplyToneImageFilter(&image.block, &firstRow, nullptr, nullptr, invert, nullptr), 0);
  EXPECT_EQ(image.pixels[1], 0xFF1020CFu);
  EXPECT_EQ(image.pixels[2], 0x80404040u);

  const uint32_t background = 0xFF0000FF;
  EXPECT_EQ(mglBlendImageBackgroundColor(&image.block, &background), 0);
  EXPECT_EQ(image.pixels[0], background);
  // Colours are premultiplied, so the background is scaled by what the pixel's alpha leaves over
  // and then added. Alpha 0x80 leaves 127 of 255: blue is 0x40 + 0x7F = 0xBF and alpha 0x80 + 0x7F
  // = 0xFF.
  EXPECT_EQ(image.pixels[2], 0xFF4040BFu);
  EXPECT_EQ(image.pixels[3], 0xFF0203FFu) << "a channel past 255 stays 255";
  Buffer32 over(1, 1);
  over.pixels = {0x80404040};
  const uint32_t translucent = 0x800000FF;
  EXPECT_EQ(mglBlendImageBackgroundColor(&over.block, &translucent), 0);
  // Half of the background's alpha of 128 shows through, 64, and 128 + 64 gives 0xC0.
  EXPECT_EQ(over.pixels[0], 0xC04040BFu) << "the alpha of both counts";

  Buffer32 target(3, 1);
  target.pixels = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  std::vector<uint8_t> mask = {0, 127, 255};
  MGLImageBufferInfo maskInfo{formatGray, 8, 3, 1, 0, 0, 0, 1, 3, 0};
  MGLImageMemory maskBuffer = mglMakeImageBuffer(maskInfo, mask.data());
  EXPECT_EQ(mglBlendWithAlphaChannel(&target.block, &maskBuffer, 1, 0, 0, 0, nullptr), 0);
  // The mask scales all four channels, alpha included, which keeps the pixels premultiplied: 127
  // turns white into 0x7F7F7F7F.
  EXPECT_EQ(target.pixels, (std::vector<uint32_t>{0, 0x7F7F7F7F, 0xFFFFFFFF}));
  EXPECT_EQ(mglBlendWithAlphaChannel(&target.block, &maskBuffer, INT32_MAX, INT32_MAX, 0, 0, nullptr), 0)
      << "a sum past 32 bits wraps instead of overflowing";

  const uint32_t weights = 0x000000FF;  // blue only
  Buffer32 source(1, 1);
  source.pixels = {0x00000080};
  Buffer32 out(1, 1);
  // The weighted sum of the source's channels goes into one channel of the target. Number 3 is
  // alpha, so the blue value 0x80 ends up in the top byte.
  EXPECT_EQ(mglPutImageMAddChannelTo(&out.block, 3, &source.block, &weights, 0, 0, nullptr), 0);
  EXPECT_EQ(out.pixels[0], 0x80000000u);
  // Channels are numbered 0 to 3, so 4 is refused with code 3.
  EXPECT_EQ(mglPutImageMAddChannelTo(&out.block, 4, &source.block, &weights, 0, 0, nullptr), 3);
}

TEST(GaussianBlur, KernelAndEdges) {
  Buffer32 src(9, 1), work(9, 1), dst(9, 1);
  // Alternating pixels, so that any blur at all would show when radius 0 is compared with its
  // source.
  for (uint32_t i = 0; i < 9; ++i) src.pixels[i] = 0x10203040u * (i & 1);
  EXPECT_EQ(mglGaussianBlur(&dst.block, &src.block, &work.block, 0, 4.0f), 0);
  EXPECT_EQ(dst.pixels, src.pixels) << "radius 0 copies";

  Buffer32 column(1, 5), columnWork(1, 5), columnOut(1, 5);
  for (auto &p : column.pixels) p = 0xFF808080;
  // So large a deviation makes the weights practically equal, and the radius reaches far past the
  // five rows. The result may lose brightness through truncation but must never gain any.
  EXPECT_EQ(mglGaussianBlur(&columnOut.block, &column.block, &columnWork.block, 200, 1e30f), 0);
  for (uint32_t p : columnOut.pixels) {
    // Up to 126 taps a side, each weight 1 after the cut: the sum of 253 truncated products.
    EXPECT_LE(p & 0xFF, 0x80u);
  }
  // Exact results, each pass truncating every tap and the one-row vertical pass repeating its
  // edge. Radius 3 at deviation 4: the outer weight normalises to 0, the kernel is 6 51 139 51 6.
  // Radius 40 at deviation 9: the 36 weights that round below 2 count 1 each in the sum, which
  // flattens the kernel to 5 20 50 78 50 20 5.
  const struct {
    int32_t radius;
    float deviation;
    std::vector<uint32_t> in, out;
  } rows[] = {
      {3, 4.0f, {0, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {0, 0x02020202, 0x2F2F2F2F, 0x86868686, 0x2F2F2F2F, 0x02020202, 0}},
      {3, 4.0f, {0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF0000FF}, {0xF2000002, 0xF2000033, 0xF20000BC, 0xF20000ED}},
      {40, 9.0f, {0, 0, 0, 0xFFFFFFFF, 0, 0, 0}, {0x01010101, 0x0D0D0D0D, 0x26262626, 0x43434343, 0x26262626, 0x0D0D0D0D, 0x01010101}},
  };
  for (const auto &row : rows) {
    const uint32_t width = static_cast<uint32_t>(row.in.size());
    Buffer32 line(width, 1), lineWork(width, 1), lineOut(width, 1);
    line.pixels = row.in;
    // For the first row the kernel turns 255 into 138 at the centre, 50 beside it and 5 beyond.
    // The vertical pass sees the same row at every tap, so 138 becomes 3 + 27 + 74 + 27 + 3 = 134,
    // or 0x86. Likewise 50 becomes 47 and 5 becomes 2. The second row shows the loss on a flat
    // channel: alpha 255 falls to 248 and then to 242, 0xF2.
    EXPECT_EQ(mglGaussianBlur(&lineOut.block, &line.block, &lineWork.block, row.radius, row.deviation), 0);
    EXPECT_EQ(lineOut.pixels, row.out) << "radius " << row.radius << ", width " << width;
  }

  Buffer32 wrongSize(8, 1);
  // All three buffers have to agree in size; a mismatch gives code 3.
  EXPECT_EQ(mglGaussianBlur(&wrongSize.block, &src.block, &work.block, 2, 4.0f), 3);
  // Copies just the description, so the pixel size of 3 bytes does not touch the source, which is
  // used again below.
  MGLImageMemory narrow = src.block;
  narrow.info.pitchPixel = 3;
  EXPECT_EQ(mglGaussianBlur(&dst.block, &narrow, &work.block, 2, 4.0f), -1);
  // Deviations with no meaningful bell curve: the call has to cope with them and report success,
  // and the pixels are left unchecked.
  for (float hostile : {-1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(mglGaussianBlur(&dst.block, &src.block, &work.block, 5, hostile), 0) << hostile;
  }
}

// The work is shared out by processor count, which must not show in the result. The 37 rows do not
// divide evenly by 8, so the shares differ in size.
TEST(GaussianBlur, SameBytesOnOneOrManyProcessors) {
  std::mt19937 random(7);
  Buffer32 src(61, 37), work(61, 37), one(61, 37), many(61, 37);
  for (auto &p : src.pixels) p = random();
  SSystem::SetLogicalProcessorCountForTesting(1);
  EXPECT_EQ(mglGaussianBlur(&one.block, &src.block, &work.block, 6, 9.0f), 0);
  SSystem::SetLogicalProcessorCountForTesting(8);
  EXPECT_EQ(mglGaussianBlur(&many.block, &src.block, &work.block, 6, 9.0f), 0);
  // Set back to 0 so that the forced count does not reach later tests.
  SSystem::SetLogicalProcessorCountForTesting(0);
  EXPECT_EQ(one.pixels, many.pixels);
  // Guards against both runs passing by merely copying the source.
  EXPECT_NE(one.pixels, src.pixels);
}

TEST(VertexFunctions, WeightsBoundsAndGradients) {
  MGLColorPair dst[3] = {{0x01010101, 0}, {0x10101010, 0}, {0, 0}};
  const MGLColorPair source{0xFFFFFFFF, 0x80808080};
  const MGLColorPair *sources[3] = {&source, &source, &source};
  // Weights are cut to the range 0 to 1 before use and the sums stop at 255, so 0x01 plus all of
  // 0xFF gives 0xFF.
  const float weights[3] = {2.0f, -1.0f, 0.0f};
  mglAddWeightedVertexColors(dst, sources, weights, 3, 1.0f);
  EXPECT_EQ(dst[0].first, 0xFFFFFFFFu) << "weight 2 clamps to all of it";
  EXPECT_EQ(dst[0].second, 0x80808080u);
  EXPECT_EQ(dst[1].first, 0x10101010u) << "a negative weight adds nothing";
  MGLColorPair complement[2] = {{0, 0}, {0, 0}};
  // The complement call uses one minus the weight: weight 0 adds the whole source and weight 1
  // adds nothing.
  const float complementWeights[2] = {0.0f, 1.0f};
  mglAddComplementVertexColors(complement, sources, complementWeights, 2);
  EXPECT_EQ(complement[0].second, 0x80808080u);
  EXPECT_EQ(complement[1].first, 0u);

  const MGLVector4 one{1, -2, 3, 4};
  MGLVector4 lo, hi;
  mglComputeBounds(&lo, &hi, &one, 1);
  EXPECT_EQ(lo.y, -2);
  EXPECT_EQ(hi.w, 4);
  // With no vectors the bounds are reset to zero; hi.x would still be 1 from the call before if
  // they were left alone.
  mglComputeBounds(&lo, &hi, &one, 0);
  EXPECT_EQ(hi.x, 0);
  const MGLVector4 several[5] = {{1, -2, 3, 4}, {-5, 6, 0, 9}, {2, 0, -7, 1}, {0, 0, 0, 0}, {8, -9, 1, 2}};
  mglComputeBounds(&lo, &hi, several, 5);
  EXPECT_TRUE(lo.x == -5 && lo.y == -9 && lo.z == -7 && lo.w == 0) << "component-wise minimum";
  EXPECT_TRUE(hi.x == 8 && hi.y == 6 && hi.z == 3 && hi.w == 9) << "component-wise maximum";

  // Partial weights scale every channel on its own; the scale multiplies the weight.
  const MGLColorPair mixed{0xFF4020FF, 0x80808080};
  const MGLColorPair *mixedSources[1] = {&mixed};
  MGLColorPair partial[1] = {{0x10203040, 0}};
  const float quarter[1] = {0.25f};
  // Weight 0.25 times scale 2 is one half, 128 in 256ths. Per channel that adds 0x7F, 0x20, 0x10
  // and 0x7F, so 0x10 becomes 0x8F and 0x30 becomes 0x40 with no carry into a neighbour.
  mglAddWeightedVertexColors(partial, mixedSources, quarter, 1, 2.0f);
  EXPECT_EQ(partial[0].first, 0x8F4040BFu) << "k = 128";
  EXPECT_EQ(partial[0].second, 0x40404040u);
  MGLColorPair rest[1] = {{0, 0}};
  const float threeQuarters[1] = {0.75f};
  // One minus 0.75 is a quarter, 64 in 256ths: 0xFF gives 0x3F and 0x20 gives 0x08.
  mglAddComplementVertexColors(rest, mixedSources, threeQuarters, 1);
  EXPECT_EQ(rest[0].first, 0x3F10083Fu) << "k = 64";

  MGLAttributeDelta ddx, ddy;
  const MGLAttributeDelta a1{{1, 2, 3}}, a2{{4, 5, 6}};
  // The first edge runs 2 along x and the attribute rises by 1, so the x gradient is 0.5. The
  // second runs 4 along y with a rise of 4, so the y gradient is 1.
  const float e1[2] = {2, 0}, e2[2] = {0, 4}, parallel[2] = {4, 0};
  mglComputeAttributeGradients(&ddx, &ddy, a1, a2, e1, e2);
  EXPECT_FLOAT_EQ(ddx.v[0], 0.5f);
  EXPECT_FLOAT_EQ(ddy.v[0], 1.0f);
  // Parallel edges span no triangle and their determinant is 2 * 0 - 0 * 4 = 0. The gradients have
  // to come out as 0 and not as a division by zero.
  mglComputeAttributeGradients(&ddx, &ddy, a1, a2, e1, parallel);
  EXPECT_EQ(ddx.v[2], 0.0f);
}

// A BC1 decoder written from the format: colours 5-6-5 widened by bit replication, the
// four- or three-colour palette by the c0 > c1 rule.
void DecodeBC1(const uint8_t block[8], uint32_t out[16]) {
  // Reads the words in the host's byte order, which has to be little-endian to match the format.
  uint16_t c0, c1;
  uint32_t bits;
  std::memcpy(&c0, block, 2);
  std::memcpy(&c1, block + 2, 2);
  std::memcpy(&bits, block + 4, 4);
  auto widen = [](uint16_t c, int k) {
    const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    const uint32_t v[3] = {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
    return v[k];
  };
  // The palette is worked out once per block, and each pixel then just picks one of its four
  // entries.
  uint32_t palette[4];
  for (int n = 0; n < 4; ++n) {
    uint32_t rgb[3];
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = widen(c0, k), b = widen(c1, k);
      rgb[k] = n == 0 ? a : n == 1 ? b : c0 > c1 ? (n == 2 ? (2 * a + b) / 3 : (a + 2 * b) / 3)
                                                 : (n == 2 ? (a + b) / 2 : 0);
    }
    // Index 3 is a transparent hole only in three-colour blocks, those whose first colour is not
    // greater than the second.
    const uint32_t alpha = (c0 <= c1 && n == 3) ? 0 : 255;
    palette[n] = (alpha << 24) | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
  }
  for (int p = 0; p < 16; ++p) out[p] = palette[(bits >> (2 * p)) & 3];
}

// A flat block needs one colour, so both endpoints are equal and every index is 0. A fully
// transparent block uses index 3 everywhere, which is a hole only if c0 is not greater than c1;
// that is why both rows expect no four-colour block.
TEST(BlockCompression, EndpointsAndIndices) {
  struct Row {
    const char *name;
    std::vector<uint32_t> pixels;
    bool alpha;
    bool fourColour;
    uint32_t allIndices;
  } rows[] = {
      {"flat", std::vector<uint32_t>(16, 0xFF336699), false, false, 0},
      {"transparent", std::vector<uint32_t>(16, 0x00000000), true, false, 0xFFFFFFFF},
  };
  for (const Row &row : rows) {
    uint8_t out[8];
    mglCompressBlockBC1(out, row.pixels.data(), row.alpha, 1);
    uint16_t c0, c1;
    uint32_t indices;
    std::memcpy(&c0, out, 2);
    std::memcpy(&c1, out + 2, 2);
    std::memcpy(&indices, out + 4, 4);
    EXPECT_EQ(c0 > c1, row.fourColour) << row.name;
    EXPECT_EQ(indices, row.allIndices) << row.name;
    if (!row.fourColour && row.allIndices == 0) {
      EXPECT_EQ(c0, c1) << row.name;
    }
  }
  std::vector<uint32_t> halves(16);
  // Pixels 0 to 7 are the two upper rows and fill the low 16 index bits with 0 for red; the blue
  // ones below repeat the bits 01, which reads 0x5555. Pure red packs to 0xF800 and pure blue to
  // 0x001F.
  for (int p = 0; p < 16; ++p) halves[p] = p < 8 ? 0xFFFF0000 : 0xFF0000FF;
  uint8_t out[8];
  mglCompressBlockBC1(out, halves.data(), false, 1);
  uint16_t c0, c1;
  uint32_t indices;
  std::memcpy(&c0, out, 2);
  std::memcpy(&c1, out + 2, 2);
  std::memcpy(&indices, out + 4, 4);
  EXPECT_GT(c0, c1);
  EXPECT_EQ(c0, 0xF800);
  EXPECT_EQ(c1, 0x001F);
  EXPECT_EQ(indices, 0x55550000u) << "red pixels 0, blue pixels 1";
}

// Without alpha, near-black pixels take no part in choosing the endpoints: with 11 others the
// block keeps three colours and they get the black index; with 12 they are matched like the rest.
// The error feedback modes differ on a block of in-between colours (expected words worked out
// from the selection and scoring rules, independently of this encoder).
TEST(BlockCompression, NearBlackPixelsAndErrorFeedbackModes) {
  constexpr uint32_t K = 0xFF000000, R = 0xFFFF0000, B = 0xFF0000FF, P = 0xFFC80037, Q = 0xFF3700C8,
                     M = 0xFF800080, S = 0xFFE6001E;
  // Five black pixels leave 11 others. The expected word ends in ten set bits, index 3 for those
  // five. Blue is c0 here, since three colours need the smaller word first, so the red pixels get
  // index 1 and the blue ones 0.
  const std::vector<uint32_t> threeColour = {K, K, K, K, K, R, R, R, R, R, R, B, B, B, B, B};
  // Four black pixels leave 12 others, so the block takes four colours and has no black. Without
  // feedback all four get index 2, low byte AA. With the error carried on they alternate between
  // the two mixes, 2 3 2 3, low byte EE.
  const std::vector<uint32_t> fourColour = {K, K, K, K, R, R, R, R, R, R, B, B, B, B, B, B};
  // Each byte of the index word is one row, the first row lowest. The three feedback modes all
  // give 2C there because they differ in what happens at the end of a row, so they part further
  // down in the block.
  const std::vector<uint32_t> mixed = {R, Q, S, R, B, B, R, R, P, M, B, S, S, B, R, M};
  struct Row {
    const char *name;
    // A reference, so the vectors above have to outlive the rows.
    const std::vector<uint32_t> &pixels;
    int32_t mode;
    uint16_t c0, c1;
    uint32_t indices;
  } rows[] = {
      {"11 others", threeColour, 1, 0x001F, 0xF800, 0x001557FF},
      {"12 others, no feedback", fourColour, 0, 0xF800, 0x001F, 0x555000AA},
      {"12 others, carried", fourColour, 1, 0xF800, 0x001F, 0x555000EE},
      {"mixed, no feedback", mixed, 0, 0xF800, 0x001F, 0x841A050C},
      {"mixed, carried", mixed, 1, 0xF800, 0x001F, 0xC41C052C},
      {"mixed, reset per row", mixed, 2, 0xF800, 0x001F, 0xC41A052C},
      {"mixed, halved per row", mixed, 3, 0xF800, 0x001F, 0x861A052C},
  };
  for (const Row &row : rows) {
    uint8_t out[8];
    mglCompressBlockBC1(out, row.pixels.data(), false, row.mode);
    uint16_t c0, c1;
    uint32_t indices;
    std::memcpy(&c0, out, 2);
    std::memcpy(&c1, out + 2, 2);
    std::memcpy(&indices, out + 4, 4);
    EXPECT_EQ(c0, row.c0) << row.name;
    EXPECT_EQ(c1, row.c1) << row.name;
    EXPECT_EQ(indices, row.indices) << row.name << std::hex << " got " << indices;
  }
}

// A round trip from pixels through the encoder to the decoder above, on a gradient, on noise and
// on blocks that are either holes or flat.
TEST(BlockCompression, DecodesCloseToTheEncodersPalette) {
  std::mt19937 random(3);
  const uint32_t w = 16, h = 16;
  for (int kind = 0; kind < 3; ++kind) {
    Buffer32 source(w, h);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t &p = source.pixels[y * w + x];
        if (kind == 0) p = 0xFF000000u | (x * 16 << 16) | (y * 16 << 8) | 0x40;
        if (kind == 1) p = random() | 0xFF000000u;
        if (kind == 2) p = ((x / 4 + y / 4) % 2 == 0) ? 0 : 0xFF20A040u;  // transparent holes
      }
    std::vector<uint8_t> blocks(w * h / 2);
    MGLImageBufferInfo info{kind == 2 ? 0x04001003u : 0x1003u, 4, w, h, 0, 0, 0, 1,
                            static_cast<int32_t>(w / 2), 0};
    MGLImageMemory dst = mglMakeImageBuffer(info, blocks.data());
    ASSERT_EQ(mglCompressImageBuffer(&dst, &source.block, 1), 0);
    for (uint32_t by = 0; by < h / 4; ++by)
      for (uint32_t bx = 0; bx < w / 4; ++bx) {
        const uint8_t *block = blocks.data() + 4 * by * (w / 2) + 8 * bx;
        uint32_t decoded[16];
        DecodeBC1(block, decoded);
        for (int p = 0; p < 16; ++p) {
          const uint32_t original = source.pixels[(4 * by + p / 4) * w + 4 * bx + p % 4];
          // A hole has no colour worth comparing, so its alpha alone is checked.
          if (kind == 2 && (original >> 24) == 0) {
            EXPECT_EQ(decoded[p] >> 24, 0u) << "a hole stays transparent";
            continue;
          }
          for (int shift = 0; shift < 24; shift += 8) {
            const int diff = static_cast<int>((decoded[p] >> shift) & 255) -
                             static_cast<int>((original >> shift) & 255);
            // One block mixes all its colours from two endpoints, so noise cannot come back
            // closely and gets a limit of 255, which any result meets. The gradient and the flat
            // squares have to stay within 40 per channel.
            EXPECT_LE(std::abs(diff), kind == 1 ? 255 : 40) << "kind " << kind;
          }
        }
      }
  }
  Buffer32 narrow(4, 4);
  // Changes the description alone. A source that is not 32 bits deep is refused with code 1.
  narrow.block.info.depth = 24;
  std::vector<uint8_t> blocks(8);
  MGLImageBufferInfo info{0x1003u, 4, 4, 4, 0, 0, 0, 1, 2, 0};
  MGLImageMemory dst = mglMakeImageBuffer(info, blocks.data());
  EXPECT_EQ(mglCompressImageBuffer(&dst, &narrow.block, 1), 1);
}

// Only the whole blocks that fit both images are encoded; no byte of the destination beyond
// them is written.
TEST(BlockCompression, EncodesOnlyTheBlocksBothImagesHold) {
  // A 6 x 6 image holds one whole block, and its outer two rows and columns are left out. In the 4
  // x 8 destination a pixel row takes 2 bytes, so the second block starts at 4 * 2 = 8.
  struct Row {
    const char *name;
    uint32_t srcW, srcH, dstW, dstH;
    std::vector<size_t> blockStarts;  // byte offsets of the blocks that are written
  } rows[] = {
      {"6 x 6 into 6 x 6", 6, 6, 6, 6, {0}},
      {"8 x 8 into 4 x 8", 8, 8, 4, 8, {0, 8}},
      {"4 x 4 into 8 x 4", 4, 4, 8, 4, {0}},
  };
  const std::vector<uint32_t> flat(16, 0xFF336699);
  uint8_t expected[8];
  // Every source is the same flat colour, so this one block is the right content at each start.
  mglCompressBlockBC1(expected, flat.data(), false, 0);
  for (const Row &row : rows) {
    Buffer32 source(row.srcW, row.srcH);
    std::fill(source.pixels.begin(), source.pixels.end(), 0xFF336699u);
    const int32_t pitch = static_cast<int32_t>(row.dstW / 2);
    // The filler byte marks what nobody wrote. For 6 x 6 there are 3 * 6 = 18 bytes, of which the
    // last ten must keep it.
    std::vector<uint8_t> blocks(static_cast<size_t>(pitch) * row.dstH, 0xAB);
    MGLImageBufferInfo info{0x1003u, 4, row.dstW, row.dstH, 0, 0, 0, 1, pitch, 0};
    MGLImageMemory dst = mglMakeImageBuffer(info, blocks.data());
    ASSERT_EQ(mglCompressImageBuffer(&dst, &source.block, 0), 0) << row.name;
    std::vector<uint8_t> want(blocks.size(), 0xAB);
    for (size_t start : row.blockStarts) std::copy(expected, expected + 8, want.begin() + start);
    EXPECT_EQ(blocks, want) << row.name;
  }
}

}  // namespace

namespace {

using namespace MovenaGL;

// A normalised BC1 image drawn by the paint buffer shows what the format decodes to.
TEST(BlockCompression, PaintBufferSamplesBlocksAsTheFormatDecodes) {
  MGLMultiImage image;
  const MGLImageBufferInfo info{formatRGB, 32, 8, 8, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(image.CreateBuffer(&info, 0, 1, 0), 0);
  MGLImageMemory *block = image.GetImageMemory();
  std::mt19937 random(5);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      // The noise sits in the low six bits of blue, so each block has more colours than its
      // palette and the indices matter.
      const uint32_t v = 0xFF000000u | (x * 30 << 16) | (y * 30 << 8) | (random() & 0x3F);
      std::memcpy(block->pixels + y * block->info.pitchLine + 4 * x, &v, 4);
    }
  ASSERT_EQ(image.NormalizeFormat(0x1001, 0, 0, 0, 0), 0);
  // The memory is asked for again because normalising turns the pixels into blocks; the
  // description checked next has to be the packed one.
  MGLImageMemory *packed = image.GetImageMemory();
  ASSERT_EQ(packed->info.depth, 4u);
  // Eight pixels at 4 bits take 4 bytes per pixel row, so a row of blocks spans 16 bytes and block
  // 1,1 starts at 16 + 8 = 24.
  ASSERT_EQ(packed->info.pitchLine, 4);
  MGLImage target;
  const MGLImageBufferInfo targetInfo{formatARGB, 32, 8, 8, 0, 0, 0, 0, 0, 0};
  target.CreateBuffer(&targetInfo, 0, 1, 0);
  MGLPaintBuffer paint;
  ASSERT_EQ(paint.AttachTargetImage(&target, nullptr, nullptr), 0);
  paint.SetPaintFlags(0);
  // A zeroed parameter paints at the origin without a transform, so target pixel x,y shows image
  // pixel x,y.
  MGLPaintParam param{};
  ASSERT_EQ(paint.DrawImage(&param, &image, nullptr), 0);
  // Ends the paint buffer's use of the target before its memory is read.
  paint.DetachTargetImage();
  MGLImageMemory *out = target.GetImageMemory();
  for (uint32_t by = 0; by < 2; ++by)
    for (uint32_t bx = 0; bx < 2; ++bx) {
      uint32_t decoded[16];
      DecodeBC1(packed->pixels + 4 * by * packed->info.pitchLine + 8 * bx, decoded);
      for (int p = 0; p < 16; ++p) {
        uint32_t drawn;
        std::memcpy(&drawn, out->pixels + (4 * by + p / 4) * out->info.pitchLine + 4 * (4 * bx + p % 4), 4);
        // Runs over 32 bits, so the alpha of 255 is compared as well as the colours.
        for (int shift = 0; shift < 32; shift += 8) {
          const int diff = static_cast<int>((drawn >> shift) & 255) - static_cast<int>((decoded[p] >> shift) & 255);
          EXPECT_LE(std::abs(diff), 1) << "block " << bx << "," << by << " pixel " << p;
        }
      }
    }
}

}  // namespace
