// A controller that makes the static instances it keeps move under the scene's rigid-body
// physics: at a restart each instance becomes an actor; every frame the actors are handed to
// the scene's physics world and their poses come back as instance matrices of the item.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/instancing/s3d_instancing_interfaces.h"
#include "scene3d/scene/physics/s3d_physics_actor.h"

namespace MovenaGL {

class S3DCollider;
class S3DCollision;
class S3DItemInstancingSerializer;
class S3DModelBuffer;
class S3DVertexBufferInterface;

class S3DOPhysicsInstancingController : public S3DSceneComposer::Controller, public S3DInstancingEntryEditInterface {
  BSL_DECLARE_RUNTIME_CLASS(S3DOPhysicsInstancingController)

 public:
  using ItemSerializer = S3DSceneComposer::ItemSerializer;
  using Matrix3 = S3DSceneComposer::Matrix3;
  using Vector3 = S3DSceneComposer::Vector3;

  enum Index : int64_t {
    indexInstancing = 0,
    indexRotation,
    indexZoom,
    indexReflectInstance,
    indexNoRotation,
    indexNoMove,
    indexWeight,
    indexRotWeight,
    indexVolume,
    indexStillFriction,
    indexResistance,
    indexElasticity,
    indexActorCollision,
    indexCollisionShape,
    indexCollisionCenter,
    indexCollisionRadius,
    indexCollisionSize,
    indexColliderMarkerType,
    indexColliderFootMarker,
    indexColliderClassMask,
    indexValidBox,
    indexValidBoxMin,
    indexValidBoxMax,
  };
  enum Shape : int32_t { shapeMesh = 0, shapeSphere, shapeCube };
  struct ContactPoint {
    float x, y, z, radius;
  };

  S3DOPhysicsInstancingController();
  ~S3DOPhysicsInstancingController() override;

  Matrix3 GetMatrixValue(int64_t index) override;
  Vector3 GetVectorValue(int64_t index) override;
  double GetRealValue(int64_t index) override;
  int32_t GetIntegerValue(int64_t index) override;
  bool GetBooleanValue(int64_t index) override;
  const wchar_t *GetStringValue(int64_t index) override;
  // The binary form of the static instances (index 0).
  uint32_t GetValue(void *buffer, uint32_t size, int64_t index) override;
  uint32_t SetValue(int64_t index, const void *buffer, uint32_t size) override;
  void SetMatrixValue(int64_t index, const Matrix3 &value) override;
  void SetVectorValue(int64_t index, const Vector3 &value) override;
  void SetRealValue(int64_t index, double value) override;
  void SetIntegerValue(int64_t index, int32_t value) override;
  void SetBooleanValue(int64_t index, bool value) override;
  void SetStringValue(int64_t index, const wchar_t *text) override;
  bool ListValueChoices(int64_t index, SSystem::SStringArray &choices) override;
  bool IsParameterActive(int64_t index) override;
  const wchar_t *GetParameterCategoryName(uint32_t category) override;
  void PrepareFrame(S3DScene *scene, ItemSerializer *item, double elapsedMs) override;
  void ProgressFrame(ItemSerializer *item, int32_t mode, double position) override;
  // The physics hook: the scene's collision rebuild, before its physics step.
  void OnRenderCollision(void *scene, ItemSerializer *item, S3DRenderBufferInterface *collision) override;

  uint64_t GetInstanceEntries(const S3DInstanceMatrix **matrices, const Color3D **colours) override;
  void RemoveEntryAt(uint64_t index) override;
  // The entry removal, told to the owner's whole-list controllers when instances are reflected.
  void RemoveInstanceAt(uint64_t index);

  // The hook's first steps on the physics world alone: contact points, the valid box, the
  // deletions and the registration of the actors.
  void PreparePhysics(S3DPhysicsScene &world);

  // The contact points a mesh gives: at most 24 of the positions (four floats each, x, y, z
  // first), spread out by direction, the longest first; radius 0.001 of the longest.
  static std::vector<ContactPoint> SelectContactPoints(const float *positions, uint64_t count);

  const std::vector<S3DPhysicsScene::Actor *> &Actors() const { return actors_; }
  S3DCollider *GetMeshCollider() const { return meshCollider_; }
  const std::vector<ContactPoint> &ContactPoints() const { return contactPoints_; }
  uint64_t GetPendingDeletionCount() const { return deleting_.size(); }

 private:
  // What the actors name as their owner.
  class ActorOwner : public S3DOPhysicsDynamicInstancingInterface {
   public:
    S3DPhysicsScene::Actor *GetPhysicsActor() override { return nullptr; }
    S3DPhysicsScene::Object *GetPhysicsOwner() override { return this; }
    double *GetGlobalPosition(double position[3]) override;
    void SetGlobalPosition(const double /*position*/[3]) override {}
    float *GetGlobalRotation(float quaternion[4]) override;
    void SetGlobalRotation(const float /*quaternion*/[4]) override {}
  };

  S3DPhysicsScene::Actor *NewActor();
  void RebuildActors(ItemSerializer *item);
  // The owner's record when whole-list controllers are to hear of the actors, else null.
  S3DItemInstancingSerializer *ReflectedRecord(ItemSerializer *item);
  // Where this controller's instances start in the owner's collected list.
  uint64_t FirstGlobalIndex(ItemSerializer *item, const S3DItemInstancingSerializer &record);
  void RebuildBase();
  // False when the points wait for a model the owner does not have yet.
  bool RebuildContactPoints(ItemSerializer *item);
  void RefreshMeshCollider(ItemSerializer *item);
  void AddMarkerPoints(S3DModelBuffer &model);

  std::vector<S3DInstanceMatrix> matrices_;
  std::vector<Color3D> colours_;
  std::vector<S3DPhysicsScene::Actor *> actors_;
  std::vector<S3DPhysicsScene::Actor *> deleting_;
  float base_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  S3DPhysicsScene::ActorParameters properties_ = S3DPhysicsScene::Actor::kDefaultParameters;
  bool actorCollision_ = true;
  int32_t shape_ = shapeSphere;
  float centre_[3] = {0, 0, 0};
  float radius_ = 1.0f;
  float size_[3] = {1, 1, 1};
  std::vector<ContactPoint> contactPoints_;
  int32_t classMask_ = 65;
  std::unique_ptr<S3DItemInstancingSerializer> record_;
  bool reflect_ = false;
  double rotation_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double zoom_[3] = {1, 1, 1};
  bool meshChanged_ = false;
  bool contactsChanged_ = true;
  bool validBox_ = false;
  double validMin_[3] = {0, 0, 0};
  double validMax_[3] = {0, 0, 0};
  int32_t markerKind_ = -1;
  SSystem::SString footMarker_;
  S3DVertexBufferInterface *cachedModel_ = nullptr;  // compared only, never used
  uint64_t cachedSerial_ = 0;  // the model's binding serial then: a re-read in place changes it
  S3DCollider *meshCollider_ = nullptr;
  std::unique_ptr<S3DCollision> meshCollision_;
  ActorOwner actorOwner_;
};

}  // namespace MovenaGL
