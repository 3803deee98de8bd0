// The engine's system lock as scripts hold it (Window.lock, VirtualInput.lock). The lock itself
// is counted per thread; scripts count it per context: a context that did not lock cannot
// unlock, a second context on the same thread does not pass through the first one's hold, and
// whatever a context still holds when it goes is given back. Holding it stalls the engine's
// drawing, which takes the same lock for each frame.
#pragma once

namespace Sorvath {

class LContext;

// After the engine granted the calling thread one level: true when it is now the context's;
// false when another context holds the lock (the caller gives the level back).
bool RecordScriptLock(LContext &context);
// Before the engine lets go of one level: false when the context holds none.
bool ReleaseScriptLock(LContext &context);
// The levels the context holds.
int ScriptLockCount(const LContext &context);

}  // namespace Sorvath
