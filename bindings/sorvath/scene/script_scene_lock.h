// The scene system lock as a script's native takes it. It is the engine's one system lock (the
// sprite lock too), and the frame's update takes it before it waits for the locks of items that
// scripts may keep taken across natives: a thread keeping such locks lets them go while it waits
// for this one (see the source). Every native of a script takes the lock through here.
#pragma once

#include <cstdint>

namespace Sorvath {

// Takes the lock; false when the process has none.
bool LockSceneSystemForScript();
// The same within the milliseconds (negative: no end): 0 taken, 1 no system lock, 4 not in time
// (nothing taken). A bounded wait ends at a stop of the running context too (4), and so does an
// unbounded one where endsAtStop (its caller then leaves its work undone).
int32_t LockSceneSystemForScriptWithin(int64_t timeoutMs, bool endsAtStop = false);
// Leaves a level taken by either.
void UnlockSceneSystemForScript();

}  // namespace Sorvath
