#include "bindings/sorvath/scene/script_scene_lock.h"

#include <algorithm>
#include <cstdint>

#include "bindings/sorvath/scene/script_section_holds.h"
#include "sorvath/objects/sorvath_clock.h"
#include "sorvath/vm/l_context.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/thread/system_locks.h"

namespace Sorvath {

namespace {

// A bounded wait looks for a stop this often.
constexpr int64_t kStopLookMs = 10;

bool StopPosted() {
  const LContext *context = LContext::t_pCurrent;
  return context != nullptr && context->AbortPosted();
}

enum class SceneWait { kTaken, kLate, kStopped, kNoLock };

// The scene lock within the milliseconds (negative: no end), in steps that look for a stop of
// the running context between them when `stoppable`.
SceneWait WaitForSceneLock(int64_t timeoutMs, bool stoppable) {
  if (!stoppable) return MovenaGL::LockSceneSystem(timeoutMs) == 0 ? SceneWait::kTaken : SceneWait::kLate;
  // The script clock, which a test may replace, decides the deadline.
  // A script may ask for any time: it is bounded where microseconds cannot wrap.
  const int64_t until = SorvathNowMicros() + std::clamp<int64_t>(timeoutMs, 0, INT64_MAX / 4000) * 1000;
  for (;;) {
    int64_t step = kStopLookMs;
    if (timeoutMs >= 0) step = std::clamp<int64_t>((until - SorvathNowMicros() + 999) / 1000, 0, kStopLookMs);
    const int32_t status = MovenaGL::LockSceneSystem(step);
    if (status == 0) return SceneWait::kTaken;
    if (SSystem::SystemLock == nullptr) return SceneWait::kNoLock;
    if (StopPosted()) return SceneWait::kStopped;
    if (timeoutMs >= 0 && SorvathNowMicros() >= until) return SceneWait::kLate;
  }
}

}  // namespace

// The frame's update takes the scene lock first and waits for an item's locks under it, so a
// thread that keeps locks taken for a script never waits for the scene lock with them taken: it
// takes it at once when it is free, else lets them go for the wait (the update may use those
// items meanwhile) and takes them back under it. They come back only under the scene lock, so
// with holds let go the wait goes on past the time until it has them back, and then reports
// the time-out. A bounded call, and one whose caller leaves its work undone without the lock,
// also ends its waits when the running context is stopped: the holds let go are then given up,
// the context being on its way out.
int32_t LockSceneSystemForScriptWithin(int64_t timeoutMs, bool endsAtStop) {
  if (SSystem::SystemLock == nullptr) return 1;
  const bool stoppable = timeoutMs >= 0 || endsAtStop;
  if (!ThisThreadHoldsScriptSections()) {
    const SceneWait wait = WaitForSceneLock(timeoutMs, stoppable);
    return wait == SceneWait::kTaken ? 0 : wait == SceneWait::kNoLock ? 1 : 4;
  }
  if (MovenaGL::LockSceneSystem(0) == 0) return 0;
  if (timeoutMs == 0) return 4;
  ScriptHoldsLapse lapse;
  const SceneWait first = WaitForSceneLock(timeoutMs, stoppable);
  const bool inTime = first == SceneWait::kTaken;
  if (first == SceneWait::kStopped || first == SceneWait::kNoLock) {
    lapse.GiveUp();
    return first == SceneWait::kNoLock ? 1 : 4;
  }
  for (bool locked = inTime;; locked = false) {
    if (!locked) {
      const SceneWait wait = WaitForSceneLock(-1, stoppable);
      if (wait != SceneWait::kTaken) {
        lapse.GiveUp();
        return wait == SceneWait::kNoLock ? 1 : 4;
      }
    }
    if (lapse.TakeBack()) break;
    // An engine thread took one meanwhile: it is waited for without the scene lock.
    MovenaGL::UnlockSceneSystem();
    if (stoppable && StopPosted()) {
      lapse.GiveUp();
      return 4;
    }
    lapse.WaitBeforeRetry();
  }
  if (inTime) return 0;
  MovenaGL::UnlockSceneSystem();
  return 4;
}

bool LockSceneSystemForScript() { return LockSceneSystemForScriptWithin(-1, false) == 0; }

void UnlockSceneSystemForScript() { MovenaGL::UnlockSceneSystem(); }

}  // namespace Sorvath
