#include "scene3d/composer/s3d_script_condition_hooks.h"

#include <atomic>

namespace MovenaGL {

namespace {
std::atomic<S3DScriptConditionHooks *> installedConditions{nullptr};
}  // namespace

void InstallScriptConditionHooks(S3DScriptConditionHooks *hooks) {
  installedConditions.store(hooks, std::memory_order_release);
}

S3DScriptConditionHooks *GetScriptConditionHooks() { return installedConditions.load(std::memory_order_acquire); }

}  // namespace MovenaGL
