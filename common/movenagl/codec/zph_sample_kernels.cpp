#include "common/movenagl/codec/zph_sample_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/movenagl/codec/zph_sound_tables.h"

namespace OLBIN {

void RotateZPHPairsScalar(float *x, float *y, uint32_t count, int32_t evenAngle, int32_t oddAngle) {
  for (uint32_t i = 0; i < count; ++i) RotateZPHPair(x[i], y[i], (i & 1) ? oddAngle : evenAngle);
}

void RoundToSamplesScalar(const float *in, uint32_t count, int16_t *out, size_t step) {
  for (uint32_t i = 0; i < count; ++i) out[i * step] = RoundToSample(in[i]);
}

void ScaleZPHValuesScalar(const int16_t *in, const float *w, double scale, uint32_t count, float *out) {
  for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<float>(static_cast<double>(in[i]) * (static_cast<double>(w[i]) * scale));
}

void ScaleZPHOddValuesScalar(const int16_t *in, const float *w, double scale, uint32_t count, float *out) {
  for (uint32_t j = 0; j < count; ++j) {
    out[2 * j] = 0.0f;
    out[2 * j + 1] = static_cast<float>(static_cast<double>(in[j]) * (static_cast<double>(w[2 * j + 1]) * scale));
  }
}

#if defined(__SSE2__)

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
  RotateZPHPair(x, y, angle);
  if (angle != 0 && angle >= -3 && angle <= 3) turn = {x, y, false};
  return turn;
}

// Four values rounded as RoundToSample does: in double, a half added away from zero (toward
// plus for -0), truncated; NaN gives 0, and the values beyond the 16-bit range saturate in the
// pack. The clamp keeps infinities and huge values off the conversion's overflow answer.
inline __m128i RoundFour(__m128 v) {
  v = _mm_and_ps(v, _mm_cmpord_ps(v, v));  // NaN to +0
  const __m128 limit = _mm_set1_ps(65536.0f);
  v = _mm_min_ps(_mm_max_ps(v, _mm_sub_ps(_mm_setzero_ps(), limit)), limit);
  const __m128d half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5), zero = _mm_setzero_pd();
  const __m128d low = _mm_cvtps_pd(v), high = _mm_cvtps_pd(_mm_movehl_ps(v, v));
  const __m128d lowHalf = _mm_or_pd(_mm_and_pd(_mm_cmpge_pd(low, zero), half), _mm_andnot_pd(_mm_cmpge_pd(low, zero), minusHalf));
  const __m128d highHalf = _mm_or_pd(_mm_and_pd(_mm_cmpge_pd(high, zero), half), _mm_andnot_pd(_mm_cmpge_pd(high, zero), minusHalf));
  const __m128i lowInt = _mm_cvttpd_epi32(_mm_add_pd(low, lowHalf));
  const __m128i highInt = _mm_cvttpd_epi32(_mm_add_pd(high, highHalf));
  return _mm_unpacklo_epi64(lowInt, highInt);
}

// Four dequantised values: each value and weight widened to double, the weight times the scale,
// the value times that, rounded to float, as the scalar form does.
inline __m128 ScaleFour(const int16_t *in, __m128 weights, __m128d scale) {
  const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in));
  const __m128i values = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
  const __m128d low = _mm_mul_pd(_mm_cvtepi32_pd(values), _mm_mul_pd(_mm_cvtps_pd(weights), scale));
  const __m128d high = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(values, _MM_SHUFFLE(1, 0, 3, 2))),
                                  _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(weights, weights)), scale));
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

}  // namespace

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
  ScaleZPHOddValuesScalar(in + j, w + 2 * j, scale, count - j, out + 2 * j);
}

void RotateZPHPairs(float *x, float *y, uint32_t count, int32_t evenAngle, int32_t oddAngle) {
  const PairTurn even = TurnOf(evenAngle), odd = TurnOf(oddAngle);
  if (even.keep && odd.keep) return;
  const __m128 cosine = _mm_setr_ps(even.cosine, odd.cosine, even.cosine, odd.cosine);
  const __m128 sine = _mm_setr_ps(even.sine, odd.sine, even.sine, odd.sine);
  // Lanes of an angle RotateZPHPair leaves alone keep their values (and the signs of zeros).
  const __m128 kept = _mm_castsi128_ps(_mm_setr_epi32(even.keep ? -1 : 0, odd.keep ? -1 : 0, even.keep ? -1 : 0, odd.keep ? -1 : 0));
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 ox = _mm_loadu_ps(x + i), oy = _mm_loadu_ps(y + i);
    const __m128 nx = _mm_sub_ps(_mm_mul_ps(ox, cosine), _mm_mul_ps(oy, sine));
    const __m128 ny = _mm_add_ps(_mm_mul_ps(ox, sine), _mm_mul_ps(oy, cosine));
    _mm_storeu_ps(x + i, _mm_or_ps(_mm_and_ps(kept, ox), _mm_andnot_ps(kept, nx)));
    _mm_storeu_ps(y + i, _mm_or_ps(_mm_and_ps(kept, oy), _mm_andnot_ps(kept, ny)));
  }
  // i is even here, so the lanes' angles carry on.
  RotateZPHPairsScalar(x + i, y + i, count - i, evenAngle, oddAngle);
}

void RoundToSamples(const float *in, uint32_t count, int16_t *out, size_t step) {
  uint32_t i = 0;
  if (step == 1) {
    for (; i + 8 <= count; i += 8) {
      const __m128i a = RoundFour(_mm_loadu_ps(in + i)), b = RoundFour(_mm_loadu_ps(in + i + 4));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packs_epi32(a, b));
    }
  } else {
    for (; i + 4 <= count; i += 4) {
      const __m128i four = _mm_packs_epi32(RoundFour(_mm_loadu_ps(in + i)), _mm_setzero_si128());
      out[i * step] = static_cast<int16_t>(_mm_extract_epi16(four, 0));
      out[(i + 1) * step] = static_cast<int16_t>(_mm_extract_epi16(four, 1));
      out[(i + 2) * step] = static_cast<int16_t>(_mm_extract_epi16(four, 2));
      out[(i + 3) * step] = static_cast<int16_t>(_mm_extract_epi16(four, 3));
    }
  }
  RoundToSamplesScalar(in + i, count - i, out + i * step, step);
}

void RoundToSamplePairs(const float *left, const float *right, uint32_t count, int16_t *out) {
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i l = _mm_packs_epi32(RoundFour(_mm_loadu_ps(left + i)), _mm_setzero_si128());
    const __m128i r = _mm_packs_epi32(RoundFour(_mm_loadu_ps(right + i)), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * i), _mm_unpacklo_epi16(l, r));
  }
  RoundToSamplesScalar(left + i, count - i, out + 2 * i, 2);
  RoundToSamplesScalar(right + i, count - i, out + 2 * i + 1, 2);
}

#else

void ScaleZPHValues(const int16_t *in, const float *w, double scale, uint32_t count, float *out) {
  ScaleZPHValuesScalar(in, w, scale, count, out);
}
void ScaleZPHOddValues(const int16_t *in, const float *w, double scale, uint32_t count, float *out) {
  ScaleZPHOddValuesScalar(in, w, scale, count, out);
}

void RoundToSamplePairs(const float *left, const float *right, uint32_t count, int16_t *out) {
  RoundToSamplesScalar(left, count, out, 2);
  RoundToSamplesScalar(right, count, out + 1, 2);
}

void RotateZPHPairs(float *x, float *y, uint32_t count, int32_t evenAngle, int32_t oddAngle) {
  RotateZPHPairsScalar(x, y, count, evenAngle, oddAngle);
}
void RoundToSamples(const float *in, uint32_t count, int16_t *out, size_t step) { RoundToSamplesScalar(in, count, out, step); }

#endif

}  // namespace OLBIN
