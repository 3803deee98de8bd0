/*
 * Samples a source image that is scaled but not rotated, bilinearly and in two passes: across,
 * which turns a source row into target columns, and down, which mixes two such rows by the row
 * weight. MGLScaledColumns::Build works out the column taps first and must cover the columns later
 * spans ask for. KeptPasses then finds a span's two rows in the caller's cache, running the pass
 * across for the groups it lacks. SampleScaled writes the mix out, while SampleScaledOver lays it
 * over the target as premultiplied pixels.
 */
#include "common/movenagl/paint/mgl_scaled_rows.h"

#include <SDL3/SDL_cpuinfo.h>
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "common/movenagl/image/mgl_grow_array.h"
#include "common/movenagl/paint/mgl_paint_span_kernels.h"
#include "common/movenagl/pixel/mgl_pixel_simd.h"
#include "system/platform/memory_hooks.h"

namespace MovenaGL {

namespace {

// Serves rows as well as columns, repeating the edge pixel; size must be at least 1.
inline int64_t ClampColumn(int64_t v, int32_t size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); }

// Where each column's weight sits in MGLScaledGroup::weight.
constexpr int kWeightSlot[8] = {0, 1, 4, 5, 2, 3, 6, 7};

}  // namespace

MGLScaledColumns::~MGLScaledColumns() { SSystem::FreeMemory(groups); }

// Returns false when the array cannot grow. The last group is filled past count with clamped taps,
// so the kernels can work on whole groups: count 10 makes two groups.
bool MGLScaledColumns::Build(int32_t first, uint32_t count, int64_t step, int64_t offset, int32_t sourceWidth) {
  const uint32_t needed = (count + 7) / 8;
  if (!mglGrowArray(&groups, &capacity, needed)) return false;
  firstColumn = first;
  groupCount = needed;
  for (uint32_t g = 0; g < needed; ++g) {
    MGLScaledGroup &group = groups[g];
    int32_t lowest = sourceWidth, highest = 0;
    for (int k = 0; k < 8; ++k) {
      // A 16.16 source position: with step 0x8000 and offset 0, column 5 gives 0x28000, so taps 2
      // and 3 and weight 128.
      const int64_t u = step * (int64_t{first} + 8 * int64_t{g} + k) + offset;
      const auto left = static_cast<int32_t>(ClampColumn(u >> 16, sourceWidth));
      const auto right = static_cast<int32_t>(ClampColumn((u >> 16) + 1, sourceWidth));
      group.left[k] = left;
      group.right[k] = right;
      // The multiplication copies the weight into four 16-bit lanes, one per colour channel: 128
      // becomes 0x0080008000800080.
      group.weight[kWeightSlot[k]] = (static_cast<uint64_t>(u >> 8) & 255) * 0x0001000100010001ull;
      lowest = std::min(lowest, left);
      highest = std::max(highest, right);
    }
    // Eight source pixels from the window hold every tap: one load feeds the whole group.
    group.window = -1;
    if (sourceWidth >= 8 && highest - lowest < 8) {
      // Near the right edge the window moves left so that the load ends at the row's last pixel.
      // With sourceWidth 10 and taps 5 to 9 it starts at 2, and the taps become indices 3 to 7.
      const int32_t window = std::min(lowest, sourceWidth - 8);
      group.window = window;
      for (int k = 0; k < 8; ++k) {
        group.windowLeft[k] = group.left[k] - window;
        group.windowRight[k] = group.right[k] - window;
      }
    }
  }
  return true;
}

namespace PaintSpans {

// Writes eight pixels for each group, so out needs room for count x 8. SSE2 has no gather, so
// pixels are picked singly through left and right; window is not used.
void ScaledRowAcrossSSE2(const uint8_t *row, const MGLScaledGroup *groups, uint32_t count, uint32_t *out) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
  const auto pixels = [row](const int32_t *column) {
    uint32_t p[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&p[k], row + 4 * int64_t{column[k]}, 4);
    return _mm_setr_epi32(static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2]), static_cast<int>(p[3]));
  };
  // (c << 8) x w >> 16 is c x w >> 8 in one multiply.
  const auto across = [&](__m128i left, __m128i right, __m128i weight) {
    // The two weights add up to 256 and each product is rounded down, so the sum stays within 255
    // but may lose one: 255 at weight 128 gives 127 + 127 = 254.
    return _mm_add_epi16(_mm_mulhi_epu16(left, _mm_sub_epi16(full, weight)), _mm_mulhi_epu16(right, weight));
  };
  for (uint32_t g = 0; g < count; ++g) {
    const MGLScaledGroup &group = groups[g];
    for (int half = 0; half < 2; ++half) {
      const __m128i left = pixels(group.left + 4 * half), right = pixels(group.right + 4 * half);
      // Columns 4 x half + 0, 1 sit at weight slots 2 x half + 0, 1; columns + 2, 3 four slots on.
      const __m128i w01 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(group.weight + 2 * half));
      const __m128i w23 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(group.weight + 2 * half + 4));
      const __m128i low = across(_mm_unpacklo_epi8(zero, left), _mm_unpacklo_epi8(zero, right), w01);
      const __m128i high = across(_mm_unpackhi_epi8(zero, left), _mm_unpackhi_epi8(zero, right), w23);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8 * g + 4 * half), _mm_packus_epi16(low, high));
    }
  }
}

namespace {

// Four pixels down between two passes, in 16-bit lanes: pixels 0 and 1 in `low`, 2 and 3 in `high`.
struct Down4 {
  __m128i low, high;
};
inline Down4 ScaledDown4(const uint32_t *top, const uint32_t *bottom, __m128i topWeight, __m128i fv) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(top));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bottom));
  return {_mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, t), topWeight), _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, b), fv)),
          _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, t), topWeight), _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, b), fv))};
}

// Rounds each product down as the vector form does, so a pixel does not depend on its place in the
// span: 200 over 100 at rowWeight 64 gives 150 + 25 = 175.
inline uint32_t ScaledDown1(uint32_t top, uint32_t bottom, uint32_t rowWeight) {
  uint32_t pixel = 0;
  for (int k = 0; k < 32; k += 8) {
    const uint32_t t = (top >> k) & 255, b = (bottom >> k) & 255;
    pixel |= (((t * (256 - rowWeight)) >> 8) + ((b * rowWeight) >> 8)) << k;
  }
  return pixel;
}

// Where the span's two kept passes are, passing across what they lack.
struct ScaledPair {
  const uint32_t *upper, *lower;  // entry 0 for the span's first pixel
  uint32_t rowWeight;
};

}  // namespace

void ScaledRowsDownSSE2(const uint32_t *top, const uint32_t *bottom, uint32_t rowWeight, uint32_t *out, uint32_t n) {
  const __m128i fv = _mm_set1_epi16(static_cast<int16_t>(rowWeight));
  const __m128i topWeight = _mm_sub_epi16(_mm_set1_epi16(256), fv);
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Down4 v = ScaledDown4(top + i, bottom + i, topWeight, fv);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(v.low, v.high));
  }
  for (; i < n; ++i) out[i] = ScaledDown1(top[i], bottom[i], rowWeight);
}

void ScaledRowsDownOverSSE2(const uint32_t *top, const uint32_t *bottom, uint32_t rowWeight, uint32_t *d, uint32_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i fv = _mm_set1_epi16(static_cast<int16_t>(rowWeight));
  const __m128i topWeight = _mm_sub_epi16(_mm_set1_epi16(256), fv);
  const __m128i opaqueAlpha = _mm_set1_epi32(static_cast<int>(0xFF000000u)), nearOpaque = _mm_set1_epi32(253);
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const Down4 v = ScaledDown4(top + i, bottom + i, topWeight, fv);
    const __m128i front = _mm_packus_epi16(v.low, v.high);
    // Alpha 254 or 255 replaces the target; the unpacked front is what the pass down holds.
    const __m128i opaque = _mm_cmpgt_epi32(_mm_srli_epi32(front, 24), nearOpaque);
    const __m128i replaced = _mm_or_si128(front, opaqueAlpha);
    __m128i result = replaced;
    if (_mm_movemask_epi8(opaque) != 0xFFFF) {
      const __m128i back = PixelSimd::Load4(d + i);
      const __m128i blended = _mm_packus_epi16(PixelSimd::OverHalf(v.low, _mm_unpacklo_epi8(back, zero)),
                                               PixelSimd::OverHalf(v.high, _mm_unpackhi_epi8(back, zero)));
      result = _mm_or_si128(_mm_and_si128(opaque, replaced), _mm_andnot_si128(opaque, blended));
    }
    PixelSimd::Store4(d + i, result);
  }
  if (i == n) return;
  uint32_t front[4];
  // One to three pixels remain; they are mixed into front and then blended by the plain over
  // kernel.
  ScaledRowsDownSSE2(top + i, bottom + i, rowWeight, front, n - i);
  PremultipliedOverSSE2(d + i, front, n - i);
}

namespace {

// Finds or makes the passes across for the two source rows around target row y. Slots are matched
// by row number alone, so their contents hold for one source and one set of columns, and
// concurrent spans need separate caches. With i22 0x4000 and ty 0, rows 4 to 7 share source rows 1
// and 2 at weights 0, 64, 128 and 192; row 8 finds row 2 kept and puts row 3 in place of row 1.
ScaledPair KeptPasses(const MGLPaintState &s, MGLScaledRowCache &cache, int32_t x, int32_t y, uint32_t n, bool avx2) {
  const MGLScaledColumns &columns = *s.scaledColumns;
  const int64_t v = int64_t{s.i22} * y + s.ty;
  const int64_t top = ClampColumn(v >> 16, s.sourceHeight), bottom = ClampColumn((v >> 16) + 1, s.sourceHeight);
  // x must not lie before firstColumn, and the span must end within the built groups; neither is
  // checked here.
  const auto first = static_cast<uint32_t>(int64_t{x} - columns.firstColumn);
  const uint32_t firstGroup = first / 8, endGroup = (first + n + 7) / 8;
  // The kept pass of `row` over the span's groups; `keep` is the other row this span needs,
  // whose slot is not taken.
  const auto pass = [&](int64_t row, int64_t keep) -> const uint32_t * {
    int slot = cache.row[0] == row ? 0 : cache.row[1] == row ? 1 : -1;
    if (slot < 0) {
      // Taking keep's slot for the second row would overwrite the values that upper already points
      // to.
      slot = cache.row[0] == keep ? 1 : 0;
      cache.row[slot] = row;
      // Starting from an empty range at firstGroup leaves the whole span to the second call below.
      cache.firstGroup[slot] = cache.endGroup[slot] = firstGroup;
    }
    const uint8_t *pixels = s.source + row * s.sourcePitchLine;
    const auto across = [&](uint32_t a, uint32_t b) {
      if (a >= b) return;
      (avx2 ? PaintSpans::ScaledRowAcrossAVX2 : PaintSpans::ScaledRowAcrossSSE2)(pixels, columns.groups + a, b - a,
                                                                              cache.values[slot] + 8 * a);
    };
    // The groups before and after the kept ones (the kept range stays one run).
    across(std::min(firstGroup, cache.firstGroup[slot]), cache.firstGroup[slot]);
    // With groups 2 and 3 kept and a span needing 6 and 7, this runs 4 to 7, filling the gap as
    // well.
    across(cache.endGroup[slot], std::max(endGroup, cache.endGroup[slot]));
    cache.firstGroup[slot] = std::min(firstGroup, cache.firstGroup[slot]);
    cache.endGroup[slot] = std::max(endGroup, cache.endGroup[slot]);
    return cache.values[slot] + first;
  };
  const uint32_t *upper = pass(top, bottom);
  // At the image's top or bottom edge both taps can clamp to one row, which then needs a single
  // pass.
  const uint32_t *lower = bottom == top ? upper : pass(bottom, top);
  return {upper, lower, static_cast<uint32_t>(v >> 8) & 255};
}

}  // namespace

void SampleScaled(const MGLPaintState &s, MGLScaledRowCache &cache, uint32_t *out, int32_t x, int32_t y, uint32_t n) {
  static const bool avx2 = SDL_HasAVX2();
  const ScaledPair pair = KeptPasses(s, cache, x, y, n, avx2);
  const uint32_t done = avx2 ? ScaledRowsDownAVX2(pair.upper, pair.lower, pair.rowWeight, out, n) : 0;
  ScaledRowsDownSSE2(pair.upper + done, pair.lower + done, pair.rowWeight, out + done, n - done);
}

void SampleScaledOver(const MGLPaintState &s, MGLScaledRowCache &cache, uint32_t *d, int32_t x, int32_t y, uint32_t n) {
  static const bool avx2 = SDL_HasAVX2();
  const ScaledPair pair = KeptPasses(s, cache, x, y, n, avx2);
  const uint32_t done = avx2 ? ScaledRowsDownOverAVX2(pair.upper, pair.lower, pair.rowWeight, d, n) : 0;
  // Starting at done matters: d is blended in place, so a pixel handled by both forms would be
  // blended twice.
  ScaledRowsDownOverSSE2(pair.upper + done, pair.lower + done, pair.rowWeight, d + done, n - done);
}

}  // namespace PaintSpans

}  // namespace MovenaGL
