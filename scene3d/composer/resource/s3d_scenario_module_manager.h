// The slots of the scenario kernel's module manager that a scene's module manager overrides
// or calls, and the hooks through which the kernel, which lies above the scene system, makes
// module tables and module holds. Until installed, scenario modules store no object.
#pragma once

#include <cstdint>

#include "system/object/s_object.h"

class BSLObject;

namespace SellundraGL {
class NGLModule;
}  // namespace SellundraGL

namespace SSystem {
class SFileInterface;
}  // namespace SSystem

namespace MovenaGL {

class S3DScenarioModuleManager : public SSystem::SObject {
  BSL_DECLARE_RUNTIME_CLASS(S3DScenarioModuleManager)

 public:
  // The module of the path: found by name, else opened, read and added to the table.
  virtual SellundraGL::NGLModule *AcquireModule(const wchar_t *path) = 0;
  // The same from a file already open, which the manager takes.
  virtual SellundraGL::NGLModule *LoadModuleFrom(const wchar_t *name, SSystem::SFileInterface *file) = 0;
  // The module of that name with one use added, or null.
  virtual SellundraGL::NGLModule *LoadModule(const wchar_t *name) = 0;
  // One use fewer; 1 when no manager holds the module.
  virtual uint32_t ReleaseModule(SellundraGL::NGLModule *module) = 0;
  // Owned by the caller, or null.
  virtual SSystem::SFileInterface *OpenModuleFile(const wchar_t *path) = 0;
  // Whether this manager's own table holds the module (asked under its lock).
  virtual bool HoldsModule(const SellundraGL::NGLModule *module) = 0;
  // Every module of the own table removed, as when the scene is cleared.
  virtual void RemoveAllModules() = 0;
};

class S3DScenarioHooks {
 public:
  virtual ~S3DScenarioHooks() = default;
  // A plain module manager keeping at most that many released modules; its files are opened
  // through the front manager (which outlives it).
  virtual S3DScenarioModuleManager *CreateModuleTable(S3DScenarioModuleManager *front, uint32_t cacheLimit) = 0;
  // The resource object of a module asset: it keeps the module (which may be null) in use
  // and releases it through the manager when deleted.
  virtual BSLObject *CreateModuleHold(SellundraGL::NGLModule *module, S3DScenarioModuleManager *manager) = 0;
};

// Null uninstalls. Module managers keep the hooks they were made with.
void InstallScenarioHooks(S3DScenarioHooks *hooks);
S3DScenarioHooks *GetScenarioHooks();

}  // namespace MovenaGL
