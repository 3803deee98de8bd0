/*
 * Keeps the process-wide pointer to the installed hook table in an atomic; a later set replaces
 * the earlier table.
 */
#include "system/update/version_condition_hooks.h"

#include <atomic>

namespace MovenaGL {

namespace {

std::atomic<const VersionConditionHooks *> installedHooks{nullptr};

}  // namespace

void SetVersionConditionHooks(const VersionConditionHooks *hooks) { installedHooks.store(hooks); }

const VersionConditionHooks *GetVersionConditionHooks() { return installedHooks.load(); }

}  // namespace MovenaGL
