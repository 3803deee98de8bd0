/*
 * Answers questions about processor and memory through sysconf and, on x86, the compiler's CPU
 * feature checks. Each sysconf result is tested before use, so a failed query gives a fixed
 * fallback instead of a negative number.
 */
#include <SDL3/SDL_cpuinfo.h>

#include <unistd.h>

extern "C" {

int SDL_GetNumLogicalCPUCores(void) {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : static_cast<int>(n);
}

int SDL_GetCPUCacheLineSize(void) {
  long n = sysconf(_SC_LEVEL1_DCACHE_LINESIZE);
  return n > 0 ? static_cast<int>(n) : SDL_CACHELINE_SIZE;
}

#if defined(__x86_64__) || defined(__i386__)
// The comma runs the initialiser before the feature is read; elsewhere the argument is dropped and
// the answer is false.
#define RUXAL_CPU_HAS(feature) (__builtin_cpu_init(), __builtin_cpu_supports(feature) != 0)
#else
#define RUXAL_CPU_HAS(feature) false
#endif

bool SDL_HasAltiVec(void) { return false; }
bool SDL_HasMMX(void) { return RUXAL_CPU_HAS("mmx"); }
bool SDL_HasSSE(void) { return RUXAL_CPU_HAS("sse"); }
bool SDL_HasSSE2(void) { return RUXAL_CPU_HAS("sse2"); }
bool SDL_HasSSE3(void) { return RUXAL_CPU_HAS("sse3"); }
bool SDL_HasSSE41(void) { return RUXAL_CPU_HAS("sse4.1"); }
bool SDL_HasSSE42(void) { return RUXAL_CPU_HAS("sse4.2"); }
bool SDL_HasAVX(void) { return RUXAL_CPU_HAS("avx"); }
bool SDL_HasAVX2(void) { return RUXAL_CPU_HAS("avx2"); }
bool SDL_HasAVX512F(void) { return RUXAL_CPU_HAS("avx512f"); }
bool SDL_HasARMSIMD(void) { return false; }
bool SDL_HasNEON(void) { return false; }
bool SDL_HasLSX(void) { return false; }
bool SDL_HasLASX(void) { return false; }

#undef RUXAL_CPU_HAS

int SDL_GetSystemRAM(void) {
  // Worked out once per process, in MiB.
  static const int ram = [] {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    // Widened before multiplying, so a 32-bit long can't overflow: 1,048,576 pages of 4,096 bytes
    // give 4096 MiB.
    return static_cast<int>(static_cast<long long>(pages) * page_size / (1024 * 1024));
  }();
  return ram;
}

size_t SDL_GetSIMDAlignment(void) {
  // Widest first, since a processor with AVX-512F has AVX too: 512-bit registers need 64 bytes,
  // 256-bit ones 32.
  if (SDL_HasAVX512F()) return 64;
  if (SDL_HasAVX()) return 32;
  return 16;
}

int SDL_GetSystemPageSize(void) {
  long n = sysconf(_SC_PAGESIZE);
  return n > 0 ? static_cast<int>(n) : 0;
}

}  // extern "C"
