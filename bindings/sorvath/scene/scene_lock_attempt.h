// A script's lock call on a scene object (an item's instancing lock, a mesh buffer's lock).
// Objects leave their scenes and end under the scene lock, so each try looks the object up and
// tries its locks at once in one step under that lock; between tries the wait holds nothing,
// the object may be gone by the next one. The frame's update takes the scene lock before the
// objects' locks: a thread that keeps a script-taken lock tries without the scene lock, as the
// other scene natives of such a thread do.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "bindings/sorvath/frame/script_lock_wait.h"
#include "bindings/sorvath/scene/parameter_scene_hold.h"
#include "bindings/sorvath/scene/script_section_holds.h"

namespace Sorvath {

// The scene lock for a scope, unless this thread keeps a script-taken lock.
class SceneHoldUnlessHolding {
 public:
  SceneHoldUnlessHolding() {
    if (!ThisThreadHoldsScriptSections()) m_hold.emplace();
  }
  SceneHoldUnlessHolding(const SceneHoldUnlessHolding &) = delete;
  SceneHoldUnlessHolding &operator=(const SceneHoldUnlessHolding &) = delete;

 private:
  std::optional<SceneSystemHold> m_hold;
};

// How long a wait sleeps, holding nothing, between two tries.
inline constexpr std::chrono::milliseconds kSceneLockRetryStep{1};

// tryNow() looks the object up and takes its locks without waiting (kRetry leaves nothing
// taken); it is tried again until the milliseconds have passed.
template <class TryNow>
LockAttempt AttemptUnderSceneLock(int64_t milliseconds, TryNow &&tryNow) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(std::max<int64_t>(milliseconds, 0));
  for (;;) {
    LockAttempt result;
    {
      SceneHoldUnlessHolding scene;
      result = tryNow();
    }
    if (result != LockAttempt::kRetry) return result;
    const Clock::time_point now = Clock::now();
    if (now >= until) return result;
    std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kSceneLockRetryStep));
  }
}

}  // namespace Sorvath
