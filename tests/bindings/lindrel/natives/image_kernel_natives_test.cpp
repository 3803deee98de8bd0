#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/movenagl/image/mgl_image_types.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "tests/vm/natives/native_call_fixture.h"

namespace {

struct KernelTestBuffer {
  uint32_t format, depth, width, height;
  int32_t pitchPixel, pitchLine;
};

class ImageKernelNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
  }
  // A 56-byte buffer record in machine memory naming `pixels` and `palette`.
  uint64_t Record(const KernelTestBuffer &b, uint64_t pixels, uint64_t palette = 0) {
    const uint64_t record = Block(56);
    uint8_t *bytes = vmtest::Bytes(Context(), record, 56);
    const uint32_t info[10] = {b.format, b.depth, b.width, b.height, 0, 0, 0,
                               static_cast<uint32_t>(b.pitchPixel), static_cast<uint32_t>(b.pitchLine), 0};
    std::memcpy(bytes, info, 40);
    std::memcpy(bytes + 40, &palette, 8);
    std::memcpy(bytes + 48, &pixels, 8);
    return record;
  }
  uint64_t PixelsOf(const std::vector<uint8_t> &bytes) {
    const uint64_t block = ExactBlock(static_cast<uint32_t>(bytes.size()));
    std::memcpy(vmtest::Bytes(Context(), block, bytes.size()), bytes.data(), bytes.size());
    return block;
  }
  std::vector<uint8_t> Read(uint64_t address, size_t n) {
    const uint8_t *bytes = vmtest::Bytes(Context(), address, n);
    return std::vector<uint8_t>(bytes, bytes + n);
  }
};

TEST_F(ImageKernelNativesTest, PremultiplyAndGrayWorkOnThirtyTwoBitPixelsOnly) {
  struct {
    const char *name;
    const wchar_t *native;
    std::vector<uint8_t> before, after;
    uint32_t depth;
    uint64_t result;
  } rows[] = {
      {"alpha 128", L"MovenaGL_mglMultiplyImageRGBAlpha", {32, 64, 255, 128}, {16, 32, 128, 128}, 32, 0},
      {"alpha 255", L"MovenaGL_mglMultiplyImageRGBAlpha", {32, 64, 255, 255}, {32, 64, 255, 255}, 32, 0},
      {"24-bit", L"MovenaGL_mglMultiplyImageRGBAlpha", {32, 64, 255, 128}, {32, 64, 255, 128}, 24, 1},
      {"blue to gray", L"MovenaGL_mglMakeGrayImageFromRGB", {0, 0, 255, 7}, {74, 74, 74, 7}, 32, 0},
      {"white stays", L"MovenaGL_mglMakeGrayImageFromRGB", {255, 255, 255, 9}, {255, 255, 255, 9}, 32, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    // Two rows bottom-up: the record starts at the lower one and steps back.
    std::vector<uint8_t> bytes = row.before;
    bytes.insert(bytes.end(), row.before.begin(), row.before.end());
    const uint64_t pixels = PixelsOf(bytes);
    const uint64_t record = Record({0, row.depth, 1, 2, 4, -4}, pixels + 4);
    EXPECT_EQ(Call(row.native, {record}), L"");
    EXPECT_EQ(R0(), row.result);
    EXPECT_EQ(Read(pixels, 4), row.after);
    EXPECT_EQ(Read(pixels + 4, 4), row.after);
  }
}

TEST_F(ImageKernelNativesTest, PutChannelCopiesOneByteLaneAndRefusesChannelsOutsideThePixel) {
  const uint64_t dst = PixelsOf({1, 2, 3, 4, 5, 6, 7, 8});
  const uint64_t src = PixelsOf({0xAA, 0xBB});
  const uint64_t dstRecord = Record({0, 32, 2, 1, 4, 8}, dst);
  const uint64_t srcRecord = Record({MovenaGL::formatGray, 8, 2, 1, 1, 2}, src);
  EXPECT_EQ(Call(L"MovenaGL_mglPutImageChannelTo", {dstRecord, 3, srcRecord, 0, 0, 0, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(Read(dst, 8), (std::vector<uint8_t>{1, 2, 3, 0xAA, 5, 6, 7, 0xBB}));
  EXPECT_EQ(Call(L"MovenaGL_mglPutImageChannelTo", {dstRecord, 4, srcRecord, 0, 0, 0, 0}), L"");
  EXPECT_EQ(R0(), 3u);
  EXPECT_EQ(Call(L"MovenaGL_mglPutImageChannelTo", {dstRecord, 0, srcRecord, 1, 0, 0, 0}), L"");
  EXPECT_EQ(R0(), 3u);
  EXPECT_EQ(Call(L"MovenaGL_mglPutImageChannelTo", {dstRecord, 0, ExactBlock(55), 0, 0, 0, 0}),
            L"invalid pointer for imgSrc of mglPutImageChannelTo");
}

// The blur takes the deviation as a real (narrowed to float) and the radius as an integer: a
// lone bright pixel stays without a radius, spreads faintly to its neighbours with a narrow
// deviation and widely with a broad one.
TEST_F(ImageKernelNativesTest, GaussianBlurPassesItsDeviationAndRadius) {
  const struct {
    const char *name;
    uint64_t radius;
    double deviation;
    uint8_t neighbourLow, neighbourHigh;  // the left neighbour's first byte afterwards
  } rows[] = {
      {"radius 0", 0, 1.0, 0, 0},
      {"narrow", 1, 1.0, 1, 20},
      {"broad", 1, 16.0, 40, 90},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> line(12, 0);
    line[4] = line[5] = line[6] = line[7] = 200;  // the middle of three pixels
    const uint64_t src = PixelsOf(line), dst = PixelsOf(std::vector<uint8_t>(12, 0)),
                   temp = PixelsOf(std::vector<uint8_t>(12, 0));
    const KernelTestBuffer shape{0, 32, 3, 1, 4, 12};
    uint64_t bits = 0;
    std::memcpy(&bits, &row.deviation, 8);
    EXPECT_EQ(Call(L"MovenaGL_mglGaussianBlur",
                   {Record(shape, dst), Record(shape, src), Record(shape, temp), bits, row.radius}),
              L"");
    EXPECT_EQ(R0(), 0u);
    const std::vector<uint8_t> out = Read(dst, 12);
    EXPECT_GE(out[0], row.neighbourLow);
    EXPECT_LE(out[0], row.neighbourHigh);
    if (row.radius == 0) {
      EXPECT_EQ(out, line);
    }
  }
}

// The radius arrives as a 64-bit integer: one beyond 32 bits blurs as widely as the kernel's
// largest radius, not by its low half (1 here, which would leave the far pixels dark).
TEST_F(ImageKernelNativesTest, GaussianBlurRadiusBeyondThirtyTwoBitsIsTheLargest) {
  const double deviation = 16.0;
  uint64_t bits = 0;
  std::memcpy(&bits, &deviation, 8);
  const KernelTestBuffer shape{0, 32, 7, 1, 4, 28};
  auto blur = [&](uint64_t radius) {
    std::vector<uint8_t> line(28, 0);
    for (int i = 12; i < 16; ++i) line[i] = 200;  // the middle of seven pixels
    const uint64_t src = PixelsOf(line), dst = PixelsOf(std::vector<uint8_t>(28, 0)),
                   temp = PixelsOf(std::vector<uint8_t>(28, 0));
    EXPECT_EQ(Call(L"MovenaGL_mglGaussianBlur",
                   {Record(shape, dst), Record(shape, src), Record(shape, temp), bits, radius}),
              L"");
    EXPECT_EQ(R0(), 0u);
    return Read(dst, 28);
  };
  const std::vector<uint8_t> widest = blur(126);
  EXPECT_NE(widest[0], 0);  // the edge pixel, three away, is reached
  EXPECT_EQ(blur(0x100000001ull), widest);
  EXPECT_EQ(blur(0x7FFFFFFFFFFFFFFFull), widest);
  EXPECT_EQ(blur(uint64_t{1} << 32)[0], widest[0]);
}

// Each buffer steps by its own line pitch; the source lands at (x, y), clipped to the
// destination, and one that lands outside it is the clipper's refusal.
TEST_F(ImageKernelNativesTest, PutChannelClipsAndStepsEachBufferByItsOwnLines) {
  struct {
    const char *name;
    int32_t x, y;
    uint64_t result;
    std::vector<uint8_t> after;
  } rows[] = {
      {"at the origin", 0, 0, 0, {0xA1, 0, 0, 0, 0xA2, 0, 0, 0, 0xB1, 0, 0, 0, 0xB2, 0, 0, 0}},
      {"one column in: clipped", 1, 0, 0, {0, 0, 0, 0, 0xA1, 0, 0, 0, 0, 0, 0, 0, 0xB1, 0, 0, 0}},
      {"past the right edge", 2, 0, 1, std::vector<uint8_t>(16, 0)},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const uint64_t dst = PixelsOf(std::vector<uint8_t>(16, 0));
    // Two gray rows of two pixels, three bytes apart.
    const uint64_t src = PixelsOf({0xA1, 0xA2, 0xEE, 0xB1, 0xB2, 0xEE});
    const uint64_t dstRecord = Record({0, 32, 2, 2, 4, 8}, dst);
    const uint64_t srcRecord = Record({MovenaGL::formatGray, 8, 2, 2, 1, 3}, src);
    EXPECT_EQ(Call(L"MovenaGL_mglPutImageChannelTo",
                   {dstRecord, 0, srcRecord, 0, static_cast<uint64_t>(row.x), static_cast<uint64_t>(row.y), 0}),
              L"");
    EXPECT_EQ(R0(), row.result);
    EXPECT_EQ(Read(dst, 16), row.after);
  }
}

// Every byte a record spans must lie in the pixels' region: rows, columns and the last pixel,
// whichever way the pitches point. A record that fails touches nothing.
TEST_F(ImageKernelNativesTest, FillRefusesRecordsWhosePixelsRunPastTheirRegion) {
  struct {
    const char *name;
    KernelTestBuffer buffer;
    uint32_t blockSize, start;
    bool accepted;
    uint64_t result;  // of an accepted record
  } rows[] = {
      {"exact 2x2", {0, 32, 2, 2, 4, 8}, 16, 0, true, 0},
      {"rows past the block", {0, 32, 2, 3, 4, 8}, 16, 0, false, 0},
      {"last pixel one byte short", {0, 32, 2, 2, 4, 8}, 15, 0, false, 0},
      // The fill kernel itself refuses rows that step backwards.
      {"bottom-up inside", {0, 32, 2, 2, 4, -8}, 16, 8, true, 3},
      {"bottom-up above the block", {0, 32, 2, 3, 4, -8}, 16, 8, false, 0},
      {"huge pitch wraps nothing", {0, 32, 2, 0x40000000, 4, 0x7FFFFFFF}, 16, 0, false, 0},
  };
  const uint64_t fill = PixelsOf({0x11, 0x22, 0x33, 0x44});
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const uint64_t pixels = ExactBlock(row.blockSize);
    const uint64_t record = Record(row.buffer, pixels + row.start);
    SetR0(77);
    const std::wstring message = Call(L"MovenaGL_mglFillImageBuffer", {record, fill, 0});
    const std::vector<uint8_t> after = Read(pixels, row.blockSize);
    if (row.accepted) {
      EXPECT_EQ(message, L"");
      EXPECT_EQ(R0(), row.result);
      if (row.result == 0) {
        EXPECT_EQ(after[0], 0x11);
        EXPECT_EQ(after[row.blockSize - 1], 0x44);
      }
    } else {
      EXPECT_EQ(message, L"invalid pointer for imgbuf of mglFillImageBuffer");
      EXPECT_EQ(R0(), 77u);
      EXPECT_EQ(after, std::vector<uint8_t>(row.blockSize, 0));
    }
  }
}

TEST_F(ImageKernelNativesTest, RecordsAndArgumentsThatDoNotTranslate) {
  const uint64_t pixels = ExactBlock(16);
  const uint64_t record = Record({0, 32, 2, 2, 4, 8}, pixels);
  const uint64_t fill = PixelsOf({1, 2, 3, 4});
  EXPECT_EQ(Call(L"MovenaGL_mglFillImageBuffer", {0, fill, 0}), L"invalid pointer for imgbuf of mglFillImageBuffer");
  EXPECT_EQ(Call(L"MovenaGL_mglFillImageBuffer", {record, ExactBlock(3), 0}),
            L"invalid pointer for pxcmp of mglFillImageBuffer");
  EXPECT_EQ(Call(L"MovenaGL_mglCopyImageBuffer", {record, ExactBlock(40), 0, 0, 0}),
            L"invalid pointer for imgSrc of mglCopyImageBuffer");
  EXPECT_EQ(Call(L"MovenaGL_mglGaussianBlur", {record, record, 0, 0, 1}),
            L"invalid pointer for imgTemp of mglGaussianBlur");
  EXPECT_EQ(Call(L"MovenaGL_mglEnlargeHalfImageBuffer", {0, record}),
            L"invalid pointer for imgDst of mglEnlargeHalfImageBuffer");

  // Pixels that lie in no region: the kernel sees a buffer without pixels.
  const uint64_t nowhere = Record({0, 32, 2, 2, 4, 8}, uint64_t{0x00FFFFFF} << 32);
  EXPECT_EQ(Call(L"MovenaGL_mglFillImageBuffer", {nowhere, fill, 0}), L"");
  EXPECT_EQ(R0(), 3u);

  // A rectangle that does not translate is none: the whole buffer is filled.
  EXPECT_EQ(Call(L"MovenaGL_mglFillImageBuffer", {record, fill, ExactBlock(15)}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(Read(pixels + 12, 4), (std::vector<uint8_t>{1, 2, 3, 4}));

  // A paletted record needs its whole palette in one region.
  const uint64_t indices = PixelsOf({0, 1, 2, 3});
  const uint64_t target = ExactBlock(16);
  const uint64_t destination = Record({0, 32, 4, 1, 4, 16}, target);
  const uint64_t shortPalette =
      Record({MovenaGL::formatFlagPalette | MovenaGL::formatRGB, 8, 4, 1, 1, 4}, indices, ExactBlock(1020));
  EXPECT_EQ(Call(L"MovenaGL_mglConvertImageBuffer", {destination, shortPalette, 0, 0, 0}),
            L"invalid pointer for imgSrc of mglConvertImageBuffer");
}

TEST_F(ImageKernelNativesTest, ToneTablesThatDoNotTranslateLeaveTheirChannel) {
  const uint64_t pixels = PixelsOf({10, 20, 30, 255});
  const uint64_t record = Record({0, 32, 1, 1, 4, 4}, pixels);
  std::vector<uint8_t> inverse(256);
  for (int i = 0; i < 256; ++i) inverse[i] = static_cast<uint8_t>(255 - i);
  const uint64_t table = PixelsOf(inverse);
  EXPECT_EQ(Call(L"MovenaGL_mglApplyToneImageFilter", {record, 0, table, ExactBlock(255), table, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  const std::vector<uint8_t> after = Read(pixels, 4);
  EXPECT_EQ(after[1], 20);  // the short green table is none
  EXPECT_EQ(after[3], 255);
  EXPECT_NE(after[0], 10);
  EXPECT_NE(after[2], 30);
}

}  // namespace
