/*
 * Changes the sample rate of interleaved floats by filtering the input around each output time.
 * Configure reduces the rates to step / den, sizes the filter and fetches its coefficient table;
 * Process then picks a loop by channel count, which takes weights from Coefficients and advances
 * the caller's position. Tables are read-only and shared through a locked cache, but the
 * interpolation buffer belongs to the object, so one resampler serves one thread at a time.
 */
#include "sdl3/src/audio/sdl_audio_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sdl3 {
namespace {

// Filter design: 16 zero crossings of the sinc on each side at the lower of the two rates,
// cut-off a little below that rate's Nyquist frequency, Kaiser window with about 80 dB of
// side-lobe attenuation.
constexpr int kZeroCrossings = 16;
constexpr double kRolloff = 0.92;
constexpr double kKaiserBeta = 8.0;
constexpr int kMaxHalfWidth = 1024;            // bounds the filter for extreme down-sampling
constexpr size_t kMaxTableFloats = 1u << 18;   // 1 MiB of coefficients per stream at most
constexpr Uint32 kMaxExactRows = 4096;

// Power series of the modified Bessel function, each term being the last one times q / (k * k).
// For x = 8, q is 16: the terms run 1, 16, 64 and shrink after k = 4 until they no longer count.
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  const double q = x * x / 4.0;
  for (int k = 1; k < 64; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// Row r holds the weights for an output time r / resolution of a frame past input frame pos, and
// tap m belongs to input frame pos - half_width + 1 + m. Interpolated tables ask for resolution +
// 1 rows, so their last row stands for fraction 1.
std::vector<float> BuildTable(double cutoff, int half_width, Uint32 resolution, Uint32 rows) {
  const int taps = 2 * half_width;
  std::vector<float> table(static_cast<size_t>(rows) * taps);
  const double inv_i0_beta = 1.0 / BesselI0(kKaiserBeta);
  std::vector<double> row(taps);
  for (Uint32 r = 0; r < rows; ++r) {
    const double f = static_cast<double>(r) / resolution;
    double sum = 0.0;
    for (int m = 0; m < taps; ++m) {
      const double u = f + (half_width - 1 - m);  // distance of tap m from the output time
      const double x = cutoff * u;
      const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
      const double z = u / half_width;
      const double window = std::fabs(z) >= 1.0 ? 0.0 : BesselI0(kKaiserBeta * std::sqrt(1.0 - z * z)) * inv_i0_beta;
      row[m] = cutoff * sinc * window;
      sum += row[m];
    }
    // Unity gain at DC for every fraction, so that no fraction adds a ripple of its own.
    for (int m = 0; m < taps; ++m) table[static_cast<size_t>(r) * taps + m] = static_cast<float>(row[m] / sum);
  }
  return table;
}

// Streams with the same rate pair share one table (several streams usually play at once).
std::shared_ptr<const std::vector<float>> SharedTable(Uint32 step, Uint32 den, double cutoff, int half_width,
                                                      Uint32 resolution, Uint32 rows) {
  static std::mutex mutex;
  // Never destroyed: a game's threads may still make streams while the process exits.
  static auto &cache = *new std::map<std::pair<Uint32, Uint32>, std::weak_ptr<const std::vector<float>>>();
  std::lock_guard lock(mutex);
  // The ratio is enough as a key, because Configure derives the other arguments from it alone.
  const std::pair<Uint32, Uint32> key(step, den);
  auto found = cache.find(key);
  if (found != cache.end())
    if (auto table = found->second.lock()) return table;
  std::erase_if(cache, [](const auto &entry) { return entry.second.expired(); });
  // Built under the lock, so a second stream with the same ratio waits and shares the result. The
  // map keeps only a weak pointer, so a table goes away with its last user.
  auto table = std::make_shared<const std::vector<float>>(BuildTable(cutoff, half_width, resolution, rows));
  cache[key] = table;
  return table;
}

}  // namespace

void AudioResampler::Configure(int src_rate, int dst_rate) {
  // 44100 to 48000 and 22050 to 24000 both reduce to 147 / 160 and use the same table.
  const Uint32 g = std::gcd(static_cast<Uint32>(src_rate), static_cast<Uint32>(dst_rate));
  const Uint32 step = static_cast<Uint32>(src_rate) / g;
  const Uint32 den = static_cast<Uint32>(dst_rate) / g;
  if (step == step_ && den == den_ && (taps_ > 0 || step == den)) return;
  step_ = step;
  den_ = den;
  table_.reset();
  scratch_.clear();
  if (step == den) {
    half_width_ = 0;
    taps_ = 0;
    rows_ = 0;
    interpolated_ = false;
    return;
  }

  // Cut-off as a fraction of the input Nyquist frequency.
  const double cutoff = kRolloff * std::min(1.0, static_cast<double>(dst_rate) / src_rate);
  // A lower cut-off needs a wider filter for the same zero crossings. Up-sampling gives 16 / 0.92
  // = 17.4, so W = 18 and 36 taps; 48000 to 24000 gives 16 / 0.46 = 34.8, so W = 35.
  half_width_ = std::min(kMaxHalfWidth, static_cast<int>(std::ceil(kZeroCrossings / cutoff)));
  taps_ = 2 * half_width_;
  // 44100 to 48000 takes 160 rows of 36 taps, 5760 floats, and is exact. 44100 to 48001 does not
  // reduce, so den = 48001 passes the row limit and 1024 rows are interpolated.
  interpolated_ = !(den <= kMaxExactRows && static_cast<size_t>(den) * taps_ <= kMaxTableFloats);
  rows_ = interpolated_
              ? static_cast<Uint32>(std::clamp<size_t>(kMaxTableFloats / taps_, 16, 1024))
              : den;
  if (interpolated_) scratch_.resize(taps_);
  table_ = SharedTable(step, den, cutoff, half_width_, rows_, interpolated_ ? rows_ + 1 : rows_);
}

// frac must be below den_. Interpolated weights lie in scratch_ and last only until the next call.
const float *AudioResampler::Coefficients(Uint32 frac) {
  if (!interpolated_) return &(*table_)[static_cast<size_t>(frac) * taps_];
  // Row number with 16 fractional bits; the product needs 64. frac = 24000 of 48001 with 1024 rows
  // gives 511.989, so row 511 is blended by 0.989 towards row 512. As r can be rows_ - 1, the
  // table needs its additional row.
  const Uint64 fixed = (static_cast<Uint64>(frac) * rows_ << 16) / den_;
  const Uint32 r = static_cast<Uint32>(fixed >> 16);
  const float a = static_cast<float>(fixed & 0xFFFF) * (1.0f / 65536.0f);
  const float *r0 = &(*table_)[static_cast<size_t>(r) * taps_];
  const float *r1 = r0 + taps_;
  for (int m = 0; m < taps_; ++m) scratch_[m] = r0[m] + a * (r1[m] - r0[m]);
  return scratch_.data();
}

namespace {

// Dot products of the taps with one or two interleaved channels.
#if defined(__SSE2__)
inline float HorizontalSum(__m128 v) {
  // Lane 0 becomes v0 + v1 and lane 2 v2 + v3; the high half is then moved down and added.
  __m128 shuf = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
  __m128 sums = _mm_add_ps(v, shuf);
  shuf = _mm_movehl_ps(shuf, sums);
  return _mm_cvtss_f32(_mm_add_ss(sums, shuf));
}

inline void Dot(const float *x, const float *h, int taps, float *out, std::integral_constant<int, 1>) {
  __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps();
  int m = 0;
  // Loads are unaligned because x may start at any frame. 36 taps make four blocks of 8 and leave
  // 4 to the scalar loop.
  for (; m + 8 <= taps; m += 8) {
    a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(h + m), _mm_loadu_ps(x + m)));
    a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_loadu_ps(h + m + 4), _mm_loadu_ps(x + m + 4)));
  }
  float acc = HorizontalSum(_mm_add_ps(a0, a1));
  for (; m < taps; ++m) acc += h[m] * x[m];
  out[0] = acc;
}

inline void Dot(const float *x, const float *h, int taps, float *out, std::integral_constant<int, 2>) {
  __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps();
  int m = 0;
  for (; m + 4 <= taps; m += 4) {
    const __m128 hv = _mm_loadu_ps(h + m);
    a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_unpacklo_ps(hv, hv), _mm_loadu_ps(x + 2 * m)));      // h0 h0 h1 h1
    a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_unpackhi_ps(hv, hv), _mm_loadu_ps(x + 2 * m + 4)));  // h2 h2 h3 h3
  }
  float lr[4];
  _mm_storeu_ps(lr, _mm_add_ps(a0, a1));
  float left = lr[0] + lr[2], right = lr[1] + lr[3];
  for (; m < taps; ++m) {
    left += h[m] * x[2 * m];
    right += h[m] * x[2 * m + 1];
  }
  out[0] = left;
  out[1] = right;
}
#else
template <int kChannels>
inline void Dot(const float *x, const float *h, int taps, float *out, std::integral_constant<int, kChannels>) {
  // Two partial sums per channel keep the additions independent of each other.
  float a0[kChannels] = {}, a1[kChannels] = {};
  // No tail loop is needed: taps is twice the half width and so even.
  for (int m = 0; m + 1 < taps; m += 2) {
    for (int c = 0; c < kChannels; ++c) {
      a0[c] += h[m] * x[m * kChannels + c];
      a1[c] += h[m + 1] * x[(m + 1) * kChannels + c];
    }
  }
  for (int c = 0; c < kChannels; ++c) out[c] = a0[c] + a1[c];
}
#endif

}  // namespace

template <int kChannels>
void AudioResampler::Run(const float *in, Sint64 &pos, Uint32 &frac, float *out, int frames) {
  for (int i = 0; i < frames; ++i) {
    Dot(in + (pos - half_width_ + 1) * kChannels, Coefficients(frac), taps_, out,
        std::integral_constant<int, kChannels>());
    out += kChannels;
    // With 147 / 160, frac goes 0, 147, then 294, which carries one frame and leaves 134. Integer
    // steps keep long streams free of drift. Down-sampling can carry several frames: 48000 to
    // 16000 is 3 / 1, so pos moves by 3.
    frac += step_;
    if (frac >= den_) {
      pos += frac / den_;
      frac %= den_;
    }
  }
}

void AudioResampler::RunAnyChannels(const float *in, int channels, Sint64 &pos, Uint32 &frac, float *out,
                                    int frames) {
  for (int i = 0; i < frames; ++i) {
    const float *x = in + (pos - half_width_ + 1) * channels;
    const float *h = Coefficients(frac);
    for (int c = 0; c < channels; ++c) {
      float acc = 0.0f;
      for (int m = 0; m < taps_; ++m) acc += h[m] * x[m * channels + c];
      out[c] = acc;
    }
    out += channels;
    frac += step_;
    if (frac >= den_) {
      pos += frac / den_;
      frac %= den_;
    }
  }
}

void AudioResampler::Process(const float *in, int channels, Sint64 &pos, Uint32 &frac, float *out, int frames) {
  if (frames <= 0) return;
  // Has to come before the loops, since equal rates have no table to take weights from.
  if (passthrough()) {
    std::memcpy(out, in + pos * channels, sizeof(float) * static_cast<size_t>(frames) * channels);
    pos += frames;
    return;
  }
  switch (channels) {
    case 1:
      Run<1>(in, pos, frac, out, frames);
      break;
    case 2:
      Run<2>(in, pos, frac, out, frames);
      break;
    default:
      RunAnyChannels(in, channels, pos, frac, out, frames);
      break;
  }
}

}  // namespace sdl3
