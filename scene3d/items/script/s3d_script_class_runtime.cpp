/*
 * Keeps a process-wide table of script runtimes by slot. The release store and acquire load let
 * another thread see an installed runtime fully set up; an out-of-range slot is ignored or gives
 * null.
 */
#include "scene3d/items/script/s3d_script_class_runtime.h"

#include <atomic>

namespace MovenaGL {

namespace {

std::atomic<S3DScriptClassRuntime *> g_scriptClassRuntimes[S3DScriptClassRuntime::kSlotCount] = {};

}  // namespace

void InstallScriptClassRuntime(uint32_t slot, S3DScriptClassRuntime *runtime) {
  if (slot < S3DScriptClassRuntime::kSlotCount) g_scriptClassRuntimes[slot].store(runtime, std::memory_order_release);
}

S3DScriptClassRuntime *GetScriptClassRuntime(uint32_t slot) {
  return slot < S3DScriptClassRuntime::kSlotCount ? g_scriptClassRuntimes[slot].load(std::memory_order_acquire)
                                                  : nullptr;
}

}  // namespace MovenaGL
