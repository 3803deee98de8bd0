/*
 * Finds a native's number by a binary search over its name, and its member function by that
 * number. The number is the index in kNatives, and kSorted lists those indexes in name order, so a
 * new native needs an entry in both and a higher kSystemNativeCount.
 */
#include "lindrel/runtime/context/natives/system_native_table.h"

#include <cwchar>

#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/paths/bvs_environment.h"

namespace BVSNatives {

namespace {

struct Entry {
  const wchar_t *name;
  BVSContext::SystemNative native;
};

// In number order.
const Entry kNatives[kSystemNativeCount] = {
    {L"GetSystemPerformance", &BVSContext::NativeGetSystemPerformance},
    {L"SetSystemPerformance", &BVSContext::NativeSetSystemPerformance},
    {L"GetCurrentTime", &BVSContext::NativeGetCurrentTime},
    {L"GetLocalTime", &BVSContext::NativeGetLocalTime},
    {L"GetMemoryStatus", &BVSContext::NativeGetMemoryStatus},
    {L"AddModule", &BVSContext::NativeAddModule},
    {L"OpenToAddArchiveFile", &BVSContext::NativeOpenToAddArchiveFile},
    {L"EnableArchiveFilePath", &BVSContext::NativeEnableArchiveFilePath},
    {L"Sleep", &BVSContext::NativeSleep},
    {L"Suspend", &BVSContext::NativeSuspend},
    {L"Exit", &BVSContext::NativeExit},
    {L"Trace", &BVSContext::NativeTrace},
    {L"memmove", &BVSContext::NativeMemMove},
};

// Numbers sorted by name, compared as 32-bit units.
const int32_t kSorted[kSystemNativeCount] = {5, 7, 10, 2, 3, 4, 0, 6, 1, 8, 9, 11, 12};

}  // namespace

// Case counts. For "Trace" the search looks at positions 6 (GetSystemPerformance), 9 (Sleep) and
// 11 (Trace), and returns kSorted[11], which is 11.
int32_t FindSystemNative(const wchar_t *name) {
  if (name == nullptr) return -1;
  int32_t low = 0;
  int32_t high = kSystemNativeCount - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const int32_t number = kSorted[middle];
    const int c = std::wcscmp(kNatives[number].name, name);
    if (c == 0) return number;
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return -1;
}

BVSContext::SystemNative SystemNativeAt(int32_t number) {
  return number >= 0 && number < kSystemNativeCount ? kNatives[number].native : nullptr;
}

// The cast also gives null when the image's environment is of another type than BVSEnvironment, so
// callers need only the one null test.
BVSEnvironment *ScriptEnvironmentOf(BVSExecutionImage *image) {
  return image != nullptr ? dynamic_cast<BVSEnvironment *>(image->GetEnvironmentVM()) : nullptr;
}

}  // namespace BVSNatives
