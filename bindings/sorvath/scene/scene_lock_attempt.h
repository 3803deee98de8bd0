// A script's lock call on a scene object (an item's instancing lock, a mesh buffer's lock), and
// the other natives of such an object. Objects leave their scenes and end under the scene lock,
// so each try looks the object up and tries its locks at once in one step under that lock;
// between tries the wait holds nothing, the object may be gone by the next one. The frame's
// update takes the scene lock before the objects' locks and waits for them under it: a thread
// that keeps an object's script-taken lock uses that object without the scene lock (its end waits
// for the lock), and other scene calls of such a thread let its holds go while they wait for
// the scene lock (LockSceneSystemForScript).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "bindings/sorvath/frame/script_lock_wait.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "bindings/sorvath/scene/script_section_holds.h"
#include "sorvath/objects/sorvath_clock.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

// The engine-side object of a native's this, read without keeping it for the call.
inline std::shared_ptr<Object> ThisObjectOf(LContext &context) {
  LArgumentReader reader(context);
  return reader.NextNativeObject();
}

// The scene lock for a scope, unless this thread keeps a script-taken lock of the object (and
// of the other one, where a native names one: a null other needs nothing).
class SceneHoldUnlessHoldingThis {
 public:
  // Within the milliseconds (negative: no end, but for a stop of the running context); Held()
  // tells whether the scope may go on.
  explicit SceneHoldUnlessHoldingThis(const std::shared_ptr<Object> &self, int64_t timeoutMs = -1,
                                      const std::shared_ptr<Object> &other = nullptr) {
    if (ThisThreadHoldsLockOf(self) && (other == nullptr || ThisThreadHoldsLockOf(other))) return;
    const int32_t status = LockSceneSystemForScriptWithin(timeoutMs, true);
    m_bLocked = status == 0;
    m_bInTime = status != 4;
  }
  ~SceneHoldUnlessHoldingThis() {
    if (m_bLocked) UnlockSceneSystemForScript();
  }
  SceneHoldUnlessHoldingThis(const SceneHoldUnlessHoldingThis &) = delete;
  SceneHoldUnlessHoldingThis &operator=(const SceneHoldUnlessHoldingThis &) = delete;

  // False when the scene lock stayed taken elsewhere for the whole time, or the running context
  // was stopped meanwhile: the scope's work is left undone.
  bool Held() const { return m_bInTime; }

 private:
  bool m_bLocked = false;
  bool m_bInTime = true;
};

// A native on such an object run whole under the scene lock, unless this thread keeps the
// object's lock: it looks this up (and its arguments) there. Stopped while it waits, it does
// nothing.
template <LNativeFunction Native>
void SceneLockedUnlessHoldingThis(LContext &context) {
  SceneHoldUnlessHoldingThis hold(ThisObjectOf(context));
  if (!hold.Held()) return;
  Native(context);
}

// The same where the native also looks up the object argument at the position: a hold of
// this item's lock covers that item only.
template <LNativeFunction Native, uint64_t Position>
void SceneLockedUnlessHoldingThisAnd(LContext &context) {
  LArgumentReader other(context, Position);
  SceneHoldUnlessHoldingThis hold(ThisObjectOf(context), -1, other.NextNativeObject());
  if (!hold.Held()) return;
  Native(context);
}

// tryNow() looks the object up and takes its locks without waiting (kRetry leaves nothing
// taken); it is tried again until the milliseconds have passed on the script clock. Neither
// wait polls: the scene lock is waited for with a time-out, and a lock held elsewhere by waiting,
// holding nothing, for a script's hold to be given back (a thread of the engine holds one only
// for a moment, mostly under the scene lock; the next try sees it after the time).
template <class TryNow>
LockAttempt AttemptUnderSceneLock(int64_t milliseconds, const std::shared_ptr<Object> &self, TryNow &&tryNow) {
  const int64_t until = SorvathNowMicros() + std::max<int64_t>(milliseconds, 0) * 1000;
  const auto left = [until] { return std::max<int64_t>((until - SorvathNowMicros() + 999) / 1000, 0); };
  for (;;) {
    // Read before the try: a release between the try and the wait ends the wait at once.
    const uint64_t releases = ScriptHoldReleases();
    LockAttempt result = LockAttempt::kRetry;
    {
      SceneHoldUnlessHoldingThis scene(self, left());
      if (!scene.Held()) return LockAttempt::kRetry;
      result = tryNow();
    }
    if (result != LockAttempt::kRetry) return result;
    const int64_t remaining = left();
    if (remaining <= 0) return result;
    WaitForScriptHoldRelease(releases, remaining);
  }
}

}  // namespace Sorvath
