// What a physics instancing controller is to the actors it makes: their owner, answered by
// their GetPhysicsOwner. The controllers implement it.
#pragma once

#include "scene3d/scene/graph/s3d_physics_object.h"

namespace MovenaGL {

class S3DOPhysicsDynamicInstancingInterface : public S3DPhysicsScene::Object {
 public:
  ~S3DOPhysicsDynamicInstancingInterface() override = default;
};

}  // namespace MovenaGL
