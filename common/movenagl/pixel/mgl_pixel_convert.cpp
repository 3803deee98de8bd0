/*
 * Converts rows of pixels between stored formats by way of a 32-bit working pixel. The selectors
 * map formats and depths to row kernels, and mglConvertImageBuffer chains the chosen kernels for
 * each row: widen, look up the palette, change colour space in one or two steps, then narrow.
 * Steps without a kernel are skipped, and when no kernel is found at all the job goes to a plain
 * buffer copy. Intermediate rows live in one scratch allocation, while the last step writes
 * straight into the destination. The layout check must pass before any row address is computed.
 */
#include "common/movenagl/pixel/mgl_pixel_convert.h"

#include <algorithm>
#include <cstring>

#include "common/movenagl/pixel/mgl_pixel_kernels.h"
#include "common/movenagl/pixel/mgl_pixel_simd.h"
#include "system/platform/memory_hooks.h"

namespace MovenaGL {

namespace {

inline uint32_t Clamp255(int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
// The first argument becomes the lowest byte. RGB working pixels are therefore packed as blue,
// green, red, alpha. Nothing is masked here, so each argument must already lie in 0 to 255.
inline uint32_t Pack(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  return c0 | (c1 << 8) | (c2 << 16) | (c3 << 24);
}

const uint32_t *Src32(const void *src) { return static_cast<const uint32_t *>(src); }
uint32_t *Dst32(void *dst) { return static_cast<uint32_t *>(dst); }

// Repeating the top bits in the low ones stretches the range to its full width: 31 becomes 248 | 7
// = 255, 16 becomes 128 | 4 = 132, and 0 stays 0.
uint32_t Widen5(uint32_t x) { return (x << 3) | (x >> 2); }
uint32_t Widen6(uint32_t x) { return (x << 2) | (x >> 4); }

// floor(16384 / a) for the alpha division, indexed by 255 - a.
struct Reciprocals {
  uint32_t r[256];
  constexpr Reciprocals() : r() {
    for (uint32_t i = 0; i < 255; ++i) r[i] = 16384 / (255 - i);
    // Index 255 stands for alpha 0, which would divide by zero in the loop above.
    r[255] = 16384;
  }
};
constexpr Reciprocals kReciprocal;

// The low byte names the colour type; the byte above it carries the packed YUV sub-format.
uint32_t TypeOf(uint32_t format) { return format & 0xFF; }

}  // namespace

void mglUnpackPixels8(void *dst, const void *src, std::size_t n) {
  const auto *s = static_cast<const uint8_t *>(src);
  uint32_t *d = Dst32(dst);
  // The stored byte lands in all three colour bytes, so 0x40 becomes 0xFF404040. For paletted
  // images, mglExpandPalette later reads its index from byte 0.
  for (std::size_t i = 0; i < n; ++i) d[i] = s[i] * 0x010101u | 0xFF000000u;
}

void mglUnpackPixels16(void *dst, const void *src, std::size_t n) {
  const auto *s = static_cast<const uint16_t *>(src);
  uint32_t *d = Dst32(dst);
  std::size_t i = 0;
  // Eight pixels per step, with the same bit replication as the scalar loop below. Each channel is
  // computed in its own 16-bit lane.
  for (; i + 8 <= n; i += 8) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
    const __m128i r5 = _mm_srli_epi16(p, 11);
    const __m128i g6 = _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(63));
    const __m128i b5 = _mm_and_si128(p, _mm_set1_epi16(31));
    const __m128i r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
    const __m128i g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
    const __m128i b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
    const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
    const __m128i ra = _mm_or_si128(r, _mm_set1_epi16(static_cast<short>(0xFF00)));
    // Interleaving the blue-green lanes with the red-alpha lanes gives 32-bit pixels in B, G, R, A
    // byte order; the low half holds pixels 0 to 3 and the high half 4 to 7.
    PixelSimd::Store4(d + i, _mm_unpacklo_epi16(bg, ra));
    PixelSimd::Store4(d + i + 4, _mm_unpackhi_epi16(bg, ra));
  }
  for (; i < n; ++i) {
    const uint32_t p = s[i];
    d[i] = Pack(Widen5(p & 31), Widen6((p >> 5) & 63), Widen5(p >> 11), 255);
  }
}

void mglUnpackPixels16A(void *dst, const void *src, std::size_t n) {
  const auto *s = static_cast<const uint16_t *>(src);
  uint32_t *d = Dst32(dst);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    // From the lowest nibble up, the stored pixel holds alpha, blue, green, red. Multiplying by 17
    // repeats a nibble: 0xF08C gives red 255, green 0, blue 136, alpha 204.
    d[i] = Pack(((p >> 4) & 15) * 17, ((p >> 8) & 15) * 17, (p >> 12) * 17, (p & 15) * 17);
  }
}

void mglUnpackPixels24(void *dst, const void *src, std::size_t n) {
  const auto *s = static_cast<const uint8_t *>(src);
  uint32_t *d = Dst32(dst);
  for (std::size_t i = 0; i < n; ++i, s += 3) d[i] = Pack(s[0], s[1], s[2], 255);
}

namespace {
// A pair of packed YUV pixels: byte positions of Y0, U, Y1, V.
template <int Y0, int U, int Y1, int V>
void UnpackYUV422(void *dst, const void *src, std::size_t n) {
  const auto *s = static_cast<const uint8_t *>(src);
  uint32_t *d = Dst32(dst);
  // Two pixels share one U and V. The pixels stay in YUV, with Y in byte 0, U in byte 1 and V in
  // byte 2. With an odd n the last pixel is not written: n = 5 fills four.
  for (std::size_t i = 0; i + 1 < n; i += 2, s += 4) {
    d[i] = Pack(s[Y0], s[U], s[V], 255);
    d[i + 1] = Pack(s[Y1], s[U], s[V], 255);
  }
}
}  // namespace

void mglUnpackYUYV(void *dst, const void *src, std::size_t n) { UnpackYUV422<0, 1, 2, 3>(dst, src, n); }
void mglUnpackYVYU(void *dst, const void *src, std::size_t n) { UnpackYUV422<0, 3, 2, 1>(dst, src, n); }
void mglUnpackUYVY(void *dst, const void *src, std::size_t n) { UnpackYUV422<1, 0, 3, 2>(dst, src, n); }

void mglPackPixels8(void *dst, const void *src, std::size_t n) {
  auto *d = static_cast<uint8_t *>(dst);
  const uint32_t *s = Src32(src);
  // Keeps byte 0 alone, which is the intensity of a gray working pixel.
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(s[i]);
}

void mglPackPixels16(void *dst, const void *src, std::size_t n) {
  auto *d = static_cast<uint16_t *>(dst);
  const uint32_t *s = Src32(src);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    // Keeps the top 5, 6 and 5 bits without rounding. A value widened by mglUnpackPixels16 comes
    // back unchanged, because the replicated low bits are the ones dropped.
    d[i] = static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x1F));
  }
}

void mglPackPixels16A(void *dst, const void *src, std::size_t n) {
  auto *d = static_cast<uint16_t *>(dst);
  const uint32_t *s = Src32(src);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    // Takes the high nibble of each channel and moves alpha to the bottom, which reverses the
    // multiplication by 17 in mglUnpackPixels16A.
    d[i] = static_cast<uint16_t>(((p >> 8) & 0xF000) | ((p >> 4) & 0x0F00) | (p & 0xF0) |
                                 (p >> 28));
  }
}

void mglPackPixels24(void *dst, const void *src, std::size_t n) {
  auto *d = static_cast<uint8_t *>(dst);
  const uint32_t *s = Src32(src);
  for (std::size_t i = 0; i < n; ++i, d += 3) {
    const uint32_t p = s[i];
    d[0] = static_cast<uint8_t>(p);
    d[1] = static_cast<uint8_t>(p >> 8);
    d[2] = static_cast<uint8_t>(p >> 16);
  }
}

void mglFillAlpha(void *dst, const void *src, std::size_t n) {
  const uint32_t *s = Src32(src);
  uint32_t *d = Dst32(dst);
  std::size_t i = 0;
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= n; i += 4) PixelSimd::Store4(d + i, _mm_or_si128(PixelSimd::Load4(s + i), alpha));
  for (; i < n; ++i) d[i] = s[i] | 0xFF000000u;
}

void mglMultiplyAlpha(void *dst, const void *src, std::size_t n) {
  const uint32_t *s = Src32(src);
  uint32_t *d = Dst32(dst);
  std::size_t i = 0;
  // c x (a + 1) >> 8 also gives 0 for alpha 0 and the pixel itself for alpha 255.
  for (; i + 4 <= n; i += 4) PixelSimd::Store4(d + i, PixelSimd::MultiplyAlpha4(PixelSimd::Load4(s + i)));
  for (; i < n; ++i) {
    const uint32_t p = s[i];
    const uint32_t a = p >> 24;
    if (a == 0) {
      d[i] = 0;
    } else if (a == 255) {
      d[i] = p;
    } else {
      const uint32_t k = a + 1;
      // Red and blue share one multiplication. Each product is at most 255 * 255 = 65025, which
      // fits its 16 bits, so blue cannot carry into red. With alpha 128, a channel of 200 becomes
      // (200 * 129) >> 8 = 100.
      const uint32_t rb = ((p & 0x00FF00FF) * k >> 8) & 0x00FF00FF;
      const uint32_t g = ((p & 0x0000FF00) * k >> 8) & 0x0000FF00;
      d[i] = rb | g | (p & 0xFF000000u);
    }
  }
}

void mglDivideAlpha(void *dst, const void *src, std::size_t n) {
  const uint32_t *s = Src32(src);
  uint32_t *d = Dst32(dst);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    const uint32_t a = p >> 24;
    // Alpha 255 needs no division and alpha 0 has no quotient, so both pass through unchanged.
    if (a == 0 || a == 255) {
      d[i] = p;
      continue;
    }
    const uint32_t k = kReciprocal.r[255 - a];
    // k is about 16384 / a, so the shift by 6 leaves c * 256 / a. With alpha 128, k is 128 and a
    // channel of 100 becomes 12800 >> 6 = 200. Products from 16320 = 255 * 64 upward saturate,
    // which covers channels larger than their alpha.
    auto channel = [k](uint32_t c) { return k * c >= 16320 ? 255u : (k * c) >> 6; };
    d[i] = Pack(channel(p & 255), channel((p >> 8) & 255), channel((p >> 16) & 255), a);
  }
}

void mglSwapRedBlue(void *dst, const void *src, std::size_t n) {
  const uint32_t *s = Src32(src);
  uint32_t *d = Dst32(dst);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    // Green and alpha stay in place. The swap is its own inverse, so one kernel serves both
    // directions.
    d[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
  }
}

void mglSwapRedBlueFillAlpha(void *dst, const void *src, std::size_t n) {
  const uint32_t *s = Src32(src);
  uint32_t *d = Dst32(dst);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    d[i] = (p & 0x0000FF00u) | 0xFF000000u | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
  }
}

void mglGrayToRGB(void *dst, const void *src, std::size_t n) {
  const uint32_t *s = Src32(src);
  uint32_t *d = Dst32(dst);
  // Alpha receives the gray value as well: byte 0x80 becomes 0x80808080.
  for (std::size_t i = 0; i < n; ++i) d[i] = (s[i] & 0xFF) * 0x01010101u;
}

void mglRGBToGray(void *dst, const void *src, std::size_t n) {
  const uint32_t *s = Src32(src);
  uint32_t *d = Dst32(dst);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    // The weights add up to 256, so white stays 255 and the result fits a byte without clamping.
    const uint32_t g = (75 * ((p >> 16) & 255) + 149 * ((p >> 8) & 255) + 32 * (p & 255)) >> 8;
    d[i] = g * 0x010101u | (p & 0xFF000000u);
  }
}

void mglRGBToYUV(void *dst, const void *src, std::size_t n) {
  const uint32_t *s = Src32(src);
  uint32_t *d = Dst32(dst);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    const int32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    const int32_t y = (75 * r + 149 * g + 32 * b) >> 8;
    // The U and V weights each sum to zero, so any gray gives 128 in both. Results stay within a
    // byte and need no clamp. Pure red gives Y 74, U 85, V 248.
    const int32_t u = 128 + ((128 * b - 43 * r - 85 * g) >> 8);
    const int32_t v = 128 + ((121 * r - 100 * g - 21 * b) >> 8);
    d[i] = Pack(y, u, v, p >> 24);
  }
}

namespace {
template <bool kFill>
void YUVToRGB(void *dst, const void *src, std::size_t n) {
  const uint32_t *s = Src32(src);
  uint32_t *d = Dst32(dst);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    const int32_t y = p & 255, u = (p >> 8) & 255, v = (p >> 16) & 255;
    // The offsets are three times the distance from 128, so the shifts below yield factors of 1.5,
    // 0.75 and 0.375. Y 74, U 85, V 248 gives red 74 + 180 = 254, green 74 - (90 - 17) = 1 and
    // blue 74 - 76 = -2, which is why the results are clamped.
    const int32_t cr = 3 * v - 384, cb = 3 * u - 384;
    const uint32_t r = Clamp255(y + (cr >> 1));
    const uint32_t g = Clamp255(y - ((cr >> 2) + (cb >> 3)));
    const uint32_t b = Clamp255(y + ((7 * u - 896) >> 2));
    d[i] = Pack(b, g, r, kFill ? 255 : p >> 24);
  }
}
}  // namespace

void mglYUVToRGB(void *dst, const void *src, std::size_t n) { YUVToRGB<false>(dst, src, n); }
void mglYUVToRGBFillAlpha(void *dst, const void *src, std::size_t n) { YUVToRGB<true>(dst, src, n); }

void mglHSBToRGB(void *dst, const void *src, std::size_t n) {
  const uint32_t *s = Src32(src);
  uint32_t *d = Dst32(dst);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    // Byte 0 is lightness, byte 1 saturation and byte 2 hue, with the full hue circle spread over
    // 256 steps.
    const int32_t l = p & 255, sat = (p >> 8) & 255, h = (p >> 16) & 255;
    // t is the distance on the hue circle from the channel's own peak. The ramp is full up to 42
    // and reaches 0 at 86; saturation then shrinks it around the middle, and lightness scales it
    // towards black up to 128 or towards white above. Hue 0, saturation 255, lightness 128 gives
    // red 254, green 5, blue 0.
    auto channel = [l, sat](int32_t t) {
      int32_t v = static_cast<int32_t>(Clamp255(((86 - t) * 1518) >> 8)) - 128;
      v = (v * sat) >> 8;
      return l > 128 ? (((v - 127) * (255 - l)) >> 7) + 255 : ((v + 128) * l) >> 7;
    };
    // Red peaks at 0, where the circle closes, so hue 250 has to count as 6 steps away rather than
    // 250.
    const int32_t dr = h <= 128 ? h : h - 256;
    const uint32_t r = static_cast<uint32_t>(channel(dr < 0 ? -dr : dr)) & 255;
    const uint32_t g = static_cast<uint32_t>(channel(h > 85 ? h - 85 : 85 - h)) & 255;
    const uint32_t b = static_cast<uint32_t>(channel(h > 170 ? h - 170 : 170 - h)) & 255;
    d[i] = Pack(b, g, r, p >> 24);
  }
}

void mglHSBToRGBFillAlpha(void *dst, const void *src, std::size_t n) {
  mglHSBToRGB(dst, src, n);
  // Runs in place on the row just written, since mglHSBToRGB carries the source alpha over.
  mglFillAlpha(dst, dst, n);
}

void mglRGBToHSB(void *dst, const void *src, std::size_t n) {
  const uint32_t *s = Src32(src);
  uint32_t *d = Dst32(dst);
  for (std::size_t i = 0; i < n; ++i) {
    const uint32_t p = s[i];
    int32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b}), sum = mx + mn;
    const int32_t l = (sum + 1) >> 1;
    int32_t t = 0;
    // Both branches scale the channels so that lightness no longer affects them, and t becomes the
    // largest distance from the middle. The bright branch measures down from white, the dark one
    // up from black. Here l is 129 to 255, so dd is at least 1; in the dark branch l is at least
    // 1. Black takes the last branch to avoid dividing by zero.
    if (sum > 256) {
      const int32_t dd = 256 - l;
      const int32_t k = static_cast<uint16_t>((32768 + dd / 2) / dd);
      r = (((r - 255) * k) >> 8) + 256;
      g = (((g - 255) * k) >> 8) + 256;
      b = (((b - 255) * k) >> 8) + 256;
      t = -128 - (((mn - 255) * k) >> 8);
    } else if (sum > 0) {
      const int32_t k = static_cast<uint16_t>((32768 + (sum + 1) / 4) / l);
      r = (r * k) >> 8;
      g = (g * k) >> 8;
      b = (b * k) >> 8;
      t = ((mx * k) >> 8) - 128;
    } else {
      r = g = b = 0;
    }
    const int32_t saturation = t < 0 ? 0 : (2 * t >= 255 ? 255 : 2 * t);
    // Spreads the channels around 128 to full range, so that a pale colour gets the same hue as a
    // strong one. Saturation 0 is skipped because it is the divisor.
    if (saturation != 0) {
      const int32_t m = static_cast<uint16_t>((65280 + saturation / 2) / saturation);
      auto stretch = [m](int32_t c) {
        const int32_t v = ((c - 128) * m) >> 8;
        return v < -128 ? 0 : (v > 127 ? 255 : v + 128);
      };
      r = stretch(r);
      g = stretch(g);
      b = stretch(b);
    }
    // Maps 0 to 255 onto 0 to 42, about a sixth of the hue circle.
    auto q = [](int32_t x) { return (43 * x) >> 8; };
    int32_t hue;
    // The order of the channels picks the sector, and the middle channel gives the offset within
    // it. Pure red gives 0, green 85 and blue 171. Grays get a hue too, for example 21 for gray
    // 100, but mglHSBToRGB ignores hue at saturation 0.
    if (r < g) {
      if (g < b) {
        hue = 171 - q(g);
      } else if (b < r) {
        hue = 85 - q(r);
      } else {
        hue = 85 + q(b);
      }
    } else if (r >= b) {
      hue = g < b ? 0 - q(b) : q(g);
    } else {
      hue = 171 + q(r);
    }
    d[i] = Pack(static_cast<uint32_t>(l), static_cast<uint32_t>(saturation),
                static_cast<uint32_t>(hue) & 255, p >> 24);
  }
}

const uint32_t *mglAlphaReciprocalTable() { return kReciprocal.r; }

void mglCopyPixels32(void *dst, const void *src, std::size_t n) {
  std::memmove(dst, src, n * 4);
}

void mglExpandPalette(uint32_t *pixels, std::size_t n, const uint32_t *palette) {
  // The index is masked but not checked against a length, so the palette must have 256 entries
  // unless the pixels are known to use fewer.
  for (std::size_t i = 0; i < n; ++i) pixels[i] = palette[pixels[i] & 0xFF];
}

MGLPixelRowKernel mglSelectUnpacker(uint32_t format, uint32_t depth) {
  // A non-zero sub-format byte is accepted for YUV alone. Codes 1 and 2 share one byte order.
  if ((format & 0xFF00) != 0) {
    if (TypeOf(format) != formatYUV) return nullptr;
    switch ((format >> 8) & 0xFF) {
      case 1:
      case 2: return &mglUnpackYUYV;
      case 3: return &mglUnpackYVYU;
      case 4: return &mglUnpackUYVY;
      default: return nullptr;
    }
  }
  const bool alpha = (format & formatFlagAlpha) != 0;
  if (depth >= 8 && depth < 16) return &mglUnpackPixels8;
  if (depth >= 16 && depth < 24) return alpha ? &mglUnpackPixels16A : &mglUnpackPixels16;
  if (depth >= 24 && depth < 32) return &mglUnpackPixels24;
  // 32-bit pixels end here because they already are working pixels; depths below 8 have no kernel
  // either.
  return nullptr;
}

MGLPixelRowKernel mglSelectPacker(uint32_t format, uint32_t depth) {
  const bool alpha = (format & formatFlagAlpha) != 0;
  if (depth >= 8 && depth < 16) return &mglPackPixels8;
  if (depth >= 16 && depth < 24) return alpha ? &mglPackPixels16A : &mglPackPixels16;
  if (depth >= 24 && depth < 32) return &mglPackPixels24;
  return nullptr;
}

MGLPixelRowKernel mglSelectColorConverter(uint32_t dstFormat, uint32_t srcFormat) {
  const uint32_t d = TypeOf(dstFormat), s = TypeOf(srcFormat);
  // The destination has an alpha channel that the source lacks, so alpha must be set to 255.
  const bool fill = (dstFormat & formatFlagAlpha) != 0 && (srcFormat & formatFlagAlpha) == 0;
  if (d == formatRGB) {
    switch (s) {
      case formatRGB: {
        const bool srcStraight = (srcFormat & formatFlagNoProductOfAlpha) != 0;
        const bool dstStraight = (dstFormat & formatFlagNoProductOfAlpha) != 0;
        // With fill the alpha becomes 255, where multiplied and straight colours are equal, so no
        // multiplication or division is needed.
        if (!fill && srcStraight != dstStraight) {
          return srcStraight ? &mglMultiplyAlpha : &mglDivideAlpha;
        }
        // Null can mean that nothing needs converting, as here, or that no direct kernel exists;
        // callers cannot tell the two apart.
        return fill ? &mglFillAlpha : nullptr;
      }
      case formatGray: return &mglGrayToRGB;
      case formatBGR: return fill ? &mglSwapRedBlueFillAlpha : &mglSwapRedBlue;
      case formatYUV: return fill ? &mglYUVToRGBFillAlpha : &mglYUVToRGB;
      case formatHSB: return fill ? &mglHSBToRGBFillAlpha : &mglHSBToRGB;
      default: return nullptr;
    }
  }
  if (s == formatRGB) {
    switch (d) {
      case formatGray: return &mglRGBToGray;
      case formatBGR: return fill ? &mglSwapRedBlueFillAlpha : &mglSwapRedBlue;
      case formatYUV: return &mglRGBToYUV;
      case formatHSB: return &mglRGBToHSB;
      default: return nullptr;
    }
  }
  // Gray has equal red and blue, so the RGB kernel serves BGR unchanged.
  if (d == formatBGR && s == formatGray) return &mglGrayToRGB;
  return nullptr;
}

MGLImageMemory mglMakeImageBuffer(const MGLImageBufferInfo &info, void *pixels,
                                  uint32_t *palette) {
  MGLImageMemory buffer{};
  buffer.info = info;
  buffer.pixels = static_cast<uint8_t *>(pixels);
  buffer.palette = palette;
  buffer.layerCount = 1;
  return buffer;
}

bool mglIsBufferLayoutValid(const MGLImageMemory &buffer) {
  const MGLImageBufferInfo &info = buffer.info;
  if (info.width > 0x7FFFFFFF || info.height > 0x7FFFFFFF || info.depth == 0 ||
      info.depth > 64 || info.pitchPixel <= 0 || info.pitchLine < 0) {
    return false;
  }
  uint64_t rowBytes;
  // Below 8 bits several pixels share a byte, so the row length comes from the depth and not from
  // pitchPixel: 10 pixels at depth 1 take (10 + 7) / 8 = 2 bytes.
  if (info.depth < 8) {
    rowBytes = (static_cast<uint64_t>(info.width) * info.depth + 7) / 8;
  } else {
    if (static_cast<uint64_t>(info.pitchPixel) < (info.depth + 7) / 8) return false;
    rowBytes = static_cast<uint64_t>(info.width) * static_cast<uint64_t>(info.pitchPixel);
  }
  // A single row is never stepped past, so its line pitch need not cover it.
  if (info.height > 1 && rowBytes > static_cast<uint64_t>(info.pitchLine)) return false;
  // Empty buffers must leave before height - 1 is formed, since it would wrap around at height 0.
  if (info.height == 0 || info.width == 0) return true;
  // The last row counts its pixels, not its pitch: 100 rows of 400 bytes at pitch 4096 span 99 *
  // 4096 + 400 = 405904 bytes.
  return (static_cast<uint64_t>(info.height) - 1) * static_cast<uint64_t>(info.pitchLine) +
             rowBytes <= 0x80000000ull;
}

int32_t mglConvertImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x,
                              int32_t y, const MGLRect *rect) {
  if (dst == nullptr || src == nullptr) return 3;
  const uint32_t df = dst->info.format, sf = src->info.format;
  MGLPixelRowKernel e = mglSelectColorConverter(df, sf);
  MGLPixelRowKernel f = nullptr;
  const MGLPixelRowKernel w = mglSelectUnpacker(sf, src->info.depth);
  const MGLPixelRowKernel n = mglSelectPacker(df, dst->info.depth);
  if (e == nullptr && (TypeOf(sf) == formatBGR || TypeOf(df) == formatBGR)) {
    // Without a direct kernel, BGR conversions go through RGB with the destination's flags: YUV to
    // BGR becomes YUV to RGB in e, then a red-blue swap in f.
    const uint32_t g = (df & ~uint32_t{formatTypeMask}) | formatRGB;
    e = mglSelectColorConverter(g, sf);
    f = mglSelectColorConverter(df, g);
    if (e == nullptr || f == nullptr) {
      f = nullptr;
      if ((w == nullptr && n == nullptr) || src->info.pitchPixel == dst->info.pitchPixel) {
        return mglCopyImageBuffer(dst, src, x, y, rect);
      }
    }
  }
  if (e == nullptr && w == nullptr && n == nullptr) return mglCopyImageBuffer(dst, src, x, y, rect);
  // The widening kernels (but 4-4-4-4) already give alpha 255: filling it again changes
  // nothing unless a palette replaces the widened pixels.
  const bool paletted = (sf & formatFlagPalette) != 0 && src->palette != nullptr;
  if (e == &mglFillAlpha && f == nullptr && w != nullptr && w != &mglUnpackPixels16A && !paletted) {
    // With e gone and no narrowing kernel, the widening kernel can write straight into the
    // destination row.
    e = nullptr;
  }
  if (!mglIsBufferLayoutValid(*dst) || !mglIsBufferLayoutValid(*src)) return 3;
  // Rows without a widening or narrowing kernel are read or written as 32-bit pixels.
  if ((w == nullptr && src->info.pitchPixel < 4) || (n == nullptr && dst->info.pitchPixel < 4)) {
    return 3;
  }
  MGLImageMemory dv, sv;
  const int32_t clipped = mglClipImageBuffers(&dv, &sv, dst, src, x, y, rect);
  if (clipped != 0) return clipped;
  if (dv.pixels == nullptr || sv.pixels == nullptr) return 3;
  const uint32_t width = dv.info.width;
  // Room for two rows, rounded up to a multiple of 8 pixels: width 5 needs 10 and gets 16. The
  // 64-bit sum keeps doubling a large width from overflowing.
  const uint64_t entries = (2 * static_cast<uint64_t>(width) + 7) & ~uint64_t{7};
  auto *scratch = static_cast<uint32_t *>(SSystem::AllocateMemory(entries * 4));
  if (scratch == nullptr) return 3;
  // An odd-width packed YUV row leaves its last widened pixel unwritten; zeroing keeps that pixel
  // from being uninitialised memory.
  std::memset(scratch, 0, entries * 4);
  uint32_t *colour = scratch;
  // The second half holds widened pixels and the first half converted ones, so the colour step
  // never overwrites its own input.
  uint32_t *widened = scratch + width;
  const uint32_t *palette =
      (sf & formatFlagPalette) != 0 && src->palette != nullptr ? src->palette : nullptr;
  for (uint32_t row = 0; row < dv.info.height; ++row) {
    const uint8_t *in = sv.pixels + static_cast<int64_t>(row) * sv.info.pitchLine;
    uint8_t *out = dv.pixels + static_cast<int64_t>(row) * dv.info.pitchLine;
    const void *working = in;
    if (w != nullptr) {
      uint32_t *target = (e == nullptr && n == nullptr) ? reinterpret_cast<uint32_t *>(out) : widened;
      w(target, in, width);
      // The lookup must come before any colour conversion, which would destroy the indices.
      if (palette != nullptr) mglExpandPalette(target, width, palette);
      working = target;
      if (target == reinterpret_cast<uint32_t *>(out)) continue;
    }
    if (e != nullptr) {
      // Converted pixels stop in scratch when narrowing follows; otherwise they go directly to the
      // destination row.
      void *target = n != nullptr ? static_cast<void *>(colour) : static_cast<void *>(out);
      e(target, working, width);
      // The second leg runs in place, which the colour-space kernels allow.
      if (f != nullptr) f(target, target, width);
      working = target;
      if (n == nullptr) continue;
    }
    if (n != nullptr) {
      // Reads whichever row the earlier steps left: the source itself, the widened pixels or the
      // converted ones.
      n(out, working, width);
    } else {
      mglCopyPixels32(out, working, width);
    }
  }
  SSystem::FreeMemory(scratch);
  return 0;
}

int32_t mglSwapRGBOrder(MGLImageMemory *buffer) {
  if (buffer == nullptr) return 3;
  const uint32_t type = buffer->info.format & formatTypeMask;
  if (type == formatRGB) {
    buffer->info.format = (buffer->info.format & ~uint32_t{formatTypeMask}) | formatBGR;
  } else if (type == formatBGR) {
    buffer->info.format = (buffer->info.format & ~uint32_t{formatTypeMask}) | formatRGB;
  } else {
    return 3;
  }
  // Bytes 0 and 2 are exchanged below, so a pixel needs at least three bytes and 24 bits.
  if (buffer->info.depth < 24 || buffer->pixels == nullptr || !mglIsBufferLayoutValid(*buffer) ||
      buffer->info.pitchPixel < 3) {
    return 3;
  }
  for (uint32_t row = 0; row < buffer->info.height; ++row) {
    uint8_t *p = buffer->pixels + static_cast<int64_t>(row) * buffer->info.pitchLine;
    // Stepping by pitchPixel handles 3-byte and 4-byte pixels alike, leaving green and any fourth
    // byte untouched.
    for (uint32_t i = 0; i < buffer->info.width; ++i, p += buffer->info.pitchPixel) {
      std::swap(p[0], p[2]);
    }
  }
  return 0;
}

}  // namespace MovenaGL
