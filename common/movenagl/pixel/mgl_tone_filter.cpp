/*
 * Recolours, composites, masks and mixes image buffers in place, in integer arithmetic that
 * multiplies by a factor out of 256 and shifts right by 8. mglMakeToneFilter touches no image: it
 * fills a 256-entry table, and mglApplyToneImageFilter runs up to four such tables over a
 * rectangle. The two functions that take a second image check both layouts, cut both buffers to
 * matching views with mglClipImageBuffers and then walk the views row by row. Nothing is
 * remembered between calls, and a nonzero result is returned before any pixel is written.
 */
#include "common/movenagl/pixel/mgl_tone_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/movenagl/pixel/mgl_pixel_convert.h"
#include "common/movenagl/pixel/mgl_pixel_kernels.h"

namespace MovenaGL {

namespace {

uint8_t Clamp8(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The filters index rows as uint32_t, so a pixel must be 32 bits deep and also exactly four bytes
// from the next.
bool Is32(const MGLImageMemory *buffer) {
  return buffer != nullptr && buffer->info.depth == 32 && buffer->info.pitchPixel == 4;
}

}  // namespace

int32_t mglMakeToneFilter(uint8_t table[256], int32_t value, uint32_t type) {
  // Widened to 64 bits because 255 times a large value, or a sum with it, would overflow 32 bits
  // before Clamp8 could limit it.
  const int64_t v = value;
  for (int64_t i = 0; i < 256; ++i) {
    int64_t t;
    switch (type) {
      case toneMultiple:
        // 256 is the neutral factor and a negative one counts as 0. The cap 65280 is 255 x 256, so
        // the shifted result stops at 255.
        t = std::min<int64_t>(i * std::max<int64_t>(v, 0), 65280) >> 8;
        break;
      case toneAdditional:
        t = i + v;
        break;
      case toneOffsetMultiple:
        // Contrast around the midpoint 128, with 256 as neutral. With v = 512, level 100 becomes
        // ((-28 x 512) >> 8) + 128 = 72; a negative v inverts the curve.
        t = (((i - 128) * v) >> 8) + 128;
        break;
      // The exponent is 256 / v, so 256 is neutral and larger values brighten: v = 512 takes the
      // square root, and level 64 gives 127.75, rounded to 128. Level 0 is fixed at 0 beforehand,
      // as zero to a negative power would be infinite.
      case toneGamma: {
        if (i == 0) {
          t = 0;
          break;
        }
        // A negative or zero value would give powers past 255 or not a number: clamp first.
        float scaled = static_cast<float>(std::pow(static_cast<double>(i) / 255.0, 256.0 / static_cast<double>(v)) * 255.0);
        // Written as a negated comparison so that a value that is not a number also lands on 0.
        if (!(scaled >= 0.0f)) scaled = 0.0f;
        if (scaled > 255.0f) scaled = 255.0f;
        t = std::lroundf(scaled);
        break;
      }
      // Brightness, and also the fallback for an unknown type. Zero or less scales towards black:
      // v = -128 turns 200 into (128 x 200) >> 8 = 100. Above zero the distance to white shrinks:
      // v = 128 lifts 0 to (65280 - 128 x 256) >> 8 = 127, and from 256 on each entry is 255.
      default:
        if (v <= 0) {
          const int64_t a = v < -255 ? 0 : 256 + v;
          t = (a * i) >> 8;
        } else {
          const int64_t m = std::max<int64_t>(256 - v, 0);
          t = (255 * 256 - m * (256 - i)) >> 8;
        }
        break;
    }
    table[i] = Clamp8(t);
  }
  return 0;
}

int32_t mglApplyToneImageFilter(MGLImageMemory *buffer, const MGLRect *area, const uint8_t *red,
                                const uint8_t *green, const uint8_t *blue, const uint8_t *alpha) {
  if (!Is32(buffer) || !mglIsBufferLayoutValid(*buffer)) return 1;
  const int64_t w = buffer->info.width, h = buffer->info.height;
  int64_t left = 0, top = 0, right = w - 1, bottom = h - 1;
  if (area != nullptr) {
    // The edges are inclusive and summed in 64 bits, so a rectangle near the 32-bit limit cannot
    // wrap. A partly outside area is trimmed; an empty or wholly outside one returns 1.
    const int64_t r = int64_t{area->x} + area->width - 1, b = int64_t{area->y} + area->height - 1;
    if (area->x > w - 1 || area->y > h - 1 || r < 0 || b < 0) return 1;
    left = std::max<int64_t>(area->x, 0);
    top = std::max<int64_t>(area->y, 0);
    right = std::min(right, r);
    bottom = std::min(bottom, b);
    if (right < left || bottom < top) return 1;
  }
  if (buffer->pixels == nullptr) return 1;
  for (int64_t y = top; y <= bottom; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(buffer->pixels + y * buffer->info.pitchLine);
    for (int64_t x = left; x <= right; ++x) {
      uint32_t p = row[x];
      const uint32_t b0 = blue ? blue[p & 255] : p & 255;
      const uint32_t g0 = green ? green[(p >> 8) & 255] : (p >> 8) & 255;
      const uint32_t r0 = red ? red[(p >> 16) & 255] : (p >> 16) & 255;
      const uint32_t a0 = alpha ? alpha[p >> 24] : p >> 24;
      row[x] = b0 | (g0 << 8) | (r0 << 16) | (a0 << 24);
    }
  }
  return 0;
}

int32_t mglBlendImageBackgroundColor(MGLImageMemory *buffer, const uint32_t *argb) {
  if (!Is32(buffer) || argb == nullptr || !mglIsBufferLayoutValid(*buffer)) return 1;
  if (buffer->pixels == nullptr) return 1;
  const uint32_t c = *argb;
  const uint32_t ca = c >> 24;
  for (uint32_t y = 0; y < buffer->info.height; ++y) {
    auto *row = reinterpret_cast<uint32_t *>(buffer->pixels + int64_t{y} * buffer->info.pitchLine);
    for (uint32_t x = 0; x < buffer->info.width; ++x) {
      const uint32_t p = row[x];
      // The formula below gives the same for a transparent-black pixel (k = 256), so this is only
      // a shortcut. The skip for alpha 255 is one too: with k = 1 the background adds nothing.
      if (p == 0) {
        row[x] = c;
        continue;
      }
      const uint32_t a = p >> 24;
      if (a == 255) continue;
      // The background shows through in proportion to 256 - a. For a = 128 over an opaque
      // background of level 200, each channel gains (200 x 128) >> 8 = 100 and the alpha becomes
      // 255.
      const uint32_t k = 256 - a;
      uint32_t out = (255 - (((255 - ca) * k) >> 8)) << 24;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t v = ((p >> shift) & 255) + ((((c >> shift) & 255) * k) >> 8);
        out |= std::min<uint32_t>(v, 255) << shift;
      }
      row[x] = out;
    }
  }
  return 0;
}

int32_t mglBlendWithAlphaChannel(MGLImageMemory *dst, const MGLImageMemory *alpha,
                                 int32_t coefficient, int32_t intercept, int32_t x, int32_t y,
                                 const MGLRect *area) {
  if (dst == nullptr || alpha == nullptr || dst->info.pitchPixel != 4 || alpha->info.pitchPixel != 1 ||
      !mglIsBufferLayoutValid(*dst) || !mglIsBufferLayoutValid(*alpha)) {
    return 3;
  }
  MGLImageMemory dv, av;
  const int32_t clipped = mglClipImageBuffers(&dv, &av, dst, alpha, x, y, area);
  if (clipped != 0) return clipped;
  if (dv.pixels == nullptr || av.pixels == nullptr) return 3;
  // The mask level is remapped as m x coefficient + intercept: 1 and 0 use the mask as it is, -1
  // and 255 invert it. The coefficient is capped only from above.
  const int64_t k = std::min<int32_t>(coefficient, 0xFFFF);
  for (uint32_t row = 0; row < dv.info.height; ++row) {
    auto *d = reinterpret_cast<uint32_t *>(dv.pixels + int64_t{row} * dv.info.pitchLine);
    const uint8_t *m = av.pixels + int64_t{row} * av.info.pitchLine;
    for (uint32_t i = 0; i < dv.info.width; ++i) {
      // A signed 32-bit sum, wrapping as the 32-bit arithmetic does.
      const auto g = static_cast<int32_t>(static_cast<uint32_t>(m[i] * k + intercept));
      if (g <= 0) {
        d[i] = 0;
      } else if (g < 255) {
        const uint32_t p = d[i];
        // A level of 255 or more leaves the pixel as it was and 0 or less clears it. In between,
        // the factor is g + 1 out of 256: g = 127 halves a channel of 200 to 100. As f is at most
        // 255, each product fits 16 bits and the paired channels cannot spill into each other.
        const uint32_t f = static_cast<uint32_t>(g) + 1;
        d[i] = (((p & 0x00FF00FFu) * f >> 8) & 0x00FF00FFu) | ((((p >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u);
      }
    }
  }
  return 0;
}

int32_t mglPutImageMAddChannelTo(MGLImageMemory *dst, uint32_t channel, const MGLImageMemory *src,
                                 const uint32_t *weights, int32_t x, int32_t y, const MGLRect *area) {
  if (dst == nullptr || src == nullptr || weights == nullptr || src->info.depth < 32 ||
      src->info.pitchPixel < 4 || dst->info.pitchPixel <= 0 ||
      channel >= static_cast<uint32_t>(dst->info.pitchPixel) || !mglIsBufferLayoutValid(*dst) ||
      !mglIsBufferLayoutValid(*src)) {
    return 3;
  }
  MGLImageMemory dv, sv;
  const int32_t clipped = mglClipImageBuffers(&dv, &sv, dst, src, x, y, area);
  if (clipped != 0) return clipped;
  if (dv.pixels == nullptr || sv.pixels == nullptr) return 3;
  const uint32_t w = *weights;
  // Adding 1 makes a weight byte of 255 pass its channel in full. Four weights of 63 become 64
  // each, which averages the four source bytes.
  const uint32_t wk[4] = {(w & 255) + 1, ((w >> 8) & 255) + 1, ((w >> 16) & 255) + 1, (w >> 24) + 1};
  for (uint32_t row = 0; row < dv.info.height; ++row) {
    // Starts at the chosen byte and steps by whole pixels, so the other bytes of the destination
    // pixels are left alone.
    uint8_t *d = dv.pixels + int64_t{row} * dv.info.pitchLine + channel;
    const uint8_t *s = sv.pixels + int64_t{row} * sv.info.pitchLine;
    for (uint32_t i = 0; i < dv.info.width; ++i, d += dv.info.pitchPixel, s += sv.info.pitchPixel) {
      const uint32_t sum = s[0] * wk[0] + s[1] * wk[1] + s[2] * wk[2] + s[3] * wk[3];
      *d = static_cast<uint8_t>(std::min<uint32_t>(sum >> 8, 255));
    }
  }
  return 0;
}

}  // namespace MovenaGL
