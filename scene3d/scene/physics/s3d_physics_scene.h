// The physics world of a scene: simple rigid bodies (actors) under gravity and a flowing
// medium, stepped once a frame. The actors belong to whoever made them; the world only steps
// what its array holds. Object and Actor are defined in s3d_physics_object.h and
// s3d_physics_actor.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "system/object/s_object.h"
#include "system/thread/s_critical_section.h"

namespace MovenaGL {

class S3DCollider;
class S3DCollision;

class S3DPhysicsScene {
 public:
  class Object;
  class Actor;
  class CollisionProc;

  // Gravity acts in +y: the scene's y axis points down.
  struct Environment {
    float gravity[3] = {0.0f, 9.8f, 0.0f};
    float mediumVelocity[3] = {0.0f, 0.0f, 0.0f};
    float mediumDensity = 0.01f;
    float spare = 0.5f;  // read by no actor of this world
  };
  static_assert(sizeof(Environment) == 32);

  enum : uint32_t {
    physicsNoRotation = 0x1,
    physicsNoMove = 0x2,
  };
  // Read by reference from whoever made the actor.
  struct ActorParameters {
    uint32_t flags;
    float mass;
    float rotationWeight;  // larger rotates less
    float volume;          // how strongly the medium's flow acts on the body
    float staticFriction;
    float resistance;
    float elasticity;
  };
  static_assert(sizeof(ActorParameters) == 28);

  // The collision pass's margins: the first widens every test, the second is carried along.
  struct Margins {
    float collision;
    float spare;
  };

  static constexpr const char *kClassName = "MovenaGL::S3DPhysicsScene";

  S3DPhysicsScene();
  virtual ~S3DPhysicsScene();
  S3DPhysicsScene(const S3DPhysicsScene &) = delete;
  S3DPhysicsScene &operator=(const S3DPhysicsScene &) = delete;

  // Integrates every actor by dt seconds and lets them meet the collider's shapes. A step of
  // 1e-5 s or less does nothing.
  void Step(S3DCollider *collider, Margins margins, float dt);

  Environment &GetEnvironment() { return environment_; }
  // Shapes owned by the world: cleared by the scene at every collision rebuild and included in
  // its collider queries.
  S3DCollision &GetCollision() { return *collision_; }
  // The actors stepped; entries may be null and none is owned.
  std::vector<Actor *> &Actors() { return actors_; }
  // Guards the touching lists and the contact responses while the collision pass runs.
  SSystem::SCriticalSection &GetLock() { return lock_; }

 private:
  void RunCollisionPass(S3DCollider *collider, Margins margins, float dt);

  Environment environment_;
  // Held apart so that every scene item's header need not see the whole collision set.
  std::unique_ptr<S3DCollision> collision_;
  std::vector<Actor *> actors_;
  SSystem::SCriticalSection lock_;
};

}  // namespace MovenaGL
