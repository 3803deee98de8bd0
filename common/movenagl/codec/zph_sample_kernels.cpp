/*
 * Turns stored sound values into 16-bit samples in separate steps: unfold split bytes, scale by
 * weights, turn the two channels against each other, undo a cascade of rotations, overlap
 * neighbouring blocks and round. The scalar forms set the arithmetic and its order; vector forms
 * take whole groups from the start and pass the rest to a narrower form, with every pointer moved
 * on by what was done. Unfolding, overlapping and the two-channel steps choose between AVX2 and
 * SSE2 at run time, while the single-channel scaling and rounding have SSE2 alone. Without SSE2
 * every name leads to the scalar code. The caller's overlap buffer is the one state that a call
 * both reads and leaves changed for the next.
 */
#include "common/movenagl/codec/zph_sample_kernels.h"

#include <SDL3/SDL_cpuinfo.h>

#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "common/movenagl/codec/transform_kernels_vector.h"
#include "common/movenagl/codec/zph_sample_kernels_wide.h"
#include "common/movenagl/codec/zph_sound_tables.h"

namespace OLBIN {

namespace {

#if defined(__SSE2__)
// The first level's chains 4g to 4g + 3 (values 1, 3, ..., 15 of each block of 16 from
// base), one chain per lane; the even values are stored back as they were.
inline void RotateFirstLevelFour(float *base, const RotationPair *pairs) {
  // base must have 64 floats, four blocks of 16. The odd-numbered values are gathered so that one
  // register holds the same element of four independent chains, which lets one rotation serve all
  // four.
  __m128 evens[8], values[8];
  for (int g = 0; g < 4; ++g) {
    const __m128 v0 = _mm_loadu_ps(base + 16 * g), v1 = _mm_loadu_ps(base + 16 * g + 4);
    const __m128 v2 = _mm_loadu_ps(base + 16 * g + 8), v3 = _mm_loadu_ps(base + 16 * g + 12);
    evens[g] = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0));
    evens[4 + g] = _mm_shuffle_ps(v2, v3, _MM_SHUFFLE(2, 0, 2, 0));
    values[g] = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1));      // elements 0 to 3 of chain g
    values[4 + g] = _mm_shuffle_ps(v2, v3, _MM_SHUFFLE(3, 1, 3, 1));  // elements 4 to 7
  }
  _MM_TRANSPOSE4_PS(values[0], values[1], values[2], values[3]);  // values[k]: element k of each chain
  _MM_TRANSPOSE4_PS(values[4], values[5], values[6], values[7]);
  // The pairs run from last to first and neighbours share a value: the new values[k] is the q of
  // the next step, k - 1. Steps of one chain therefore can't be reordered or run side by side;
  // only different chains can. A row may have at most 7 pairs, since values[k + 1] has to stay
  // within the eight elements.
  for (uint32_t k = kRotationPairsPerRow; k-- > 0;) {
    const __m128 s = _mm_set1_ps(pairs[k].sine), c = _mm_set1_ps(pairs[k].cosine);
    const __m128 p = values[k], q = values[k + 1];
    // p and q are copies taken before either store, so the second line still sees the old p. This
    // is the turn (p, q) to (c p + s q, c q - s p).
    values[k] = _mm_add_ps(_mm_mul_ps(c, p), _mm_mul_ps(s, q));
    values[k + 1] = _mm_sub_ps(_mm_mul_ps(c, q), _mm_mul_ps(s, p));
  }
  // A second transpose brings back four consecutive elements of one chain per register, ready to
  // be woven between the even values in their old places.
  _MM_TRANSPOSE4_PS(values[0], values[1], values[2], values[3]);
  _MM_TRANSPOSE4_PS(values[4], values[5], values[6], values[7]);
  for (int g = 0; g < 4; ++g) {
    _mm_storeu_ps(base + 16 * g, _mm_unpacklo_ps(evens[g], values[g]));
    _mm_storeu_ps(base + 16 * g + 4, _mm_unpackhi_ps(evens[g], values[g]));
    _mm_storeu_ps(base + 16 * g + 8, _mm_unpacklo_ps(evens[4 + g], values[4 + g]));
    _mm_storeu_ps(base + 16 * g + 12, _mm_unpackhi_ps(evens[4 + g], values[4 + g]));
  }
}
#endif

}  // namespace

// A degree below 4 or above kMaxRotationDegree leaves data untouched. Otherwise the planned levels
// are undone in reverse, the highest first and level 0 last, because each level works on what the
// one before it left in data.
void RotateZPHCascadeInverse(float *data, const RotationTable &table, uint32_t degree) {
  if (degree < 4 || degree > kMaxRotationDegree) return;
  RotationLevel levels[kMaxRotationRows];
  const uint32_t count = PlanRotationLevels(table, degree, levels);
  // With count = 3 this takes levels 2 and 1; level 0 is left for the vector form below. With
  // count = 0 or 1 the body doesn't run.
  for (uint32_t l = count; l-- > 1;) RotateLevelInverse(data, table.pairs[levels[l].row], levels[l], 0);
  // With no levels planned, levels[0] was not filled in and must not be read.
  if (count == 0) return;
  uint64_t group = 0;
#if defined(__SSE2__)
  // The first level: row 0, chains 16 values apart starting at value 1, two apart within.
  for (; group + 4 <= levels[0].groups; group += 4) RotateFirstLevelFour(data + 16 * group, table.pairs[0]);
#endif
  // Takes the groups the vector loop left: with 10 groups that loop does 0 to 7 and this call
  // starts at 8. With fewer than four, or without SSE2, it starts at 0 and does them all.
  RotateLevelInverse(data, table.pairs[0], levels[0], group);
}

// The angle follows the parity of i counted from the pointers given, so a caller passing on the
// tail of a longer run has to cut it at an even index or the two angles change places.
void RotateZPHPairsScalar(float *x, float *y, uint32_t count, int32_t evenAngle, int32_t oddAngle) {
  for (uint32_t i = 0; i < count; ++i) RotateZPHPair(x[i], y[i], (i & 1) ? oddAngle : evenAngle);
}

// step counts int16_t places, not bytes. With step 2 the samples land in every other place and
// those between are left alone, which is how two channels are interleaved.
void RoundToSamplesScalar(const float *in, uint32_t count, int16_t *out, size_t step) {
  for (uint32_t i = 0; i < count; ++i) out[i * step] = RoundToSample(in[i]);
}

// The weight times the scale is formed first, in double, and rounding to float comes once at the
// end. The vector forms keep this grouping; another one could change the last bit of a result.
void ScaleZPHValuesScalar(const int16_t *in, const float *w, double scale, uint32_t count, float *out) {
  for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<float>(static_cast<double>(in[i]) * (static_cast<double>(w[i]) * scale));
}

// Spreads count inputs over 2 * count outputs, with zero at the even places. For j = 3, out[6] is
// 0 and out[7] is in[3] * (w[7] * scale), so w needs 2 * count entries although only the odd ones
// are read.
void ScaleZPHOddValuesScalar(const int16_t *in, const float *w, double scale, uint32_t count, float *out) {
  for (uint32_t j = 0; j < count; ++j) {
    out[2 * j] = 0.0f;
    out[2 * j + 1] = static_cast<float>(static_cast<double>(in[j]) * (static_cast<double>(w[2 * j + 1]) * scale));
  }
}

// Both channels share one set of weights and are scaled in full before the turn, which needs the
// finished x and y of the same position.
void ScaleZPHPairValuesScalar(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                              int32_t evenAngle, int32_t oddAngle, float *x, float *y) {
  ScaleZPHValuesScalar(first, w, scale, count, x);
  ScaleZPHValuesScalar(second, w, scale, count, y);
  RotateZPHPairsScalar(x, y, count, evenAngle, oddAngle);
}

// The turn runs over all 2 * count places with one angle for both parities; at the even places it
// meets only zeros.
void ScaleZPHOddPairValuesScalar(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                                 int32_t angle, float *x, float *y) {
  ScaleZPHOddValuesScalar(first, w, scale, count, x);
  ScaleZPHOddValuesScalar(second, w, scale, count, y);
  RotateZPHPairsScalar(x, y, 2 * count, angle, angle);
}

// Each pair of block becomes half its sum p and half its difference q. With x = 6, y = 2 and
// overlap[2j] = 10, p is 4 and q is 2, so t gets 12 and 8 and overlap is left with 4 and 2 for the
// next call. Only the even places of overlap are read. An odd n leaves its last value out.
void OverlapZPHPairsScalar(const float *block, float *overlap, float *t, uint32_t n) {
  for (uint32_t j = 0; j < n / 2; ++j) {
    const float x = block[2 * j], y = block[2 * j + 1];
    const float p = (x + y) * 0.5f, q = (x - y) * 0.5f;
    // overlap[2 * j] is read for both outputs before p replaces it. t must be apart from overlap,
    // or the first store would spoil the second read.
    t[2 * j] = overlap[2 * j] + q;
    t[2 * j + 1] = overlap[2 * j] - q;
    overlap[2 * j] = p;
    overlap[2 * j + 1] = q;
  }
}

namespace {

// UnfoldZPHRunsScalar's runs from `first` on.
void UnfoldRunsFrom(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out, uint64_t first) {
  // The input holds value 0 of every run, then value 1 of every run, and so on, so one run's bytes
  // lie `runs` apart. With runs = 4, value 2 of run 1 is at 2 * 4 + 1 = 9. The output has each run
  // in one piece.
  for (uint64_t r = first; r < runs; ++r) {
    int16_t *run = out + r * runLength;
    for (uint64_t i = 0, at = r; i < runLength; ++i, at += runs) run[i] = UnfoldZPHValue(high[at], low[at]);
  }
}

}  // namespace

void UnfoldZPHRunsScalar(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out) {
  UnfoldRunsFrom(high, low, runs, runLength, out, 0);
}

#if defined(__SSE2__)

namespace {

// Eight values of UnfoldZPHValue from eight bytes of each half: the pair as a 16-bit lane, its
// high byte flipped where the low byte's top bit is set.
inline __m128i UnfoldEight(const uint8_t *high, const uint8_t *low) {
  // Low bytes go first in the unpack, so on this little-endian processor each lane reads as high *
  // 256 + low.
  const __m128i pair = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(low)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i *>(high)));
  // The left shift drops the high byte and the arithmetic right shift spreads the low byte's top
  // bit over the lane, giving 0xFFFF or 0. High 0x00 with low 0x80 is the pair 0x0080, and
  // flipping its high byte gives 0xFF80, or -128.
  const __m128i flip = _mm_srai_epi16(_mm_slli_epi16(pair, 8), 15);
  return _mm_xor_si128(pair, _mm_and_si128(flip, _mm_set1_epi16(static_cast<int16_t>(0xFF00))));
}

}  // namespace

// Needs a run length divisible by 8 for its tiles; with any other length r stays 0 and the scalar
// loop does everything. With 20 runs of 16 values the tiles cover runs 0 to 15 and the scalar loop
// runs 16 to 19.
void UnfoldZPHRunsSSE2(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out) {
  uint64_t r = 0;
  // Tiles of eight runs by eight values: the eight runs' bytes of one value lie side by side;
  // a transpose turns the unfolded rows into eight values of each run, stored in order.
  if (runLength % 8 == 0) {
    for (; r + 8 <= runs; r += 8) {
      for (uint64_t i = 0; i < runLength; i += 8) {
        __m128i rows[8];
        for (int k = 0; k < 8; ++k) {
          // Row k is value i + k of runs r to r + 7. Since r + 8 <= runs, the eight bytes loaded
          // stay within that value's row.
          const uint64_t at = (i + k) * runs + r;
          rows[k] = UnfoldEight(high + at, low + at);
        }
        TransposeRows8x8(rows);  // rows[q]: values i to i + 7 of run r + q
        for (int q = 0; q < 8; ++q) _mm_storeu_si128(reinterpret_cast<__m128i *>(out + (r + q) * runLength + i), rows[q]);
      }
    }
  }
  UnfoldRunsFrom(high, low, runs, runLength, out, r);
}

// Four pairs at a time. i moves in eights, so the tail given to the scalar form still starts on a
// pair boundary.
void OverlapZPHPairsSSE2(const float *block, float *overlap, float *t, uint32_t n) {
  const __m128 half = _mm_set1_ps(0.5f);
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 b0 = _mm_loadu_ps(block + i), b1 = _mm_loadu_ps(block + i + 4);
    const __m128 x = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0)), y = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 p = _mm_mul_ps(_mm_add_ps(x, y), half), q = _mm_mul_ps(_mm_sub_ps(x, y), half);
    // The old overlap values are loaded before the stores below replace them; only the even places
    // are kept.
    const __m128 o = _mm_shuffle_ps(_mm_loadu_ps(overlap + i), _mm_loadu_ps(overlap + i + 4), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 plus = _mm_add_ps(o, q), minus = _mm_sub_ps(o, q);
    // The unpacks weave the two results back into pair order: plus 0, minus 0, plus 1, minus 1,
    // then the same for pairs 2 and 3.
    _mm_storeu_ps(t + i, _mm_unpacklo_ps(plus, minus));
    _mm_storeu_ps(t + i + 4, _mm_unpackhi_ps(plus, minus));
    _mm_storeu_ps(overlap + i, _mm_unpacklo_ps(p, q));
    _mm_storeu_ps(overlap + i + 4, _mm_unpackhi_ps(p, q));
  }
  OverlapZPHPairsScalar(block + i, overlap + i, t + i, n - i);
}

namespace {

// The cosine and sine of RotateZPHPair for one angle; (1, 0) with `keep` set for the angles
// it leaves alone.
struct PairTurn {
  float cosine = 1.0f, sine = 0.0f;
  bool keep = true;
};

PairTurn TurnOf(int32_t angle) {
  PairTurn turn;
  float x = 1.0f, y = 0.0f;
  // Turning the point (1, 0) yields the cosine in x and the sine in y, so the vector code uses the
  // very factors of the scalar turn without a table of its own.
  RotateZPHPair(x, y, angle);
  // Only the angles -3 to 3 other than 0 count as a turn; for the rest the defaults stay, which
  // mark the pair as left alone.
  if (angle != 0 && angle >= -3 && angle <= 3) turn = {x, y, false};
  return turn;
}

// Four values rounded as RoundToSample does (a half away from zero, NaN to 0, saturated),
// without leaving float: below 2^23 the truncated value and the fraction left, v - trunc(v),
// are exact, and the fraction alone decides the step away from zero; above it every float is
// a whole number. The clamp keeps infinities and huge values off the conversion's overflow
// answer, and the pack saturates what lies beyond 16 bits.
inline __m128i RoundFour(__m128 v) {
  // This has to come before the clamp: _mm_max_ps returns its second operand when one is NaN, so a
  // NaN would turn into -65536 and end as the lowest sample instead of 0.
  v = _mm_and_ps(v, _mm_cmpord_ps(v, v));  // NaN to +0
  const __m128 limit = _mm_set1_ps(65536.0f);
  v = _mm_min_ps(_mm_max_ps(v, _mm_sub_ps(_mm_setzero_ps(), limit)), limit);
  // Truncation goes towards zero, so the fraction has the sign of v. 2.5 gives 2 and 0.5 and steps
  // up to 3; -2.5 gives -2 and -0.5 and steps down to -3. The float just below 0.5 stays 0,
  // whereas adding 0.5 to it first would round up to 1.
  const __m128i whole = _mm_cvttps_epi32(v);
  const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
  const __m128i up = _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f)));     // -1 where a step up
  const __m128i down = _mm_castps_si128(_mm_cmple_ps(fraction, _mm_set1_ps(-0.5f)));  // -1 where a step down
  // The masks are -1 where they hold, so subtracting `up` adds one and adding `down` takes one
  // away.
  return _mm_add_epi32(_mm_sub_epi32(whole, up), down);
}

// Four dequantised values: each value and weight widened to double, the weight times the scale,
// the value times that, rounded to float, as the scalar form does.
inline __m128 ScaleFour(const int16_t *in, __m128 weights, __m128d scale) {
  const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in));
  // Each 16-bit value is doubled into both halves of a 32-bit lane and shifted down by 16, which
  // extends its sign: -2 becomes 0xFFFEFFFE, then 0xFFFFFFFE.
  const __m128i values = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
  const __m128d low = _mm_mul_pd(_mm_cvtepi32_pd(values), _mm_mul_pd(_mm_cvtps_pd(weights), scale));
  // The conversions to double read only the two lowest lanes, so the upper two values and weights
  // are first moved down.
  const __m128d high = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(values, _MM_SHUFFLE(1, 0, 3, 2))),
                                  _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(weights, weights)), scale));
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

}  // namespace

// Whole fours go through ScaleFour and the last 0 to 3 values through the scalar form, which
// multiplies in the same order.
void ScaleZPHValues(const int16_t *in, const float *w, double scale, uint32_t count, float *out) {
  const __m128d s = _mm_set1_pd(scale);
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) _mm_storeu_ps(out + i, ScaleFour(in + i, _mm_loadu_ps(w + i), s));
  ScaleZPHValuesScalar(in + i, w + i, scale, count - i, out + i);
}

void ScaleZPHOddValues(const int16_t *in, const float *w, double scale, uint32_t count, float *out) {
  const __m128d s = _mm_set1_pd(scale);
  const __m128 zero = _mm_setzero_ps();
  uint32_t j = 0;
  for (; j + 4 <= count; j += 4) {
    // Weights 2j + 1, 2j + 3, 2j + 5 and 2j + 7.
    const __m128 weights = _mm_shuffle_ps(_mm_loadu_ps(w + 2 * j), _mm_loadu_ps(w + 2 * j + 4), _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 values = ScaleFour(in + j, weights, s);
    _mm_storeu_ps(out + 2 * j, _mm_unpacklo_ps(zero, values));
    _mm_storeu_ps(out + 2 * j + 4, _mm_unpackhi_ps(zero, values));
  }
  // The tail moves `in` on by j but w and out by 2 * j, since each input takes up two places in
  // both.
  ScaleZPHOddValuesScalar(in + j, w + 2 * j, scale, count - j, out + 2 * j);
}

namespace {

// The turn of RotateZPHPairsScalar on four lanes: lanes of an angle it leaves alone keep their values
// (and the signs of zeros).
struct LaneTurn {
  // kept is a mask, all ones in the lanes that must not change. Lanes 0 and 2 take the even angle
  // and lanes 1 and 3 the odd one, so a group of four has to begin at an even index.
  __m128 cosine, sine, kept;
  LaneTurn(const PairTurn &even, const PairTurn &odd)
      : cosine(_mm_setr_ps(even.cosine, odd.cosine, even.cosine, odd.cosine)),
        sine(_mm_setr_ps(even.sine, odd.sine, even.sine, odd.sine)),
        kept(_mm_castsi128_ps(_mm_setr_epi32(even.keep ? -1 : 0, odd.keep ? -1 : 0, even.keep ? -1 : 0, odd.keep ? -1 : 0))) {}
  // Both results are worked out from the old x and y before either is replaced. The mask matters
  // even though a kept lane has cosine 1 and sine 0: for x = y = -0 the formula would give x as
  // +0.
  void Apply(__m128 &x, __m128 &y) const {
    const __m128 nx = _mm_sub_ps(_mm_mul_ps(x, cosine), _mm_mul_ps(y, sine));
    const __m128 ny = _mm_add_ps(_mm_mul_ps(x, sine), _mm_mul_ps(y, cosine));
    x = _mm_or_ps(_mm_and_ps(kept, x), _mm_andnot_ps(kept, nx));
    y = _mm_or_ps(_mm_and_ps(kept, y), _mm_andnot_ps(kept, ny));
  }
};

// ScaleFour of two channels' values with the same four weights (the weight times the scale
// worked out once: the same double either way).
inline void ScaleFourPair(const int16_t *first, const int16_t *second, __m128 weights, __m128d scale, __m128 &x, __m128 &y) {
  const __m128d low = _mm_mul_pd(_mm_cvtps_pd(weights), scale);
  const __m128d high = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(weights, weights)), scale);
  auto four = [&](const int16_t *in) {
    const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in));
    const __m128i values = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
    const __m128d l = _mm_mul_pd(_mm_cvtepi32_pd(values), low);
    const __m128d h = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(values, _MM_SHUFFLE(1, 0, 3, 2))), high);
    return _mm_movelh_ps(_mm_cvtpd_ps(l), _mm_cvtpd_ps(h));
  };
  x = four(first);
  y = four(second);
}

}  // namespace

void ScaleZPHPairValuesSSE2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                            int32_t evenAngle, int32_t oddAngle, float *x, float *y) {
  const PairTurn even = TurnOf(evenAngle), odd = TurnOf(oddAngle);
  const LaneTurn turn(even, odd);
  // When both angles leave values alone the turn is skipped for the whole call; when only one
  // does, Apply runs and its mask protects those lanes.
  const bool keep = even.keep && odd.keep;
  const __m128d s = _mm_set1_pd(scale);
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128 vx, vy;
    ScaleFourPair(first + i, second + i, _mm_loadu_ps(w + i), s, vx, vy);
    if (!keep) turn.Apply(vx, vy);
    _mm_storeu_ps(x + i, vx);
    _mm_storeu_ps(y + i, vy);
  }
  // i is even here, so the lanes' angles carry on.
  ScaleZPHPairValuesScalar(first + i, second + i, w + i, scale, count - i, evenAngle, oddAngle, x + i, y + i);
}

void ScaleZPHOddPairValuesSSE2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                               int32_t angle, float *x, float *y) {
  const PairTurn one = TurnOf(angle);
  const LaneTurn turn(one, one);
  const __m128d s = _mm_set1_pd(scale);
  const __m128 zero = _mm_setzero_ps();
  uint32_t j = 0;
  for (; j + 4 <= count; j += 4) {
    // Weights 2j + 1, 2j + 3, 2j + 5 and 2j + 7.
    const __m128 weights = _mm_shuffle_ps(_mm_loadu_ps(w + 2 * j), _mm_loadu_ps(w + 2 * j + 4), _MM_SHUFFLE(3, 1, 3, 1));
    __m128 vx, vy;
    ScaleFourPair(first + j, second + j, weights, s, vx, vy);
    // The even positions are +0 in both channels, and every turn leaves a pair of +0 as it was.
    if (!one.keep) turn.Apply(vx, vy);
    _mm_storeu_ps(x + 2 * j, _mm_unpacklo_ps(zero, vx));
    _mm_storeu_ps(x + 2 * j + 4, _mm_unpackhi_ps(zero, vx));
    _mm_storeu_ps(y + 2 * j, _mm_unpacklo_ps(zero, vy));
    _mm_storeu_ps(y + 2 * j + 4, _mm_unpackhi_ps(zero, vy));
  }
  // The single angle applies to both parities, so here the point where the tail begins doesn't
  // affect the turn.
  ScaleZPHOddPairValuesScalar(first + j, second + j, w + 2 * j, scale, count - j, angle, x + 2 * j, y + 2 * j);
}

void RoundToSamples(const float *in, uint32_t count, int16_t *out, size_t step) {
  uint32_t i = 0;
  if (step == 1) {
    for (; i + 8 <= count; i += 8) {
      const __m128i a = RoundFour(_mm_loadu_ps(in + i)), b = RoundFour(_mm_loadu_ps(in + i + 4));
      // The pack narrows with saturation, so 40000 becomes 32767, as the rounding needs for values
      // beyond 16 bits.
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packs_epi32(a, b));
    }
  } else {
    for (; i + 4 <= count; i += 4) {
      const __m128i four = _mm_packs_epi32(RoundFour(_mm_loadu_ps(in + i)), _mm_setzero_si128());
      // _mm_extract_epi16 returns the lane without its sign, 65535 for -1, and the cast brings the
      // sign back.
      out[i * step] = static_cast<int16_t>(_mm_extract_epi16(four, 0));
      out[(i + 1) * step] = static_cast<int16_t>(_mm_extract_epi16(four, 1));
      out[(i + 2) * step] = static_cast<int16_t>(_mm_extract_epi16(four, 2));
      out[(i + 3) * step] = static_cast<int16_t>(_mm_extract_epi16(four, 3));
    }
  }
  RoundToSamplesScalar(in + i, count - i, out + i * step, step);
}

void RoundToSamplePairsSSE2(const float *left, const float *right, uint32_t count, int16_t *out) {
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i l = _mm_packs_epi32(RoundFour(_mm_loadu_ps(left + i)), _mm_setzero_si128());
    const __m128i r = _mm_packs_epi32(RoundFour(_mm_loadu_ps(right + i)), _mm_setzero_si128());
    // The low four lanes of l and r are woven into left, right, left, right: eight samples from
    // four values of each channel.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * i), _mm_unpacklo_epi16(l, r));
  }
  RoundToSamplesScalar(left + i, count - i, out + 2 * i, 2);
  // The right channel's tail starts one place after the left's and both move in twos, which
  // continues the same interleaving.
  RoundToSamplesScalar(right + i, count - i, out + 2 * i + 1, 2);
}

namespace {

// Lays the angles over four lanes as LaneTurn does, even angle in lanes 0 and 2, as the argument
// of the Wide functions.
ZPHLaneTurn LaneTurnOf(const PairTurn &even, const PairTurn &odd) {
  ZPHLaneTurn turn{};
  for (int lane = 0; lane < 4; ++lane) {
    const PairTurn &t = (lane & 1) ? odd : even;
    turn.cosine[lane] = t.cosine;
    turn.sine[lane] = t.sine;
    turn.kept[lane] = t.keep ? -1 : 0;
  }
  return turn;
}

// The sound decoder's loops take their AVX2 forms on processors that have AVX2.
bool WidePairs() {
  // The processor is asked once, at the first call, and the answer is kept. The functions with
  // AVX2 in their names don't ask again, so code that calls one directly has to know that the
  // processor can run it.
  static const bool avx2 = SDL_HasAVX2();
  return avx2;
}

}  // namespace

void ScaleZPHPairValuesAVX2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                            int32_t evenAngle, int32_t oddAngle, float *x, float *y) {
  const PairTurn even = TurnOf(evenAngle), odd = TurnOf(oddAngle);
  // The result is the number of values finished from the start. The flag is false only when both
  // angles leave the values alone, the same test that lets the SSE2 form skip its turn.
  const uint32_t i = ScaleZPHPairValuesWide(first, second, w, scale, count, LaneTurnOf(even, odd), !(even.keep && odd.keep), x, y);
  // i is a multiple of four, so the lanes' angles carry on.
  ScaleZPHPairValuesScalar(first + i, second + i, w + i, scale, count - i, evenAngle, oddAngle, x + i, y + i);
}

void ScaleZPHOddPairValuesAVX2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                               int32_t angle, float *x, float *y) {
  const PairTurn one = TurnOf(angle);
  // j counts inputs, so the scalar tail moves w, x and y on by 2 * j.
  const uint32_t j = ScaleZPHOddPairValuesWide(first, second, w, scale, count, LaneTurnOf(one, one), !one.keep, x, y);
  ScaleZPHOddPairValuesScalar(first + j, second + j, w + 2 * j, scale, count - j, angle, x + 2 * j, y + 2 * j);
}

void RoundToSamplePairsAVX2(const float *left, const float *right, uint32_t count, int16_t *out) {
  const uint32_t i = RoundToSamplePairsWide(left, right, count, out);
  // What the wide form leaves goes to the SSE2 form, which passes its own last 0 to 3 values to
  // the scalar one. out moves by 2 * i because each value position holds two samples.
  RoundToSamplePairsSSE2(left + i, right + i, count - i, out + 2 * i);
}

void ScaleZPHPairValues(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                        int32_t evenAngle, int32_t oddAngle, float *x, float *y) {
  (WidePairs() ? ScaleZPHPairValuesAVX2 : ScaleZPHPairValuesSSE2)(first, second, w, scale, count, evenAngle, oddAngle, x, y);
}

void ScaleZPHOddPairValues(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                           int32_t angle, float *x, float *y) {
  (WidePairs() ? ScaleZPHOddPairValuesAVX2 : ScaleZPHOddPairValuesSSE2)(first, second, w, scale, count, angle, x, y);
}

void UnfoldZPHRunsAVX2(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out) {
  // The wide form is an argument, so it has finished before the scalar loop starts; its result is
  // the first run still to be done.
  UnfoldRunsFrom(high, low, runs, runLength, out, UnfoldZPHRunsWide(high, low, runs, runLength, out));
}

void UnfoldZPHRuns(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out) {
  (WidePairs() ? UnfoldZPHRunsAVX2 : UnfoldZPHRunsSSE2)(high, low, runs, runLength, out);
}

void OverlapZPHPairsAVX2(const float *block, float *overlap, float *t, uint32_t n) {
  const uint32_t i = OverlapZPHPairsWide(block, overlap, t, n);
  // A pair must be taken just once in a call, because afterwards its overlap holds this block's p
  // and q and no longer the previous block's. Starting exactly at i ensures that.
  OverlapZPHPairsSSE2(block + i, overlap + i, t + i, n - i);
}

void OverlapZPHPairs(const float *block, float *overlap, float *t, uint32_t n) {
  (WidePairs() ? OverlapZPHPairsAVX2 : OverlapZPHPairsSSE2)(block, overlap, t, n);
}

void RoundToSamplePairs(const float *left, const float *right, uint32_t count, int16_t *out) {
  (WidePairs() ? RoundToSamplePairsAVX2 : RoundToSamplePairsSSE2)(left, right, count, out);
}

#else

// From here on there is no SSE2: the same names exist, so callers need no conditions of their own,
// and each passes its arguments to the scalar form.
void ScaleZPHValues(const int16_t *in, const float *w, double scale, uint32_t count, float *out) {
  ScaleZPHValuesScalar(in, w, scale, count, out);
}
void ScaleZPHOddValues(const int16_t *in, const float *w, double scale, uint32_t count, float *out) {
  ScaleZPHOddValuesScalar(in, w, scale, count, out);
}

void OverlapZPHPairs(const float *block, float *overlap, float *t, uint32_t n) { OverlapZPHPairsScalar(block, overlap, t, n); }
void OverlapZPHPairsSSE2(const float *block, float *overlap, float *t, uint32_t n) { OverlapZPHPairsScalar(block, overlap, t, n); }
void OverlapZPHPairsAVX2(const float *block, float *overlap, float *t, uint32_t n) { OverlapZPHPairsScalar(block, overlap, t, n); }

void UnfoldZPHRuns(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out) {
  UnfoldZPHRunsScalar(high, low, runs, runLength, out);
}
void UnfoldZPHRunsSSE2(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out) {
  UnfoldZPHRunsScalar(high, low, runs, runLength, out);
}
void UnfoldZPHRunsAVX2(const uint8_t *high, const uint8_t *low, uint64_t runs, uint64_t runLength, int16_t *out) {
  UnfoldZPHRunsScalar(high, low, runs, runLength, out);
}

// Two passes over one buffer: left fills places 0, 2, 4 and so on, and right, starting one place
// later, fills 1, 3, 5.
void RoundToSamplePairs(const float *left, const float *right, uint32_t count, int16_t *out) {
  RoundToSamplesScalar(left, count, out, 2);
  RoundToSamplesScalar(right, count, out + 1, 2);
}
void RoundToSamplePairsSSE2(const float *left, const float *right, uint32_t count, int16_t *out) {
  RoundToSamplePairs(left, right, count, out);
}
void RoundToSamplePairsAVX2(const float *left, const float *right, uint32_t count, int16_t *out) {
  RoundToSamplePairs(left, right, count, out);
}

void ScaleZPHPairValues(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                        int32_t evenAngle, int32_t oddAngle, float *x, float *y) {
  ScaleZPHPairValuesScalar(first, second, w, scale, count, evenAngle, oddAngle, x, y);
}
void ScaleZPHOddPairValues(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                           int32_t angle, float *x, float *y) {
  ScaleZPHOddPairValuesScalar(first, second, w, scale, count, angle, x, y);
}
void ScaleZPHPairValuesSSE2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                            int32_t evenAngle, int32_t oddAngle, float *x, float *y) {
  ScaleZPHPairValuesScalar(first, second, w, scale, count, evenAngle, oddAngle, x, y);
}
void ScaleZPHPairValuesAVX2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                            int32_t evenAngle, int32_t oddAngle, float *x, float *y) {
  ScaleZPHPairValuesScalar(first, second, w, scale, count, evenAngle, oddAngle, x, y);
}
void ScaleZPHOddPairValuesSSE2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                               int32_t angle, float *x, float *y) {
  ScaleZPHOddPairValuesScalar(first, second, w, scale, count, angle, x, y);
}
void ScaleZPHOddPairValuesAVX2(const int16_t *first, const int16_t *second, const float *w, double scale, uint32_t count,
                               int32_t angle, float *x, float *y) {
  ScaleZPHOddPairValuesScalar(first, second, w, scale, count, angle, x, y);
}
void RoundToSamples(const float *in, uint32_t count, int16_t *out, size_t step) { RoundToSamplesScalar(in, count, out, step); }

#endif

}  // namespace OLBIN
