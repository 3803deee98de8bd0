#include "scenario/kernel/scenario_kernel_install.h"

#include "scenario/module/ngl_module_manager.h"
#include "scenario/module/ngl_module_ptr.h"

namespace SellundraGL {

namespace {

class KernelScenarioHooks : public MovenaGL::S3DScenarioHooks {
 public:
  MovenaGL::S3DScenarioModuleManager *CreateModuleTable(MovenaGL::S3DScenarioModuleManager *front,
                                                        uint32_t cacheLimit) override {
    return new NGLModuleManager(front, cacheLimit);
  }
  BSLObject *CreateModuleHold(NGLModule *module, MovenaGL::S3DScenarioModuleManager *manager) override {
    return new NGLModulePtr(module, manager);
  }
};

}  // namespace

void InstallScenarioKernel() {
  static KernelScenarioHooks hooks;
  MovenaGL::InstallScenarioHooks(&hooks);
}

}  // namespace SellundraGL
