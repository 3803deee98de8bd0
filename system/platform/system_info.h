// What the system start learns about the machine, read by the codecs, the thread pool and the
// sprite text editor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace SSystem {

enum : uint64_t {
  kCpuFeatureMMX = 0x02,
  kCpuFeatureSSE = 0x08,
  kCpuFeatureSSE2 = 0x10,
  kCpuFeatureSSE3 = 0x20,
};

struct SystemInformation {
  uint32_t platformCode;     // 0x02000000
  uint32_t platformVariant;  // 0x02000010
  int32_t osVersion;         // Android SDK level, 0 when unknown
  int32_t fixedValue;        // 64
  uint64_t reserved[2];
  uint64_t cpuFeatures;      // kCpuFeature* bits
  int32_t processorCount;    // logical processors, at least 1
};
static_assert(offsetof(SystemInformation, reserved) == 16);
static_assert(offsetof(SystemInformation, cpuFeatures) == 32);
static_assert(offsetof(SystemInformation, processorCount) == 40);

// Filled by the first system start.
extern SystemInformation SystemInfo;

// Fills SystemInfo from the machine.
void FillSystemInformation();

// The CPU feature word from the four feature queries.
uint64_t ComposeCpuFeatureWord(bool mmx, bool sse, bool sse2, bool sse3);

// The Android SDK level from "ro.build.version.sdk"; 0 when missing or not positive.
int32_t ReadAndroidSdkLevel();

}  // namespace SSystem
