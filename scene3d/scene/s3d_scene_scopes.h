// The scene lock and a scene pass for one scope, given back on every way out: a handler of an
// item or a script may throw part-way through a frame, and the frame after it, and every
// thread that waits on the lock, must still go on.
#pragma once

#include <utility>

#include "common/movenagl/render/context/s3d_render_context_interface.h"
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

// A transformation pushed on a context for one scope, popped on every way out.
class S3DTransformationScope {
 public:
  explicit S3DTransformationScope(S3DRenderContextInterface &context) : context_(context) {
    context.PushTransformation();
  }
  ~S3DTransformationScope() { context_.PopTransformation(); }
  S3DTransformationScope(const S3DTransformationScope &) = delete;
  S3DTransformationScope &operator=(const S3DTransformationScope &) = delete;

 private:
  S3DRenderContextInterface &context_;
};

// Runs the ending of what a drawing step began (a begun renderer, attached targets, settings
// to restore) at End() or when the scope is left, so that a handler that throws part-way
// leaves the context as a finished step leaves it.
template <class Ending>
class S3DSceneEndingScope {
 public:
  explicit S3DSceneEndingScope(Ending ending) : ending_(std::move(ending)) {}
  ~S3DSceneEndingScope() { End(); }
  S3DSceneEndingScope(const S3DSceneEndingScope &) = delete;
  S3DSceneEndingScope &operator=(const S3DSceneEndingScope &) = delete;

  void End() {
    if (done_) return;
    done_ = true;
    ending_();
  }

 private:
  Ending ending_;
  bool done_ = false;
};

}  // namespace MovenaGL
