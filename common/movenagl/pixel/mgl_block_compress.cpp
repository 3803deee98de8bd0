/*
 * Packs 32-bit pixels into BC1 blocks, 8 bytes for each 4 x 4 square. For a block it picks two of
 * the pixels' own colours as end points, derives the remaining palette entries from them, and
 * gives each pixel a 2-bit index, optionally carrying the colour error on to later pixels. The
 * image function checks both buffers, then gathers and packs one block at a time. Blocks share no
 * state, so each depends only on its own 16 pixels and the two mode arguments.
 */
#include "common/movenagl/pixel/mgl_block_compress.h"

#include <cmath>
#include <cstring>

#include "common/movenagl/pixel/mgl_pixel_convert.h"

namespace MovenaGL {

namespace {

struct Entry {
  int32_t c[3];  // red, green, blue
  int32_t alpha;
};

// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 255 and 16
// becomes 132.
Entry Widen565(uint32_t c) {
  const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  return Entry{{static_cast<int32_t>((r << 3) | (r >> 2)), static_cast<int32_t>((g << 2) | (g >> 4)),
                static_cast<int32_t>((b << 3) | (b >> 2))},
               255};
}

float Distance2(const float *a, const float *b) {
  const float dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return dr * dr + dg * dg + db * db;
}

}  // namespace

void mglCompressBlockBC1(uint8_t out[8], const uint32_t pixels[16], bool alpha, int32_t errorMode) {
  uint16_t c565[16];
  float channel[16][3];
  bool excluded[16];
  float weight[16] = {};
  int32_t count = 0;
  for (int i = 0; i < 16; ++i) {
    const uint32_t p = pixels[i];
    const uint32_t b0 = p & 255, b1 = (p >> 8) & 255, b2 = (p >> 16) & 255, a = p >> 24;
    c565[i] = static_cast<uint16_t>(((b2 >> 3) << 11) | ((b1 >> 2) << 5) | (b0 >> 3));
    channel[i][0] = static_cast<float>(b2);
    channel[i][1] = static_cast<float>(b1);
    channel[i][2] = static_cast<float>(b0);
    // Excluded pixels have no say in the end points. Without alpha these are the pixels whose 565
    // colour is 0, which the black fourth entry of a three-colour block can stand for.
    excluded[i] = alpha ? a < 128 : (b0 < 8 && b1 < 4 && b2 < 8);
    if (!excluded[i]) ++count;
  }
  float sum = 0;
  for (int j = 0; j < 16; ++j) {
    if (excluded[j]) continue;
    for (int l = 0; l < 16; ++l) {
      if (l == j || excluded[l]) continue;
      const float d2 = Distance2(channel[j], channel[l]);
      // Pixels with many close neighbours weigh most: an equal colour adds 64, one 10 levels away
      // in one channel only about 8.8.
      weight[j] += 1024.0f / (d2 + 16.0f);
      sum += d2;
    }
  }
  // Half the mean squared distance, as sum holds each pair twice, over count x (count - 1) terms.
  // The separate case avoids dividing by zero.
  const float threshold = count < 2 ? 0.5f * sum : 0.5f * sum / static_cast<float>(count * (count - 1));
  int e = 0;
  for (int i = 1; i < 16; ++i) {
    if (weight[i] > weight[e]) e = i;
  }
  // Finds the pixel with the largest distance times weight, so a lone outlier loses to a slightly
  // nearer cluster. Pixels with the same 565 colour are passed over, as they would make both end
  // points equal; -1 means none qualified.
  auto farthest = [&](int from) {
    float best = 0;
    int found = -1;
    for (int l = 0; l < 16; ++l) {
      if (excluded[l] || l == from || c565[l] == c565[from]) continue;
      const float d2 = Distance2(channel[from], channel[l]);
      if (d2 < threshold) continue;
      if (d2 * weight[l] > best) {
        best = d2 * weight[l];
        found = l;
      }
    }
    return found;
  };
  int g = farthest(e);
  if (g < 0) g = e;
  if (const int again = farthest(g); again >= 0) e = again;
  // Extend the endpoints along their axis to pixels lying close to it.
  {
    float mid[3], axis[3];
    float length = 0;
    for (int c = 0; c < 3; ++c) {
      mid[c] = (channel[e][c] + channel[g][c]) * 0.5f;
      axis[c] = channel[g][c] - channel[e][c];
      length += axis[c] * axis[c];
    }
    length = std::sqrt(length);
    for (int c = 0; c < 3; ++c) axis[c] = length > 0 ? axis[c] / length : 0.0f;
    auto project = [&](int i) {
      return (channel[i][0] - mid[0]) * axis[0] + (channel[i][1] - mid[1]) * axis[1] +
             (channel[i][2] - mid[2]) * axis[2];
    };
    float pe = project(e), pg = project(g);
    for (int l = 0; l < 16; ++l) {
      if (excluded[l]) continue;
      float offset[3] = {channel[l][0] - mid[0], channel[l][1] - mid[1], channel[l][2] - mid[2]};
      const float distance = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
      // A pixel at the midpoint has no direction, and the cosine would divide by zero.
      if (distance == 0) continue;
      const float p = project(l);
      const float cosine = p / distance;
      // Only pixels within about 15 degrees of the axis may replace an end point. The midpoint and
      // axis stay as first computed while e and g move outward.
      if (p < pe && cosine < -0.966f) {
        e = l;
        pe = p;
      } else if (p > pg && cosine > 0.966f) {
        g = l;
        pg = p;
      }
    }
  }
  const uint16_t b = c565[e], c = c565[g];
  // Four colours need two distinct end points and at least 12 pixels that are not excluded.
  const bool four = b != c && count > 11;
  uint16_t colour0, colour1;
  Entry entry[4];
  if (four) {
    // The order of the end points is what tells a decoder the mode: colour0 > colour1 means four
    // colours, otherwise three and a transparent entry. Swapping them would change what every
    // index means.
    colour0 = b > c ? b : c;
    colour1 = b > c ? c : b;
  } else {
    colour0 = b <= c ? b : c;
    colour1 = b <= c ? c : b;
  }
  entry[0] = Widen565(colour0);
  entry[1] = Widen565(colour1);
  for (int k = 0; k < 3; ++k) {
    if (four) {
      entry[2].c[k] = (2 * entry[0].c[k] + entry[1].c[k]) / 3;
      entry[3].c[k] = (entry[0].c[k] + 2 * entry[1].c[k]) / 3;
    } else {
      entry[2].c[k] = (entry[0].c[k] + entry[1].c[k]) / 2;
      entry[3].c[k] = 0;
    }
  }
  entry[2].alpha = 255;
  entry[3].alpha = four ? 255 : 0;
  int32_t error[3] = {0, 0, 0};
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    // In a three-colour block, excluded pixels keep index 3, the black entry with alpha 0, and
    // leave the carried error untouched.
    uint32_t chosen = 3;
    if (four || !excluded[i]) {
      const int32_t pc[3] = {static_cast<int32_t>(channel[i][0]), static_cast<int32_t>(channel[i][1]),
                             static_cast<int32_t>(channel[i][2])};
      const int32_t pa = static_cast<int32_t>(pixels[i] >> 24);
      int64_t best = INT64_MAX;
      for (uint32_t n = 0; n < 4; ++n) {
        int64_t score = 0;
        for (int k = 0; k < 3; ++k) {
          // With an error of +10 carried and 100 wanted, an entry of 92 misses by 2 and beats an
          // exact 100, which misses by 10.
          const int64_t d = entry[n].c[k] + error[k] - pc[k];
          score += d * d;
        }
        // Keeps opaque pixels off the transparent entry, which costs them at least 128 x 128
        // extra.
        if (alpha) score += int64_t{entry[n].alpha - pa} * (entry[n].alpha - pa);
        if (n == 0 && score > 0xFFFFFF) score = 0xFFFFFF;
        if (score < best) {
          best = score;
          chosen = n;
        }
      }
      if (errorMode != 0) {
        for (int k = 0; k < 3; ++k) error[k] += entry[chosen].c[k] - pc[k];
      }
    }
    indices |= chosen << (2 * i);
    if ((i & 3) == 3) {
      // Mode 2 drops the error at the end of each pixel row and mode 3 halves it; other nonzero
      // modes carry it through the whole block.
      if (errorMode == 2) {
        error[0] = error[1] = error[2] = 0;
      } else if (errorMode == 3) {
        for (int k = 0; k < 3; ++k) error[k] /= 2;
      }
    }
  }
  // Copied in the host's byte order, which matches BC1's layout on little-endian processors.
  std::memcpy(out, &colour0, 2);
  std::memcpy(out + 2, &colour1, 2);
  std::memcpy(out + 4, &indices, 4);
}

// Returns 1 when the buffers are refused and 0 otherwise, even if there is no whole block to pack.
// Only whole blocks are written: a width of 10 gives two columns, and the last two pixels are left
// out.
int32_t mglCompressImageBuffer(MGLImageMemory *dst, const MGLImageMemory *src, int32_t errorMode) {
  if (dst == nullptr || src == nullptr || src->info.depth != 32 || src->info.pitchPixel != 4 ||
      src->pixels == nullptr || dst->pixels == nullptr || !mglIsBufferLayoutValid(*src)) {
    return 1;
  }
  const uint32_t columns = std::min(dst->info.width / 4, src->info.width / 4);
  const uint32_t rows = std::min(dst->info.height / 4, src->info.height / 4);
  if (columns == 0 || rows == 0) return 0;
  const int64_t dstPitch = dst->info.pitchLine;
  // The target's pitch counts per pixel row, so a row of blocks has four of them to fit in. 16
  // columns need 128 bytes, hence a pitch of at least 32.
  if (dstPitch < 0 || 4 * dstPitch < 8 * int64_t{columns}) return 1;
  const bool alpha = (dst->info.format & formatFlagAlpha) != 0;
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t col = 0; col < columns; ++col) {
      uint32_t block[16];
      for (int y = 0; y < 4; ++y) {
        std::memcpy(block + 4 * y,
                    src->pixels + (4 * int64_t{r} + y) * src->info.pitchLine + 16 * int64_t{col}, 16);
      }
      mglCompressBlockBC1(dst->pixels + 4 * int64_t{r} * dstPitch + 8 * int64_t{col}, block, alpha,
                          errorMode);
    }
  }
  return 0;
}

}  // namespace MovenaGL
