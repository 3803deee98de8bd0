#include "lindrel/runtime/control/legacy_engine_call.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "lindrel/runtime/control/legacy_run_control.h"
#include "system/memory/script_limits.h"

namespace BVSRuntime {

namespace {

struct Running {
  std::mutex mutex;
  std::vector<BVSContextServices *> contexts;
};

Running &Calls() {
  static Running *running = new Running();  // outlives every engine thread, also at exit
  return *running;
}

}  // namespace

LegacyEngineCall::LegacyEngineCall(BVSContextServices *context) {
  if (context == nullptr) return;
  Running &running = Calls();
  std::lock_guard<std::mutex> hold(running.mutex);
  // Looked at under the lock: a stop asked before it sees this call, or this call sees it.
  if (SSystem::IsScriptStopRequested()) return;
  running.contexts.push_back(context);
  context_ = context;
}

LegacyEngineCall::~LegacyEngineCall() {
  if (context_ == nullptr) return;
  Running &running = Calls();
  std::lock_guard<std::mutex> hold(running.mutex);
  auto found = std::find(running.contexts.begin(), running.contexts.end(), context_);
  if (found != running.contexts.end()) running.contexts.erase(found);
}

void StopLegacyEngineCalls() {
  Running &running = Calls();
  std::lock_guard<std::mutex> hold(running.mutex);
  for (BVSContextServices *context : running.contexts) StopLegacyContext(context);
}

}  // namespace BVSRuntime
