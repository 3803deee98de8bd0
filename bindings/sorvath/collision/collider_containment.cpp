/*
 * Walks nested colliders depth first to find out whether one can be reached from another. Children
 * lists a single level; ColliderReaches keeps the pending stack and the set of those seen, so
 * shared or circular nesting still ends. A set's lock is held only while its own objects are
 * listed, so the walk never holds two at once.
 */
#include "bindings/sorvath/collision/collider_containment.h"

#include <unordered_set>
#include <vector>

#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/physics/s3d_physics_scene_item.h"
#include "scene3d/scene/s3d_scene.h"

namespace Sorvath {

namespace {

using MovenaGL::S3DCollider;
using MovenaGL::S3DCollision;

// The colliders one level below: a set's nested objects, a scene's sets.
void Children(S3DCollider *collider, std::vector<S3DCollider *> &out) {
  if (auto *scene = BSLCast<MovenaGL::S3DScene>(collider)) {
    out.push_back(&scene->GetStaticCollision());
    out.push_back(&scene->GetDynamicCollision());
    out.push_back(&scene->GetPhysicsWorld().GetCollision());
    return;
  }
  auto *set = BSLCast<S3DCollision>(collider);
  if (set == nullptr) return;
  SSystem::SCriticalSection::ScopedLock hold(&set->GetLock());
  const uint64_t count = set->GetObjectCount();
  for (uint64_t i = 0; i < count; ++i) {
    const MovenaGL::S3DCollisionObject *object = set->GetObjectAt(i);
    if (object != nullptr && object->kind == MovenaGL::S3DCollisionObject::kNestedCollider &&
        object->nestedCollider != nullptr) {
      out.push_back(object->nestedCollider);
    }
  }
}

}  // namespace

bool ColliderReaches(S3DCollider *outer, const S3DCollider *inner) {
  std::unordered_set<const S3DCollider *> seen;
  std::vector<S3DCollider *> pending{outer};
  while (!pending.empty()) {
    S3DCollider *next = pending.back();
    pending.pop_back();
    // Tested before the seen set, so a collider reaches itself at the first step.
    if (next == inner) return true;
    // A collider nested in several places is expanded only once.
    if (!seen.insert(next).second) continue;
    if (seen.size() > S3DCollision::kMaxNestedQueries) return true;
    Children(next, pending);
  }
  return false;
}

}  // namespace Sorvath
