// What the run's time limit stops, from the engine loop's thread when the limit passes: the
// scene's script machines (an item's handler or a script thread wherever it loops) and the
// scenario thread being stepped, so that the frame under way ends and the run with it.
#pragma once

#include <memory>

namespace MovenaGL {
class S3DCompositionManager;
}  // namespace MovenaGL

namespace RuxalTools {
class ToolEngine;
}  // namespace RuxalTools

namespace scene_render {

class ScenarioRun;

class SceneTimeLimit {
 public:
  // The engine outlives this object; the manager lives at least until it goes.
  SceneTimeLimit(RuxalTools::ToolEngine &engine, MovenaGL::S3DCompositionManager &manager);
  // The limit stops nothing after this.
  ~SceneTimeLimit();
  SceneTimeLimit(const SceneTimeLimit &) = delete;
  SceneTimeLimit &operator=(const SceneTimeLimit &) = delete;

  // The scenario the limit stops too, until Watch(nullptr) (before it goes).
  void Watch(ScenarioRun *scenario);

 private:
  // Shared with the engine's stop, which may still be running when this object goes.
  struct Targets;
  RuxalTools::ToolEngine &engine_;
  std::shared_ptr<Targets> targets_;
};

}  // namespace scene_render
