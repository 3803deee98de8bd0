// Whether a collider reaches another through nested colliders (a scene through its collision
// sets): nesting a set into one it reaches would make every query go round.
#pragma once

namespace MovenaGL {
class S3DCollider;
}

namespace Sorvath {

// True when inner is outer or reachable from it, and when the walk is too large to finish
// (more than the engine's nested-query bound of distinct colliders): both are refused.
bool ColliderReaches(MovenaGL::S3DCollider *outer, const MovenaGL::S3DCollider *inner);

}  // namespace Sorvath
