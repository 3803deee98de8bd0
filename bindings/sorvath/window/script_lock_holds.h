// The engine's system lock as scripts hold it (Window.lock, VirtualInput.lock). The lock itself
// is counted per thread; scripts count it per context: a context that did not lock cannot
// unlock, a second context on the same thread does not pass through the first one's hold, and
// whatever a context still holds when it goes is given back. Holding it stalls the engine's
// drawing, which takes the same lock for each frame.
#pragma once

#include <cstdint>
#include <memory>

#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/frame/script_lock_wait.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {

// After the engine granted the calling thread one level: true when it is now the context's;
// false when another context holds the lock (the caller gives the level back).
bool RecordScriptLock(LContext &context);
// Before the engine lets go of one level: false when the context holds none.
bool ReleaseScriptLock(LContext &context);
// The levels the context holds.
int ScriptLockCount(const LContext &context);

// lock(timeout) of a script: the context waits for Engine::Lock in slices that see the stop;
// its result turns true once the lock is the context's. held is the reference to the engine
// object: when the object goes, the wait ends unlocked.
template <class Engine>
void BeginScriptLockWait(LContext &context, std::shared_ptr<Object> held, int64_t timeout) {
  context.SetResultBoolean(false);
  LContext *self = &context;
  BeginSlicedLockWait(context, timeout, [self, held](int64_t ms) {
    auto *target = GetEngineObjectAs<Engine>(held);
    if (target == nullptr) return LockAttempt::kGone;
    if (target->Lock(ms) != 0) return LockAttempt::kRetry;
    if (!RecordScriptLock(*self)) {
      target->Unlock();  // this thread's level, but another context's hold
      return LockAttempt::kRetry;
    }
    self->SetResultBoolean(true);
    return LockAttempt::kTaken;
  });
}

}  // namespace Sorvath
