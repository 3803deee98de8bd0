// The engine's global functions that games import by name: waits, saving and loading objects
// and contexts with a save preview, the screen size, log output, the process-wide settings
// they read, and names that do nothing on this platform. The lookup answers these names
// before any plug-in is asked.
#pragma once

#include <atomic>
#include <cstdint>

class BVSArray;
class BVSContext;

namespace BVSScriptObjects {

// Process-wide settings; the game start resets them (ResetSystemObjectDefaults).
struct SystemObjectDefaults {
  std::atomic<int32_t> optionalFunctionFlag{0};
  std::atomic<int32_t> savePreviewWidth{94};
  // Windows of older images (no entry address in the header) queue commands by default.
  std::atomic<bool> commandQueueDefault{false};
};
SystemObjectDefaults &SystemDefaults();
// Before a game runs: flag 0, preview width 94, the command-queue default of the image.
void ResetSystemObjectDefaults(bool commandQueueDefault);

// The display's default size: the launch configuration's "display" element, else 640 x 480.
void GetDisplayDefaults(int32_t *width, int32_t *height);
// The preview of a w x h screen with the longer side `longSide`; false when any is not positive.
bool SavePreviewSize(int32_t width, int32_t height, int32_t longSide, int32_t *previewWidth, int32_t *previewHeight);

// A native system function (the runtime's plug-in calling form), or null.
using SystemFunction = const char *(*)(BVSContext *context, BVSArray *arguments);
SystemFunction BVSFindPortPluginFunction(const wchar_t *name);
// Adds every function to the runtime's table of built-in functions.
void InstallSystemFunctions();

// The wait of "WaitTime" for one slice (0 signalled, 2 stopped, 4 time-out, 1 failure); tests
// replace it (null restores the context's own wait).
using SystemWaitSlice = int32_t (*)(BVSContext *context, int32_t milliseconds);
void SetSystemWaitSliceForTesting(SystemWaitSlice wait);

}  // namespace BVSScriptObjects
