#include "common/movenagl/pixel/mgl_pixel_kernels_avx512.h"

#include <SDL3/SDL_cpuinfo.h>
#include <immintrin.h>

#include <atomic>

namespace MovenaGL::Pixel512 {

namespace {

std::atomic<int> g_enabled{-1};  // -1: not asked yet

constexpr uintptr_t kPageBytes = 4096;
// How far ahead a row's pages are touched: 32 pages (128 KB). Nearer (4 pages) measured
// slower, and a second, near touch beside this one too; from 16 to 128 pages it is the same.
constexpr uint32_t kPagePrefetchPixels = 32 * kPageBytes / 4;

// SDL only reports the foundation set; the saturating byte add needs the byte instructions too
// (every processor with AVX-512 but the first many-core ones has both).
bool Supported() {
  if (!SDL_HasAVX512F()) return false;
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") != 0;
}

__attribute__((target("avx512f,avx512bw"))) inline void AddMasked(uint32_t *d, const uint32_t *s, uint32_t count) {
  const auto mask = static_cast<__mmask16>((1u << count) - 1);
  const __m512i sum = _mm512_adds_epu8(_mm512_maskz_loadu_epi32(mask, d), _mm512_maskz_loadu_epi32(mask, s));
  _mm512_mask_storeu_epi32(d, mask, sum);
}

__attribute__((target("avx512f,avx512bw"))) inline void Add16(uint32_t *d, const uint32_t *s) {
  _mm512_storeu_si512(d, _mm512_adds_epu8(_mm512_loadu_si512(d), _mm512_loadu_si512(s)));
}

}  // namespace

bool Enabled() {
  int state = g_enabled.load(std::memory_order_relaxed);
  if (state < 0) {
    state = Supported() ? 1 : 0;
    g_enabled.store(state, std::memory_order_relaxed);
  }
  return state == 1;
}

void SetEnabledForTesting(bool enabled) { g_enabled.store(enabled && Supported() ? 1 : 0, std::memory_order_relaxed); }

__attribute__((target("avx512f,avx512bw"))) void AddRow(uint32_t *d, const uint32_t *s, uint32_t n) {
  uint32_t i = 0;
  // A masked first step brings the target to a 64-byte boundary, so that every full store
  // writes one cache line whole instead of parts of two.
  const auto misaligned = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(d) & 63);
  if (misaligned % 4 == 0 && misaligned != 0) {
    const uint32_t head = (64 - misaligned) / 4;
    if (head >= n) {
      AddMasked(d, s, n);
      return;
    }
    AddMasked(d, s, head);
    i = head;
  }
  // Four vectors a step; each is stored before the next is read, as one at a time.
  for (; i + 64 <= n; i += 64) {
    // Once a 4 KB page: touch both rows 32 pages ahead. The processor's own prefetcher stops
    // at each page's end and the address translation for the next page is looked up only when
    // it is first touched; asked early, both wait less at every page of a long row.
    if ((reinterpret_cast<uintptr_t>(d + i) & (kPageBytes - 1)) < 256 && i + kPagePrefetchPixels < n) {
      _mm_prefetch(reinterpret_cast<const char *>(d + i + kPagePrefetchPixels), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char *>(s + i + kPagePrefetchPixels), _MM_HINT_T0);
    }
    Add16(d + i, s + i);
    Add16(d + i + 16, s + i + 16);
    Add16(d + i + 32, s + i + 32);
    Add16(d + i + 48, s + i + 48);
  }
  for (; i + 16 <= n; i += 16) Add16(d + i, s + i);
  if (i < n) AddMasked(d + i, s + i, n - i);
}

}  // namespace MovenaGL::Pixel512
