/*
 * Takes an item or a child space out of the space that owns it, holding the scene lock while it
 * detaches every listing of the object.
 */
#include "scene3d/composer/serializer/s3d_owner_space_leave.h"

#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/graph/s3d_scene_space.h"

namespace MovenaGL {

namespace {

template <class T>
bool Lists(const ScenePointerList<T> &list, const T *object) {
  for (uint32_t i = 0; i < list.count; ++i) {
    if (list.items[i] == object) return true;
  }
  return false;
}

class SceneLockScope {
 public:
  // Remembers whether the lock was obtained, so the destructor never releases one it did not get.
  SceneLockScope() : locked_(LockSceneSystem(-1) == 0) {}
  ~SceneLockScope() {
    if (locked_) UnlockSceneSystem();
  }
  SceneLockScope(const SceneLockScope &) = delete;
  SceneLockScope &operator=(const SceneLockScope &) = delete;

 private:
  bool locked_;
};

}  // namespace

// Does nothing for null or an unowned item. The owner is read once, because detaching clears the
// item's reference while further listings may remain.
void LeaveOwnerSpace(S3DScene::Item *item) {
  if (item == nullptr) return;
  SceneLockScope hold;
  S3DScene::Space *owner = item->GetOwnerSpace();
  if (owner == nullptr) return;
  // Listed once per addition; the first detach already clears the owner reference.
  while (Lists(owner->Items(), item)) owner->DetachItem(item);
}

void LeaveOwnerSpace(S3DScene::Space *space) {
  if (space == nullptr) return;
  SceneLockScope hold;
  S3DScene::Space *owner = space->GetOwnerSpace();
  if (owner == nullptr) return;
  while (Lists(owner->Children(), space)) owner->DetachChildSpace(space);
}

}  // namespace MovenaGL
