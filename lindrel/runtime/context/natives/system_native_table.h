// The thirteen natives that the context itself provides, by name.
#pragma once

#include <cstdint>

#include "lindrel/runtime/context/bvs_context.h"

class BVSEnvironment;

namespace BVSNatives {

constexpr int32_t kSystemNativeCount = 13;

// The number (0-12, in the listed order) of a system native's name, or -1.
int32_t FindSystemNative(const wchar_t *name);
// The member operation of a number, or null outside 0-12.
BVSContext::SystemNative SystemNativeAt(int32_t number);
// The script environment of an image, or null (no image, no environment).
BVSEnvironment *ScriptEnvironmentOf(BVSExecutionImage *image);

}  // namespace BVSNatives
