// The run-time 3D scene as its items and spaces see it: the view-camera data they are placed
// against, the visible distances, the origin shift, the phase being drawn, the pass depth and
// the scene lock. The nested classes are defined in graph/, animation/ and collision/.
#pragma once

#include <atomic>
#include <cstdint>

#include "system/object/s_object.h"

namespace MovenaGL {

class S3DScene : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DScene)

 public:
  struct SpaceInfo;
  class ItemEventListener;
  class DrawLayerEffector;
  class LocalShader;
  class Item;
  class Space;
  class PhysicsSceneItem;
  class ShadowMapBuffer;
  class Light;
  class Camera;
  struct ParallaxParam;
  class Timer;
  class Animation;
  class RotationBezier;
  class AngleBezier;
  class ZoomBezier;
  class MoveBezier;
  class TransparencyBezier;
  class ColorBezier;
  class LayeredParamBezier;

  S3DScene() = default;
  ~S3DScene() override = default;

  // Called by a space after it ran a non-empty timer list; hosts override it to redraw.
  virtual void OnSpaceTimers() {}
  // The scene lock: the process-wide system mutex. 0 when taken.
  virtual int32_t Lock(int64_t timeout_ms);
  virtual int32_t Unlock();
  // How often the calling thread holds the lock.
  virtual int32_t GetLockCount();

  // Runs a space task. Outside a pass (and until the worker pool exists) it runs at once.
  template <class Task>
  void RunSpaceTask(Task &&task) {
    task();
  }
  int32_t GetPassDepth() const { return passDepth_.load(std::memory_order_relaxed); }

  // View-camera data of the frame being drawn.
  double viewMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // world to camera
  double viewEye_[3] = {0, 0, 0};                      // the view rotation applied to the eye
  double inverseViewMatrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // camera to world
  double worldEye_[3] = {0, 0, 0};
  double originOffset_[3] = {0, 0, 0};
  double visibleNear_ = 300.0;
  double visibleFar_ = 5000.0;
  int32_t currentPhase_ = 21;
  std::atomic<int32_t> passDepth_{0};
};

// True once the scene classes are registered by name. Calling it keeps the registrations in a
// link that does not take the library whole.
bool S3DSceneClassesRegistered();

// The lock of items and spaces outside any scene: the process-wide system mutex.
int32_t LockSceneSystem(int64_t timeout_ms);
int32_t UnlockSceneSystem();
int32_t GetSceneSystemLockCount();

}  // namespace MovenaGL
