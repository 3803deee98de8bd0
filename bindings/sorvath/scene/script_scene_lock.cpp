#include "bindings/sorvath/scene/script_scene_lock.h"

#include "bindings/sorvath/scene/script_section_holds.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/thread/system_locks.h"

namespace Sorvath {

// The frame's update takes the scene lock first and waits for an item's locks under it, so a
// thread that keeps locks taken for a script never waits for the scene lock with them taken: it
// takes it at once when it is free, else lets them go for the wait (the update may use those
// items meanwhile) and takes them back under it. They come back only under the scene lock, so
// with holds let go the wait goes on past the time until it has them back, and then reports
// the time-out.
int32_t LockSceneSystemForScriptWithin(int64_t timeoutMs) {
  if (SSystem::SystemLock == nullptr) return 1;
  if (!ThisThreadHoldsScriptSections()) return MovenaGL::LockSceneSystem(timeoutMs) == 0 ? 0 : 4;
  if (MovenaGL::LockSceneSystem(0) == 0) return 0;
  if (timeoutMs == 0) return 4;
  ScriptHoldsLapse lapse;
  const bool inTime = MovenaGL::LockSceneSystem(timeoutMs) == 0;
  for (bool locked = inTime;; locked = false) {
    if (!locked && MovenaGL::LockSceneSystem(-1) != 0) return 1;
    if (lapse.TakeBack()) break;
    // An engine thread took one meanwhile: it is waited for without the scene lock.
    MovenaGL::UnlockSceneSystem();
    lapse.WaitBeforeRetry();
  }
  if (inTime) return 0;
  MovenaGL::UnlockSceneSystem();
  return 4;
}

bool LockSceneSystemForScript() { return LockSceneSystemForScriptWithin(-1) == 0; }

void UnlockSceneSystemForScript() { MovenaGL::UnlockSceneSystem(); }

}  // namespace Sorvath
