// The scene item that shows a model buffer and animates it. So far it holds what its pose
// animators need: the animator stack and the notifications they send; drawing, pose reset and
// physics stepping join it with the model item.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/scene/graph/s3d_scene_item.h"
#include "system/object/s_object.h"

namespace MovenaGL {

class S3DModelBuffer;

class S3DDynamicModelItem : public S3DScene::Item {
  BSL_DECLARE_RUNTIME_CLASS(S3DDynamicModelItem)

 public:
  // Plays something onto a model every frame. The base is finished at once and applies nothing.
  class PoseAnimator : public SSystem::SObject {
    BSL_DECLARE_RUNTIME_CLASS(PoseAnimator)

   public:
    enum Flag : uint32_t { releaseWhenStopped = 0x1, releaseWhenStoppedAlso = 0x2 };

    PoseAnimator() = default;
    PoseAnimator(const PoseAnimator &) = delete;
    PoseAnimator &operator=(const PoseAnimator &) = delete;
    ~PoseAnimator() override = default;

    virtual bool Advance(S3DDynamicModelItem * /*item*/, uint32_t /*elapsed*/) { return true; }
    virtual void Apply(S3DModelBuffer * /*model*/) {}
    virtual void Finish() {}
    virtual void Stop() {}
    virtual bool IsReleasable() const { return (flags & 3) != 0; }
    virtual PoseAnimator *Duplicate() const;

    int32_t priority = 0;
    uint32_t flags = 0;
    double weight = 1.0;
  };

  // Receives the item's notifications; reason 0 for an animator that finished, 3 for one removed.
  class EventListener {
   public:
    virtual void OnPoseUpdated(S3DDynamicModelItem *item) = 0;
    virtual void OnAnimatorStarted(S3DDynamicModelItem *item, PoseAnimator *animator) = 0;
    virtual void OnAnimatorEnded(S3DDynamicModelItem *item, PoseAnimator *animator, int32_t reason) = 0;

   protected:
    ~EventListener() = default;
  };

  S3DDynamicModelItem() = default;
  ~S3DDynamicModelItem() override;

  virtual void NotifyPoseUpdated();
  virtual void NotifyAnimatorStarted(PoseAnimator *animator);
  virtual void NotifyAnimatorEnded(PoseAnimator *animator, int32_t reason);
  // Takes the animator in before the first one whose priority is not lower than its own, under
  // the scene lock.
  void InsertAnimator(PoseAnimator *animator);

  std::vector<PoseAnimator *> animators;  // owned
  EventListener *eventListener = nullptr;
};

}  // namespace MovenaGL
