#include "scenario/module/ngl_module_ptr.h"

namespace SellundraGL {

BSL_IMPLEMENT_RUNTIME_CLASS(NGLModulePtr, "SellundraGL::NGLModulePtr", SSystem::SSyncReference)

NGLModulePtr::NGLModulePtr(NGLModule *module, MovenaGL::S3DScenarioModuleManager *manager) : manager_(manager) {
  Attach(module);
}

NGLModulePtr::~NGLModulePtr() {
  NGLModule *module = GetModule();
  MovenaGL::S3DScenarioModuleManager *manager = manager_.Get();
  if (module != nullptr && manager != nullptr) manager->ReleaseModule(module);
  Detach();
  manager_.Detach();
}

NGLModule *NGLModulePtr::GetModule() const {
  SSystem::SObject *target = GetTarget();
  return target != nullptr ? static_cast<NGLModule *>(target->DynamicCast(&NGLModule::kClassRecord)) : nullptr;
}

}  // namespace SellundraGL
