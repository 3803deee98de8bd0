#include "scene3d/scene/graph/s3d_owner_space_leave.h"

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
  SceneLockScope() : locked_(LockSceneSystem(-1) == 0) {}
  ~SceneLockScope() {
    if (locked_) UnlockSceneSystem();
  }
  SceneLockScope(const SceneLockScope &) = delete;
  SceneLockScope &operator=(const SceneLockScope &) = delete;

 private:
  bool locked_;
};

template <class T>
void Leave(T *object) {
  // Most objects were taken out before they go (a composition's teardown, removals): those
  // take no lock, whatever locks their destroyer holds.
  if (object == nullptr || object->Listings().IsEmpty()) return;
  SceneLockScope hold;
  while (S3DScene::Space *space = object->Listings().Any()) {
    DetachEveryEntry(*space, object);
    // Each detach forgot one listing; none may stay behind for a space that lists it no more.
    object->Listings().RemoveAll(space);
  }
}

}  // namespace

void LeaveOwnerSpace(S3DScene::Item *item) { Leave(item); }
void LeaveOwnerSpace(S3DScene::Space *space) { Leave(space); }

void DetachEveryEntry(S3DScene::Space &space, S3DScene::Item *item) {
  while (Lists(space.Items(), item)) space.DetachItem(item);
}

void DetachEveryEntry(S3DScene::Space &space, S3DScene::Space *child) {
  while (Lists(space.Children(), child)) space.DetachChildSpace(child);
}

}  // namespace MovenaGL
