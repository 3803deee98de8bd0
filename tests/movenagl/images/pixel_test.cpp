/*
 * Runs the MovenaGL pixel kernels on small in-memory images and compares the result with fixed
 * values or with plain per-pixel formulas. Row kernels go through Convert1 one pixel at a time or
 * straight over arrays; image kernels take the block of a Buffer, and the tests then read the
 * Buffer's own bytes back. In the tests 0 means the work was done, 1 mostly that clipping or
 * geometry left nothing to do, and 3 that a descriptor or format was refused. The randomised tests
 * switch the AVX2 and AVX-512 rows on and off through PixelWide and Pixel512. Those switches
 * outlast a test, so both tests that change them turn them on again at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/pixel/mgl_pixel_kernels_avx512.h"
#include "common/movenagl/pixel/mgl_pixel_kernels_wide.h"

namespace {

using namespace MovenaGL;

// A small image over a vector, described like an image memory block.
struct Buffer {
  // The block holds a raw pointer into this vector, and the struct has no copy constructor of its
  // own. A copied Buffer therefore has its own bytes but a block that still points at the
  // original's. At32 and Set32 go through the vector and work on a copy; before a copy's block is
  // handed to a kernel it must be rebuilt with mglMakeImageBuffer.
  std::vector<uint8_t> bytes;
  MGLImageMemory block;
  Buffer(uint32_t format, uint32_t depth, uint32_t width, uint32_t height, int32_t pitchPixel = 0) {
    MGLImageBufferInfo info{};
    info.format = format;
    info.depth = depth;
    info.width = width;
    info.height = height;
    // A pitchPixel of 0 derives the byte count from the depth, rounded up: 24 bits give 3, and 1
    // bit gives 1.
    info.pitchPixel = pitchPixel != 0 ? pitchPixel : static_cast<int32_t>((depth + 7) / 8);
    // Depths below 8 pack several pixels into a byte, so the row is counted in bits and rounded
    // up: 16 pixels of 1 bit take 2 bytes. Rows have no padding, so consecutive rows touch in
    // memory.
    info.pitchLine = depth < 8 ? static_cast<int32_t>((width * depth + 7) / 8)
                               : static_cast<int32_t>(width) * info.pitchPixel;
    // Zero filling matters to the tests: a pixel that a kernel must leave alone is checked by
    // expecting 0.
    bytes.assign(static_cast<size_t>(info.pitchLine) * height, 0);
    block = mglMakeImageBuffer(info, bytes.data());
  }
  // Assumes four-byte pixels and trusts the pitch in the block, so it is used on 32-bit buffers
  // whose descriptor has not been damaged. memcpy avoids any alignment demand on the byte storage.
  uint32_t At32(uint32_t x, uint32_t y) const {
    uint32_t v;
    std::memcpy(&v, bytes.data() + y * block.info.pitchLine + x * 4, 4);
    return v;
  }
  void Set32(uint32_t x, uint32_t y, uint32_t v) {
    std::memcpy(bytes.data() + y * block.info.pitchLine + x * 4, &v, 4);
  }
  void Fill32(uint32_t v) {
    for (uint32_t y = 0; y < block.info.height; ++y)
      for (uint32_t x = 0; x < block.info.width; ++x) Set32(x, y, v);
  }
};

// Runs a row kernel with a count of one, which exercises the single-pixel path rather than a
// vector step. Narrower inputs sit in the low bytes of the argument: a 16-bit pixel is read from
// the first two bytes, which are the low ones on a little-endian machine.
uint32_t Convert1(MGLPixelRowKernel kernel, uint32_t pixel) {
  uint32_t out = 0;
  kernel(&out, &pixel, 1);
  return out;
}

TEST(PixelKernels, ColourSpaces) {
  struct Row {
    const char *name;
    MGLPixelRowKernel kernel;
    uint32_t in, out;
  } rows[] = {
      {"straight to premultiplied", &mglMultiplyAlpha, 0x80402010, 0x80201008},
      {"premultiplied to straight", &mglDivideAlpha, 0x80201008, 0x80402010},
      {"straight alpha 0 clears", &mglMultiplyAlpha, 0x00FFFFFF, 0},
      {"divide saturates", &mglDivideAlpha, 0x10FFFFFF, 0x10FFFFFF},
      {"red to YUV", &mglRGBToYUV, 0xFFFF0000, 0xFFF8554A /* V 248 U 85 Y 74 */},
      {"white to YUV", &mglRGBToYUV, 0xFFFFFFFF, 0xFF8080FF},
      {"YUV grey", &mglYUVToRGB, 0xFF808080, 0xFF808080},
      {"red to HSB", &mglRGBToHSB, 0xFFFF0000, 0xFF00FE80},
      {"HSB back", &mglHSBToRGB, 0xFF00FE80, 0xFFFE0501},
      {"green hue", &mglRGBToHSB, 0xFF00FF00, 0xFF55FE80},
      {"blue hue", &mglRGBToHSB, 0xFF0000FF, 0xFFABFE80},
      {"white to HSB", &mglRGBToHSB, 0xFFFFFFFF, 0xFF2B00FF},
      {"white HSB back", &mglHSBToRGB, 0xFF2B00FF, 0xFFFFFFFF},
      {"black", &mglRGBToHSB, 0xFF000000, 0xFF000000},
      {"grey keeps level in alpha", &mglGrayToRGB, 0x0000007F, 0x7F7F7F7F},
      {"gray weights", &mglRGBToGray, 0x80FF0000, 0x804A4A4A},
      {"swap", &mglSwapRedBlueFillAlpha, 0x00112233, 0xFF332211},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(Convert1(row.kernel, row.in), row.out) << row.name;
  }
}

TEST(PixelKernels, StoredDepthsWidenAndNarrow) {
  const uint16_t red565 = 0xF800;
  EXPECT_EQ(Convert1(&mglUnpackPixels16, red565), 0xFFFF0000u);
  uint16_t argb4444 = 0x8F42;  // red 8, green F, blue 4, alpha 2
  uint32_t wide = Convert1(&mglUnpackPixels16A, argb4444);
  // Each 4-bit channel is repeated into both halves of its byte, so 8 becomes 0x88 and F becomes
  // 0xFF, and alpha moves from the lowest nibble to the top byte. Packing the result must give the
  // stored value back exactly.
  EXPECT_EQ(wide, 0x2288FF44u);
  uint16_t back = 0;
  mglPackPixels16A(&back, &wide, 1);
  EXPECT_EQ(back, argb4444);
  // Four bytes describe two pixels: 10 and 30 are their Y values, while U 20 and V 40 are shared.
  // The pixels thus come out as 0xFF28140A and 0xFF28141E, with V, U and Y from the high byte
  // down.
  const uint8_t yuyv[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  // The third pixel starts with a marker value, so a write by the kernel for the unpaired last
  // pixel would show.
  uint32_t pixels[3] = {0, 0, 0xDEADBEEF};
  mglUnpackYUYV(pixels, yuyv, 3);
  EXPECT_EQ(pixels[0], 0xFF28140Au);
  EXPECT_EQ(pixels[1], 0xFF28141Eu);
  EXPECT_EQ(pixels[2], 0xDEADBEEFu) << "an odd last pixel is not produced";
}

TEST(PixelConversion, ConvertsBetweenBuffers) {
  Buffer rgb565(formatRGB, 16, 2, 1);
  rgb565.bytes = {0x00, 0xF8, 0x1F, 0x00};  // red, blue
  // Assigning to the vector may move its storage, so the block is pointed at it again before the
  // kernel reads it.
  rgb565.block.pixels = rgb565.bytes.data();
  Buffer argb(formatARGB, 32, 2, 1);
  EXPECT_EQ(mglConvertImageBuffer(&argb.block, &rgb565.block, 0, 0, nullptr), 0);
  EXPECT_EQ(argb.At32(0, 0), 0xFFFF0000u);
  EXPECT_EQ(argb.At32(1, 0), 0xFF0000FFu);

  // The source is one pixel wide and the target two, so just pixel (0, 0) is replaced. The level
  // also goes into the alpha byte.
  Buffer grey(formatGray, 8, 1, 1);
  grey.bytes[0] = 127;
  EXPECT_EQ(mglConvertImageBuffer(&argb.block, &grey.block, 0, 0, nullptr), 0);
  EXPECT_EQ(argb.At32(0, 0), 0x7F7F7F7Fu);

  Buffer bgr(formatBGR, 24, 1, 1);
  bgr.bytes = {0x11, 0x22, 0x33};  // red 0x11 in byte 0
  bgr.block.pixels = bgr.bytes.data();
  Buffer rgb24(formatRGB, 24, 1, 1);
  EXPECT_EQ(mglConvertImageBuffer(&rgb24.block, &bgr.block, 0, 0, nullptr), 0);
  EXPECT_EQ(rgb24.bytes, (std::vector<uint8_t>{0x33, 0x22, 0x11}));

  Buffer yuv(formatYUV, 32, 1, 1);  // through RGB in two stages
  EXPECT_EQ(mglConvertImageBuffer(&yuv.block, &bgr.block, 0, 0, nullptr), 0);
  // The red weight must meet 0x11, the byte 0 value of the BGR pixel: (1275 + 5066 + 1632) >> 8 =
  // 31. Reading the source in the other byte order would weigh 0x33 as red and give another Y.
  EXPECT_EQ(yuv.At32(0, 0) & 0xFF, (75u * 0x11 + 149u * 0x22 + 32u * 0x33) >> 8);
  Buffer depth16(formatZ, 16, 1, 1);  // no kernels, unequal sizes: refused
  EXPECT_EQ(mglConvertImageBuffer(&yuv.block, &depth16.block, 0, 0, nullptr), 3);

  // Indices of a paletted source become their palette entries, alpha included.
  std::vector<uint32_t> palette(256, 0);
  palette[2] = 0x80FF0000u;
  palette[7] = 0xFF00FF00u;
  for (uint32_t format : {uint32_t{formatRGB | formatFlagPalette}, uint32_t{formatARGB | formatFlagPalette}}) {
    Buffer indexed(format, 8, 2, 1);
    indexed.bytes = {2, 7};
    indexed.block.pixels = indexed.bytes.data();
    indexed.block.palette = palette.data();
    Buffer expanded(formatARGB, 32, 2, 1);
    EXPECT_EQ(mglConvertImageBuffer(&expanded.block, &indexed.block, 0, 0, nullptr), 0);
    // Only a format with the alpha flag keeps the alpha of the palette entry; without it the pixel
    // comes out opaque. The red byte stays 0xFF at alpha 0x80 either way, so expansion does not
    // premultiply.
    const uint32_t alpha = (format & formatFlagAlpha) != 0 ? 0x80000000u : 0xFF000000u;
    EXPECT_EQ(expanded.At32(0, 0), 0x00FF0000u | alpha) << std::hex << format;
    EXPECT_EQ(expanded.At32(1, 0), 0xFF00FF00u) << std::hex << format;
  }

  Buffer sixteen(formatRGB, 16, 2, 1);
  // The return code is 3 even though the format label changes, so a caller cannot take 3 here to
  // mean that the block is as it was.
  EXPECT_EQ(mglSwapRGBOrder(&sixteen.block), 3);
  EXPECT_EQ(sixteen.block.info.format, uint32_t{formatBGR}) << "relabelled, pixels untouched";
}

TEST(PixelKernels, ClippedCopiesLandWhereTheyShould) {
  Buffer src(formatARGB, 32, 20, 20);
  // Every pixel stores its own coordinates, y in the second byte and x in the lowest, so a copied
  // value tells which source pixel it came from.
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 20; ++x) src.Set32(x, y, 0xFF000000u | (y << 8) | x);
  Buffer dst(formatARGB, 32, 30, 30);
  // The rectangle covers source columns and rows -5 to 14, of which 0 to 14 exist. The clipped
  // part still lands at (10, 10), not at (15, 15): cutting the source's negative corner does not
  // move the target, so (24, 24) receives source pixel (14, 14).
  const MGLRect r{-5, -5, 20, 20};
  EXPECT_EQ(mglCopyImageBuffer(&dst.block, &src.block, 10, 10, &r), 0);
  EXPECT_EQ(dst.At32(10, 10), 0xFF000000u);
  EXPECT_EQ(dst.At32(24, 24), 0xFF000E0Eu);
  EXPECT_EQ(dst.At32(25, 25), 0u) << "15 x 15";
  EXPECT_EQ(dst.At32(9, 10), 0u);

  Buffer left(formatARGB, 32, 30, 30);
  // A negative target position, by contrast, skips source columns: at -3 the first visible pixel
  // is source column 3.
  EXPECT_EQ(mglCopyImageBuffer(&left.block, &src.block, -3, 0, nullptr), 0);
  EXPECT_EQ(left.At32(0, 0), 0xFF000003u);

  Buffer untouched(formatARGB, 32, 30, 30);
  // Column 30 is the first one past the right edge, so nothing is left to copy. The result is 1
  // and the target must stay all zero.
  EXPECT_EQ(mglCopyImageBuffer(&untouched.block, &src.block, 30, 0, nullptr), 1);
  for (uint8_t b : untouched.bytes) ASSERT_EQ(b, 0);
}

TEST(PixelKernels, Blends) {
  struct Row {
    const char *name;
    int32_t (*blend)(MGLImageMemory *, const MGLImageMemory *, int32_t, int32_t, const MGLRect *);
    uint32_t dst, src, out;
  } rows[] = {
      {"transparent black leaves", &mglBlendImageBuffer, 0xFF204060, 0x00000000, 0xFF204060},
      {"alpha 0 colour adds", &mglBlendImageBuffer, 0x80F5F5F5, 0x000A0A0A, 0x80FFFFFF},
      {"opaque copies", &mglBlendImageBuffer, 0xFF204060, 0xFF010203, 0xFF010203},
      {"half over black", &mglBlendImageBuffer, 0xFF000000, 0x80404040, 0xFF404040},
      {"behind a clear pixel", &mglBlendBackImageBuffer, 0x00000000, 0x80404040, 0x80404040},
      {"behind opaque", &mglBlendBackImageBuffer, 0xFF102030, 0xFFFFFFFF, 0xFF102030},
      {"additive saturates", &mglAdditionalBlendImageBuffer, 0xC8C8C8C8, 0x64646464, 0xFFFFFFFF},
      {"multiply by white", &mglMultiplierBlendImageBuffer, 0x80402010, 0xFFFFFFFF, 0x80402010},
      {"multiply by zero", &mglMultiplierBlendImageBuffer, 0x80402010, 0x00000000, 0},
  };
  for (const Row &row : rows) {
    Buffer d(formatARGB, 32, 1, 1), s(formatARGB, 32, 1, 1);
    d.Set32(0, 0, row.dst);
    s.Set32(0, 0, row.src);
    EXPECT_EQ(row.blend(&d.block, &s.block, 0, 0, nullptr), 0) << row.name;
    EXPECT_EQ(d.At32(0, 0), row.out) << row.name;
  }
  Buffer rgb(formatRGB, 24, 1, 1), argb(formatARGB, 32, 1, 1);
  // A blend does not convert: a 24-bit source on a 32-bit target is refused with 3.
  EXPECT_EQ(mglBlendImageBuffer(&argb.block, &rgb.block, 0, 0, nullptr), 3);
}

TEST(PixelKernels, HalvingRotationCoverageAndFill) {
  Buffer src(formatARGB, 32, 5, 3);
  // The largest value is 10 * 4 + 100 * 2 = 240, so each pixel fits in the lowest byte and the
  // averages below can be written as plain numbers.
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x) src.Set32(x, y, 10 * x + 100 * y);
  // Odd sizes round up, 5 x 3 to 3 x 2. The extra column and row have no partner pixels and
  // average only what exists.
  Buffer half(formatARGB, 32, 3, 2);
  EXPECT_EQ(mglEnlargeHalfImageBuffer(&half.block, &src.block), 0);
  EXPECT_EQ(half.At32(0, 0), 55u);        // (0 + 10 + 100 + 110) / 4
  EXPECT_EQ(half.At32(2, 0), 90u);        // column 4, rows 0 and 1: (40 + 140) / 2
  EXPECT_EQ(half.At32(0, 1), 205u);       // row 2, columns 0 and 1
  EXPECT_EQ(half.At32(2, 1), 240u);       // the corner copies (4, 2)

  struct Turn {
    int32_t angle;
    uint32_t expectTopLeftFrom;  // index x + 5y of the source pixel at (0, 0)
    bool odd;
  } turns[] = {{45, 4, true}, {44, 0, false}, {-45, 10, true}, {540, 14, false}};
  for (const Turn &turn : turns) {
    // Odd quarter turns exchange width and height, and the target must already have the turned
    // size. The 5 x 3 target further down is refused with 1 for a turn of 90.
    Buffer out(formatARGB, 32, turn.odd ? 3 : 5, turn.odd ? 5 : 3);
    EXPECT_EQ(mglOrthogonalRotateImageBuffer(&out.block, &src.block, turn.angle), 0) << turn.angle;
    const uint32_t i = turn.expectTopLeftFrom;
    EXPECT_EQ(out.At32(0, 0), 10 * (i % 5) + 100 * (i / 5)) << turn.angle;
  }
  Buffer wrong(formatARGB, 32, 5, 3);
  EXPECT_EQ(mglOrthogonalRotateImageBuffer(&wrong.block, &src.block, 90), 1);

  Buffer bits(formatGray, 1, 16, 16);
  std::memset(bits.bytes.data(), 0xFF, bits.bytes.size());
  bits.bytes[2 * 8 + 1] = 0;  // cell (row 1, column 1): rows 8..15 of byte 1
  // Clears rows 8 to 11 of the lower right cell, which leaves 32 of its 64 bits set. Full cells
  // must reach 255, and the half-covered one is pinned at 129.
  for (int r = 8; r < 12; ++r) bits.bytes[2 * r + 1] = 0;
  Buffer coverage(formatGray, 8, 2, 2);
  EXPECT_EQ(mglMakeCoverageImageBuffer(&coverage.block, &bits.block), 0);
  EXPECT_EQ(coverage.bytes, (std::vector<uint8_t>{255, 255, 255, 129}));

  Buffer five(formatARGB, 40, 2, 2, 5);
  // Eight bytes wide, so even a fill that read five bytes of the value would stay inside it. The
  // five-byte pixel size itself is what gets refused, with 1.
  const uint64_t value = 0;
  EXPECT_EQ(mglFillImageBuffer(&five.block, &value, nullptr), 1);
}

TEST(PixelKernels, GreyHalvingMasksAndNarrowFills) {
  // 8-bit halving of 3 x 3: a full cell sums four, the last column and row average two, the
  // corner copies its pixel.
  Buffer grey(formatGray, 8, 3, 3);
  grey.bytes = {10, 20, 30, 40, 50, 60, 70, 80, 91};
  Buffer half(formatGray, 8, 2, 2);
  EXPECT_EQ(mglEnlargeHalfImageBuffer(&half.block, &grey.block), 0);
  // In numbers: (10 + 20 + 40 + 50) / 4 = 30, (30 + 60) / 2 = 45, (70 + 80) / 2 = 75, and 91
  // alone.
  EXPECT_EQ(half.bytes, (std::vector<uint8_t>{30, 45, 75, 91}));

  // A mask value of 255 keeps the pixel, 0 clears it, others scale every byte.
  Buffer image(formatARGB, 32, 3, 1);
  image.Fill32(0xFF808080u);
  Buffer mask(formatGray, 8, 3, 1);
  mask.bytes = {255, 0, 128};
  EXPECT_EQ(mglMultiplyMaskImageBuffer(&image.block, &mask.block, 0, 0, nullptr), 0);
  EXPECT_EQ(image.At32(0, 0), 0xFF808080u);
  EXPECT_EQ(image.At32(1, 0), 0u);
  // At mask 128 the byte 0xFF must become 0x80 and 0x80 must become 0x40. A bare 255 * 128 >> 8
  // would give 127, so the expected value rules out that rounding.
  EXPECT_EQ(image.At32(2, 0), 0x80404040u);

  // Three-byte pixels take the low three bytes of the value.
  Buffer rgb(formatRGB, 24, 2, 1);
  const uint32_t colour = 0xAA112233u;
  EXPECT_EQ(mglFillImageBuffer(&rgb.block, &colour, nullptr), 0);
  EXPECT_EQ(rgb.bytes, (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x33, 0x22, 0x11}));

  // A 1-bit row of 16 pixels is two bytes: the next row stays as it was.
  Buffer bits(formatGray, 1, 16, 8);
  const uint8_t set = 0xFF;
  // The rectangle covers just the top row, which makes byte 2, the start of row 1, the first one
  // that must stay 0.
  const MGLRect top{0, 0, 16, 1};
  EXPECT_EQ(mglFillImageBuffer(&bits.block, &set, &top), 0);
  EXPECT_EQ(bits.bytes[0], 0xFF);
  EXPECT_EQ(bits.bytes[1], 0xFF);
  EXPECT_EQ(bits.bytes[2], 0);
}

// Arguments a script or a damaged file can produce: every entry point answers its code and
// writes nothing outside either buffer.
TEST(PixelKernels, HostileArguments) {
  Buffer dst(formatARGB, 32, 8, 8), src(formatARGB, 32, 8, 8);
  src.Fill32(0xFFFFFFFF);
  // Sums such as 7 + INT32_MAX do not fit in 32 signed bits, and negative widths and heights must
  // count as empty. Each rectangle meets each target point, so an edge computed in too narrow a
  // type has many chances to show.
  const MGLRect rects[] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                           {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                           {0, 0, -5, -5},
                           {-1, -1, INT32_MIN, 3},
                           {7, 7, INT32_MAX, INT32_MAX}};
  const int32_t points[][2] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {-7, 7}, {7, -7}};
  for (const MGLRect &r : rects) {
    for (const auto &p : points) {
      for (auto op : {&mglCopyImageBuffer, &mglBlendImageBuffer, &mglBlendBackImageBuffer,
                      &mglAdditionalBlendImageBuffer, &mglMultiplierBlendImageBuffer}) {
        const int32_t result = op(&dst.block, &src.block, p[0], p[1], &r);
        // Both descriptors are well formed here, so 3 is not accepted: either some pixels remained
        // after clipping (0) or none did (1).
        EXPECT_TRUE(result == 0 || result == 1) << r.x << "," << r.y << " at " << p[0];
      }
      const int32_t converted = mglConvertImageBuffer(&dst.block, &src.block, p[0], p[1], &r);
      EXPECT_TRUE(converted == 0 || converted == 1);
    }
    const uint32_t value = 1;
    const int32_t filled = mglFillImageBuffer(&dst.block, &value, &r);
    EXPECT_TRUE(filled == 0 || filled == 1);
  }
  // Short pitches and no pixels.
  Buffer shortPitch(formatARGB, 32, 8, 8);
  // Only the descriptor is damaged; the vector keeps its full size. Eight pixels of four bytes
  // need 32 bytes a row, so a pitch of 4 would make rows overlap and must be refused before any
  // pixel is touched.
  shortPitch.block.info.pitchLine = 4;
  EXPECT_EQ(mglCopyImageBuffer(&shortPitch.block, &src.block, 0, 0, nullptr), 3);
  EXPECT_EQ(mglConvertImageBuffer(&shortPitch.block, &src.block, 0, 0, nullptr), 3);
  Buffer smallPixel(formatARGB, 32, 8, 8);
  smallPixel.block.info.pitchPixel = 2;
  EXPECT_EQ(mglBlendImageBuffer(&smallPixel.block, &src.block, 0, 0, nullptr), 3);
  Buffer empty(formatARGB, 32, 8, 8);
  empty.block.pixels = nullptr;
  EXPECT_EQ(mglBlendImageBuffer(&empty.block, &src.block, 0, 0, nullptr), 3);
  Buffer oneBit(formatGray, 1, 64, 1);  // no widening kernel: never read as 32-bit rows
  Buffer argb(formatARGB, 32, 64, 1);
  EXPECT_EQ(mglConvertImageBuffer(&argb.block, &oneBit.block, 0, 0, nullptr), 3);
}

}  // namespace

namespace {

using namespace MovenaGL;

// The per-pixel formulas, written out plainly: the kernels' four-pixel paths must give the
// same bytes on random rows whose widths leave tails.
uint32_t OverFormula(uint32_t front, uint32_t back) {
  const uint32_t a = front >> 24, k = 256 - a;
  uint32_t out = (255 - ((k * (255 - (back >> 24))) >> 8)) << 24;
  for (int c = 0; c < 24; c += 8) {
    out |= std::min<uint32_t>(((front >> c) & 255) + ((k * ((back >> c) & 255)) >> 8), 255) << c;
  }
  return out;
}
// The shortcuts agree with the general formula: a zero front gives k = 256 and returns the back,
// and an opaque front gives k = 1, which shifts the back's part down to 0. A kernel may therefore
// take or skip them within a vector step without changing a byte.
uint32_t BlendFormula(uint32_t d, uint32_t s) { return s == 0 ? d : (s >> 24) == 255 ? s : OverFormula(s, d); }
uint32_t BlendBackFormula(uint32_t d, uint32_t s) { return d == 0 ? s : (d >> 24) == 255 ? d : OverFormula(d, s); }
// Alpha is added and capped like the colours.
uint32_t AddFormula(uint32_t d, uint32_t s) {
  if (s == 0) return d;
  uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) out |= std::min<uint32_t>(((d >> c) & 255) + ((s >> c) & 255), 255) << c;
  return out;
}
// Adding 1 to the target byte makes white exact: (d + 1) * 255 = 256 * d + (255 - d), which shifts
// down to d. The early return for white therefore saves work but changes no value.
uint32_t MultiplyFormula(uint32_t d, uint32_t s) {
  if (s == 0xFFFFFFFF) return d;
  uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) out |= ((((d >> c) & 255) + 1) * ((s >> c) & 255) >> 8) << c;
  return out;
}

TEST(PixelKernels, FourPixelPathsMatchTheFormulas) {
  // A fixed seed makes every run use the same pixels, so a failing pixel index can be reproduced.
  std::mt19937 random(17);
  struct Row {
    const char *name;
    int32_t (*kernel)(MGLImageMemory *, const MGLImageMemory *, int32_t, int32_t, const MGLRect *);
    uint32_t (*formula)(uint32_t, uint32_t);
  } rows[] = {{"blend", &mglBlendImageBuffer, &BlendFormula},
              {"blend back", &mglBlendBackImageBuffer, &BlendBackFormula},
              {"additive", &mglAdditionalBlendImageBuffer, &AddFormula},
              {"multiplier", &mglMultiplierBlendImageBuffer, &MultiplyFormula}};
  // With the AVX2 rows (where the processor has them) and with the SSE2 rows alone.
  for (bool wide : {true, false}) {
  PixelWide::SetEnabledForTesting(wide);
  for (const Row &row : rows) {
    // A width of 37 is nine steps of four plus 1, or four steps of eight plus 5, so both vector
    // widths end in a tail.
    Buffer d(formatARGB, 32, 37, 3), s(formatARGB, 32, 37, 3);
    std::vector<uint32_t> expected;
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 37; ++x) {
        // Every special case appears: zero, opaque, white and random pixels.
        const uint32_t pick = random() % 6;
        const uint32_t sp = pick == 0 ? 0 : pick == 1 ? (random() | 0xFF000000u) : pick == 2 ? 0xFFFFFFFFu : random();
        const uint32_t dp = random() % 5 == 0 ? 0 : random();
        s.Set32(x, y, sp);
        d.Set32(x, y, dp);
        // The expected value is taken before the kernel runs, because the kernel overwrites the
        // target in place.
        expected.push_back(row.formula(dp, sp));
      }
    ASSERT_EQ(row.kernel(&d.block, &s.block, 0, 0, nullptr), 0);
    for (uint32_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(d.At32(i % 37, i / 37), expected[i]) << row.name << " pixel " << i << (wide ? " wide" : "");
    }
  }
  }
  PixelWide::SetEnabledForTesting(true);
  // Premultiplying and 5-6-5 widening, four and eight at a time.
  std::vector<uint32_t> straight(29), premultiplied(29);
  std::vector<uint16_t> packed(29);
  std::vector<uint32_t> wide(29);
  for (uint32_t i = 0; i < 29; ++i) {
    straight[i] = random();
    packed[i] = static_cast<uint16_t>(random());
  }
  mglMultiplyAlpha(premultiplied.data(), straight.data(), 29);
  mglUnpackPixels16(wide.data(), packed.data(), 29);
  for (uint32_t i = 0; i < 29; ++i) {
    const uint32_t p = straight[i], a = p >> 24;
    uint32_t expect = a == 0 ? 0 : a == 255 ? p : (p & 0xFF000000u);
    if (a != 0 && a != 255) {
      for (int c = 0; c < 24; c += 8) expect |= ((((p >> c) & 255) * (a + 1)) >> 8) << c;
    }
    EXPECT_EQ(premultiplied[i], expect) << i;
    const uint32_t q = packed[i], r = q >> 11, g = (q >> 5) & 63, b = q & 31;
    // The top bits of each channel are repeated below it, so that full scale reaches 255 and zero
    // stays 0: red 31 gives 248 | 7 = 255, and red 16 gives 128 | 4 = 132.
    EXPECT_EQ(wide[i], 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2)));
  }
  // Halving: the 2 x 2 average of whole cells, a row of 11 cells and a tail.
  Buffer big(formatARGB, 32, 23, 4), half(formatARGB, 32, 12, 2);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 23; ++x) big.Set32(x, y, random());
  ASSERT_EQ(mglEnlargeHalfImageBuffer(&half.block, &big.block), 0);
  for (uint32_t i = 0; i < 2; ++i)
    for (uint32_t j = 0; j < 11; ++j) {
      uint32_t expect = 0;
      for (int c = 0; c < 32; c += 8) {
        // Halves with rounding down, without needing a ninth bit. Each row pair is averaged first
        // and the two results afterwards, and that order shows in the bytes: a cell of 0, 1 over
        // 0, 3 gives 0 and 1, then 0, whereas a sum of four divided by 4 would give 1.
        auto avg = [](uint32_t a, uint32_t b) { return (a >> 1) + (b >> 1) + (a & b & 1); };
        const uint32_t top = avg((big.At32(2 * j, 2 * i) >> c) & 255, (big.At32(2 * j + 1, 2 * i) >> c) & 255);
        const uint32_t bottom = avg((big.At32(2 * j, 2 * i + 1) >> c) & 255, (big.At32(2 * j + 1, 2 * i + 1) >> c) & 255);
        expect |= avg(top, bottom) << c;
      }
      ASSERT_EQ(half.At32(j, i), expect) << j << "," << i;
    }
}

// The additive rows at every alignment of the target against the source, at widths around the
// vector steps, with the AVX-512, the AVX2 and the SSE2 rows alone; also with source and target
// rows in one buffer, a vector or more apart, where each pixel must see the sums before it, and
// whole blocks of rows that follow each other, which go as one long row.
TEST(PixelKernels, AdditiveRowsMatchTheFormulaAtEveryAlignment) {
  std::mt19937 random(29);
  const uint32_t across = 113, down = 3;  // an odd pitch: every row starts at another alignment
  auto pixel = [&] {
    const uint32_t pick = random() % 4;
    return pick == 0 ? 0u : pick == 1 ? 0xFFFFFFFFu : static_cast<uint32_t>(random());
  };
  struct Form {
    const char *name;
    bool widest, wide;
  } forms[] = {{" widest", true, true}, {" wide", false, true}, {"", false, false}};
  auto use = [](const Form &form) {
    Pixel512::SetEnabledForTesting(form.widest);
    PixelWide::SetEnabledForTesting(form.wide);
  };
  const int32_t widths[] = {1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 39, 40, 41, 63, 64, 65, 71, 79, 80, 81, 100};
  for (const Form &form : forms) {
    use(form);
    for (const int32_t width : widths) {
      // Sixteen pixels of four bytes are 64 bytes, the width of an AVX-512 vector, so the offsets
      // run through every pixel alignment of the target. Starting the source at 0 or 5 changes its
      // alignment relative to the target.
      for (int32_t dx = 0; dx < 16; ++dx) {
        for (const int32_t sx : {0, 5}) {
          Buffer d(formatARGB, 32, across, down), s(formatARGB, 32, across, down);
          for (uint32_t y = 0; y < down; ++y) {
            for (uint32_t x = 0; x < across; ++x) {
              d.Set32(x, y, pixel());
              s.Set32(x, y, pixel());
            }
          }
          // A snapshot of the target. It is read through its own vector, so the copied block
          // pointing at d does no harm.
          const Buffer before = d;
          const MGLRect rect{sx, 0, width, static_cast<int32_t>(down)};
          ASSERT_EQ(mglAdditionalBlendImageBuffer(&d.block, &s.block, dx, 0, &rect), 0);
          for (uint32_t y = 0; y < down; ++y) {
            for (uint32_t x = 0; x < across; ++x) {
              // At offsets 14 and 15 a width of 100 runs past column 113 and is clipped. The loop
              // ends at the same column, so this test needs no clipping of its own.
              const bool inside = static_cast<int32_t>(x) >= dx && static_cast<int32_t>(x) < dx + width;
              const uint32_t expected = inside ? AddFormula(before.At32(x, y), s.At32(x - dx + sx, y)) : before.At32(x, y);
              ASSERT_EQ(d.At32(x, y), expected) << "width " << width << " at " << dx << " from " << sx << " pixel " << x
                                                << "," << y << form.name;
            }
          }
        }
      }
    }
    // Rows closer than a vector keep to the order of a narrower form, down to the SSE2 rows'.
    for (const int32_t apart : {0, 16, 21, -16, -21, 8, 13, -8, -13, 3, -3, -5}) {
      Buffer b(formatARGB, 32, across, down);
      for (uint32_t y = 0; y < down; ++y) {
        for (uint32_t x = 0; x < across; ++x) b.Set32(x, y, pixel());
      }
      // The distance is source column minus target column. When it is negative, the target runs
      // ahead and later pixels read sums already written: at -8, pixel 16 adds the new value of
      // pixel 8. The width shrinks by the distance so that both ranges fit in the row.
      const int32_t dx = apart < 0 ? -apart : 0, sx = apart > 0 ? apart : 0;
      const int32_t width = static_cast<int32_t>(across) - (apart < 0 ? -apart : apart);
      const MGLRect rect{sx, 0, width, static_cast<int32_t>(down)};
      Buffer expected = b;
      // At distance 0 or from 8 pixels up, the outcome must equal strict pixel-by-pixel order,
      // which the formula reproduces in place. Closer rows are compared with the kernel's own
      // result with both wide switches off.
      const bool sequential = apart == 0 || apart >= 8 || apart <= -8;
      if (sequential) {
        for (uint32_t y = 0; y < down; ++y) {
          for (int32_t i = 0; i < width; ++i) {
            const auto at = static_cast<uint32_t>(dx + i);
            expected.Set32(at, y, AddFormula(expected.At32(at, y), expected.At32(static_cast<uint32_t>(sx + i), y)));
          }
        }
      } else {
        // The copied block still points at b's pixels. Without this line the reference run would
        // change b, and the kernel under test would then start from the wrong image.
        expected.block = mglMakeImageBuffer(b.block.info, expected.bytes.data());
        use(forms[2]);
        ASSERT_EQ(mglAdditionalBlendImageBuffer(&expected.block, &expected.block, dx, 0, &rect), 0);
        use(form);
      }
      ASSERT_EQ(mglAdditionalBlendImageBuffer(&b.block, &b.block, dx, 0, &rect), 0);
      for (uint32_t y = 0; y < down; ++y) {
        for (uint32_t x = 0; x < across; ++x) {
          ASSERT_EQ(b.At32(x, y), expected.At32(x, y)) << "apart " << apart << " pixel " << x << "," << y << form.name;
        }
      }
    }
    // Whole rows: separate buffers, and one buffer added to itself a row down (rows 1 to 4 onto
    // 0 to 3, then 0 to 3 onto 1 to 4), where each row must see the sums of the rows before it
    // however narrow the rows are. 8192 wide, the block is long enough for the wide rows to
    // touch pages far ahead of the pixels they add.
    for (const uint32_t narrow : {1u, 5u, 16u, 37u, 8192u}) {
      const uint32_t high = 5;
      Buffer d(formatARGB, 32, narrow, high), s(formatARGB, 32, narrow, high);
      for (uint32_t y = 0; y < high; ++y) {
        for (uint32_t x = 0; x < narrow; ++x) {
          d.Set32(x, y, pixel());
          s.Set32(x, y, pixel());
        }
      }
      Buffer expected = d;
      for (uint32_t i = 0; i < narrow * high; ++i) {
        expected.Set32(i % narrow, i / narrow, AddFormula(d.At32(i % narrow, i / narrow), s.At32(i % narrow, i / narrow)));
      }
      ASSERT_EQ(mglAdditionalBlendImageBuffer(&d.block, &s.block, 0, 0, nullptr), 0);
      ASSERT_EQ(d.bytes, expected.bytes) << "whole rows " << narrow << form.name;
      for (const int32_t shift : {1, -1}) {
        // d already holds the sums from the previous step and serves as a fresh start for both
        // directions. Only b needs a new block, since ref is never passed to a kernel.
        Buffer b = d, ref = d;
        b.block = mglMakeImageBuffer(d.block.info, b.bytes.data());
        // A shift of 1 reads rows 1 to 4 and writes 0 to 3; -1 reads 0 to 3 and writes 1 to 4. In
        // the second case sums pile up: a column of 10, 20, 30 becomes 10, 30, 60, where stale
        // rows would give 50 at the end. At a width of 1 the source is a single pixel behind the
        // target.
        const MGLRect rect{0, shift > 0 ? 1 : 0, static_cast<int32_t>(narrow), static_cast<int32_t>(high - 1)};
        const int32_t to = shift > 0 ? 0 : 1;
        // The plain per-pixel order, row after row from the top.
        for (uint32_t i = 0; i < narrow * (high - 1); ++i) {
          const uint32_t x = i % narrow, y = i / narrow + static_cast<uint32_t>(to);
          const uint32_t from = y - static_cast<uint32_t>(to) + static_cast<uint32_t>(rect.y);
          ref.Set32(x, y, AddFormula(ref.At32(x, y), ref.At32(x, from)));
        }
        ASSERT_EQ(mglAdditionalBlendImageBuffer(&b.block, &b.block, 0, to, &rect), 0);
        for (uint32_t i = 0; i < narrow * high; ++i) {
          ASSERT_EQ(b.At32(i % narrow, i / narrow), ref.At32(i % narrow, i / narrow))
              << "rows " << shift << " apart, " << narrow << " wide, pixel " << i << form.name;
        }
      }
    }
  }
  use(forms[0]);
}

}  // namespace

namespace {

using namespace MovenaGL;

// The kernels that do not clip check both descriptors before touching a pixel.
TEST(PixelKernels, UnclippedKernelsRefuseBadDescriptors) {
  struct Row {
    const char *name;
    void (*damage)(MGLImageMemory *);
  } damages[] = {
      {"short row pitch", [](MGLImageMemory *b) { b->info.pitchLine = 4; }},
      {"pixel pitch below the depth", [](MGLImageMemory *b) { b->info.pitchPixel = 1; }},
      {"no pixels", [](MGLImageMemory *b) { b->pixels = nullptr; }},
      {"height past 31 bits", [](MGLImageMemory *b) { b->info.height = 0x80000000u; }},
      {"negative row pitch", [](MGLImageMemory *b) { b->info.pitchLine = -32; }},
  };
  for (const Row &row : damages) {
    // Side 0 damages the source and side 1 the target of the halving. The other kernels run only
    // with the damaged source, and 8 x 8 is square so that an undamaged pair would fit a quarter
    // turn.
    for (int side = 0; side < 2; ++side) {
      Buffer src(formatARGB, 32, 8, 8), half(formatARGB, 32, 4, 4), turned(formatARGB, 32, 8, 8);
      Buffer bits(formatGray, 1, 64, 64), coverage(formatGray, 8, 8, 8);
      MGLImageMemory *victims[] = {side == 0 ? &src.block : &half.block};
      row.damage(victims[0]);
      EXPECT_NE(mglEnlargeHalfImageBuffer(&half.block, &src.block), 0) << row.name;
      if (side == 0) {
        EXPECT_NE(mglOrthogonalRotateImageBuffer(&turned.block, &src.block, 90), 0) << row.name;
        EXPECT_NE(mglBlendImageBuffer(&turned.block, &src.block, 0, 0, nullptr), 0) << row.name;
        EXPECT_NE(mglConvertImageBuffer(&turned.block, &src.block, 0, 0, nullptr), 0) << row.name;
        row.damage(&bits.block);
        // Asks the descriptor itself whether the damage changed anything, since one entry sets a
        // pixel pitch that this buffer already has. 64 pixels of 1 bit make the row pitch 8.
        const bool stillValid = bits.block.info.pitchPixel == 1 && bits.block.info.pitchLine == 8 &&
                                bits.block.pixels != nullptr && bits.block.info.height == 64;
        if (!stillValid) {  // a 1-bit buffer's pixel pitch is 1 anyway
          EXPECT_EQ(mglMakeCoverageImageBuffer(&coverage.block, &bits.block), 3) << row.name;
        }
      }
    }
  }
  // 64 x 64 bits reduce to 8 x 8 cells, so a 3 x 3 target is refused. Here a size mismatch gives
  // 3, whereas a wrongly sized rotation target gives 1.
  Buffer wrongSize(formatGray, 8, 3, 3), bits(formatGray, 1, 64, 64);
  EXPECT_EQ(mglMakeCoverageImageBuffer(&wrongSize.block, &bits.block), 3);
  // The 4 x 4 size is right for halving 8 x 8, which leaves the one-byte pixels against four-byte
  // ones as the reason for the refusal.
  Buffer mixed(formatARGB, 8, 4, 4, 1), src(formatARGB, 32, 8, 8);
  EXPECT_EQ(mglEnlargeHalfImageBuffer(&mixed.block, &src.block), 3) << "pixel sizes differ";
}

}  // namespace
