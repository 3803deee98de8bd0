/*
 * Keeps one process-wide, unowned hooks pointer; its release store and acquire load make the
 * hooks' prior set-up visible to readers.
 */
#include "scene3d/composer/s3d_sorvath_hooks.h"

#include <atomic>

namespace MovenaGL {

namespace {
std::atomic<S3DSorvathHooks *> installedSorvath{nullptr};
}  // namespace

void InstallSorvathHooks(S3DSorvathHooks *hooks) { installedSorvath.store(hooks, std::memory_order_release); }

S3DSorvathHooks *GetSorvathHooks() { return installedSorvath.load(std::memory_order_acquire); }

}  // namespace MovenaGL
