// The scene lock around a script's write into a composer object that lies in a scene: an item,
// space or composition, or a controller through its owner item. Objects outside any scene
// (a sequencer on its own, a detached controller) need none.
#pragma once

#include <optional>

#include "bindings/sorvath/collision/scene_hold.h"
#include "scene3d/composer/parameter/s3d_parameter.h"

namespace Sorvath {

class ParameterSceneHold {
 public:
  explicit ParameterSceneHold(MovenaGL::S3DSceneComposer::Parameter *parameter);
  ParameterSceneHold(const ParameterSceneHold &) = delete;
  ParameterSceneHold &operator=(const ParameterSceneHold &) = delete;

 private:
  std::optional<SceneHold> m_hold;
};

}  // namespace Sorvath
