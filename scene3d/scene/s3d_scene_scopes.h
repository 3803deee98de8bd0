// The scene lock and a scene pass for one scope, given back on every way out: a handler of an
// item or a script may throw part-way through a frame, and the frame after it, and every
// thread that waits on the lock, must still go on.
#pragma once

#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

class S3DSceneLockScope {
 public:
  explicit S3DSceneLockScope(S3DScene &scene) : scene_(scene), locked_(scene.Lock(-1) == 0) {}
  ~S3DSceneLockScope() {
    if (locked_) scene_.Unlock();
  }
  S3DSceneLockScope(const S3DSceneLockScope &) = delete;
  S3DSceneLockScope &operator=(const S3DSceneLockScope &) = delete;

 private:
  S3DScene &scene_;
  bool locked_;
};

// BeginPass now, EndPass at End() or when the scope is left.
class S3DScenePassScope {
 public:
  explicit S3DScenePassScope(S3DScene &scene) : scene_(&scene) { scene.BeginPass(); }
  ~S3DScenePassScope() { End(); }
  S3DScenePassScope(const S3DScenePassScope &) = delete;
  S3DScenePassScope &operator=(const S3DScenePassScope &) = delete;

  void End() {
    if (scene_ == nullptr) return;
    S3DScene *scene = scene_;
    scene_ = nullptr;
    scene->EndPass();
  }

 private:
  S3DScene *scene_;
};

}  // namespace MovenaGL
