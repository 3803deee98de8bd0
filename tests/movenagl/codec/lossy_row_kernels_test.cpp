// The lossy decoder's row kernels: each vector form against its scalar form on the same
// inputs, at lengths around the vector width and with the values at the ends of each range.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/movenagl/codec/lossy_row_kernels.h"

#include <SDL3/SDL_cpuinfo.h>

namespace {

// The three kinds of trial reach different faults: the full 16-bit range, values from -260 to 259
// where the limits lie, and the two extremes, where an offset added in 16 bits without saturation
// would wrap.
TEST(LossyRowKernels, LimitedBlocksMatchTheScalarForm) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 2000; ++trial) {
    int16_t block[64];
    for (int16_t &v : block) {
      switch (trial % 3) {
        case 0: v = static_cast<int16_t>(random()); break;
        case 1: v = static_cast<int16_t>(static_cast<int32_t>(random() % 520) - 260); break;  // around both ranges
        default: v = static_cast<int16_t>((random() & 1) ? -32768 : 32767);
      }
    }
    // The same block goes through both sample ranges, so each trial tests the limits of 0 to 255
    // and of -128 to 127.
    for (bool unsignedSamples : {true, false}) {
      uint8_t vector[64], scalar[64];
      OLBIN::LimitBlockSamples(block, unsignedSamples, vector);
      OLBIN::LimitBlockSamplesScalar(block, unsignedSamples, scalar);
      ASSERT_EQ(0, std::memcmp(vector, scalar, 64)) << "trial " << trial << " unsigned " << unsignedSamples;
    }
  }
}

TEST(LossyRowKernels, WrittenBlocksMatchTheScalarForm) {
  std::mt19937 random(4);
  for (bool doubled : {false, true}) {
    for (size_t width : {8u, 16u, 17u, 40u}) {
      // A doubled block is 16 samples wide and does not fit a line of 8.
      if (doubled && width < 16) continue;
      uint8_t limited[64];
      for (uint8_t &v : limited) v = static_cast<uint8_t>(random());
      // The block sits one sample in and one line down; the samples around it must stay.
      const size_t lines = doubled ? 18 : 10, left = width >= 17 ? 1 : 0;
      // The filler byte 0x5A makes stray writes visible: the buffers are compared whole, with a
      // spare line above and below the block. At width 17 the block also starts at an odd offset.
      std::vector<uint8_t> vector(width * lines, 0x5A), scalar(width * lines, 0x5A);
      OLBIN::WriteBlockSamples(limited, vector.data() + width + left, width, doubled);
      OLBIN::WriteBlockSamplesScalar(limited, scalar.data() + width + left, width, doubled);
      ASSERT_EQ(vector, scalar) << "width " << width << " doubled " << doubled;
      EXPECT_EQ(scalar[width + left + (doubled ? 3 * width + 5 : width + 2)], limited[10]) << "row 1, column 2";
    }
  }
}

TEST(LossyRowKernels, ConvertedAndCopiedLinesMatchTheScalarForms) {
  std::mt19937 random(9);
  // The lengths stand on both sides of 16 and 32, where the vector loops hand over to their
  // remainders; 0 must write nothing.
  for (uint32_t count : {0u, 1u, 3u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 203u}) {
    for (int trial = 0; trial < 20; ++trial) {
      // Trials alternate random bytes with the corners: luminance 0/255 against differences -128/127.
      std::vector<uint8_t> y(count), u(count), v(count), a(count), pixels(4 * count);
      for (uint32_t i = 0; i < count; ++i) {
        const bool corner = trial % 2 == 1;
        y[i] = corner ? ((random() & 1) ? 255 : 0) : static_cast<uint8_t>(random());
        // The differences are signed bytes, so 0x7F is 127 and its neighbour 0x80 is -128, the two
        // ends of the range.
        u[i] = corner ? ((random() & 1) ? 0x80 : 0x7F) : static_cast<uint8_t>(random());
        v[i] = corner ? ((random() & 1) ? 0x80 : 0x7F) : static_cast<uint8_t>(random());
        a[i] = corner ? ((random() & 1) ? 255 : 0) : static_cast<uint8_t>(random());
      }
      for (uint8_t &p : pixels) p = static_cast<uint8_t>(random());
      // Bit 0 of the form swaps the byte order and bit 1 adds alpha, which gives all four
      // combinations.
      for (int form = 0; form < 4; ++form) {
        const bool swap = (form & 1) != 0, withAlpha = (form & 2) != 0;
        // The one byte past the last pixel must keep 0xA5, which catches a vector store that runs
        // over the end.
        std::vector<uint8_t> vector(4 * count + 1, 0xA5), scalar(4 * count + 1, 0xA5);
        OLBIN::ConvertSampleLine(y.data(), u.data(), v.data(), withAlpha ? a.data() : nullptr, count, vector.data(), swap);
        OLBIN::ConvertSampleLineScalar(y.data(), u.data(), v.data(), withAlpha ? a.data() : nullptr, count, scalar.data(), swap);
        ASSERT_EQ(vector, scalar) << "convert, count " << count << " trial " << trial << " form " << form;
#if defined(__SSE2__)
        // The SSE2 form alone, and the AVX2 form where it runs (its rest by the SSE2 form).
        std::fill(vector.begin(), vector.end(), 0xA5);
        // Called directly, because the form chosen by ConvertSampleLine depends on the processor.
        // The refill before it keeps the earlier, correct result from hiding pixels that were not
        // written.
        OLBIN::ConvertSampleLineSSE2(y.data(), u.data(), v.data(), withAlpha ? a.data() : nullptr, count, vector.data(), swap);
        ASSERT_EQ(vector, scalar) << "SSE2 convert, count " << count << " trial " << trial << " form " << form;
        // The AVX2 form is called directly, so the processor must be asked first; without the
        // instructions the call would stop the program.
        if (SDL_HasAVX2()) {
          std::fill(vector.begin(), vector.end(), 0xA5);
          const uint32_t done = OLBIN::ConvertSampleLineAVX2(y.data(), u.data(), v.data(), withAlpha ? a.data() : nullptr, count,
                                                             vector.data(), swap);
          // The AVX2 form converts whole groups of 32 pixels and returns how many it did. Of 203
          // pixels it does 192 and leaves 11.
          ASSERT_EQ(done, count & ~31u);
          // The rest starts at sample 192 and at output byte 768 in that example. A null alpha
          // pointer must stay null and not be moved along, since null is what tells the kernel
          // that there is no alpha.
          OLBIN::ConvertSampleLineSSE2(y.data() + done, u.data() + done, v.data() + done, withAlpha ? a.data() + done : nullptr,
                                       count - done, vector.data() + 4 * done, swap);
          ASSERT_EQ(vector, scalar) << "AVX2 convert, count " << count << " trial " << trial << " form " << form;
        }
#endif
        std::fill(vector.begin(), vector.end(), 0xA5);
        std::fill(scalar.begin(), scalar.end(), 0xA5);
        // The last argument does not mean here what it does for the conversion: set, it overwrites
        // the fourth byte with 255, as the worked pixels at the end of the file show.
        OLBIN::CopyPixelLine(pixels.data(), count, vector.data(), swap, withAlpha);
        OLBIN::CopyPixelLineScalar(pixels.data(), count, scalar.data(), swap, withAlpha);
        ASSERT_EQ(vector, scalar) << "copy, count " << count << " trial " << trial << " form " << form;
      }
    }
  }
}

// Differences at half resolution convert as the same differences doubled across: every form,
// odd lengths included, against the plain conversion of a doubled copy.
TEST(LossyRowKernels, HalfResolutionDifferencesConvertAsTheirDoubledCopy) {
  std::mt19937 random(11);
  for (uint32_t count : {0u, 1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 64u, 65u, 203u}) {
    for (int trial = 0; trial < 12; ++trial) {
      const bool corner = trial % 2 == 1;
      // Rounded up: 17 pixels need 9 differences, the last of which serves a single pixel.
      const uint32_t halves = (count + 1) / 2;
      std::vector<uint8_t> y(count), a(count), u(halves), v(halves), wideU(count), wideV(count);
      for (uint32_t i = 0; i < count; ++i) {
        y[i] = corner ? ((random() & 1) ? 255 : 0) : static_cast<uint8_t>(random());
        a[i] = static_cast<uint8_t>(random());
      }
      for (uint32_t i = 0; i < halves; ++i) {
        u[i] = corner ? ((random() & 1) ? 0x80 : 0x7F) : static_cast<uint8_t>(random());
        v[i] = corner ? ((random() & 1) ? 0x80 : 0x7F) : static_cast<uint8_t>(random());
      }
      for (uint32_t i = 0; i < count; ++i) {
        // Pixels 0 and 1 take difference 0, pixels 2 and 3 difference 1, and so on. The expected
        // line is made from this copy by the full-resolution scalar form, so the half-resolution
        // forms are not checked against themselves.
        wideU[i] = u[i / 2];
        wideV[i] = v[i / 2];
      }
      for (int form = 0; form < 4; ++form) {
        const bool swap = (form & 1) != 0;
        const uint8_t *alpha = (form & 2) != 0 ? a.data() : nullptr;
        std::vector<uint8_t> expected(4 * count + 1, 0xA5);
        OLBIN::ConvertSampleLineScalar(y.data(), wideU.data(), wideV.data(), alpha, count, expected.data(), swap);
        // An ASSERT inside a lambda leaves the lambda and not the test, so the other forms are
        // still tried after one has failed.
        auto check = [&](const char *name, auto convert) {
          std::vector<uint8_t> got(4 * count + 1, 0xA5);
          convert(got.data());
          ASSERT_EQ(got, expected) << name << ", count " << count << " trial " << trial << " form " << form;
        };
        check("chosen", [&](uint8_t *out) { OLBIN::ConvertHalfChromaLine(y.data(), u.data(), v.data(), alpha, count, out, swap); });
        check("scalar", [&](uint8_t *out) { OLBIN::ConvertHalfChromaLineScalar(y.data(), u.data(), v.data(), alpha, count, out, swap); });
#if defined(__SSE2__)
        check("SSE2", [&](uint8_t *out) { OLBIN::ConvertHalfChromaLineSSE2(y.data(), u.data(), v.data(), alpha, count, out, swap); });
        if (SDL_HasAVX2()) {
          check("AVX2", [&](uint8_t *out) {
            const uint32_t done = OLBIN::ConvertHalfChromaLineAVX2(y.data(), u.data(), v.data(), alpha, count, out, swap);
            // A multiple of 32 is even, so done / 2 below is exact and the rest begins with a
            // fresh pair of pixels. An odd start would shift the differences by one pixel.
            ASSERT_EQ(done, count & ~31u);
            OLBIN::ConvertHalfChromaLineSSE2(y.data() + done, u.data() + done / 2, v.data() + done / 2,
                                             alpha != nullptr ? alpha + done : nullptr, count - done, out + 4 * done, swap);
          });
        }
#endif
      }
    }
  }
}

// Two lines converted together share their difference samples: the same pixels as each line
// alone, for odd lengths and both ends of the ranges, with alpha and swap, and output lines
// below or above the first (a bottom-up picture).
TEST(LossyRowKernels, HalfResolutionLinePairsConvertAsTwoLines) {
  std::mt19937 random(17);
  // Greater than the longest line, so there are unused samples between the lines, and odd, so the
  // two lines never have the same alignment.
  constexpr size_t kPitch = 211;  // samples between the two luminance lines
  for (uint32_t count : {1u, 2u, 31u, 32u, 33u, 64u, 95u, 203u}) {
    for (int trial = 0; trial < 8; ++trial) {
      const bool ends = trial % 2 == 1;
      std::vector<uint8_t> y(2 * kPitch), a(2 * kPitch), u((count + 1) / 2), v((count + 1) / 2);
      for (uint8_t &s : y) s = ends ? ((random() & 1) ? 255 : 0) : static_cast<uint8_t>(random());
      for (uint8_t &s : a) s = static_cast<uint8_t>(random());
      for (size_t i = 0; i < u.size(); ++i) {
        u[i] = ends ? ((random() & 1) ? 0x80 : 0x7F) : static_cast<uint8_t>(random());
        v[i] = ends ? ((random() & 1) ? 0x80 : 0x7F) : static_cast<uint8_t>(random());
      }
      // Bit 2 of the form turns the output upside down, on top of the swap and alpha bits.
      for (int form = 0; form < 8; ++form) {
        const bool swap = (form & 1) != 0;
        const uint8_t *alpha = (form & 2) != 0 ? a.data() : nullptr;
        // Output lines one line's bytes and a gap apart, the second after or before the first.
        const ptrdiff_t outPitch = (form & 4) != 0 ? -ptrdiff_t{4 * count + 12} : ptrdiff_t{4 * count + 12};
        const size_t first = outPitch < 0 ? size_t(-outPitch) : 0;
        // Twelve bytes after each line belong to no pixel and must keep the filler.
        std::vector<uint8_t> expected(2 * (4 * count + 12), 0xA5);
        for (size_t line = 0; line < 2; ++line) {
          OLBIN::ConvertHalfChromaLineScalar(y.data() + line * kPitch, u.data(), v.data(), alpha != nullptr ? alpha + line * kPitch : nullptr,
                                             count, expected.data() + first + line * outPitch, swap);
        }
        auto check = [&](const char *name, auto convert) {
          std::vector<uint8_t> got(expected.size(), 0xA5);
          convert(got.data() + first);
          ASSERT_EQ(got, expected) << name << ", count " << count << " trial " << trial << " form " << form;
        };
        check("chosen", [&](uint8_t *out) {
          OLBIN::ConvertHalfChromaLinePair(y.data(), kPitch, u.data(), v.data(), alpha, count, out, outPitch, swap);
        });
#if defined(__SSE2__)
        if (SDL_HasAVX2()) {
          check("AVX2", [&](uint8_t *out) {
            const uint32_t done = OLBIN::ConvertHalfChromaLinePairAVX2(y.data(), kPitch, u.data(), v.data(), alpha, count, out, outPitch, swap);
            ASSERT_EQ(done, count & ~31u);
            // Below 32 pixels done is 0 and this loop converts both lines in full. It moves the
            // luminance and alpha by the line pitch but uses the same differences for both lines.
            for (size_t line = 0; line < 2; ++line) {
              OLBIN::ConvertHalfChromaLineScalar(y.data() + line * kPitch + done, u.data() + done / 2, v.data() + done / 2,
                                                 alpha != nullptr ? alpha + line * kPitch + done : nullptr, count - done,
                                                 out + static_cast<ptrdiff_t>(line) * outPitch + 4 * done, swap);
            }
          });
        }
#endif
      }
    }
  }
}

// The scalar forms are the reference the vector forms are held to: a few pixels worked by hand.
TEST(LossyRowKernels, ScalarFormsGiveTheWorkedPixels) {
  const uint8_t y[] = {100, 0, 255}, u[] = {0x10, 0x80, 0x7F}, v[] = {0xF0, 0x7F, 0x80}, a[] = {7, 0, 255};
  uint8_t out[12];
  OLBIN::ConvertSampleLineScalar(y, u, v, a, 3, out, false);
  // y 100, u 16, v -16: b = 100 + 28, g = 100 - ((-96 + 48) >> 3) = 106, r = 100 - 24.
  const uint8_t expected[12] = {128, 106, 76, 7, 0, 0, 190, 0, 255, 255, 63, 255};
  // Worked the same way, pixel 1 (0, -128, 127) has b and g below 0, cut to 0, and r = 127 x 3 / 2
  // = 190. Pixel 2 (255, 127, -128) has b and g cut to 255 and r = 255 - 192 = 63.
  EXPECT_EQ(0, std::memcmp(out, expected, 12));
  const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t copied[8];
  // Swapped and with the fourth byte filled: 1 2 3 4 becomes 3 2 1 255, and the 4 is lost.
  OLBIN::CopyPixelLineScalar(pixels, 2, copied, true, true);
  const uint8_t swapped[8] = {3, 2, 1, 255, 7, 6, 5, 255};
  EXPECT_EQ(0, std::memcmp(copied, swapped, 8));
}

}  // namespace
