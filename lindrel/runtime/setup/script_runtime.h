// The game-script runtime's process-wide services: the counted set-up and tear-down around a
// game run, platform objects by class name, result texts and the log line of a script
// exception about to be reported.
#pragma once

#include <cstddef>
#include <cstdint>

class BVSObject;
class BVSContextServices;

namespace SSystem {
class SCriticalSection;
}

namespace BVSRuntime {

// Counted: the first call starts the register machine's runtime, creates the thread-list and
// global object mutexes and builds the member-name tables; later calls only count. A heap
// (an imported Windows heap) is refused with std::invalid_argument.
void InitializeScriptRuntime(void *reserved, void *heap);
// Counted: the call that ends the last set-up stops every script thread of every language and
// waits for them, then tears everything down, so a later game in the same process sets it up
// anew. When a thread does not end within the limit (on the layer's clock), nothing is torn
// down and the runtime stays set up: a later call tries again.
void FinalizeScriptRuntime();
inline constexpr uint64_t kScriptThreadEndLimitMs = 10000;
int32_t ScriptRuntimeSetUpCount();

SSystem::SCriticalSection *ThreadListMutex();

// The first context that is initialised; cleared by the tear-down.
BVSContextServices *MainContext();
void SetMainContext(BVSContextServices *context);

// A platform object from its class name, or null (logged when the name matches nothing).
BVSObject *CreatePlatformObject(BVSContextServices *context, const wchar_t *className);
// Subsystems that build platform objects install their constructor under its class name;
// false for a name that is no platform class.
using PlatformObjectFactory = BVSObject *(*)(BVSContextServices *context);
bool InstallPlatformObjectFactory(const wchar_t *className, PlatformObjectFactory factory);

// An operation's result: a small code (-4096..4096; 0 success) or a message text.
struct LegacyResult {
  int32_t code = 0;
  const char *text = nullptr;  // when set, the result is this message

  static LegacyResult Code(int32_t c) { return {c, nullptr}; }
  static LegacyResult Message(const char *t) { return {0, t}; }
  bool IsSuccess() const { return text == nullptr && code == 0; }
};
// The result's text: a message stands for itself; -1..6 have their texts; every other code
// "legacy runtime error".
const char *GetLegacyErrorMessage(LegacyResult result);
// The text of a small result code, for operations that answer saved-data failures as text.
inline const char *LegacyCodeMessage(int32_t code) {
  return GetLegacyErrorMessage(LegacyResult::Code(code));
}

// Writes a short text of the latest operations into buffer (size bytes with terminator).
using RecentOperationsDescriber = void (*)(char *buffer, size_t size);
void InstallRecentOperationsDescriber(RecentOperationsDescriber describer);
// The log line of a script exception about to be reported (level 4, "KestrinVantle").
void ReportExceptionBeforeCatch(const char *message, uint32_t instructionPointer, int32_t status,
                                const char *detail);

}  // namespace BVSRuntime
