#include "bindings/sorvath/hosting/engine_hosting.h"

#include <memory>

#include "bindings/sorvath/hosting/engine_package_module.h"
#include "bindings/sorvath/hosting/properties/sorvath_script_class_runtime.h"
#include "bindings/sorvath/hosting/sorvath_condition_hooks.h"
#include "bindings/sorvath/hosting/sorvath_scene_hooks.h"
#include "sorvath/vm/l_plugin_exporter.h"

namespace Sorvath {

void InstallEngineHosting() {
  static LSorvathSceneHooks sceneHooks;
  static LSorvathConditionHooks conditionHooks;
  MovenaGL::InstallSorvathHooks(&sceneHooks);
  MovenaGL::InstallScriptConditionHooks(MovenaGL::S3DScriptConditionHooks::languageSorvath, &conditionHooks);
  // Scene script-object instances find Sorvath classes first.
  MovenaGL::InstallScriptClassRuntime(MovenaGL::S3DScriptClassRuntime::slotSorvath, &SorvathScriptClassRuntime());
  // A second call finds the name taken and adds nothing.
  LPluginExporter::Instance().AddModule(kEnginePackageModuleName, std::make_shared<LEnginePackageModule>());
}

}  // namespace Sorvath
