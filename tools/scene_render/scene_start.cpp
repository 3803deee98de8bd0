#include "tools/scene_render/scene_start.h"

#include "bindings/calmeth/cm_engine_hooks.h"
#include "bindings/sorvath/hosting/engine_hosting.h"
#include "scenario/kernel/scenario_kernel_install.h"

namespace scene_render {

void InstallSceneScriptHosting() {
  Calmeth::InstallEngineHooks();
  Sorvath::InstallEngineHosting();
  SellundraGL::InstallScenarioKernel();
}

}  // namespace scene_render
