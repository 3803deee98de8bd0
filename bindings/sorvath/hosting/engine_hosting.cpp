#include "bindings/sorvath/hosting/engine_hosting.h"

#include "bindings/sorvath/hosting/sorvath_condition_hooks.h"
#include "bindings/sorvath/hosting/sorvath_scene_hooks.h"

namespace Sorvath {

void InstallEngineHosting() {
  static LSorvathSceneHooks sceneHooks;
  static LSorvathConditionHooks conditionHooks;
  MovenaGL::InstallSorvathHooks(&sceneHooks);
  MovenaGL::InstallScriptConditionHooks(MovenaGL::S3DScriptConditionHooks::languageSorvath, &conditionHooks);
}

}  // namespace Sorvath
