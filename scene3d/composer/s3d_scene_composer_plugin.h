// A plug-in attached to a composition manager: it is told when a scene of the manager starts,
// with the scene's context record, and when it ends, with what it answered at the start.
#pragma once

#include <cstdint>

namespace MovenaGL {

class S3DSceneComposerPluginInstance {
 public:
  virtual ~S3DSceneComposerPluginInstance() = default;
  // The answer is kept and handed back to EndScene.
  virtual void *StartScene(const uint8_t *context) = 0;
  virtual void EndScene(void *started) = 0;
};

}  // namespace MovenaGL
