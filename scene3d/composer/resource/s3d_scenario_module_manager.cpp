/*
 * Publishes one process-wide hooks pointer without owning it; the release store pairs with the
 * acquire load, so a reader also sees the hooks object's earlier initialisation.
 */
#include "scene3d/composer/resource/s3d_scenario_module_manager.h"

#include <atomic>

namespace MovenaGL {

BSL_IMPLEMENT_RUNTIME_CLASS(S3DScenarioModuleManager, "SellundraGL::NGLModuleManager", SSystem::SObject)

namespace {
std::atomic<S3DScenarioHooks *> installedScenario{nullptr};
}  // namespace

void InstallScenarioHooks(S3DScenarioHooks *hooks) { installedScenario.store(hooks, std::memory_order_release); }

S3DScenarioHooks *GetScenarioHooks() { return installedScenario.load(std::memory_order_acquire); }

}  // namespace MovenaGL
