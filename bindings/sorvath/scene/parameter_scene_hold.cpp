#include "bindings/sorvath/scene/parameter_scene_hold.h"

#include "bindings/sorvath/scene/script_section_holds.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/thread/system_locks.h"

namespace Sorvath {

// The frame's update takes the scene lock first and waits for an item's locks under it, so a
// thread that keeps locks taken for a script never waits for the scene lock with them taken: it
// takes it at once when it is free, else lets them go for the wait (the update may use those
// items meanwhile) and takes them back under it.
bool LockSceneSystemForScript() {
  if (SSystem::SystemLock == nullptr) return false;
  if (!ThisThreadHoldsScriptSections()) return MovenaGL::LockSceneSystem(-1) == 0;
  if (MovenaGL::LockSceneSystem(0) == 0) return true;
  ScriptHoldsLapse lapse;
  const bool locked = MovenaGL::LockSceneSystem(-1) == 0;
  lapse.TakeBack();
  return locked;
}

SceneSystemHold::SceneSystemHold() : m_bLocked(LockSceneSystemForScript()) {}

SceneSystemHold::~SceneSystemHold() {
  if (m_bLocked) MovenaGL::UnlockSceneSystem();
}

// No cast before the lock: the object may be going on another thread until it is held.
ParameterSceneHold::ParameterSceneHold(MovenaGL::S3DSceneComposer::Parameter *parameter) {
  if (parameter != nullptr) m_bLocked = LockSceneSystemForScript();
}

ParameterSceneHold::~ParameterSceneHold() {
  if (m_bLocked) MovenaGL::UnlockSceneSystem();
}

}  // namespace Sorvath
