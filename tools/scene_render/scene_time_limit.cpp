/*
 * Passes a time limit's stop on to a running scene through state that both sides hold by shared
 * pointer. The engine's callback takes the mutex and asks the script machines and the watched
 * scenario to stop. The destructor clears the pointers under the same mutex, so a late callback
 * finds nothing to reach.
 */
#include "tools/scene_render/scene_time_limit.h"

#include <mutex>

#include "calmeth/interpreter/cm_virtual_machine.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "sorvath/vm/l_virtual_machine.h"
#include "tools/engine_setup/tool_engine.h"
#include "tools/scene_render/scene_scenario.h"

namespace scene_render {

struct SceneTimeLimit::Targets {
  std::mutex mutex;
  MovenaGL::S3DCompositionManager *manager = nullptr;  // null once the run is over
  ScenarioRun *scenario = nullptr;
  bool stopped = false;

  void Stop() {
    std::lock_guard<std::mutex> lock(mutex);
    if (manager == nullptr) return;
    stopped = true;
    if (Sorvath::LVirtualMachine *sorvath = manager->GetSorvathMachine()) sorvath->RequestStop();
    if (Calmeth::CMVirtualMachine *calmeth = manager->GetCalmethMachine()) calmeth->RequestStop();
    if (scenario != nullptr) scenario->Stop();
  }
};

SceneTimeLimit::SceneTimeLimit(RuxalTools::ToolEngine &engine, MovenaGL::S3DCompositionManager &manager)
    : engine_(engine), targets_(std::make_shared<Targets>()) {
  targets_->manager = &manager;
  // Captures the shared state and not this, so a callback that outlives the object still has a
  // valid mutex to lock.
  engine_.AddTimeLimitStop([targets = targets_] { targets->Stop(); });
}

SceneTimeLimit::~SceneTimeLimit() {
  {
    std::lock_guard<std::mutex> lock(targets_->mutex);
    targets_->manager = nullptr;
    targets_->scenario = nullptr;
  }
  engine_.ClearTimeLimitStops();
}

void SceneTimeLimit::Watch(ScenarioRun *scenario) {
  std::lock_guard<std::mutex> lock(targets_->mutex);
  targets_->scenario = scenario;
  // A scenario started after the limit passed runs nothing either.
  if (targets_->stopped && scenario != nullptr) scenario->Stop();
}

}  // namespace scene_render
