// The scene item that shows a model buffer and animates it: a stack of pose animators sets the
// pose every frame, the bone physics moves the physics bones, and the item keeps the model's
// collider markers in a collision object of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/model/s3d_model_bone_space.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/items/s3d_model_item.h"
#include "system/object/s_object.h"

namespace MovenaGL {

class S3DModelBuffer;

class S3DDynamicModelItem : public S3DScene::ModelItem {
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

  enum PhysicsFlag : uint32_t {
    physicsIgnoreOrientation = 0x1,
    physicsSway = 0x2,
    physicsSceneColliders = 0x100,
  };
  // The marker kind whose markers collide with the bones.
  static constexpr int64_t kBoneColliderKind = 1;
  // Collider groups of the bone colliders start here.
  static constexpr int32_t kBoneColliderGroupBase = 16;

  S3DDynamicModelItem();
  ~S3DDynamicModelItem() override;

  // Advances the animators and gathers the time the next physics step covers.
  void UpdateInScene(S3DScene *scene, double elapsed) override;
  // Just before drawing: the pose is reset and laid down again, and the physics steps.
  void PrepareInScene(S3DScene *scene) override;
  void AddToCollision(S3DScene *scene, S3DRenderBufferInterface *buffer) override;
  void Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;
  // A model buffer also gets the item as its owner and asks for the update and prepare hooks.
  void SetModel(S3DVertexBufferInterface *model) override;
  // Adds the markers of the kinds in the collider-group mask to the item's collision set.
  bool BuildCollision() override;

  virtual void DetachModel();
  virtual void ResetDynamics();
  virtual void NotifyPoseUpdated();
  virtual void NotifyAnimatorStarted(PoseAnimator *animator);
  virtual void NotifyAnimatorEnded(PoseAnimator *animator, int32_t reason);
  virtual void ResetModelPose(S3DModelBuffer *model);
  virtual bool HasPhysics(S3DModelBuffer *model);
  // Lower priorities first, equal ones in list order; the list is left in that order.
  virtual void ApplyAnimators(S3DModelBuffer *model);
  virtual void StepPhysics(S3DModelBuffer *model);

  // The model drawn when it is a model buffer, else null.
  S3DModelBuffer *GetModelBuffer() const;
  void AdvanceAnimators(S3DScene *scene, uint32_t elapsed);
  void RemoveAllAnimators();
  // Takes the animator in before the first one whose priority is not lower than its own, under
  // the scene lock.
  void InsertAnimator(PoseAnimator *animator);

  std::vector<PoseAnimator *> animators;  // owned
  double currentMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double currentPosition[3] = {0, 0, 0};
  double previousMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double previousPosition[3] = {0, 0, 0};
  double gravity[3] = {0, 0, 0};
  double mediumVelocity[3] = {0, 0, 0};
  uint32_t accumulatedTime = 0;  // milliseconds
  uint8_t advanceAnimators = 1;
  uint8_t accumulateTime = 1;
  uint8_t warmUpPending = 0;
  int64_t warmUpSteps = 0;
  double warmUpStepLength = 0.033;
  S3DCollision physicsCollision;
  uint32_t physicsFlags = physicsSway;
  double movementScale = 1.0;
  double inertia = 0.25;
  double swayAmplitude[2] = {1.0, 1.5};
  double swayPeriod[2] = {5.0, 3.0};
  double distanceTravelled = 0;
  EventListener *eventListener = nullptr;
  uint32_t colliderGroups = 0;
  // What the last physics step handed to the bones, and the step's length in seconds.
  S3DModelBoneSpace::PhysicsFrame lastPhysicsFrame;
  double lastPhysicsStep = 0;

  // At most this many warm-up steps run, whatever a file asks for.
  static constexpr int64_t kMaxWarmUpSteps = 10000;
};

}  // namespace MovenaGL
