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
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "bindings/sorvath/frame/script_lock_wait.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "bindings/sorvath/scene/script_section_holds.h"
#include "sorvath/vm/l_argument_reader.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

// The engine-side object of a native's this, read without keeping it for the call.
inline std::shared_ptr<Object> ThisObjectOf(LContext &context) {
  LArgumentReader reader(context);
  return reader.NextNativeObject();
}

// The scene lock for a scope, unless this thread keeps a script-taken lock of the object.
class SceneHoldUnlessHoldingThis {
 public:
  explicit SceneHoldUnlessHoldingThis(const std::shared_ptr<Object> &self) {
    if (!ThisThreadHoldsLockOf(self)) m_hold.emplace();
  }
  SceneHoldUnlessHoldingThis(const SceneHoldUnlessHoldingThis &) = delete;
  SceneHoldUnlessHoldingThis &operator=(const SceneHoldUnlessHoldingThis &) = delete;

 private:
  std::optional<SceneSystemHold> m_hold;
};

// A native on such an object run whole under the scene lock, unless this thread keeps the
// object's lock: it looks this up (and its arguments) there.
template <LNativeFunction Native>
void SceneLockedUnlessHoldingThis(LContext &context) {
  SceneHoldUnlessHoldingThis hold(ThisObjectOf(context));
  Native(context);
}

// How long a wait sleeps, holding nothing, between two tries.
inline constexpr std::chrono::milliseconds kSceneLockRetryStep{1};

// tryNow() looks the object up and takes its locks without waiting (kRetry leaves nothing
// taken); it is tried again until the milliseconds have passed.
template <class TryNow>
LockAttempt AttemptUnderSceneLock(int64_t milliseconds, const std::shared_ptr<Object> &self, TryNow &&tryNow) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(std::max<int64_t>(milliseconds, 0));
  for (;;) {
    LockAttempt result;
    {
      SceneHoldUnlessHoldingThis scene(self);
      result = tryNow();
    }
    if (result != LockAttempt::kRetry) return result;
    const Clock::time_point now = Clock::now();
    if (now >= until) return result;
    std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kSceneLockRetryStep));
  }
}

}  // namespace Sorvath
