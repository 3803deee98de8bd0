/*
 * Turns a plain address back into an object only while that object is alive, using one shared list
 * of references. Follow adds a link and prunes the cleared ones, while FindLive searches by
 * address; both scan the list under SSystem::ReferenceLock.
 */
#include "scene3d/scene/collision/s3d_collision_user_objects.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "system/object/s_reference.h"
#include "system/thread/system_locks.h"

namespace MovenaGL {

namespace {

// Guarded by SSystem::ReferenceLock, under which the links clear too.
struct Links {
  std::vector<std::unique_ptr<SSystem::SSyncReference>> list;
};

Links &TheLinks() {
  static Links *links = new Links;  // outlives every set: objects may die at exit
  return *links;
}

}  // namespace

void S3DCollisionUserObjects::Follow(SSystem::SObject *object) {
  if (object == nullptr) return;
  Links &links = TheLinks();
  // Declared ahead of the locked scope so that it is destroyed after the lock is released.
  std::vector<std::unique_ptr<SSystem::SSyncReference>> dead;
  {
    SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
    for (const auto &link : links.list) {
      if (link->GetTarget() == object) return;
    }
    auto split = std::stable_partition(links.list.begin(), links.list.end(),
                                       [](const auto &link) { return link->GetTarget() != nullptr; });
    std::move(split, links.list.end(), std::back_inserter(dead));
    links.list.erase(split, links.list.end());
    links.list.push_back(std::make_unique<SSystem::SSyncReference>(object));
  }
  // The cleared links go outside the lock.
}

SSystem::SObject *S3DCollisionUserObjects::FindLive(const void *userData) {
  if (userData == nullptr) return nullptr;
  Links &links = TheLinks();
  SSystem::SCriticalSection::ScopedLock references(SSystem::ReferenceLock);
  for (const auto &link : links.list) {
    // Only addresses are compared; userData is not dereferenced, so it may point to an object
    // already gone.
    if (link->GetTarget() == userData) return link->GetTarget();
  }
  return nullptr;
}

}  // namespace MovenaGL
