// The evaluator of update-package conditions. Conditions are expressions of the Calmeth
// script language; Calmeth sits far above this library, so it installs these hooks at start-up.
// Until it has, conditions cannot be evaluated and no package is ever selected: they are never
// evaluated any other way.
#pragma once

#include <cstdint>

namespace MovenaGL {

struct VersionConditionHooks {
  // A new evaluation machine (core class library only) holding the integer global `version`;
  // null when none can be made. Lives for one selection.
  void *(*createMachine)(int64_t version);
  // One condition in the machine's main context: 1 true, 0 false, -1 when it raised an
  // exception or gave no value (the exception is cleared).
  int32_t (*evaluate)(void *machine, const wchar_t *condition);
  void (*destroyMachine)(void *machine);
};

// The table must outlive its installation; null removes it.
void SetVersionConditionHooks(const VersionConditionHooks *hooks);
// The installed table, or null.
const VersionConditionHooks *GetVersionConditionHooks();

}  // namespace MovenaGL
