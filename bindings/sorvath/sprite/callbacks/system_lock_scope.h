// The engine's system lock held for a scope (recursive per thread; nothing when the process
// has none, as in a host without the graphics library's locks). A sprite native that works
// under the sprite lock (which is this lock) takes it before it looks `this` up: a tick whose
// timer lets go of a sprite's last owner deletes the sprite under this lock, and a sprite a
// borrowing wrapper gave before the lock could be freed while the native waits for it. It is
// the scene lock as well: a script thread that keeps item locks lets them go while it waits.
#pragma once

#include "bindings/sorvath/scene/script_scene_lock.h"

namespace Sorvath {

class SystemLockScope {
 public:
  SystemLockScope() : m_bHeld(LockSceneSystemForScript()) {}
  ~SystemLockScope() {
    if (m_bHeld) UnlockSceneSystemForScript();
  }
  SystemLockScope(const SystemLockScope &) = delete;
  SystemLockScope &operator=(const SystemLockScope &) = delete;

 private:
  bool m_bHeld;
};

}  // namespace Sorvath
