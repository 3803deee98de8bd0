/*
 * Steps the world in two stages: the listed actors are all integrated first, then one collision
 * pass runs over their new positions.
 */
#include "scene3d/scene/physics/s3d_physics_scene.h"

#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/physics/s3d_physics_actor.h"

namespace MovenaGL {

S3DPhysicsScene::S3DPhysicsScene() : collision_(std::make_unique<S3DCollision>()) {}

S3DPhysicsScene::~S3DPhysicsScene() = default;

void S3DPhysicsScene::Step(S3DCollider *collider, Margins margins, float dt) {
  // Negated so that a NaN dt also returns.
  if (!(dt > 1e-5f)) return;
  for (Actor *actor : actors_) {
    if (actor == nullptr) continue;
    actor->touching.clear();
    actor->Step(environment_, dt);
  }
  RunCollisionPass(collider, margins, dt);
}

}  // namespace MovenaGL
