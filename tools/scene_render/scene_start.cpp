/*
 * Swaps the process's script and scenario tables for the lifetime of one object. The constructor
 * first copies the current table pointers into its members and only then runs the three
 * installers; the destructor hands the same pointers back. Objects whose lifetimes nest therefore
 * have to end in the reverse order of their creation.
 */
#include "tools/scene_render/scene_start.h"

#include "bindings/calmeth/cm_engine_hooks.h"
#include "bindings/sorvath/hosting/engine_hosting.h"
#include "scenario/kernel/scenario_kernel_install.h"
#include "scene3d/composer/resource/s3d_scenario_module_manager.h"
#include "scene3d/composer/s3d_calmeth_hooks.h"
#include "scene3d/composer/s3d_script_condition_hooks.h"
#include "scene3d/composer/s3d_sorvath_hooks.h"
#include "scene3d/items/script/s3d_script_class_runtime.h"

namespace scene_render {

using MovenaGL::S3DScriptClassRuntime;
using MovenaGL::S3DScriptConditionHooks;

SceneScriptHosting::SceneScriptHosting()
    : calmeth_(MovenaGL::GetCalmethHooks()),
      sorvath_(MovenaGL::GetSorvathHooks()),
      conditions_{MovenaGL::GetScriptConditionHooks(S3DScriptConditionHooks::languageCalmeth),
                  MovenaGL::GetScriptConditionHooks(S3DScriptConditionHooks::languageSorvath)},
      scenario_(MovenaGL::GetScenarioHooks()),
      classes_{MovenaGL::GetScriptClassRuntime(S3DScriptClassRuntime::slotSorvath),
               MovenaGL::GetScriptClassRuntime(S3DScriptClassRuntime::slotCalmeth)} {
  // The member initialisers have run by now, so the saved pointers are those from before these
  // calls.
  Calmeth::InstallEngineHooks();
  Sorvath::InstallEngineHosting();
  SellundraGL::InstallScenarioKernel();
}

SceneScriptHosting::~SceneScriptHosting() {
  MovenaGL::InstallCalmethHooks(calmeth_);
  MovenaGL::InstallSorvathHooks(sorvath_);
  // Index 0 is Calmeth's here, while classes_ below has Sorvath's first; each index must match the
  // constructor's order.
  MovenaGL::InstallScriptConditionHooks(S3DScriptConditionHooks::languageCalmeth, conditions_[0]);
  MovenaGL::InstallScriptConditionHooks(S3DScriptConditionHooks::languageSorvath, conditions_[1]);
  MovenaGL::InstallScenarioHooks(scenario_);
  MovenaGL::InstallScriptClassRuntime(S3DScriptClassRuntime::slotSorvath, classes_[0]);
  MovenaGL::InstallScriptClassRuntime(S3DScriptClassRuntime::slotCalmeth, classes_[1]);
}

}  // namespace scene_render
