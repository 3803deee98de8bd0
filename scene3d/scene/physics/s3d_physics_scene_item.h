// A scene item that is at the same time a physics world: the scene's own physics world.
#pragma once

#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/physics/s3d_physics_scene.h"

namespace MovenaGL {

class S3DScene::PhysicsSceneItem : public S3DScene::Item, public S3DPhysicsScene {
  BSL_DECLARE_RUNTIME_CLASS(PhysicsSceneItem)

 public:
  PhysicsSceneItem() = default;
  ~PhysicsSceneItem() override = default;
};

}  // namespace MovenaGL
