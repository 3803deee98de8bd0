// What the physics world reads and writes of a scene object: its actor, its owner, and its
// global position and rotation (quaternions are four floats w, x, y, z).
#pragma once

#include "common/movenagl/object/mgl_object.h"
#include "scene3d/scene/physics/s3d_physics_scene.h"

namespace MovenaGL {

class S3DPhysicsScene::Object : public MGLObject {
  BSL_DECLARE_RUNTIME_CLASS(Object)

 public:
  virtual Actor *GetPhysicsActor() = 0;
  virtual Object *GetPhysicsOwner() = 0;
  virtual double *GetGlobalPosition(double position[3]) = 0;
  virtual void SetGlobalPosition(const double position[3]) = 0;
  virtual float *GetGlobalRotation(float quaternion[4]) = 0;
  virtual void SetGlobalRotation(const float quaternion[4]) = 0;
};

}  // namespace MovenaGL
