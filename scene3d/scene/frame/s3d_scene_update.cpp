// The per-tick update pass and the per-frame collision rebuild with its physics step.
#include <atomic>
#include <cmath>
#include <vector>

#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/effectors/s3d_scene_effector.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/physics/s3d_physics_scene_item.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_scopes.h"

namespace MovenaGL {

namespace {

constexpr uint32_t kStaticPhases = 0x700;      // field, static_item1, static_item2
constexpr uint32_t kDynamicPhases = 0x1FF800;  // dynamic_item1 to effect3
constexpr uint32_t kPhysicsUserClasses = 0x10400000 >> 22;  // classes 1 and 7

// The whole word: shapes stamped with it carry the phases only, no user class (user class 1
// would make them colliders that physics actors accept).
void SetBuildClassWord(S3DCollision &set, uint32_t phases) {
  set.SetUserClassesWord(0);
  set.SetSceneClassesMask(phases);
}

}  // namespace

void S3DScene::Update(uint32_t elapsed) {
  if (updating_.exchange(true)) return;
  // Cleared however the update ends: a handler that throws must not stop every later one.
  struct UpdatingMark {
    std::atomic<bool> &flag;
    ~UpdatingMark() { flag.store(false); }
  } mark{updating_};
  if (!collisionDoneThisFrame_) {
    // The rebuild walks the graph as the draw does, under the lock script threads write it in.
    S3DSceneLockScope hold(*this);
    RebuildCollisionAndStepPhysics();
  }
  collisionDoneThisFrame_ = false;
  if (!physicsPaused_) physicsTimePending_ += static_cast<float>(elapsed) * 0.001f;
  S3DScenePassScope pass(*this);
  rootSpace_->Update(this, elapsed);
  {
    // Copies: a hook may change the lists.
    std::vector<SSystem::SSmartReference<Effector>> effectors;
    {
      SSystem::SCriticalSection::ScopedLock hold(&effectorLock_);
      for (const auto &list : effectorSources_) effectors.insert(effectors.end(), list.begin(), list.end());
    }
    for (const auto &reference : effectors)
      if (Effector *effector = reference.Get()) effector->UpdateInScene(this, elapsed);
  }
  for (const auto &reference : layeredEffectors_) {
    SSystem::SSmartReference<LayeredEffector> held = reference;
    if (LayeredEffector *layered = held.Get()) layered->UpdateInScene(this, elapsed);
  }
}

void S3DScene::RebuildCollisionAndStepPhysics() {
  S3DCollision &physicsSet = physicsWorld_->GetCollision();
  // Controllers append their actors again while they add their shapes below.
  physicsWorld_->Actors().clear();
  physicsSet.ClearBuffer();
  physicsSet.SetUserClassesMask(kPhysicsUserClasses);

  rootSpace_->CollectPhaseMasks(true);

  if (staticCollisionDirty_.exchange(false)) {
    staticCollision_->ClearBuffer();
    staticCollision_->ResetTransformation();
    staticCollision_->BeginBatchBuild();
    if ((rootSpace_->effectivePhaseMask_ & kStaticPhases) != 0) {
      collisionBuildPhaseMask_ = kStaticPhases;
      SetBuildClassWord(*staticCollision_, kStaticPhases);
      rootSpace_->PreRender(this, staticCollision_.get(), kStaticPhases);
    }
    staticCollision_->EndBatchBuild();
  }

  dynamicCollision_->ClearBuffer();
  dynamicCollision_->ResetTransformation();
  if ((rootSpace_->effectivePhaseMask_ & kDynamicPhases) != 0) {
    collisionBuildPhaseMask_ = kDynamicPhases;
    SetBuildClassWord(*dynamicCollision_, kDynamicPhases);
    rootSpace_->PreRender(this, dynamicCollision_.get(), kDynamicPhases);
  }

  if (physicsTimePending_ > 0.001f) {
    const int64_t start = passClock();
    physicsWorld_->Step(this, {physicsMargins_[0], physicsMargins_[1]}, physicsTimePending_);
    physicsTimePending_ = 0.0f;
    const double milliseconds = static_cast<double>(passClock() - start) / 1000.0;
    if (std::isnan(physicsPeakStepTime_) || physicsPeakStepTime_ < milliseconds) physicsPeakStepTime_ = milliseconds;
    physicsTotalStepTime_ += milliseconds;
    ++physicsStepCount_;
  }
  collisionDoneThisFrame_ = true;
}

}  // namespace MovenaGL
