/*
 * Keeps the hook in one atomic pointer, so installing and reading it need no lock.
 */
#include "system/platform/host_dialog.h"

#include <atomic>

namespace SSystem {

namespace {
std::atomic<HostDialogHook> g_hook{nullptr};
}

HostDialogHook SetHostDialogHook(HostDialogHook hook) { return g_hook.exchange(hook); }

HostDialogHook GetHostDialogHook() { return g_hook.load(std::memory_order_acquire); }

}  // namespace SSystem
