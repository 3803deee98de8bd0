/*
 * Guards each step into a nested collider: the constructor checks the per-thread limits and the
 * frame chain before linking the object in, and the destructor undoes exactly that.
 */
#include "scene3d/scene/collision/s3d_collision_walk.h"

#include "scene3d/scene/collision/s3d_collision.h"

namespace MovenaGL::collision_walk {

namespace {

// Nested queries run on the caller's thread, so the count belongs to the thread.
thread_local int32_t nestedDepth = 0;
thread_local uint64_t nestedQueries = 0;

}  // namespace

NestedDescent::NestedDescent(S3DCollider::Result &result, S3DCollisionObject *object) : result_(result) {
  link_.previous = result.frameLink;
  link_.object = object;
  if (object == nullptr || object->nestedCollider == nullptr || nestedDepth >= S3DCollision::kMaxNestedDepth) return;
  if (nestedDepth == 0) nestedQueries = 0;
  if (++nestedQueries > S3DCollision::kMaxNestedQueries) return;
  // Compares colliders rather than objects, because different objects can share one nested
  // collider and still form a cycle.
  for (const S3DCollider::HitFrameLink *l = result.frameLink; l != nullptr; l = l->previous)
    if (l->object != nullptr && l->object->nestedCollider == object->nestedCollider) return;
  allowed_ = true;
  ++nestedDepth;
  result.frameLink = &link_;
}

NestedDescent::~NestedDescent() {
  if (!allowed_) return;
  --nestedDepth;
  result_.frameLink = link_.previous;
}

}  // namespace MovenaGL::collision_walk
