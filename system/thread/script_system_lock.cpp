/*
 * Keeps a tally per thread, which needs no lock of its own, and unlocks the surplus when a scope
 * ends.
 */
#include "system/thread/script_system_lock.h"

#include "system/thread/system_locks.h"

namespace SSystem {

namespace {

thread_local int32_t t_scriptLevels = 0;

}  // namespace

void CountScriptSystemLock() { ++t_scriptLevels; }

bool UncountScriptSystemLock() {
  if (t_scriptLevels <= 0) return false;
  --t_scriptLevels;
  return true;
}

int32_t ScriptSystemLockLevels() { return t_scriptLevels; }

ScriptSystemLockScope::ScriptSystemLockScope() : levelsBefore_(t_scriptLevels) {}

ScriptSystemLockScope::~ScriptSystemLockScope() {
  // Entered at 2 and left at 5, the scope unlocks three times.
  for (; t_scriptLevels > levelsBefore_; --t_scriptLevels) {
    if (SystemLock != nullptr) SystemLock->Unlock();
  }
}

}  // namespace SSystem
