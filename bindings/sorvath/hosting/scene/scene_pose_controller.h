// A script controller that poses the model of a dynamic model item: each pose computation
// (made while the item holds its model's lock) calls the script's "onPoseTrack".
#pragma once

#include "bindings/sorvath/hosting/scene/scene_custom_controller.h"
#include "scene3d/items/models/s3d_dynamic_model_serializer.h"

namespace Sorvath {

class ScenePoseController : public SceneCustomController, public MovenaGL::S3DDynamicModelSerializer::PoseInterface {
  BSL_DECLARE_RUNTIME_CLASS(ScenePoseController)

 public:
  ScenePoseController(LVirtualMachine &vm, LObject &object, const char32_t *tag);
  ~ScenePoseController() override;
  static ScenePoseController *CreateFor(LVirtualMachine &vm, LObject &object, const char32_t *tag);

  void ApplyPose(MovenaGL::S3DDynamicModelSerializer *item, MovenaGL::S3DModelBuffer *model) override;
  // Binds no pose source of its own.
  void OnModelAttached(MovenaGL::S3DDynamicModelSerializer *, MovenaGL::S3DModelBuffer *) override {}

 private:
  LClass *m_pModelBufferClass = nullptr;
};

}  // namespace Sorvath
