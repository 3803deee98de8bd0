/*
 * Clips a source area onto a target buffer and runs per-pixel loops over the overlap, and also
 * fills, halves, turns and measures whole buffers. The copy, the blends and the mask pass their
 * buffers through PrepareViews, which clips them into two equally large views, and then walk those
 * views row by row. The fill does its own clipping, while halving, turning and coverage skip it
 * and check the buffer sizes and layouts themselves. Where a blend has vector forms, the wide ones
 * run only if the processor has them and the two rows lie far enough apart; narrower loops finish
 * what they leave. Errors come back as small integers, and pixels are written only after the
 * checks have passed.
 */
#include "common/movenagl/pixel/mgl_pixel_kernels.h"

#include <algorithm>
#include <cstring>

#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels_avx512.h"
#include "common/movenagl/pixel/mgl_pixel_kernels_wide.h"
#include "common/movenagl/pixel/mgl_pixel_simd.h"

namespace MovenaGL {

// `rect` picks the source area and `x`, `y` say where it lands in the target; a null `rect` means
// the whole source. The arithmetic is 64-bit so that a position plus a size cannot wrap. An answer
// of 1 from the overlap tests leaves both view records untouched.
int32_t mglClipImageBuffers(MGLImageMemory *dstView, MGLImageMemory *srcView,
                            const MGLImageMemory *dst, const MGLImageMemory *src, int32_t x,
                            int32_t y, const MGLRect *rect) {
  const int64_t sw = src->info.width, sh = src->info.height;
  const int64_t dw = dst->info.width, dh = dst->info.height;
  int64_t sx = 0, sy = 0, w = sw, h = sh;
  if (rect != nullptr) {
    // Right and bottom are inclusive. With a source 100 wide, rect->x = -10 and width 30 give
    // right = 19, so sx = 0 and w = 20. Trimming here leaves x and y as they are: source column 0
    // lands at x.
    const int64_t right = int64_t{rect->x} + rect->width - 1;
    const int64_t bottom = int64_t{rect->y} + rect->height - 1;
    if (rect->y > sh - 1 || rect->x > sw - 1 || right < 0 || bottom < 0) return 1;
    sx = std::max<int64_t>(rect->x, 0);
    sy = std::max<int64_t>(rect->y, 0);
    w = std::min(sw - 1, right) - sx + 1;
    h = std::min(sh - 1, bottom) - sy + 1;
  }
  int64_t px = x, py = y;
  // A negative target position cuts the block's start and moves the source start by the same
  // amount, so the remaining pixels keep their places. With x = -5, w = 20 and sx = 0, the result
  // is w = 15, sx = 5, px = 0.
  if (px < 0) {
    w += px;
    sx -= px;
    px = 0;
  }
  if (py < 0) {
    h += py;
    sy -= py;
    py = 0;
  }
  if (px + w > dw) w = dw - px;
  if (py + h > dh) h = dh - py;
  // An empty or negative rect, or a block wholly outside the target, ends up here with a size of
  // zero or less. The test must come before the sizes are narrowed to 32 bits and used for views.
  if (w <= 0 || h <= 0) return 1;
  std::memset(dstView, 0, sizeof(MGLImageMemory));
  std::memset(srcView, 0, sizeof(MGLImageMemory));
  // Both rectangles carry the same w and h, which lets callers take the loop bounds from either
  // view.
  const MGLRect d{static_cast<int32_t>(px), static_cast<int32_t>(py), static_cast<int32_t>(w),
                  static_cast<int32_t>(h)};
  const MGLRect s{static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(w),
                  static_cast<int32_t>(h)};
  // Both views are set whatever the first gives.
  const bool dstSet = MGLImageMemory::SetView(dstView, dst, &d);
  const bool srcSet = MGLImageMemory::SetView(srcView, src, &s);
  return dstSet && srcSet ? 0 : 1;
}

// `value` must point to at least pitchPixel readable bytes, already in the buffer's own pixel
// format. A null `rect` fills the whole buffer. The overlap is tested before the pixel pointer, so
// a rect that misses the buffer gives 1 even when there are no pixels.
int32_t mglFillImageBuffer(MGLImageMemory *buffer, const void *value, const MGLRect *rect) {
  if (buffer == nullptr || value == nullptr) return 3;
  const int64_t bw = buffer->info.width, bh = buffer->info.height;
  int64_t x = 0, y = 0, right = bw - 1, bottom = bh - 1;
  if (rect != nullptr) {
    const int64_t r = int64_t{rect->x} + rect->width - 1;
    const int64_t b = int64_t{rect->y} + rect->height - 1;
    if (rect->y > bh - 1 || rect->x > bw - 1 || r < 0 || b < 0) return 1;
    x = std::max<int64_t>(rect->x, 0);
    y = std::max<int64_t>(rect->y, 0);
    right = std::min(right, r);
    bottom = std::min(bottom, b);
  }
  if (right < x || bottom < y) return 1;
  const int32_t pp = buffer->info.pitchPixel;
  if (pp < 1 || pp > 4) return 1;
  if (buffer->pixels == nullptr || !mglIsBufferLayoutValid(*buffer)) return 3;
  const int64_t width = right - x + 1;
  uint8_t *row = buffer->pixels + y * buffer->info.pitchLine + x * pp;
  uint32_t raw;
  std::memcpy(&raw, value, pp);
  for (int64_t r = y; r <= bottom; ++r, row += buffer->info.pitchLine) {
    switch (pp) {
      case 1: {
        // Below 8 bits a pixel the width is turned into bytes, rounded up: 10 pixels of depth 1
        // take (10 + 7) / 8 = 2 bytes. The last byte is written whole, including bits past the
        // width.
        const int64_t bytes = buffer->info.depth < 8 ? (width * buffer->info.depth + 7) / 8 : width;
        std::memset(row, static_cast<uint8_t>(raw), bytes);
        break;
      }
      case 2: {
        auto *p = reinterpret_cast<uint16_t *>(row);
        std::fill(p, p + width, static_cast<uint16_t>(raw));
        break;
      }
      case 3:
        // Three-byte pixels have no matching integer type, and a four-byte store would spill into
        // the next pixel or past the row's end.
        for (int64_t i = 0; i < width; ++i) std::memcpy(row + 3 * i, &raw, 3);
        break;
      default: {
        auto *p = reinterpret_cast<uint32_t *>(row);
        std::fill(p, p + width, raw);
        break;
      }
    }
  }
  return 0;
}

namespace {

// Clips both buffers and checks them: 0 with the views filled, else the answer.
int32_t PrepareViews(MGLImageMemory *dv, MGLImageMemory *sv, const MGLImageMemory *dst,
                     const MGLImageMemory *src, int32_t x, int32_t y, const MGLRect *rect) {
  if (dst == nullptr || src == nullptr) return 3;
  // Layouts are checked before clipping, so an unsuitable buffer gives 3 even where the areas
  // would not have met.
  if (!mglIsBufferLayoutValid(*dst) || !mglIsBufferLayoutValid(*src)) return 3;
  const int32_t clipped = mglClipImageBuffers(dv, sv, dst, src, x, y, rect);
  if (clipped != 0) return clipped;
  if (dv->pixels == nullptr || sv->pixels == nullptr) return 3;
  return 0;
}

// Blend32 handing the whole clipped block to `op` at once: (target, its pitch, source, its
// pitch, pixels a row, rows).
template <class BlockOp>
int32_t Blend32Block(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x, int32_t y,
                     const MGLRect *rect, BlockOp op) {
  if (dst == nullptr || src == nullptr) return 3;
  // The row code reads and writes pixels as uint32_t, so any other pixel size has to be turned
  // away before a pointer is cast.
  if (dst->info.pitchPixel != 4 || src->info.pitchPixel != 4) return 3;
  MGLImageMemory dv, sv;
  const int32_t prepared = PrepareViews(&dv, &sv, dst, src, x, y, rect);
  if (prepared != 0) return prepared;
  op(dv.pixels, int64_t{dv.info.pitchLine}, sv.pixels, int64_t{sv.info.pitchLine}, dv.info.width, dv.info.height);
  return 0;
}

// Blend32Block with `op` called a row at a time: (target row, source row, pixels).
template <class RowOp>
int32_t Blend32(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x, int32_t y,
                const MGLRect *rect, RowOp op) {
  return Blend32Block(dst, src, x, y, rect,
                      [&](auto *target, int64_t targetPitch, auto *source, int64_t sourcePitch, uint32_t width,
                          uint32_t height) {
                        for (uint32_t row = 0; row < height; ++row) {
                          // `row` is widened to the 64-bit signed pitch, so the offset does not
                          // wrap at 32 bits in a large buffer.
                          op(reinterpret_cast<uint32_t *>(target + row * targetPitch),
                             reinterpret_cast<const uint32_t *>(source + row * sourcePitch), width);
                        }
                      });
}

// Saturating add of two words holding two 9-bit lanes each (bytes 0 and 2, or 1 and 3).
inline uint32_t SaturateLanes(uint32_t sum) {
  // The ninth bit of a lane marks an overflow, and carry - (carry >> 8) turns it into 0xFF for
  // that lane. For 200 + 100 = 0x12C the carry is 0x100, the difference 0xFF, and the masked
  // result 255. A lane without a carry passes unchanged.
  const uint32_t carry = sum & 0x01000100u;
  return (sum | (carry - (carry >> 8))) & 0x00FF00FFu;
}

// front + back x k / 256 per colour channel, saturated; alpha from the over rule.
inline uint32_t Over(uint32_t front, uint32_t back, uint32_t k, uint32_t frontAlpha, uint32_t backAlpha) {
  // Red and blue share one multiplication. With k at most 256 a lane reaches 255 * 256 = 0xFF00,
  // which still fits its 16 bits and cannot disturb its neighbour. A front of 64 over a back of
  // 200 with k = 128 gives 64 + 100 = 164.
  const uint32_t rb = ((back & 0x00FF00FFu) * k >> 8) & 0x00FF00FFu;
  const uint32_t g = ((back >> 8) & 0xFFu) * k >> 8;
  const uint32_t sumRB = SaturateLanes((front & 0x00FF00FFu) + rb);
  uint32_t sumG = ((front >> 8) & 0xFFu) + g;
  if (sumG > 255) sumG = 255;
  // Front alpha 0 keeps the back's alpha and 255 gives 255 exactly. With both at 128 it is 255 -
  // (128 * 127 >> 8) = 255 - 63 = 192.
  const uint32_t alpha = 255 - (((256 - frontAlpha) * (255 - backAlpha)) >> 8);
  (void)k;
  return sumRB | (sumG << 8) | (alpha << 24);
}

}  // namespace

int32_t mglCopyImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x, int32_t y,
                           const MGLRect *rect) {
  if (dst == nullptr || src == nullptr) return 3;
  // The bytes are moved without conversion, so both buffers must use the same pixel size.
  if (dst->info.pitchPixel != src->info.pitchPixel) return 3;
  MGLImageMemory dv, sv;
  const int32_t prepared = PrepareViews(&dv, &sv, dst, src, x, y, rect);
  if (prepared != 0) return prepared;
  const uint64_t bytes = static_cast<uint64_t>(dv.info.width) * dv.info.pitchPixel;
  for (uint32_t row = 0; row < dv.info.height; ++row) {
    // memmove rather than memcpy, because source and target may be the same buffer and overlap
    // within a row.
    std::memmove(dv.pixels + static_cast<int64_t>(row) * dv.info.pitchLine,
                 sv.pixels + static_cast<int64_t>(row) * sv.info.pitchLine, bytes);
  }
  return 0;
}

int32_t mglBlendImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x, int32_t y,
                            const MGLRect *rect) {
  return Blend32(dst, src, x, y, rect, [](uint32_t *d, const uint32_t *s, uint32_t n) {
    uint32_t i = 0;
    // OverRow returns how many pixels it finished, a multiple of 8, and the loops below carry on
    // from there. Rows too close together skip it, since reading eight pixels at once would miss
    // targets just written that are also source.
    if (PixelWide::Enabled() && PixelWide::Apart(d, s)) i = PixelWide::OverRow(d, s, n);
    // Eight pixels a step (less loop overhead); each group of four is stored before the next is
    // read, as in the four-pixel loop, so overlapping buffers see the same order.
    for (; i + 8 <= n; i += 8) {
      PixelSimd::Store4(d + i, PixelSimd::Over4(PixelSimd::Load4(s + i), PixelSimd::Load4(d + i)));
      PixelSimd::Store4(d + i + 4, PixelSimd::Over4(PixelSimd::Load4(s + i + 4), PixelSimd::Load4(d + i + 4)));
    }
    for (; i + 4 <= n; i += 4) {
      PixelSimd::Store4(d + i, PixelSimd::Over4(PixelSimd::Load4(s + i), PixelSimd::Load4(d + i)));
    }
    for (; i < n; ++i) {
      const uint32_t p = s[i];
      // A zero pixel would leave the target as it is: k is 256, so the back comes through whole.
      // The test is on the whole pixel, not on alpha, because a pixel with alpha 0 and some colour
      // still adds that colour.
      if (p == 0) continue;
      const uint32_t a = p >> 24;
      // With alpha 255, k is 1 and the back's share is at most 255 >> 8 = 0, so a plain store
      // gives the same pixel.
      if (a == 255) {
        d[i] = p;
        continue;
      }
      d[i] = Over(p, d[i], 256 - a, a, d[i] >> 24);
    }
  });
}

// The roles are swapped against mglBlendImageBuffer: the target is the front and the source goes
// behind it, with the result still written to the target. Over4 and Over therefore take `d` first.
int32_t mglBlendBackImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x,
                                int32_t y, const MGLRect *rect) {
  return Blend32(dst, src, x, y, rect, [](uint32_t *d, const uint32_t *s, uint32_t n) {
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      PixelSimd::Store4(d + i, PixelSimd::Over4(PixelSimd::Load4(d + i), PixelSimd::Load4(s + i)));
    }
    for (; i < n; ++i) {
      const uint32_t q = d[i];
      // An empty target shows the source as it is, and below, an opaque target hides it
      // completely; both shortcuts match what Over would compute.
      if (q == 0) {
        d[i] = s[i];
        continue;
      }
      const uint32_t a = q >> 24;
      if (a == 255) continue;
      d[i] = Over(q, s[i], 256 - a, a, s[i] >> 24);
    }
  });
}

namespace {

// The additive row with SSE2: sixteen pixels a step, groups of four in order, as in the
// four-pixel loop; from pixel `from` on.
void AddRowNarrow(uint32_t *d, const uint32_t *s, uint32_t n, uint32_t from) {
  uint32_t i = from;
  for (; i + 16 <= n; i += 16) {
    for (uint32_t k = i; k < i + 16; k += 4) {
      PixelSimd::Store4(d + k, _mm_adds_epu8(PixelSimd::Load4(d + k), PixelSimd::Load4(s + k)));
    }
  }
  for (; i + 4 <= n; i += 4) {
    PixelSimd::Store4(d + i, _mm_adds_epu8(PixelSimd::Load4(d + i), PixelSimd::Load4(s + i)));
  }
  // At most three pixels are left. Alpha is added and saturated like the colours.
  for (; i < n; ++i) {
    const uint32_t p = s[i];
    if (p == 0) continue;
    const uint32_t q = d[i];
    const uint32_t lo = SaturateLanes((q & 0x00FF00FFu) + (p & 0x00FF00FFu));
    // Bytes 1 and 3 are shifted down first so that each has a free bit above it for the carry; the
    // result is shifted back when the halves are joined.
    const uint32_t hi = SaturateLanes(((q >> 8) & 0x00FF00FFu) + ((p >> 8) & 0x00FF00FFu));
    d[i] = lo | (hi << 8);
  }
}

using AddRowForm = void (*)(uint32_t *d, const uint32_t *s, uint32_t n);

void AddRowSse2(uint32_t *d, const uint32_t *s, uint32_t n) { AddRowNarrow(d, s, n, 0); }

void AddRowAvx2(uint32_t *d, const uint32_t *s, uint32_t n) {
  // The count returned by the wide row becomes the starting pixel of the narrow one. Zero, for
  // rows too close together, makes the narrow loops do the whole row.
  AddRowNarrow(d, s, n, PixelWide::Apart(d, s) ? PixelWide::AddRow(d, s, n) : 0);
}

void AddRowAvx512(uint32_t *d, const uint32_t *s, uint32_t n) {
  // The 512-bit form needs sixteen pixels between the rows, the AVX2 form only eight. With the
  // source ten pixels after the target, the work falls to AVX2; with five, AddRowAvx2 itself drops
  // to the SSE2 loops.
  if (Pixel512::Apart(d, s)) {
    Pixel512::AddRow(d, s, n);
  } else if (PixelWide::Enabled()) {
    AddRowAvx2(d, s, n);
  } else {
    AddRowSse2(d, s, n);
  }
}

}  // namespace

int32_t mglAdditionalBlendImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x,
                                      int32_t y, const MGLRect *rect) {
  // The processor's form is chosen once a call, not once a row: a small picture has many
  // short rows.
  const AddRowForm form = Pixel512::Enabled() ? &AddRowAvx512 : PixelWide::Enabled() ? &AddRowAvx2 : &AddRowSse2;
  return Blend32Block(dst, src, x, y, rect, [form](uint8_t *d, int64_t dPitch, const uint8_t *s, int64_t sPitch,
                                                   uint32_t n, uint32_t rows) {
    auto *target = reinterpret_cast<uint32_t *>(d);
    const auto *source = reinterpret_cast<const uint32_t *>(s);
    // Rows that follow each other in both buffers make one long row: the same pixels in the
    // same order, without a start and an end for every row. Only where source and target lie
    // a whole vector apart, so that no form reads a sum it has not yet stored.
    const int64_t rowBytes = int64_t{n} * 4;
    const uint64_t all = uint64_t{n} * rows;
    // Equal pitches without padding are what allow the merge: 64 pixels with a pitch of 256 bytes
    // and 50 rows become one row of 3200 pixels. The count must fit 32 bits because that is what
    // the row forms take.
    if (dPitch == rowBytes && sPitch == rowBytes && all <= UINT32_MAX && Pixel512::Apart(target, source)) {
      form(target, source, static_cast<uint32_t>(all));
      return;
    }
    // Taken singly, each row goes through the form's own distance test again, as differing pitches
    // change the distance from row to row.
    for (uint32_t row = 0; row < rows; ++row) {
      form(reinterpret_cast<uint32_t *>(d + static_cast<int64_t>(row) * dPitch),
           reinterpret_cast<const uint32_t *>(s + static_cast<int64_t>(row) * sPitch), n);
    }
  });
}

// Each byte, alpha included, becomes (target + 1) * source >> 8. The added one makes a target of
// 255 return the source exactly; 200 times 128 gives 201 * 128 >> 8 = 100.
int32_t mglMultiplierBlendImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t x,
                                      int32_t y, const MGLRect *rect) {
  return Blend32(dst, src, x, y, rect, [](uint32_t *d, const uint32_t *s, uint32_t n) {
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      PixelSimd::Store4(d + i, PixelSimd::Multiply4(PixelSimd::Load4(d + i), PixelSimd::Load4(s + i)));
    }
    for (; i < n; ++i) {
      const uint32_t p = s[i];
      // A source byte of 255 leaves any target byte unchanged, since (q + 1) * 255 >> 8 is q for q
      // from 0 to 255. An all-ones pixel can therefore be skipped.
      if (p == 0xFFFFFFFFu) continue;
      const uint32_t q = d[i];
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        out |= ((((q >> shift) & 255) + 1) * ((p >> shift) & 255) >> 8) << shift;
      }
      d[i] = out;
    }
  });
}

// Here `rect` selects part of the mask and `x`, `y` place it on the target. Target pixels that the
// mask does not cover stay as they are; they are not cleared.
int32_t mglMultiplyMaskImageBuffer(MGLImageMemory *dst, const MGLImageMemory *mask, int32_t x,
                                   int32_t y, const MGLRect *rect) {
  if (dst == nullptr || mask == nullptr) return 3;
  if (dst->info.pitchPixel != 4 || mask->info.pitchPixel != 1) return 3;
  MGLImageMemory dv, mv;
  const int32_t prepared = PrepareViews(&dv, &mv, dst, mask, x, y, rect);
  if (prepared != 0) return prepared;
  for (uint32_t row = 0; row < dv.info.height; ++row) {
    auto *d = reinterpret_cast<uint32_t *>(dv.pixels + static_cast<int64_t>(row) * dv.info.pitchLine);
    const uint8_t *m = mv.pixels + static_cast<int64_t>(row) * mv.info.pitchLine;
    for (uint32_t i = 0; i < dv.info.width; ++i) {
      const uint32_t k = m[i];
      if (k == 255) continue;
      const uint32_t q = d[i];
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        // Alpha is scaled along with the colours, which keeps premultiplied pixels in proportion.
        // A byte of 200 under a mask of 64 becomes 201 * 64 >> 8 = 50, and a mask of 0 clears the
        // pixel.
        out |= (((((q >> shift) & 255) + 1) * k) >> 8) << shift;
      }
      d[i] = out;
    }
  }
  return 0;
}

// Writes the source at half its size, one target pixel for each 2 x 2 cell. Only 4-byte and 1-byte
// pixels are handled.
int32_t mglEnlargeHalfImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src) {
  if (dst == nullptr || src == nullptr) return 3;
  const int32_t pp = src->info.pitchPixel;
  if (dst->info.pitchPixel != pp || (pp != 4 && pp != 1)) return 3;
  if (dst->pixels == nullptr || src->pixels == nullptr || !mglIsBufferLayoutValid(*dst) ||
      !mglIsBufferLayoutValid(*src)) {
    return 3;
  }
  const uint32_t sw = src->info.width, sh = src->info.height;
  // An odd size rounds up, so the last column or row gets a cell of its own: a source 5 wide fills
  // 3 columns. A smaller target limits the work, and a larger one keeps its remaining pixels.
  const uint32_t cols = std::min((sw + 1) / 2, dst->info.width);
  const uint32_t rows = std::min((sh + 1) / 2, dst->info.height);
  const int64_t sl = src->info.pitchLine, dl = dst->info.pitchLine;
  for (uint32_t i = 0; i < rows; ++i) {
    const bool twoRows = 2 * i + 1 < sh;
    const uint8_t *top = src->pixels + 2 * static_cast<int64_t>(i) * sl;
    // Without a second row, `bottom` points at `top` again, so the reads below never go past the
    // last source row.
    const uint8_t *bottom = twoRows ? top + sl : top;
    uint8_t *out = dst->pixels + static_cast<int64_t>(i) * dl;
    uint32_t j = 0;
    if (pp == 4 && twoRows) {
      // Four full 2 x 2 cells at a time: even and odd columns apart, then two averages.
      for (; j + 4 <= cols && 2 * j + 8 <= sw; j += 4) {
        auto evenOdd = [](const uint8_t *row, __m128i *even, __m128i *odd) {
          // Two loads cover eight source pixels, 32 bytes; the loop condition 2 * j + 8 <= sw
          // keeps them inside the row.
          const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row)));
          const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + 16)));
          *even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
          *odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        };
        __m128i te, to, be, bo;
        evenOdd(top + 8 * j, &te, &to);
        evenOdd(bottom + 8 * j, &be, &bo);
        // Columns are averaged first and rows second, rounding down each time, in the same order
        // as the single-pixel code below.
        const __m128i v = PixelSimd::FloorAverage(PixelSimd::FloorAverage(te, to), PixelSimd::FloorAverage(be, bo));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * j), v);
      }
    }
    // Takes over at the column where the vector loop stopped: leftover cells, a lone last column,
    // a lone last row, and all 1-byte images.
    for (; j < cols; ++j) {
      const bool twoCols = 2 * j + 1 < sw;
      const uint32_t l = 2 * j, r = twoCols ? 2 * j + 1 : 2 * j;
      if (pp == 4) {
        auto px = [](const uint8_t *row, uint32_t c) {
          uint32_t v;
          std::memcpy(&v, row + 4 * c, 4);
          return v;
        };
        // floor((a + b) / 2) per byte.
        auto avg = [](uint32_t a, uint32_t b) {
          // The mask drops the bit that each shift brings in from the neighbouring byte. The last
          // term restores the one lost when both low bits are set: 5 and 7 give 2 + 3 + 1 = 6.
          return ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu) + (a & b & 0x01010101u);
        };
        const uint32_t v = avg(avg(px(top, l), px(top, r)), avg(px(bottom, l), px(bottom, r)));
        const uint32_t value = twoRows && twoCols ? v
                               : twoRows ? avg(px(top, l), px(bottom, l))
                               : twoCols ? avg(px(top, l), px(top, r))
                                         : px(top, l);
        std::memcpy(out + 4 * j, &value, 4);
      } else {
        uint32_t value;
        if (twoRows && twoCols) {
          // One division of the full sum, unlike the two rounded steps for 4-byte pixels: 1, 2, 2,
          // 3 give 8 >> 2 = 2 here, but averages of 1 and 2 and then 1 there.
          value = (top[l] + top[r] + bottom[l] + bottom[r]) >> 2;
        } else if (twoRows) {
          value = (top[l] + bottom[l]) >> 1;
        } else if (twoCols) {
          value = (top[l] + top[r]) >> 1;
        } else {
          value = top[l];
        }
        out[j] = static_cast<uint8_t>(value);
      }
    }
  }
  return 0;
}

// Turns by the multiple of 90 degrees nearest to `angle`. Source and target must not share pixels
// for a real turn, since source pixels are read after target ones have been written. Null buffers
// give 1 here, not 3.
int32_t mglOrthogonalRotateImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src,
                                       int32_t angle) {
  if (dst == nullptr || src == nullptr) return 1;
  const int64_t a = angle;
  // Half a step is added away from zero before the truncating division: 44 gives 0, 45 gives 1,
  // and -80 gives -125 / 90 = -1. The 64-bit copy keeps extreme angles from overflowing.
  const int64_t n = a < 0 ? (a - 45) / 90 : (a + 45) / 90;
  const uint32_t w = src->info.width, h = src->info.height;
  // An odd number of quarter turns swaps width and height, and the target must already have
  // exactly that shape.
  const bool odd = (n & 1) != 0;
  if ((odd ? (dst->info.width != h || dst->info.height != w)
           : (dst->info.width != w || dst->info.height != h)) ||
      dst->info.depth != src->info.depth) {
    return 1;
  }
  const uint32_t depth = src->info.depth;
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return 1;
  const uint32_t bytes = depth / 8;
  if (dst->pixels == nullptr || src->pixels == nullptr || !mglIsBufferLayoutValid(*dst) ||
      !mglIsBufferLayoutValid(*src)) {
    return 3;
  }
  // The remainder of a negative number is negative in C++, so 4 is added to bring it into 0 to 3:
  // n = -1 becomes 3.
  const int32_t t = static_cast<int32_t>(((n % 4) + 4) % 4);
  const uint32_t dw = dst->info.width, dh = dst->info.height;
  for (uint32_t y = 0; y < dh; ++y) {
    uint8_t *out = dst->pixels + static_cast<int64_t>(y) * dst->info.pitchLine;
    for (uint32_t x = 0; x < dw; ++x, out += dst->info.pitchPixel) {
      uint32_t sx, sy;
      switch (t) {
        case 0: sx = x; sy = y; break;
        // With row 0 at the top this is a counter-clockwise turn. For a 3 x 2 source the target is
        // 2 x 3, and its pixel (0, 0) comes from source (2, 0), the top right corner.
        case 1: sx = w - 1 - y; sy = x; break;
        case 2: sx = w - 1 - x; sy = h - 1 - y; break;
        default: sx = y; sy = h - 1 - x; break;
      }
      // Only depth / 8 bytes are copied while the pointers step by pitchPixel, so a 24-bit pixel
      // stored in four bytes leaves the target's fourth byte alone.
      std::memcpy(out,
                  src->pixels + static_cast<int64_t>(sy) * src->info.pitchLine +
                      static_cast<int64_t>(sx) * src->info.pitchPixel,
                  bytes);
    }
  }
  return 0;
}

// Each target byte stands for an 8 x 8 block of source bits. The coverage is added to what the
// target already holds, so it has to be zeroed beforehand to get plain coverage.
int32_t mglMakeCoverageImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src) {
  if (dst == nullptr || src == nullptr) return 3;
  const uint32_t sw = src->info.width, sh = src->info.height;
  if (src->info.depth != 1 || dst->info.depth != 8 || dst->info.pitchPixel != 1 ||
      dst->info.width != (static_cast<uint64_t>(sw) + 7) / 8 ||
      dst->info.height != (static_cast<uint64_t>(sh) + 7) / 8 || dst->pixels == nullptr ||
      src->pixels == nullptr || !mglIsBufferLayoutValid(*dst) || !mglIsBufferLayoutValid(*src)) {
    return 3;
  }
  // Maps a count of set bits to 0 to 255, built once on the first call. Counts of 63 and 64 both
  // give 255, and 32 gives 255 * 32 / 63 = 129.
  static const struct Table {
    uint8_t t[65];
    Table() {
      for (int m = 0; m <= 63; ++m) t[m] = static_cast<uint8_t>(255 * m / 63);
      t[64] = 255;
    }
  } kCoverage;
  for (uint32_t i = 0; i < dst->info.height; ++i) {
    uint8_t *out = dst->pixels + static_cast<int64_t>(i) * dst->info.pitchLine;
    // The last block may have fewer than eight rows. With a height of 10 the second block has two,
    // so at most 16 bits and a coverage of 64.
    const uint32_t last = std::min<uint32_t>(8 * i + 8, sh);
    for (uint32_t j = 0; j < dst->info.width; ++j) {
      uint32_t bits = 0;
      for (uint32_t r = 8 * i; r < last; ++r) {
        // Byte j of a source row holds the eight pixels of block j. Whole bytes are counted, so
        // padding bits set beyond the image's width count as well.
        bits += static_cast<uint32_t>(
            __builtin_popcount(src->pixels[static_cast<int64_t>(r) * src->info.pitchLine + j]));
      }
      out[j] = static_cast<uint8_t>(out[j] + kCoverage.t[bits]);
    }
  }
  return 0;
}

}  // namespace MovenaGL
