#include "bindings/sorvath/scene/parameter_scene_hold.h"

#include "bindings/sorvath/scene/script_scene_lock.h"
#include "scene3d/scene/s3d_scene.h"

namespace Sorvath {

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
