// The preparation walk over the space tree before a frame is drawn.
#include <algorithm>

#include "scene3d/scene/graph/s3d_scene_camera.h"
#include "scene3d/scene/graph/s3d_scene_light.h"
#include "scene3d/scene/graph/s3d_scene_space.h"
#include "scene3d/scene/s3d_scene.h"
#include "scene3d/scene/s3d_scene_tasks.h"
#include "scene3d/scene/s3d_space_delay_remove_proc.h"
#include "system/thread/s_procedure_queue.h"

namespace MovenaGL {

namespace {

using SSystem::SCriticalSection;

constexpr uint32_t kItemShown = sceneItemRender | sceneItemPreRender;
constexpr uint32_t kLayeredSpacePhase = 0x8000;
// Bits a child never passes up: its own culling, hidden and excluded flags.
constexpr uint32_t kPrivateFlags = 0x1E00;

bool Shown(uint32_t flags) { return (flags & kItemShown) != 0 && (flags & sceneItemExcluded) == 0; }

}  // namespace

void S3DScene::ResetPreparation() {
  SCriticalSection::ScopedLock hold(&effectorLock_);
  currentCamera_ = nullptr;
  collectedLights_.clear();
  effectorSpaces_.clear();
}

void S3DScene::PrepareSpace(Space *space, bool visible) {
  if (space == nullptr) return;
  S3DSceneTasks::WaitObject *children = tasks_->TakeWaitObject();
  space->Effectors().count = 0;

  // Objects removed during the last frame: entries appended while deleting stay for the next.
  ScenePointerList<MGLObject> &deferred = space->DeferredDeletions();
  const uint32_t handled = deferred.count;
  if (handled != 0 && queueWorkers_.load()) {
    std::vector<MGLObject *> objects(deferred.items, deferred.items + handled);
    std::fill(deferred.items, deferred.items + handled, nullptr);
    procedureQueue_->PostProcedure(new SpaceDelayRemoveProc(std::move(objects)), nullptr, true, true);
    // The owner stopped serving the queue meanwhile: nobody else will run it.
    if (!queueWorkers_.load()) procedureQueue_->ProcessPending();
  }
  for (uint32_t i = 0; i < handled; ++i) {
    MGLObject *object = deferred.items[i];
    deferred.items[i] = nullptr;
    delete object;
  }
  std::copy(deferred.items + handled, deferred.items + deferred.count, deferred.items);
  std::fill(deferred.items + (deferred.count - handled), deferred.items + deferred.count, nullptr);
  deferred.count -= handled;

  const ScenePointerList<Space> &childList = space->Children();
  for (uint32_t i = 0; i < childList.count; ++i) {
    Space *child = childList.items[i];
    if (child == nullptr || (child->ownFlags_ & sceneItemExcluded) != 0) continue;
    const bool childVisible = visible && (child->ownFlags_ & sceneItemHidden) == 0;
    if (GetPassDepth() != 0) {
      std::function<void()> body = [this, child, childVisible] { PrepareSpace(child, childVisible); };
      if (tasks_->Queue(body, children)) continue;
    }
    PrepareSpace(child, childVisible);
  }

  uint32_t flags = 0, phases = 0;
  const ScenePointerList<Item> &items = space->Items();
  for (uint32_t i = 0; i < items.count; ++i) {
    Item *item = items.items[i];
    if (item == nullptr) continue;
    const int32_t renderClass = item->GetRenderClass();
    if (visible && Shown(item->GetItemFlags())) {
      flags |= item->GetItemFlags() & kItemShown;
      phases |= item->GetPhaseBits();
      if (renderClass == 1) {
        {
          SCriticalSection::ScopedLock hold(&effectorLock_);
          if (auto *light = BSLCast<Light>(static_cast<BSLObject *>(item))) {
            collectedLights_.push_back(light);
            double matrix[9], position[3];
            item->GetGlobalTransformation(matrix, position);
            AccumulateViewLight(matrix, position, light);
          }
        }
        item->OnRenderPhase(this, 1);
      } else if (renderClass == 0) {
        item->OnRenderPhase(this, 0);
      }
    }
    if (renderClass == 0) {
      // An invisible camera still counts: the view follows it though it draws nothing.
      SCriticalSection::ScopedLock hold(&effectorLock_);
      if (currentCamera_ == nullptr) currentCamera_ = BSLCast<Camera>(static_cast<BSLObject *>(item));
    }
    if ((item->GetItemFlags() & sceneItemPrepare) != 0) {
      item->PrepareInScene(this);
      if (visible && Shown(item->GetItemFlags())) {
        flags |= item->GetItemFlags() & kItemShown;
        phases |= item->GetPhaseBits();
      }
    }
  }

  // The children's masks are final once every task of theirs has run.
  tasks_->ReturnWaitObject(children);
  for (uint32_t i = 0; i < childList.count; ++i) {
    Space *child = childList.items[i];
    if (child == nullptr || (child->ownFlags_ & sceneItemExcluded) != 0) continue;
    flags |= child->effectiveFlags_ & ~kPrivateFlags;
    phases |= child->effectivePhaseMask_;
  }
  // Items of other spaces read these words while the walk goes on elsewhere (an item following
  // a link into this subtree, one skinned by its bones).
  space->StoreEffectiveMasks(flags, phases);

  if ((space->ownFlags_ & sceneItemPrepare) != 0) space->CommitChanges();
  if ((space->phaseMask_ & kLayeredSpacePhase) != 0) {
    SCriticalSection::ScopedLock hold(&effectorLock_);
    auto at = std::find_if(effectorSpaces_.begin(), effectorSpaces_.end(),
                           [space](const Space *other) { return other->layerOrder_ < space->layerOrder_; });
    effectorSpaces_.insert(at, space);
  }
}

}  // namespace MovenaGL
