/*
 * Turns a 32-bit weight code into a weight curve over one sub-block's coefficients, and supplies
 * the format check, pair rotation and rounding used around it. SetDegree must run first, since
 * both curve builders read the breakpoints and size it leaves. They look up six levels, join them
 * with straight segments and boost every sixteenth weight. One stores weights and the other
 * reciprocals, so a change to either builder's arithmetic has to be made in both.
 */
#include "common/movenagl/codec/zph_sound_tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace OLBIN {

bool IsZPHLossy(const ZPHSoundInfo &info) {
  return info.formatCode == kZPHLossyChannels || info.formatCode == kZPHLossyPair;
}

bool IsZPHSoundInfoAccepted(const ZPHSoundInfo &info) {
  if (info.channelCount != 1 && info.channelCount != 2) return false;
  // Code 0x105 is accepted with one channel too, although IsZPHPair then does not count it as a
  // pair.
  if (IsZPHLossy(info)) {
    const int32_t a = info.architecture;
    return (a == kZPHHuffmanAlias || a == kZPHGamma || a == kZPHHuffman || a == kZPHOLBIN) && info.bitsPerSample == 16 &&
           info.transformDegree >= 8 && info.transformDegree <= 12 && info.lappedDegree == 1;
  }
  return info.formatCode == kMediaLosslessCoding && info.architecture == kZPHHuffman &&
         (info.bitsPerSample == 8 || info.bitsPerSample == 16);
}

// Needs d of at least 6, because d - 6 is an unsigned shift count. Each breakpoint is the middle
// of its band: d = 8 gives widths 4, 4, 8, 16, 32, 64, 128, which sum to n = 256, and breakpoints
// 2, 6, 12, 24, 48, 96, 192.
void ZPHBandTables::SetDegree(uint32_t d) {
  if (d == degree) return;
  degree = d;
  n = 1u << d;
  const uint32_t u = 1u << (d - 6);
  breakpoints[0] = u / 2;
  breakpoints[1] = u + u / 2;
  for (uint32_t k = 2; k < 7; ++k) breakpoints[k] = 3u << (d - 8 + k);
  widths[0] = widths[1] = u;
  for (uint32_t k = 2; k < 7; ++k) widths[k] = 1u << (d - 7 + k);
  rotation = GetRotationTable(d);
}

namespace {

// The band level of each 5-bit exponent code, worked out once: a curve is built for nearly
// every sub-block.
struct BandLevels {
  double level[32];
  BandLevels() {
    // Each step of the code divides the level by the square root of 2: code 15 gives 1, 17 gives
    // 0.5 and 31 gives 1/256.
    for (int32_t e = 0; e < 32; ++e) level[e] = 1.0 / std::pow(2.0, (e - 15) / 2.0);
  }
};
const BandLevels kBandLevels;

}  // namespace

namespace {

// The curve's straight rise from level to level + rise over [start, end), span values wide
// from start on.
void SlopedSegment(float *w, uint32_t start, uint32_t end, double level, double rise, double span) {
  uint32_t i = start;
#if defined(__SSE2__)
  // Two values at a time, each the same double operations as below.
  const __m128d base = _mm_set1_pd(level), slope = _mm_set1_pd(rise), width = _mm_set1_pd(span);
  for (; i + 2 <= end; i += 2) {
    const __m128d offset = _mm_setr_pd(static_cast<double>(i - start), static_cast<double>(i + 1 - start));
    const __m128 values = _mm_cvtpd_ps(_mm_add_pd(base, _mm_div_pd(_mm_mul_pd(offset, slope), width)));
    _mm_storel_pi(reinterpret_cast<__m64 *>(w + i), values);
  }
#endif
  // Also takes the odd value the paired loop leaves. Multiplying before dividing matches that
  // loop; another order could round differently.
  for (; i < end; ++i) w[i] = static_cast<float>(level + (i - start) * rise / span);
}

// The first position from `from` on that the boost raises (every sixteenth, from 15).
inline uint32_t FirstBoosted(uint32_t from) { return from + ((15 - from) & 15); }

// Rounds to float at once, so both builders get the same boosted weight.
inline float Boosted(float v, double boost) { return static_cast<float>(v * boost); }

}  // namespace

void BuildZPHWeightCurve(float *w, const ZPHBandTables &tables, uint32_t weightCode) {
  double level[7];
  // Bits 0 to 29 hold six 5-bit codes, lowest band first.
  for (uint32_t k = 0; k < 6; ++k) level[k] = kBandLevels.level[(weightCode >> (5 * k)) & 31];
  level[6] = 1.0;
  const uint32_t *h = tables.breakpoints;
  const uint32_t n = tables.n;
  for (uint32_t i = 0; i < h[0] && i < n; ++i) w[i] = static_cast<float>(level[0]);
  for (uint32_t k = 0; k < 6; ++k) {
    SlopedSegment(w, h[k], std::min(h[k + 1], n), level[k], level[k + 1] - level[k], static_cast<double>(h[k + 1] - h[k]));
  }
  for (uint32_t i = h[6]; i < n; ++i) w[i] = 1.0f;
  if (n >= 16) {
    // The top two bits, 0 to 3, give factors 1, 1.5, 2 and 2.5.
    const double boost = ((weightCode >> 30) + 2) * 0.5;
    for (uint32_t i = 15; i < n; i += 16) w[i] = Boosted(w[i], boost);
  }
}

void BuildZPHReciprocalCurve(float *w, const ZPHBandTables &tables, uint32_t weightCode, uint16_t scale) {
  double level[7];
  for (uint32_t k = 0; k < 6; ++k) level[k] = kBandLevels.level[(weightCode >> (5 * k)) & 31];
  level[6] = 1.0;
  const uint32_t *h = tables.breakpoints;
  const uint32_t n = tables.n;
  const bool boosts = n >= 16;
  const double boost = ((weightCode >> 30) + 2) * 0.5;
  // A flat stretch has one value, so two divisions serve it: its own and the boosted one's.
  auto flat = [&](uint32_t start, uint32_t end, double value) {
    end = std::min(end, n);
    const float v = static_cast<float>(value);
    const float reciprocal = 1.0f / v;
    for (uint32_t i = start; i < end; ++i) w[i] = reciprocal;
    if (boosts) {
      // Inverts the rounded boosted weight; dividing the plain reciprocal by the boost could
      // differ in the last bit.
      const float boosted = 1.0f / Boosted(v, boost);
      for (uint32_t i = FirstBoosted(start); i < end; i += 16) w[i] = boosted;
    }
  };
  flat(0, h[0], level[0]);
  for (uint32_t k = 0; k < 6; ++k) {
    const double rise = level[k + 1] - level[k];
    if (rise == 0.0) {
      // level + (offset x 0) / span is the level itself.
      flat(h[k], h[k + 1], level[k]);
      continue;
    }
    const uint32_t end = std::min(h[k + 1], n);
    SlopedSegment(w, h[k], end, level[k], rise, static_cast<double>(h[k + 1] - h[k]));
    if (boosts) {
      // Boosts while w still holds weights, before the inversion below. A segment starting at 24
      // has its first boosted position at 31.
      for (uint32_t i = FirstBoosted(h[k]); i < end; i += 16) w[i] = Boosted(w[i], boost);
    }
    uint32_t i = h[k];
#if defined(__SSE2__)
    for (; i + 4 <= end; i += 4) _mm_storeu_ps(w + i, _mm_div_ps(_mm_set1_ps(1.0f), _mm_loadu_ps(w + i)));
#endif
    for (; i < end; ++i) w[i] = 1.0f / w[i];
  }
  flat(h[6], n, 1.0);
  // Comes last because n - 1 is itself a boosted position (255 when n = 256) and would be
  // overwritten.
  w[n - 1] = 1.0f / static_cast<float>(scale);
}

namespace {

// cos and sin of a x pi/8 for a = -3 to 3, as floats.
struct PairRotations {
  float cosine[7], sine[7];
  PairRotations() {
    for (int32_t a = -3; a <= 3; ++a) {
      const double theta = a * std::numbers::pi / 8.0;
      cosine[a + 3] = static_cast<float>(std::cos(theta));
      sine[a + 3] = static_cast<float>(std::sin(theta));
    }
  }
};
const PairRotations kPairRotations;

}  // namespace

void RotateZPHPair(float &x, float &y, int32_t angle) {
  if (angle == 0 || angle < -3 || angle > 3) return;
  const float c = kPairRotations.cosine[angle + 3];
  const float s = kPairRotations.sine[angle + 3];
  // The second line needs x from before the turn. Angle 2 is 45 degrees and takes (1, 0) to about
  // (0.707, 0.707).
  const float ox = x;
  x = ox * c - y * s;
  y = ox * s + y * c;
}

int32_t RoundToInt32Saturated(double v, int32_t low, int32_t high) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  // Bounds are compared as doubles before the cast, since converting an out-of-range double to an
  // integer is undefined; infinities end at a bound.
  if (r <= low) return low;
  if (r >= high) return high;
  return static_cast<int32_t>(r);
}

}  // namespace OLBIN
