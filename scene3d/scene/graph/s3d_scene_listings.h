// The spaces whose lists hold one scene-graph object (an item or a space), one entry per listing.
// A script may add one object to several spaces, or to one space twice; its owner reference
// names only the last of them, and one removal takes out one entry. The object leaves every
// list these name before it ends (LeaveOwnerSpace), and a space that ends takes itself out of
// the listings of what it still lists.
#pragma once

#include "scene3d/scene/graph/s3d_scene_pointer_list.h"
#include "scene3d/scene/s3d_scene.h"

namespace MovenaGL {

class SceneListings {
 public:
  SceneListings() = default;
  // A copy of an object is in no list.
  SceneListings(const SceneListings &) {}
  SceneListings &operator=(const SceneListings &) { return *this; }

  // False when there is no room: the caller does not list the object then.
  bool Add(S3DScene::Space *space) { return spaces_.Append(space); }
  void RemoveOne(S3DScene::Space *space) { spaces_.RemoveFirst(space); }
  void RemoveAll(S3DScene::Space *space) {
    while (spaces_.RemoveFirst(space)) {
    }
  }
  bool IsEmpty() const { return spaces_.count == 0; }
  // One of the spaces, or null.
  S3DScene::Space *Any() const { return spaces_.count != 0 ? spaces_.items[spaces_.count - 1] : nullptr; }
  uint32_t GetCount() const { return spaces_.count; }
  S3DScene::Space *At(uint32_t index) const { return index < spaces_.count ? spaces_.items[index] : nullptr; }

 private:
  ScenePointerList<S3DScene::Space> spaces_;
};

}  // namespace MovenaGL
