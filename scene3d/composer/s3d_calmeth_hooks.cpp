/*
 * Keeps the process's one hooks pointer; the release store and acquire load let readers on other
 * threads see finished hooks.
 */
#include "scene3d/composer/s3d_calmeth_hooks.h"

#include <atomic>

namespace MovenaGL {

namespace {
std::atomic<S3DCalmethHooks *> installedCalmeth{nullptr};
}  // namespace

void InstallCalmethHooks(S3DCalmethHooks *hooks) { installedCalmeth.store(hooks, std::memory_order_release); }

S3DCalmethHooks *GetCalmethHooks() { return installedCalmeth.load(std::memory_order_acquire); }

}  // namespace MovenaGL
