// User data of collision sets that is an engine object: each one is followed by a reference,
// so that a hit on a collider made under it, read after the object died, finds null instead
// of a dangling address. Engine callers that attach plain addresses are not followed. The
// list is process-wide (a hit may come from any nested set) and as long as the live objects
// in it.
#pragma once

#include "system/object/s_object.h"

namespace MovenaGL {

class S3DCollisionUserObjects {
 public:
  // Follows the object (once, however often it is attached); drops the links of objects that
  // died meanwhile. The reference goes to the object itself, so it keeps no holder alive.
  static void Follow(SSystem::SObject *object);
  // The object followed under this address while it lives, else null. The caller holds
  // SSystem::ReferenceLock while it uses the answer: the object cannot finish dying meanwhile.
  static SSystem::SObject *FindLive(const void *userData);
};

}  // namespace MovenaGL
