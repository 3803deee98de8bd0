/*
 * Gathers facts about the machine into one global record: the SDK level from an Android system
 * property, SIMD bits from SDL's queries and the processor count. The fill takes no lock, so a
 * reader on another thread needs it finished first.
 */
#include "system/platform/system_info.h"
#include "system/platform/processor_count.h"

#include <SDL3/SDL_cpuinfo.h>
#include <android/system_properties.h>

#include <cstdlib>

namespace SSystem {

SystemInformation SystemInfo{};

uint64_t ComposeCpuFeatureWord(bool mmx, bool sse, bool sse2, bool sse3) {
  uint64_t word = 0;
  // MMX and SSE2 alone give 0x02 | 0x10 = 0x12.
  if (mmx) word |= kCpuFeatureMMX;
  if (sse) word |= kCpuFeatureSSE;
  if (sse2) word |= kCpuFeatureSSE2;
  if (sse3) word |= kCpuFeatureSSE3;
  return word;
}

int32_t ReadAndroidSdkLevel() {
  char value[PROP_VALUE_MAX] = {};
  if (__system_property_get("ro.build.version.sdk", value) <= 0) {
    return 0;
  }
  char *end = nullptr;
  const long level = std::strtol(value, &end, 10);
  // Only a whole positive decimal number passes: "34" gives 34, while "34x" stops at the x and
  // gives 0.
  if (end == value || *end != 0 || level <= 0 || level > 0x7FFFFFFF) {
    return 0;
  }
  return static_cast<int32_t>(level);
}

void FillSystemInformation() {
  SystemInfo.osVersion = 0;
  SystemInfo.reserved[0] = 0;
  SystemInfo.reserved[1] = 0;
  SystemInfo.platformCode = 0x02000000;
  SystemInfo.platformVariant = 0x02000010;
  SystemInfo.fixedValue = 64;
  SystemInfo.osVersion = ReadAndroidSdkLevel();
  SystemInfo.cpuFeatures =
      ComposeCpuFeatureWord(SDL_HasMMX(), SDL_HasSSE(), SDL_HasSSE2(), SDL_HasSSE3());
  SystemInfo.processorCount = GetLogicalProcessorCount();
}

}  // namespace SSystem
