#include "common/movenagl/pixel/mgl_pixel_kernels_wide.h"

#include <SDL3/SDL_cpuinfo.h>
#include <immintrin.h>

#include <atomic>

namespace MovenaGL::PixelWide {

namespace {

std::atomic<int> g_enabled{-1};  // -1: not asked yet

constexpr uintptr_t kPageBytes = 4096;
// How far ahead a row's pages are touched: 32 pages (128 KB), as in the AVX-512 row; four
// pages ahead gained less than half as much.
constexpr uint32_t kPagePrefetchPixels = 32 * kPageBytes / 4;

__attribute__((target("avx2"))) inline __m256i BroadcastAlpha8(__m256i v) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}

// Two pixels per 128-bit lane in 16-bit lanes: the over rule of PixelSimd::OverHalf.
__attribute__((target("avx2"))) inline __m256i OverHalf8(__m256i front16, __m256i back16) {
  const __m256i alphaMask = _mm256_broadcastsi128_si256(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0));
  const __m256i alphaLanes = _mm256_broadcastsi128_si256(_mm_set_epi16(0xFF, 0, 0, 0, 0xFF, 0, 0, 0));
  const __m256i k = _mm256_sub_epi16(_mm256_set1_epi16(256), BroadcastAlpha8(front16));
  const __m256i back = _mm256_xor_si256(back16, alphaLanes);
  const __m256i t = _mm256_srli_epi16(_mm256_mullo_epi16(back, k), 8);
  const __m256i sum = _mm256_add_epi16(_mm256_andnot_si256(alphaMask, front16), t);
  return _mm256_xor_si256(sum, alphaLanes);
}

}  // namespace

bool Enabled() {
  int state = g_enabled.load(std::memory_order_relaxed);
  if (state < 0) {
    state = SDL_HasAVX2() ? 1 : 0;
    g_enabled.store(state, std::memory_order_relaxed);
  }
  return state == 1;
}

void SetEnabledForTesting(bool enabled) { g_enabled.store(enabled && SDL_HasAVX2() ? 1 : 0, std::memory_order_relaxed); }

__attribute__((target("avx2"))) uint32_t AddRow(uint32_t *d, const uint32_t *s, uint32_t n) {
  if (n < 8) return 0;
  uint32_t i = 0;
  // Up to seven pixels one at a time first, so that the target's rows are stored 32 bytes to
  // a 32-byte boundary: an unaligned store of 32 bytes splits a cache line every other time.
  const auto misaligned = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(d) & 31);
  const uint32_t head = misaligned % 4 == 0 ? ((32 - misaligned) & 31) / 4 : 0;
  if (n >= head + 8) {
    for (; i < head; ++i) {
      d[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(
          _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(d[i])), _mm_cvtsi32_si128(static_cast<int>(s[i])))));
    }
  }
  // Four vectors a step; each is stored before the next is read, as one at a time. The steps
  // go in stretches, one for each 4 KB page of the target, and before each stretch both rows
  // are touched far ahead, so that the next pages' address translations and first lines are on
  // their way before the processor's own prefetcher reaches them. The test runs once a stretch:
  // once a step, it cost rows that stay in the cache more than the touch gained.
  while (i + 32 <= n) {
    if (i + kPagePrefetchPixels < n) {
      _mm_prefetch(reinterpret_cast<const char *>(d + i + kPagePrefetchPixels), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char *>(s + i + kPagePrefetchPixels), _MM_HINT_T0);
    }
    // The steps that start before the page ends (at least one).
    const auto pageLeft = static_cast<uint32_t>(kPageBytes - (reinterpret_cast<uintptr_t>(d + i) & (kPageBytes - 1)) + 3) / 4;
    const uint32_t stop = n - i < pageLeft + 31 ? n : i + pageLeft + 31;
    for (; i + 32 <= stop; i += 32) {
      for (uint32_t k = i; k < i + 32; k += 8) {
        auto *at = reinterpret_cast<__m256i *>(d + k);
        _mm256_storeu_si256(at, _mm256_adds_epu8(_mm256_loadu_si256(at), _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + k))));
      }
    }
  }
  for (; i + 8 <= n; i += 8) {
    auto *at = reinterpret_cast<__m256i *>(d + i);
    _mm256_storeu_si256(at, _mm256_adds_epu8(_mm256_loadu_si256(at), _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i))));
  }
  return i;
}

__attribute__((target("avx2"))) uint32_t OverRow(uint32_t *d, const uint32_t *s, uint32_t n) {
  const __m256i zero = _mm256_setzero_si256();
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    auto *at = reinterpret_cast<__m256i *>(d + i);
    const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
    const __m256i back = _mm256_loadu_si256(at);
    const __m256i lo = OverHalf8(_mm256_unpacklo_epi8(front, zero), _mm256_unpacklo_epi8(back, zero));
    const __m256i hi = OverHalf8(_mm256_unpackhi_epi8(front, zero), _mm256_unpackhi_epi8(back, zero));
    _mm256_storeu_si256(at, _mm256_packus_epi16(lo, hi));
  }
  return i;
}

}  // namespace MovenaGL::PixelWide
