// A scene's module manager: its modules live in a table the scenario kernel makes; files open
// through the composer first, so modules are found where the scene came from; and modules it
// does not hold are asked of the managers of the scenes it imports.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "scene3d/composer/resource/s3d_scenario_module_manager.h"
#include "scene3d/composer/s3d_scene_composer.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class S3DSceneComposer::NGLSubManager : public S3DScenarioModuleManager {
  BSL_DECLARE_RUNTIME_CLASS(NGLSubManager)

 public:
  static constexpr uint32_t kReleasedModuleLimit = 64;

  // The owner (may be null) is not owned. Without installed hooks there is no table.
  explicit NGLSubManager(S3DSceneComposer *owner);
  NGLSubManager(const NGLSubManager &) = delete;
  NGLSubManager &operator=(const NGLSubManager &) = delete;
  ~NGLSubManager() override;

  SellundraGL::NGLModule *AcquireModule(const wchar_t *path) override;
  SellundraGL::NGLModule *LoadModuleFrom(const wchar_t *name, SSystem::SFileInterface *file) override;
  SellundraGL::NGLModule *LoadModule(const wchar_t *name) override;
  uint32_t ReleaseModule(SellundraGL::NGLModule *module) override;
  // The owner's file access, then the system's openers (a plain file only inside the host's
  // folders).
  SSystem::SFileInterface *OpenModuleFile(const wchar_t *path) override;
  bool HoldsModule(const SellundraGL::NGLModule *module) override;
  void RemoveAllModules() override;

  bool HasModuleTable() const { return table_ != nullptr; }
  S3DScenarioHooks *GetHooks() const { return hooks_; }
  // The manager of an imported scene; a reference whose target is gone is skipped.
  void AddLinkedManager(S3DScenarioModuleManager *manager);
  uint64_t GetLinkedManagerCount();
  void ClearLinkedManagers();

 private:
  // The linked manager at the index, or null past the end (and for a gone one, with *more).
  S3DScenarioModuleManager *LinkedAt(uint64_t index, bool &more);
  // Whether the manager's table, or that of a scene it imports (at any depth), holds the module.
  static bool HoldsThroughImports(S3DScenarioModuleManager *manager, const SellundraGL::NGLModule *module);

  S3DSceneComposer *owner_;
  S3DScenarioHooks *hooks_;
  std::mutex lock_;  // the linked array only; never held across a call into another manager
  std::vector<std::unique_ptr<SSystem::SSyncReference>> linked_;
  std::unique_ptr<S3DScenarioModuleManager> table_;
};

}  // namespace MovenaGL
