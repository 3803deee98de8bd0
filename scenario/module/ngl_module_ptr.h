// The resource object of a module asset: a reference to the module that gives its use back to
// the manager that gave it out, if both are still alive when it goes.
#pragma once

#include "scene3d/composer/resource/s3d_scenario_module_manager.h"
#include "scenario/module/ngl_module.h"
#include "system/object/s_reference.h"
#include "system/object/s_smart_reference.h"

namespace SellundraGL {

class NGLModulePtr : public SSystem::SSyncReference {
  BSL_DECLARE_RUNTIME_CLASS(NGLModulePtr)

 public:
  // Takes over the use the manager gave with the module (which may be null).
  NGLModulePtr(NGLModule *module, MovenaGL::S3DScenarioModuleManager *manager);
  NGLModulePtr(const NGLModulePtr &) = delete;
  NGLModulePtr &operator=(const NGLModulePtr &) = delete;
  ~NGLModulePtr() override;

  NGLModule *GetModule() const;

 private:
  SSystem::SSmartReference<MovenaGL::S3DScenarioModuleManager> manager_;
};

}  // namespace SellundraGL
