// The system lock as a script's own Lock and Unlock calls take it (a Calmeth or Lindrel
// window's lock). The lock is counted per thread, so a level a script still holds at the end of
// its run can only go back on that thread: the run (a script thread's, or an engine call's into
// a handler on the engine's loop) counts what the script took, apart from the engine's own
// levels, and gives that back as it ends.
#pragma once

#include <cstdint>

namespace SSystem {

// After the lock granted the calling thread a level for a script.
void CountScriptSystemLock();
// Before a script gives a level back: false when the script holds none on this thread.
bool UncountScriptSystemLock();
// The levels scripts hold on this thread.
int32_t ScriptSystemLockLevels();

// A script's run on this thread: what its script took and still holds at the scope's end goes
// back there. Scopes nest; each gives back only what was taken inside it.
class ScriptSystemLockScope {
 public:
  ScriptSystemLockScope();
  ~ScriptSystemLockScope();
  ScriptSystemLockScope(const ScriptSystemLockScope &) = delete;
  ScriptSystemLockScope &operator=(const ScriptSystemLockScope &) = delete;

 private:
  int32_t levelsBefore_;
};

}  // namespace SSystem
