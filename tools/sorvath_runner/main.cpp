#include <cstdlib>

#include "bindings/sorvath/hosting/engine_hosting.h"
#include "system/thread/system_locks.h"
#include "tools/sorvath_runner/sorvath_runner.h"

int main(int argc, char **argv) {
  // Engine objects that need a display get a headless one, as under the test host: Mesa's
  // surfaceless EGL platform, unless the caller chose another.
  setenv("EGL_PLATFORM", "surfaceless", 0);
  // Scene scripts run from the command line reach the engine as a game's do, under the
  // process-wide locks a game's start makes (reference counts, the scenes' and sprites' locks:
  // without them every lock a script's engine objects take does nothing).
  SSystem::CreateSystemLocks();
  Sorvath::InstallEngineHosting();
  return SorvathRunner::Main(argc, argv);
}
