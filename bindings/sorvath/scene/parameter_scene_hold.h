// The scene lock around a script's use of composer objects that may lie in a scene. The lock of
// every scene is the one scene system lock, so it is taken before the object is even looked up:
// another thread removes objects under it, and an object found outside it may be gone by the
// time it is used.
#pragma once

#include "bindings/sorvath/scene/script_scene_lock.h"
#include "scene3d/composer/parameter/s3d_parameter.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

class LContext;

// The scene system lock for a scope (nothing when the process has no system locks).
class SceneSystemHold {
 public:
  SceneSystemHold();
  ~SceneSystemHold();
  SceneSystemHold(const SceneSystemHold &) = delete;
  SceneSystemHold &operator=(const SceneSystemHold &) = delete;

 private:
  bool m_bLocked;
};

// The lock around a write into an object that lies in a scene; null takes none.
class ParameterSceneHold {
 public:
  explicit ParameterSceneHold(MovenaGL::S3DSceneComposer::Parameter *parameter);
  ParameterSceneHold(const ParameterSceneHold &) = delete;
  ParameterSceneHold &operator=(const ParameterSceneHold &) = delete;
  ~ParameterSceneHold();

 private:
  bool m_bLocked = false;
};

// A scene native run whole under the scene lock: it finds its objects (this, arguments, ids,
// lists) and uses them there.
template <LNativeFunction Native>
void SceneLocked(LContext &context) {
  SceneSystemHold hold;
  Native(context);
}

}  // namespace Sorvath
