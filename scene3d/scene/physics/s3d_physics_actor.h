// A rigid body of the physics world: position, velocity and a spin about one axis, with the
// collision spheres its maker gives it. Saving and loading do nothing for an actor.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/scene/collision/s3d_collider.h"
#include "scene3d/scene/graph/s3d_physics_object.h"
#include "scene3d/scene/physics/s3d_physics_instancing_interface.h"

namespace MovenaGL {

class S3DPhysicsScene::Actor : public S3DPhysicsScene::Object {
  BSL_DECLARE_RUNTIME_CLASS(Actor)

 public:
  // {flags 0, mass 1, rotation weight 1.5, volume 1, static friction 2, resistance 0.3,
  // elasticity 0.5}, shared and read-only.
  static const ActorParameters kDefaultParameters;

  // Class-word bits of colliders that an actor accepts when a shape asks (user classes 1, 7).
  static constexpr uint64_t kAcceptedClassBits = 0x10400000;

  // The owner is not owned.
  explicit Actor(S3DOPhysicsDynamicInstancingInterface *owner);
  ~Actor() override = default;

  Actor *GetPhysicsActor() override { return this; }
  S3DPhysicsScene::Object *GetPhysicsOwner() override;
  double *GetGlobalPosition(double position[3]) override;
  void SetGlobalPosition(const double position[3]) override;
  float *GetGlobalRotation(float quaternion[4]) override;
  void SetGlobalRotation(const float quaternion[4]) override;

  // Whether a collider marked to ask the actor is met: true when it, or a nested collider the
  // query descended through, carries user class 1 or 7.
  virtual bool AcceptCollider(S3DCollider::Result &query, S3DPhysicsScene::Object *other,
                              S3DCollider::ColliderObject *collider);
  // True skips the contact response.
  virtual bool OnContact(S3DPhysicsScene::Object * /*hit*/, const double /*point*/[3], const float /*normal*/[3],
                         float /*dt*/) {
    return false;
  }
  // May change the environment copy a step uses.
  virtual void ApplyEnvironment(Environment & /*environment*/) {}
  // One integration step of dt seconds; nothing without parameters.
  virtual void Step(const Environment &environment, float dt);

  // Changes the velocity, rotation axis and angular speed for one contact at point with unit
  // normal, met by a body moving at otherVelocity; weight scales the rebound.
  void RespondToContact(const double point[3], const float normal[3], const float otherVelocity[3], float weight);

  S3DOPhysicsDynamicInstancingInterface *GetOwner() const { return owner_; }

  const ActorParameters *parameters = &kDefaultParameters;  // null: neither stepped nor collided
  double position[3] = {0, 0, 0};
  double previousPosition[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  float previousVelocity[3] = {0, 0, 0};
  float rotation[4] = {1, 0, 0, 0};  // unit quaternion w, x, y, z
  float previousRotation[4] = {1, 0, 0, 0};
  float rotationAxis[3] = {1, 0, 0};
  float angularSpeed = 0.0f;  // radians a second about the axis
  float scale[3] = {1, 1, 1};
  // Spheres (x, y, z, radius) in the body's own space; not owned.
  const float (*collisionPoints)[4] = nullptr;
  uint64_t collisionPointCount = 0;
  // Actors met in the current step (not owned).
  std::vector<Actor *> touching;

 private:
  S3DOPhysicsDynamicInstancingInterface *owner_;
};

}  // namespace MovenaGL
