#include "bindings/sorvath/scene/parameter_scene_hold.h"

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/composer/sequencer/s3d_sequencer.h"
#include "scene3d/composer/serializer/s3d_item_serializer.h"

namespace Sorvath {

using MovenaGL::S3DSceneComposer;

ParameterSceneHold::ParameterSceneHold(S3DSceneComposer::Parameter *parameter) {
  if (parameter == nullptr) return;
  auto *item = static_cast<S3DSceneComposer::ItemSerializer *>(
      parameter->DynamicCast(BSL_RUNTIME_CLASS(S3DSceneComposer::ItemSerializer)));
  if (item == nullptr) {
    auto *controller = static_cast<S3DSceneComposer::Controller *>(
        parameter->DynamicCast(BSL_RUNTIME_CLASS(S3DSceneComposer::Controller)));
    if (controller != nullptr) item = controller->GetOwner();
  }
  if (item == nullptr) return;
  if (MovenaGL::S3DScene *scene = item->GetScene()) m_hold.emplace(*scene);
}

}  // namespace Sorvath
