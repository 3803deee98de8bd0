// What a scene's run installs before the engine starts: the hosting of the scene script
// languages (Sorvath and Calmeth) and the scenario kernel's module hooks, so that the engine's
// start finds them linked and a scene's composers hold their scenario modules.
#pragma once

#include <cstdint>

namespace MovenaGL {
class S3DCalmethHooks;
class S3DSorvathHooks;
class S3DScriptConditionHooks;
class S3DScenarioHooks;
class S3DScriptClassRuntime;
}  // namespace MovenaGL

namespace scene_render {

// Installs the hosting for one run and puts back, at its end, the scene tables that were
// installed before: the run happens inside a process (the tests') that outlives it, and
// composition managers made after the run must not reach languages set up for it.
class SceneScriptHosting {
 public:
  SceneScriptHosting();
  ~SceneScriptHosting();
  SceneScriptHosting(const SceneScriptHosting &) = delete;
  SceneScriptHosting &operator=(const SceneScriptHosting &) = delete;

 private:
  MovenaGL::S3DCalmethHooks *calmeth_;
  MovenaGL::S3DSorvathHooks *sorvath_;
  MovenaGL::S3DScriptConditionHooks *conditions_[2];
  MovenaGL::S3DScenarioHooks *scenario_;
  MovenaGL::S3DScriptClassRuntime *classes_[2];  // Sorvath's, Calmeth's
};

}  // namespace scene_render
