/*
 * Works on runs of n 32-bit pixels with alpha in the top byte, reading its parameters from a const
 * MGLPaintState. One group of kernels produces a run for the target pixels from (x, y) rightwards,
 * from a colour, gradient or source image; a second rewrites such a run in place; a third combines
 * it with the target row d, two of them also testing a depth row z. The shared argument lists let
 * a caller chain one kernel of each group over the same buffer. Weights run to 256 and products
 * are truncated by >> 8, so the vector and one-pixel forms must keep the same arithmetic.
 */
#include "common/movenagl/paint/mgl_paint_span_kernels.h"

#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_simd.h"

#include <SDL3/SDL_cpuinfo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MovenaGL {
namespace PaintSpans {

namespace {

inline uint32_t Channel(uint32_t p, int k) { return (p >> (8 * k)) & 255; }
inline uint32_t Alpha(uint32_t p) { return p >> 24; }

// c x k >> 8 on all four channels, two at a time.
inline uint32_t Scale4(uint32_t p, uint32_t k) {
  // k may be 0 to 256: 255 x 256 = 65280 still fits the 16 bits a channel has here, so nothing
  // spills into its neighbour. The second pair needs no shift back, as the high byte of its
  // product already lies in place.
  return (((p & 0x00FF00FFu) * k >> 8) & 0x00FF00FFu) | ((((p >> 8) & 0x00FF00FFu) * k) & 0xFF00FF00u);
}

// Takes two sums of two bytes, at most 510 each, in 16-bit lanes. A lane past 255 has bit 8 set,
// and carry - (carry >> 8) turns that bit into 255. 200 + 100 = 0x12C gives 0x100 - 1 = 0xFF,
// which the OR makes the result.
inline uint32_t SaturateLanes(uint32_t sum) {
  const uint32_t carry = sum & 0x01000100u;
  return (sum | (carry - (carry >> 8))) & 0x00FF00FFu;
}

// Saturated front + back x k >> 8 on the colour channels; alpha of the over rule.
inline uint32_t OverPixel(uint32_t d, uint32_t p) {
  // The front must already be multiplied by its alpha, as it is added unscaled. Alpha 0 gives k =
  // 256 and keeps the back exactly.
  const uint32_t k = 256 - Alpha(p);
  const uint32_t rb = SaturateLanes((p & 0x00FF00FFu) + (((d & 0x00FF00FFu) * k >> 8) & 0x00FF00FFu));
  uint32_t g = Channel(p, 1) + ((Channel(d, 1) * k) >> 8);
  if (g > 255) g = 255;
  // Works on the uncovered share: back alpha 0 under front alpha 128 gives 255 - (255 x 128 >> 8)
  // = 128, and an opaque back stays at 255.
  const uint32_t a = 255 - (((255 - Alpha(d)) * k) >> 8);
  return rb | (g << 8) | (a << 24);
}

// Needs a size of at least 1; with 0 it would return -1.
inline int64_t ClampSample(int64_t v, int32_t size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); }

}  // namespace

void Solid(const MGLPaintState &s, uint32_t *out, uint8_t *, int32_t, int32_t, uint32_t n) {
  std::fill(out, out + n, s.solid);
}

// Projects the pixel's offset from the origin on (stepX, stepY), which gives its place among the
// stops in 16.16 fixed point. The start is computed anew for each run, so the rounding of the step
// adds up over one run at most. Needs at least one stop.
void Linear(const MGLPaintState &s, uint32_t *out, uint8_t *, int32_t x, int32_t y, uint32_t n) {
  const double start = ((x - static_cast<double>(s.originX)) * s.stepX + (y - static_cast<double>(s.originY)) * s.stepY) * 65536.0;
  constexpr double kLimit = 4.0e18;
  // The clamp comes before the cast because converting a double outside the int64_t range is
  // undefined.
  int64_t position = static_cast<int64_t>(std::clamp(std::round(start), -kLimit, kLimit));
  const int64_t step = static_cast<int64_t>(std::clamp(std::round(65536.0 * s.stepX), -1.0e12, 1.0e12));
  const int64_t last = static_cast<int64_t>(s.stopCount) - 1;
  // The position stays within 4e18 and a step within 1e12, so their sum cannot overflow before it
  // is clamped again.
  for (uint32_t i = 0; i < n; ++i, position = std::clamp<int64_t>(position + step, -static_cast<int64_t>(kLimit), static_cast<int64_t>(kLimit))) {
    if (position < 0) {
      out[i] = s.stops[0];
      continue;
    }
    const int64_t index = position >> 16;
    // Beyond the last stop its colour goes on. This test also keeps stops[index + 1] below inside
    // the table; with a single stop, last is 0 and the whole run takes that colour.
    if (index >= last) {
      out[i] = s.stops[last];
      continue;
    }
    // The top 8 bits of the fraction weight the next stop: position 0x18000 lies between stops 1
    // and 2 with f = 128.
    const uint32_t f = static_cast<uint32_t>(position >> 8) & 255;
    const uint32_t a = s.stops[index], b = s.stops[index + 1];
    uint32_t colour = 0;
    for (int k = 0; k < 4; ++k) {
      // Both products are truncated separately, so two stops of 255 with f = 128 give 127 + 127 =
      // 254, while f = 0 returns the stop exactly.
      const uint32_t v = ((Channel(a, k) * (256 - f)) >> 8) + ((Channel(b, k) * f) >> 8);
      colour |= std::min<uint32_t>(v, 255) << (8 * k);
    }
    out[i] = colour;
  }
}

void Ringed(const MGLPaintState &s, uint32_t *out, uint8_t *, int32_t x, int32_t y, uint32_t n) {
  // Positions run once round the centre through the stops, in 1/256 of a stop.
  const uint32_t segments = s.stopCount >= 3 ? s.stopCount - 2 : 1;
  for (uint32_t i = 0; i < n; ++i) {
    // The difference in y is negated, so that angles grow anticlockwise where y runs downwards.
    // atan2 returns -pi to pi.
    const double angle = std::atan2(-(y - static_cast<double>(s.originY)), (x + static_cast<double>(i)) - s.originX);
    // With ringStart = pi, an angle of 0 and 4 segments this is pi x 4 / (2 pi) x 256 = 512, thus
    // index 2 and f = 0. A negative value is not wrapped but set to 0, so a full turn needs a
    // ringStart of at least pi.
    const double e = std::round((s.ringStart + angle) * segments / (2 * M_PI) * 256.0);
    const uint64_t position = e > 0 ? static_cast<uint64_t>(std::fmod(e, segments * 256.0)) : 0;
    const uint32_t index = static_cast<uint32_t>(position >> 8) % segments;
    // With 5 stops there are 3 segments, so index runs from 0 to 2 and next from 1 to 3. The limit
    // matters for a single stop, where next must stay 0.
    const uint32_t next = std::min(index + 1, s.stopCount - 1);
    const uint32_t f = position & 255;
    const uint32_t a = s.stops[index], b = s.stops[next];
    uint32_t colour = 0;
    for (int k = 0; k < 4; ++k) {
      const uint32_t v = ((Channel(a, k) * (256 - f)) >> 8) + ((Channel(b, k) * f) >> 8);
      colour |= std::min<uint32_t>(v, 255) << (8 * k);
    }
    out[i] = colour;
  }
}

// Maps the target pixel through the matrix to 16.16 source coordinates, then adds the first matrix
// column per pixel. The sums are 64 bits wide because a 32-bit factor times a coordinate can
// exceed 32 bits.
void SampleNearest(const MGLPaintState &s, uint32_t *out, uint8_t *raw, int32_t x, int32_t y, uint32_t n) {
  int64_t u = int64_t{s.i11} * x + int64_t{s.i12} * y + s.tx;
  int64_t v = int64_t{s.i21} * x + int64_t{s.i22} * y + s.ty;
  const int32_t bytes = s.sourceBytes;
  for (uint32_t i = 0; i < n; ++i, u += s.i11, v += s.i21) {
    // Coordinates outside the image repeat its border pixels. The shift rounds downwards for
    // negative values too, so -1 becomes column -1 and is clamped, not mixed up with column 0.
    const uint8_t *p = s.source + ClampSample(v >> 16, s.sourceHeight) * s.sourcePitchLine +
                       ClampSample(u >> 16, s.sourceWidth) * s.sourcePitchPixel;
    if (bytes == 4) {
      std::memcpy(out + i, p, 4);
    } else {
      // Pixels of other sizes are packed without gaps, so raw needs room for n x bytes. The
      // converter then turns the whole run into 32-bit pixels at once; without one, out is not
      // written.
      std::memcpy(raw + i * bytes, p, bytes);
    }
  }
  if (bytes != 4 && s.sourceConverter != nullptr) s.sourceConverter(out, raw, n);
}

// Returns the number of pixels written and leaves *position at the first one not done, so that the
// caller can go on from there. It stops at the first pair that touches an edge, and may therefore
// return 0.
uint32_t SampleRowPairSSE2(const uint8_t *rowTop, const uint8_t *rowBottom, uint32_t rowWeight, int64_t *position, int64_t step,
                           uint64_t innerWidth, uint32_t *out, uint32_t n) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
  const __m128i fv = _mm_set1_epi16(static_cast<int16_t>(rowWeight));
  const __m128i topWeight = _mm_sub_epi16(full, fv);
  int64_t u = *position;
  uint32_t i = 0;
  // Two pixels a step while both have their right neighbour inside the row; the same
  // truncating weights as SampleBilinear's one-pixel form, lane for lane.
  while (i + 2 <= n) {
    const int64_t u1 = u + step;
    const int64_t c0 = u >> 16, c1 = u1 >> 16;
    // The cast turns a negative column into a huge number, so one comparison checks both ends.
    // innerWidth is the width less 1: a column below it has a right neighbour, and the 8-byte load
    // stays inside the row.
    if (static_cast<uint64_t>(c0) >= innerWidth || static_cast<uint64_t>(c1) >= innerWidth) break;
    const auto pair = [](const uint8_t *row, int64_t a, int64_t b) {
      return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + 4 * a)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + 4 * b)));
    };
    const uint32_t fa = static_cast<uint32_t>(u >> 8) & 255, fb = static_cast<uint32_t>(u1 >> 8) & 255;
    __m128i f = _mm_cvtsi32_si128(static_cast<int>(fa | (fb << 16)));
    f = _mm_unpacklo_epi32(_mm_unpacklo_epi16(f, f), _mm_unpacklo_epi16(f, f));  // fa x4, fb x4
    const __m128i g = _mm_sub_epi16(full, f);
    const __m128i ha = _mm_unpacklo_epi64(g, f), hb = _mm_unpackhi_epi64(g, f);
    // [first pixel's row value | second's]; (c << 8) x w >> 16 is c x w >> 8 in one multiply.
    const auto across = [&](__m128i bytes) {
      // Interleaving with zero below puts each byte in the high half of its lane, which is the c
      // << 8 of the formula.
      const __m128i wa = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, bytes), ha);
      const __m128i wb = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, bytes), hb);
      // Adds the weighted left pixels to the weighted right ones, leaving one row value of four
      // lanes for each of the two output pixels.
      return _mm_add_epi16(_mm_unpacklo_epi64(wa, wb), _mm_unpackhi_epi64(wa, wb));
    };
    const __m128i t = across(pair(rowTop, c0, c1)), b = across(pair(rowBottom, c0, c1));
    // The row values are at most 255 and the weights at most 256, so the low 16 bits hold the full
    // product. The shift must be the logical one, as products above 32767 have the top bit set.
    const __m128i w = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(t, topWeight), 8), _mm_srli_epi16(_mm_mullo_epi16(b, fv), 8));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(w, zero));
    i += 2;
    u = u1 + step;
  }
  *position = u;
  return i;
}

// Reads 4-byte pixels and blends the four around each source position, first across, then down.
// Truncation can lower a flat area slightly: 255 on both sides with fu = 1 gives 254 + 0 = 254.
void SampleBilinear(const MGLPaintState &s, uint32_t *out, uint8_t *, int32_t x, int32_t y, uint32_t n) {
  int64_t u = int64_t{s.i11} * x + int64_t{s.i12} * y + s.tx;
  int64_t v = int64_t{s.i21} * x + int64_t{s.i22} * y + s.ty;
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
  const uint64_t innerWidth = static_cast<uint64_t>(s.sourceWidth) - 1;
  const uint64_t innerHeight = static_cast<uint64_t>(s.sourceHeight) - 1;
  uint32_t i = 0;
  if (s.i21 == 0) {
    // Rows stay put along the span (no rotation): the row pair and its weights are fixed.
    const int64_t top = ClampSample(v >> 16, s.sourceHeight), bottom = ClampSample((v >> 16) + 1, s.sourceHeight);
    const uint8_t *rowTop = s.source + top * s.sourcePitchLine;
    const uint8_t *rowBottom = s.source + bottom * s.sourcePitchLine;
    const uint32_t rowWeight = static_cast<uint32_t>(v >> 8) & 255;
    const __m128i fv = _mm_set1_epi16(static_cast<int16_t>(rowWeight));
    const __m128i vertical = _mm_unpacklo_epi64(_mm_sub_epi16(full, fv), fv);
    static const bool avx2 = SDL_HasAVX2();
    // Each stage takes over where the one before stopped: i counts the finished pixels and u moves
    // along with them. A run that starts left of the image makes the SSE2 stage return at once,
    // and the loop below then does the rest of the run, inner pixels included.
    if (avx2) i = SampleRowPairAVX2(rowTop, rowBottom, rowWeight, &u, s.i11, innerWidth, out, n);
    i += SampleRowPairSSE2(rowTop, rowBottom, rowWeight, &u, s.i11, innerWidth, out + i, n - i);
    for (; i < n; ++i, u += s.i11) {
      const int64_t column = u >> 16;
      __m128i topPair, bottomPair;
      if (static_cast<uint64_t>(column) < innerWidth) {
        topPair = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(rowTop + 4 * column)), zero);
        bottomPair = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(rowBottom + 4 * column)), zero);
      } else {
        // Column -1 yields left = right = 0, and the last column yields itself twice, so the
        // weights have no effect on which colour shows there.
        const int64_t left = ClampSample(column, s.sourceWidth), right = ClampSample(column + 1, s.sourceWidth);
        uint32_t p00, p10, p01, p11;
        std::memcpy(&p00, rowTop + 4 * left, 4);
        std::memcpy(&p10, rowTop + 4 * right, 4);
        std::memcpy(&p01, rowBottom + 4 * left, 4);
        std::memcpy(&p11, rowBottom + 4 * right, 4);
        topPair = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p00)),
                                                       _mm_cvtsi32_si128(static_cast<int>(p10))), zero);
        bottomPair = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p01)),
                                                          _mm_cvtsi32_si128(static_cast<int>(p11))), zero);
      }
      const __m128i fu = _mm_set1_epi16(static_cast<int16_t>((u >> 8) & 255));
      const __m128i horizontal = _mm_unpacklo_epi64(_mm_sub_epi16(full, fu), fu);
      // The left pixel's four lanes get 256 - fu and the right pixel's get fu; adding the upper
      // half to the lower then gives the row's value.
      const __m128i wt = _mm_srli_epi16(_mm_mullo_epi16(topPair, horizontal), 8);
      const __m128i wb = _mm_srli_epi16(_mm_mullo_epi16(bottomPair, horizontal), 8);
      const __m128i rows = _mm_unpacklo_epi64(_mm_add_epi16(wt, _mm_srli_si128(wt, 8)),
                                              _mm_add_epi16(wb, _mm_srli_si128(wb, 8)));
      const __m128i w = _mm_srli_epi16(_mm_mullo_epi16(rows, vertical), 8);
      const __m128i sum = _mm_add_epi16(w, _mm_srli_si128(w, 8));
      out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
    }
    return;
  }
  for (; i < n; ++i, u += s.i11, v += s.i21) {
    const int64_t column = u >> 16, line = v >> 16;
    __m128i topPair, bottomPair;  // [left | right] pixels of each row, 16-bit lanes
    // The line must have a successor too, because the second load reads one pitch further on.
    if (static_cast<uint64_t>(column) < innerWidth && static_cast<uint64_t>(line) < innerHeight) {
      // Inside: both neighbours exist, one 8-byte load per row.
      const uint8_t *p = s.source + line * s.sourcePitchLine + 4 * column;
      topPair = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), zero);
      bottomPair = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + s.sourcePitchLine)), zero);
    } else {
      // At an edge the outermost pixels repeat.
      const int64_t left = ClampSample(column, s.sourceWidth), right = ClampSample(column + 1, s.sourceWidth);
      const int64_t top = ClampSample(line, s.sourceHeight), bottom = ClampSample(line + 1, s.sourceHeight);
      uint32_t p00, p10, p01, p11;
      std::memcpy(&p00, s.source + top * s.sourcePitchLine + 4 * left, 4);
      std::memcpy(&p10, s.source + top * s.sourcePitchLine + 4 * right, 4);
      std::memcpy(&p01, s.source + bottom * s.sourcePitchLine + 4 * left, 4);
      std::memcpy(&p11, s.source + bottom * s.sourcePitchLine + 4 * right, 4);
      topPair = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p00)),
                                                     _mm_cvtsi32_si128(static_cast<int>(p10))), zero);
      bottomPair = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p01)),
                                                        _mm_cvtsi32_si128(static_cast<int>(p11))), zero);
    }
    // (p00 x (256 - fu) >> 8) + (p10 x fu >> 8) per row, then the same down with fv.
    const __m128i fu = _mm_set1_epi16(static_cast<int16_t>((u >> 8) & 255));
    const __m128i fv = _mm_set1_epi16(static_cast<int16_t>((v >> 8) & 255));
    const __m128i horizontal = _mm_unpacklo_epi64(_mm_sub_epi16(full, fu), fu);
    const __m128i wt = _mm_srli_epi16(_mm_mullo_epi16(topPair, horizontal), 8);
    const __m128i wb = _mm_srli_epi16(_mm_mullo_epi16(bottomPair, horizontal), 8);
    const __m128i rows = _mm_unpacklo_epi64(_mm_add_epi16(wt, _mm_srli_si128(wt, 8)),
                                            _mm_add_epi16(wb, _mm_srli_si128(wb, 8)));
    const __m128i vertical = _mm_unpacklo_epi64(_mm_sub_epi16(full, fv), fv);
    const __m128i w = _mm_srli_epi16(_mm_mullo_epi16(rows, vertical), 8);
    const __m128i sum = _mm_add_epi16(w, _mm_srli_si128(w, 8));
    out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
  }
}

// Decodes one texel at a time from 8-byte blocks of 4 x 4: two 5-6-5 colours, then one byte per
// row with 2 bits per texel.
void SampleBlockCompressed(const MGLPaintState &s, uint32_t *out, uint8_t *, int32_t x, int32_t y, uint32_t n) {
  int64_t u = int64_t{s.i11} * x + int64_t{s.i12} * y + s.tx;
  int64_t v = int64_t{s.i21} * x + int64_t{s.i22} * y + s.ty;
  for (uint32_t i = 0; i < n; ++i, u += s.i11, v += s.i21) {
    const int64_t px = ClampSample(u >> 16, s.sourceWidth), py = ClampSample(v >> 16, s.sourceHeight);
    // The pitch counts for one pixel row, so a row of blocks takes four of them. Texel (6, 5) lies
    // in the block at 4 x pitch + 8, and its index is in byte 4 + 1, shifted right by 2 x 2 bits.
    const uint8_t *block = s.source + (py / 4) * 4 * s.sourcePitchLine + (px / 4) * 8;
    uint16_t c0, c1;
    std::memcpy(&c0, block, 2);
    std::memcpy(&c1, block + 2, 2);
    const uint32_t index = (block[4 + py % 4] >> (2 * (px % 4))) & 3;
    auto widen = [](uint16_t c) {
      // The high bits are repeated in the low ones so that the full range is reached: 31 becomes
      // 248 | 7 = 255.
      const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
      return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    };
    const uint32_t a = widen(c0), b = widen(c1);
    uint32_t colour = 0;
    if (index == 0) {
      colour = a | 0xFF000000u;
    } else if (index == 1) {
      // The order of the two packed colours selects the block's mode. With c0 > c1, indexes 2 and
      // 3 are mixes of about two thirds to one third; otherwise 2 is the mean and 3 stays 0, fully
      // transparent.
      colour = b | 0xFF000000u;
    } else if (c0 > c1) {
      const uint32_t wa = index == 2 ? 170 : 85, wb = index == 2 ? 85 : 170;
      for (int k = 0; k < 3; ++k) colour |= ((Channel(a, k) * wa + Channel(b, k) * wb) >> 8) << (8 * k);
      colour |= 0xFF000000u;
    } else if (index == 2) {
      for (int k = 0; k < 3; ++k) colour |= ((Channel(a, k) + Channel(b, k)) / 2) << (8 * k);
      colour |= 0xFF000000u;
    }
    out[i] = colour;
  }
}

// The colour is weighted by the pixel's own alpha before it is added, which suits premultiplied
// pixels: at alpha 0 the term is c x 1 >> 8 = 0 and a transparent pixel stays unchanged. Alpha
// itself is kept.
void ColorAdd(const MGLPaintState &s, uint32_t *p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t a = Alpha(p[i]);
    uint32_t out = p[i] & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      out |= std::min<uint32_t>(Channel(p[i], k) + ((Channel(s.colour, k) * (a + 1)) >> 8), 255) << (8 * k);
    }
    p[i] = out;
  }
}

void ColorMul(const MGLPaintState &s, uint32_t *p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t out = 0;
    // The + 1 makes 255 a neutral factor, since c x 256 >> 8 = c, while 0 still gives 0.
    for (int k = 0; k < 4; ++k) out |= ((Channel(p[i], k) * (Channel(s.colour, k) + 1)) >> 8) << (8 * k);
    p[i] = out;
  }
}

void AlphaMul(const MGLPaintState &, uint32_t *p, uint32_t n) {
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) PixelSimd::Store4(p + i, PixelSimd::MultiplyAlpha4(PixelSimd::Load4(p + i)));
  for (; i < n; ++i) {
    // Alpha 255 leaves the colours exact; alpha 128 turns 255 into 255 x 129 >> 8 = 128. Scale4
    // changes alpha as well, so the old alpha is put back.
    const uint32_t k = Alpha(p[i]) + 1;
    p[i] = (Scale4(p[i], k) & 0x00FFFFFFu) | (p[i] & 0xFF000000u);
  }
}

void ColorMask(const MGLPaintState &s, uint32_t *p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    // Alpha does not take part in the comparison. A match clears the whole pixel, as colour left
    // under alpha 0 would still be added by the over rule.
    if (((p[i] ^ s.colour) & 0x00FFFFFFu) == 0) p[i] = 0;
  }
}

void PaletteLookup(const MGLPaintState &s, uint32_t *p, uint32_t n) {
  // The index is in the low byte and the rest is ignored, so the palette needs 256 entries.
  for (uint32_t i = 0; i < n; ++i) p[i] = s.palette[p[i] & 0xFF];
}

void Opacity(const MGLPaintState &s, uint32_t *p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t v = p[i];
    // The alpha entry is widened first, because an int shifted left by 24 could run into the sign
    // bit.
    p[i] = s.opacity[v & 255] | (s.opacity[(v >> 8) & 255] << 8) | (s.opacity[(v >> 16) & 255] << 16) |
           (uint32_t{s.opacity[v >> 24]} << 24);
  }
}

void Add(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    d[i] = SaturateLanes((d[i] & 0x00FF00FFu) + (p[i] & 0x00FF00FFu)) |
           (SaturateLanes(((d[i] >> 8) & 0x00FF00FFu) + ((p[i] >> 8) & 0x00FF00FFu)) << 8);
  }
}

namespace {
// Applies f to the three colour channels and keeps the target's alpha. The result is masked to 8
// bits, not limited, so f must itself return 0 to 255.
template <class F>
void PerColour(uint32_t *d, const uint32_t *p, uint32_t n, F f) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t out = d[i] & 0xFF000000u;
    for (int k = 0; k < 3; ++k) out |= (f(Channel(d[i], k), Channel(p[i], k)) & 255) << (8 * k);
    d[i] = out;
  }
}
}  // namespace

void Sub(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  PerColour(d, p, n, [](uint32_t a, uint32_t b) { return a > b ? a - b : 0; });
}
void Mul(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  PerColour(d, p, n, [](uint32_t a, uint32_t b) { return (a * (b + 1)) >> 8; });
}
void Div(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  PerColour(d, p, n, [](uint32_t a, uint32_t b) { return std::min<uint32_t>(255, (a * mglAlphaReciprocalTable()[b]) >> 6); });
}
void Screen(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  // A front of 0 leaves a as it is; a front of 255 gives 255 - ((255 - a) >> 8) = 255.
  PerColour(d, p, n, [](uint32_t a, uint32_t b) { return 255 - (((255 - a) * (256 - b)) >> 8); });
}
void Max(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) out |= std::max(Channel(d[i], k), Channel(p[i], k)) << (8 * k);
    d[i] = out;
  }
}
void Min(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) out |= std::min(Channel(d[i], k), Channel(p[i], k)) << (8 * k);
    d[i] = out;
  }
}
void Move(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  // memmove allows the two rows to overlap.
  std::memmove(d, p, n * 4);
}
void TranslucentMove(const MGLPaintState &s, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
      // The sum is cut to a byte without saturation, so the two tables must be built such that no
      // pair of entries adds up to more than 255.
      out |= uint32_t{static_cast<uint8_t>(s.opacity[Channel(p[i], k)] + s.transparent[Channel(d[i], k)])} << (8 * k);
    }
    d[i] = out;
  }
}
void MultipleByAlpha(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    // Here the front's alpha tells how much of the target stays, the reverse of the over rule: 255
    // keeps it whole below the added colour, 0 gives k = 1 and removes it.
    const uint32_t k = Alpha(p[i]) + 1;
    uint32_t out = ((Alpha(d[i]) * k) >> 8) << 24;
    for (int c = 0; c < 3; ++c) {
      out |= std::min<uint32_t>(Channel(p[i], c) + ((Channel(d[i], c) * k) >> 8), 255) << (8 * c);
    }
    d[i] = out;
  }
}
void DstAlphaMask(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t da = Alpha(d[i]);
    if (da == 0) continue;
    // The front is first scaled by the target's alpha, then laid over its colours. The target's
    // alpha is kept, so drawing does not extend the covered shape.
    const uint32_t q = Scale4(p[i], da + 1);
    if (q == 0) continue;
    const uint32_t k = 256 - Alpha(q);
    uint32_t out = d[i] & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      out |= std::min<uint32_t>(Channel(q, c) + ((Channel(d[i], c) * k) >> 8), 255) << (8 * c);
    }
    d[i] = out;
  }
}
void OpaqueCopy(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  uint32_t i = 0;
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= n; i += 4) PixelSimd::Store4(d + i, _mm_or_si128(PixelSimd::Load4(p + i), alpha));
  for (; i < n; ++i) d[i] = p[i] | 0xFF000000u;
}
void TableLerp(const MGLPaintState &s, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    // Looks up the uncovered share 255 - alpha and inverts the result, so a target of 255 stays
    // opaque if transparent[0] is 0. The front's alpha is not read.
    uint32_t out = uint32_t{static_cast<uint8_t>(255 - s.transparent[255 - Alpha(d[i])])} << 24;
    for (int k = 0; k < 3; ++k) {
      out |= uint32_t{static_cast<uint8_t>(s.opacity[Channel(p[i], k)] + s.transparent[Channel(d[i], k)])} << (8 * k);
    }
    d[i] = out;
  }
}
namespace {
// Over for four pixels, with the painter's rule that alpha 254 or 255 replaces the target.
// Four opaque fronts (the inside of an opaque image) skip the blend, whose result they replace.
inline __m128i PaintOver4(__m128i front, __m128i back) {
  // After the shift the values are 0 to 255, so the signed comparison is correct. A front of alpha
  // 254, as truncating blends of opaque pixels can yield, thus still covers the target.
  const __m128i opaque = _mm_cmpgt_epi32(_mm_srli_epi32(front, 24), _mm_set1_epi32(253));
  const __m128i replaced = _mm_or_si128(front, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  if (_mm_movemask_epi8(opaque) == 0xFFFF) return replaced;
  const __m128i blended = PixelSimd::Over4(front, back);
  return _mm_or_si128(_mm_and_si128(opaque, replaced), _mm_andnot_si128(opaque, blended));
}
}  // namespace

void PremultipliedOver(const MGLPaintState &, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  static const bool avx2 = SDL_HasAVX2();
  const uint32_t done = avx2 ? PremultipliedOverAVX2(d, p, n) : 0;
  // Finishes the pixels the AVX2 form left over, or the whole run where the processor lacks AVX2.
  PremultipliedOverSSE2(d + done, p + done, n - done);
}
void PremultipliedOverSSE2(uint32_t *d, const uint32_t *p, uint32_t n) {
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) PixelSimd::Store4(d + i, PaintOver4(PixelSimd::Load4(p + i), PixelSimd::Load4(d + i)));
  for (; i < n; ++i) {
    const uint32_t v = p[i];
    // Tests the whole pixel, not just alpha: a pixel with alpha 0 but some colour still adds that
    // colour to the target.
    if (v == 0) continue;
    d[i] = Alpha(v) >= 254 ? (v | 0xFF000000u) : OverPixel(d[i], v);
  }
}
void PremultiplyOver(uint32_t *d, const uint32_t *straight, uint32_t n) {
  static const bool avx2 = SDL_HasAVX2();
  uint32_t done = 0;
  if (avx2) done = PremultiplyOverAVX2(d, straight, n);
  PremultiplyOverSSE2(d + done, straight + done, n - done);
}
void PremultiplyOverSSE2(uint32_t *d, const uint32_t *straight, uint32_t n) {
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // Multiplies and blends in one pass, so the straight pixels are left unchanged and no buffer
    // is needed between the two steps.
    const __m128i front = PixelSimd::MultiplyAlpha4(PixelSimd::Load4(straight + i));
    PixelSimd::Store4(d + i, PaintOver4(front, PixelSimd::Load4(d + i)));
  }
  for (; i < n; ++i) {
    uint32_t v;
    mglMultiplyAlpha(&v, straight + i, 1);
    if (v == 0) continue;
    d[i] = Alpha(v) >= 254 ? (v | 0xFF000000u) : OverPixel(d[i], v);
  }
}
void TranslucentOver(const MGLPaintState &s, uint32_t *d, const uint32_t *p, float *, uint32_t n) {
  // transparency must lie in 0 to 256; 256 gives k = 0 and the front vanishes. At 1 an opaque
  // pixel gets alpha 255 x 255 >> 8 = 254 and still replaces the target; at 2 it gets 253 and is
  // blended.
  const uint32_t k = 256 - static_cast<uint32_t>(s.transparency);
  uint32_t i = 0;
  const __m128i zero = _mm_setzero_si128(), k16 = _mm_set1_epi16(static_cast<short>(k));
  for (; i + 4 <= n; i += 4) {
    const __m128i v = PixelSimd::Load4(p + i);
    const __m128i scaled = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), k16), 8),
                                            _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), k16), 8));
    PixelSimd::Store4(d + i, PaintOver4(scaled, PixelSimd::Load4(d + i)));
  }
  for (; i < n; ++i) {
    if (p[i] == 0) continue;
    const uint32_t v = Scale4(p[i], k);
    d[i] = Alpha(v) >= 254 ? (v | 0xFF000000u) : OverPixel(d[i], v);
  }
}
void ZTestedOver(const MGLPaintState &s, uint32_t *d, const uint32_t *p, float *z, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t v = p[i];
    // A smaller or equal depth passes, so of two layers at the same depth the later one is painted
    // on top. Written as a negation, the test also rejects a NaN depth.
    if (v == 0 || !(s.zOrder <= z[i])) continue;
    if (Alpha(v) >= 254) {
      d[i] = v | 0xFF000000u;
      // Depth is stored just for pixels that replace the target. A translucent pixel leaves z
      // alone, so something behind it that is drawn later still passes and lands on top;
      // translucent layers therefore need drawing from back to front.
      z[i] = s.zOrder;
    } else {
      d[i] = OverPixel(d[i], v);
    }
  }
}
void ZTestedCopy(const MGLPaintState &s, uint32_t *d, const uint32_t *p, float *z, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (!(s.zOrder <= z[i])) continue;
    d[i] = p[i];
    // Unlike ZTestedOver, a transparent front pixel is copied too and claims the depth.
    z[i] = s.zOrder;
  }
}

}  // namespace PaintSpans
}  // namespace MovenaGL
