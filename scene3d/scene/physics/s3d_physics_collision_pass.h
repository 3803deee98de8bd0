// The physics world's collision pass: after the actors moved, each moving actor's spheres are
// swept along their motion (or, when the sweep misses, tested where they are) against the
// collider, the actor is pushed out of its nearest contacts and the velocities of the bodies
// that met change. One actor per thread; responses run under the world's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/scene/physics/s3d_physics_scene.h"
#include "system/thread/s_parallel_procedure.h"

namespace MovenaGL {

class S3DPhysicsScene::CollisionProc : public SSystem::SParallelProcedure {
 public:
  // A contact found for one of the actor's spheres.
  struct Contact {
    uint8_t kind;    // 1: found by the sweep; 0: by the overlap test
    float distance;  // along the motion, or from the sphere's centre to the hit
    uint64_t pointIndex;
    S3DPhysicsScene::Object *object;
    float hitPoint[3];
    float direction[3];  // unit motion, or the sphere's centre less the hit point
    float normal[3];
  };
  // The nearest three contacts, nearest first; a later one at an equal distance goes behind.
  struct ContactSet {
    Contact contacts[3];
    uint32_t count = 0;
    void Add(const Contact &contact);
  };

  CollisionProc(S3DPhysicsScene *scene, S3DCollider *collider, Margins margins, float dt);

  bool FetchWork(void *part) override;
  void DoWork(void *part) override;
  // Detects and answers the contacts of one actor.
  void Process(Actor *actor);

 private:
  S3DPhysicsScene *scene_;
  S3DCollider *collider_;
  Margins margins_;
  float dt_;
  uint64_t next_ = 0;
  uint64_t count_;
  Actor *const *actors_;
};

}  // namespace MovenaGL
