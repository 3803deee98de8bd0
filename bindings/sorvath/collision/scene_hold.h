// The scene's own lock (a sprite's lock on a scene sprite) held for the writes of one native;
// the lock counts re-entry, so a native called from inside the scene's update goes on.
#pragma once

#include "scene3d/scene/s3d_scene.h"

namespace Sorvath {

class SceneHold {
 public:
  explicit SceneHold(MovenaGL::S3DScene &scene) : m_scene(scene), m_bLocked(scene.Lock(-1) == 0) {}
  ~SceneHold() {
    if (m_bLocked) m_scene.Unlock();
  }
  SceneHold(const SceneHold &) = delete;
  SceneHold &operator=(const SceneHold &) = delete;

 private:
  MovenaGL::S3DScene &m_scene;
  bool m_bLocked;
};

}  // namespace Sorvath
