// A Sorvath program run through the runner with the engine package's declarations before it.
#pragma once

#include <string>

#include "bindings/sorvath/package/engine_package_directory.h"
#include "system/thread/system_locks.h"
#include "tests/sorvath/stdlib/script_run.h"

namespace sorvath_image_test {

// Engine objects live under the process-wide locks a game's start makes (reference counts,
// synchronised references, the scenes' and sprites' locks): without them every lock they take
// does nothing, and races between a script and the engine's threads go unseen.
inline SorvathTest::ScriptRun RunWithPackage(const std::string &program) {
  if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
  return SorvathTest::RunScript(std::string(Sorvath::EnginePackageSource()) + "\n" + program);
}

}  // namespace sorvath_image_test
